// The figure rows of an RA bill, as the cloud worked them out: the bill, then what the client keeps back.
import { translate, translateWith } from '../../i18n/translate';
import { percentText } from '../../shell/format';
import { FigureRow, money, type RaFigures } from './parts';

interface Escalation { billed: boolean; paise: number; rows?: readonly unknown[] }

export function RaFiguresRows({ f, taxPaise, retentionBps, withGst = true, escalation }: {
  f: RaFigures; taxPaise?: number | null; retentionBps?: number | null; withGst?: boolean; escalation?: Escalation | null;
}) {
  const less = (paise: number | undefined) => `− ${money(paise ?? 0)}`;
  const rise = f.escalationPaise ?? 0;
  // A fall shows only while it is worked out; a stored bill carries only what was added.
  const shown: Escalation | null = escalation && (escalation.rows?.length ?? 0) > 0 ? escalation : rise > 0 ? { billed: true, paise: rise } : null;
  return (
    <div className="ra-figures">
      {withGst && <FigureRow label={translate('Work done (before GST)')} value={money(f.workDonePaise)} figure="work-done" />}
      {withGst && <FigureRow label={translate('GST')} value={money(taxPaise ?? f.grossPaise - f.workDonePaise - rise)} figure="gst" />}
      {shown && (shown.billed
        ? <FigureRow label={translate('Price escalation (a line of this bill)')} value={money(shown.paise)} figure="escalation" />
        : <FigureRow label={translate('Prices fell: nothing is added. Raise a credit note if the client is owed it.')} value={`− ${money(Math.abs(shown.paise))}`} figure="escalation" />)}
      <FigureRow label={translate('Bill total')} value={money(f.grossPaise)} figure="bill-total" />
      {(f.creditedPaise ?? 0) > 0 && <FigureRow label={translate('Less credit notes')} value={less(f.creditedPaise)} />}
      {f.retentionPaise > 0 && <FigureRow label={translateWith('Less retention {0} (held, due later)', percentText(retentionBps ?? 0))} value={less(f.retentionPaise)} figure="retention" />}
      {f.advanceRecoveredPaise > 0 && <FigureRow label={translate('Less mobilisation advance recovered')} value={less(f.advanceRecoveredPaise)} figure="advance" />}
      {f.liquidatedDamagesPaise > 0 && <FigureRow label={translate('Less liquidated damages (delay)')} value={less(f.liquidatedDamagesPaise)} />}
      {f.labourCessPaise > 0 && <FigureRow label={translate('Less labour welfare cess (kept by the client)')} value={less(f.labourCessPaise)} />}
      {f.gstTdsPaise > 0 && <FigureRow label={translate('Less GST-TDS (kept by the client)')} value={less(f.gstTdsPaise)} />}
      <FigureRow label={translate('Net payable on this bill')} value={money(f.netPayablePaise)} strong figure="net" />
    </div>
  );
}
