// The patti's figures as the cloud worked them out: sale value, what comes off, net to farmer.
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, percentText } from '../../shell/format';
import type { DeductionLine, PattiMoney } from './types';

export interface FigureExtras {
  commissionBps?: number | null; commissionParts?: { label: string; paise: number }[] | null;
  hamaliPerBagPaise?: number | null; bags?: number | null; hamaliPerQtlPaise?: number | null; quintals?: string | null;
  marketFeeBps?: number | null; deductionLines?: DeductionLine[] | null; previousBalancePaise?: number | null;
}

export function PattiFigures({ m, x, showPaid = true }: { m: PattiMoney; x: FigureExtras; showPaid?: boolean }) {
  const rows: { label: string; paise: number; detail?: string; bold?: boolean }[] = [{ label: translate('Sale value'), paise: m.grossPaise, bold: true }];
  if ((m.commissionPaise ?? 0) > 0) {
    const parts = x.commissionParts?.length ? x.commissionParts.map((p) => `${translate(p.label)}: ${formatMoney(p.paise)}`).join(' · ') : percentText(x.commissionBps ?? 0);
    rows.push({ label: translate('Commission (aadhat)'), paise: m.commissionPaise!, detail: parts });
  }
  if ((m.hamaliPaise ?? 0) > 0) {
    const bits: string[] = [];
    if ((x.hamaliPerBagPaise ?? 0) > 0 || !(x.hamaliPerQtlPaise ?? 0)) bits.push(translateWith('{0} a bag × {1}', formatMoney(x.hamaliPerBagPaise ?? 0), x.bags ?? 0));
    if ((x.hamaliPerQtlPaise ?? 0) > 0) bits.push(translateWith('{0} a quintal × {1}', formatMoney(x.hamaliPerQtlPaise!), x.quintals ?? '—'));
    rows.push({ label: translate('Hamali (loading)'), paise: m.hamaliPaise!, detail: bits.join(' + ') });
  }
  if ((m.marketFeePaise ?? 0) > 0) rows.push({ label: translate('Market fee (mandi shulk)'), paise: m.marketFeePaise!, detail: percentText(x.marketFeeBps ?? 0) });
  if ((m.otherDeductionsPaise ?? 0) > 0) {
    if (x.deductionLines?.length) for (const d of x.deductionLines) rows.push({ label: translate(d.head), paise: d.paise, detail: d.bps ? percentText(d.bps) : undefined });
    else rows.push({ label: translate('Other deductions'), paise: m.otherDeductionsPaise! });
  }
  if ((m.advanceRecoveredPaise ?? 0) > 0) rows.push({ label: translate('Advance recovered'), paise: m.advanceRecoveredPaise! });
  rows.push({ label: translate('Net to farmer'), paise: m.netPaise, bold: true });
  if (showPaid && typeof m.paidPaise === 'number') rows.push({ label: translate('Paid'), paise: m.paidPaise });
  if (showPaid && typeof m.duePaise === 'number') rows.push({ label: translate('Still to pay'), paise: m.duePaise, bold: true });
  const prev = x.previousBalancePaise ?? 0;
  if (prev !== 0) rows.push({ label: translate(prev > 0 ? 'Earlier balance (to pay the farmer)' : 'Earlier balance (farmer owes)'), paise: Math.abs(prev) });
  return (
    <table className="table patti-figures" style={{ width: '100%', fontSize: 13 }}>
      <tbody>
        {rows.map((r, i) => (
          <tr key={i} style={r.bold ? { fontWeight: 700 } : undefined}>
            <td>{r.label}{r.detail && <div className="muted" style={{ fontSize: 11.5, fontWeight: 400 }}>{r.detail}</div>}</td>
            <td style={{ textAlign: 'right', whiteSpace: 'nowrap' }} data-figure={r.label}>{formatMoney(r.paise)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
