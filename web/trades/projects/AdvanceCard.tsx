// The mobilisation advance: what the client paid ahead, what the RA bills recovered, and taking a new one.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { saveFile } from '../../cloud/desktop';
import { useDepositAccount } from '../../sales/returns/depositAccount';
import { voucherFileName } from '../../sales/kit/advances';
import { GST_STATES } from '../../billing/settings';
import { markText, translate, translateWith } from '../../i18n/translate';
import { istDay, toPaise } from '../../shell/format';
import { FigureRow, Section, errorText, joinDot, money, useProjectAction, type ContractProject } from './parts';

export const ADVANCE_PAY_MODES: readonly (readonly [string, string])[] = [
  ['BANK', markText('Bank transfer')], ['CHEQUE', markText('Cheque')], ['UPI', markText('UPI')], ['CASH', markText('Cash')], ['CARD', markText('Card')],
];

export function AdvanceCard({ project, onChanged }: { project: ContractProject; onChanged: () => void }) {
  const [amount, setAmount] = useState('');
  const [mode, setMode] = useState('BANK');
  const [day, setDay] = useState(() => istDay());
  const [ref, setRef] = useState('');
  const [site, setSite] = useState('');
  const [fileError, setFileError] = useState<string | null>(null);
  const pdf = async (load: () => Promise<unknown>, number: string) => {
    setFileError(null);
    try { await saveFile(await load() as Blob, voucherFileName(number)); } catch (e) { setFileError(errorText(e, 'That did not work')); }
  };
  const act = useProjectAction();
  const deposit = useDepositAccount(mode);
  const f = project.figures;
  const today = istDay();
  const paise = toPaise(amount);
  const ok = !!paise && paise > 0 && !!day && day <= today;
  const ownStates = project.boq.some((l) => l.isActive !== false && l.siteStateCode);

  const take = async () => {
    if (!ok) return;
    const body: Record<string, unknown> = { amountPaise: paise, source: mode };
    if (day !== today) body.receivedOn = day;
    if (mode !== 'CASH' && ref.trim()) body.instrumentNo = ref.trim();
    if (deposit.bankAccountId) body.bankAccountId = deposit.bankAccountId;
    if (site) body.siteStateCode = site;
    const r = await act.run(() => tradeCalls.addContractProjectAdvance(project.id, body));
    if (r !== null) { setAmount(''); setRef(''); onChanged(); }
  };

  return (
    <Section title={translate('Mobilisation advance')}>
      {f && <>
        <FigureRow label={translate('Received')} value={money(f.advanceReceivedPaise)} figure="advance-received" />
        <FigureRow label={translate('Recovered on RA bills')} value={money(f.advanceRecoveredPaise)} />
        {(f.advanceSetAsidePaise ?? 0) > 0 && <FigureRow label={translate('Set aside on RA bills with no bill yet')} value={money(f.advanceSetAsidePaise)} />}
        <FigureRow label={translate('Left to recover')} value={money(f.advanceLeftPaise)} strong figure="advance-left" />
        {(f.advanceTaxPaise ?? 0) > 0 && <FigureRow label={translate('GST inside the advances')} value={money(f.advanceTaxPaise)} figure="advance-gst" />}
      </>}
      {(project.advances ?? []).map((a) => (
        <div key={a.id} style={{ fontSize: 12, marginTop: 4 }} data-advance={a.voucher?.number ?? a.id}>
          <div className="between" style={{ gap: 8, flexWrap: 'wrap' }}>
            <span className="muted">{joinDot([money(a.amountPaise), a.receivedAt, a.voucher?.number,
              a.voucher?.taxPaise ? translateWith('GST {0}', money(a.voucher.taxPaise)) : null])}</span>
            {a.voucher && <button type="button" className="btn link" onClick={() => void pdf(() => tradeCalls.downloadContractProjectsAdvanceVoucherPdf(a.voucher!.id), a.voucher!.number)}>{translate('Receipt voucher (PDF)')}</button>}
          </div>
          {(a.refundVouchers ?? []).map((v) => (
            <div key={v.id} className="between" style={{ gap: 8, flexWrap: 'wrap' }}>
              <span className="muted">{translateWith('Paid back {0} on {1} · refund voucher {2}{3}', money(v.amountPaise), v.refundedOn, v.number,
                v.taxPaise ? ` · ${translateWith('GST off {0}', money(v.taxPaise))}` : '')}</span>
              <button type="button" className="btn link" onClick={() => void pdf(() => tradeCalls.downloadContractProjectsAdvanceRefundVoucherPdf(v.id), v.number)}>{translate('Refund voucher (PDF)')}</button>
            </div>
          ))}
        </div>
      ))}
      {fileError && <div className="error" role="alert">{fileError}</div>}
      {project.status !== 'CLOSED' && (
        <div style={{ marginTop: 10 }}>
          <div className="row" style={{ gap: 8, flexWrap: 'wrap', alignItems: 'flex-end' }}>
            <label className="field" style={{ flex: '1 1 120px' }}>{translate('Advance amount (₹)')}
              <input name="advance-amount" inputMode="decimal" value={amount} placeholder={translate('Amount (₹)')} onChange={(e) => setAmount(e.target.value)} /></label>
            <label className="field">{translate('Paid by')}
              <select value={mode} onChange={(e) => setMode(e.target.value)}>{ADVANCE_PAY_MODES.map(([k, w]) => <option key={k} value={k}>{translate(w)}</option>)}</select></label>
            <label className="field">{translate('Received on')}
              <input type="date" value={day} max={today} onChange={(e) => setDay(e.target.value)} /></label>
            {mode !== 'CASH' && <label className="field" style={{ flex: '1 1 120px' }}>{translate('UTR / cheque no.')}
              <input value={ref} maxLength={60} onChange={(e) => setRef(e.target.value)} /></label>}
            {ownStates && <label className="field">{translate('Advance for the sites of')}
              <select value={site} onChange={(e) => setSite(e.target.value)}>
                <option value="">{translate('The project\'s state')}</option>
                {GST_STATES.map(([c, n]) => <option key={c} value={c}>{`${c} · ${n}`}</option>)}
              </select></label>}
          </div>
          {deposit.field}
          <button type="button" className="btn" style={{ marginTop: 8 }} disabled={!ok || act.busy} onClick={() => void take()}>{translate('Take advance')}</button>
          <div className="muted" style={{ fontSize: 11.5, marginTop: 6 }}>{translateWith('Recorded as a payment from the client with reference {0}.', project.code)}</div>
          <div className="muted" style={{ fontSize: 11.5, marginTop: 2 }}>{translate('GST on an advance for a service falls due in the month the money comes in. Each advance gets a receipt voucher with the GST inside it, and the advance is set off against your RA bills.')}</div>
          {act.error && <div className="error" role="alert">{act.error}</div>}
          {act.note && <div className="notice" role="status">{act.note}</div>}
        </div>
      )}
    </Section>
  );
}
