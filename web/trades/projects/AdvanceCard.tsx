// The mobilisation advance: what the client paid ahead, what the RA bills recovered, and taking a new one.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { useDepositAccount } from '../../sales/returns/depositAccount';
import { GST_STATES } from '../../billing/settings';
import { markText, translate, translateWith } from '../../i18n/translate';
import { istDay, toPaise } from '../../shell/format';
import { FigureRow, Section, joinDot, money, useProjectAction, type ContractProject } from './parts';

export const ADVANCE_PAY_MODES: readonly (readonly [string, string])[] = [
  ['BANK', markText('Bank transfer')], ['CHEQUE', markText('Cheque')], ['UPI', markText('UPI')], ['CASH', markText('Cash')], ['CARD', markText('Card')],
];

export function AdvanceCard({ project, onChanged }: { project: ContractProject; onChanged: () => void }) {
  const [amount, setAmount] = useState('');
  const [mode, setMode] = useState('BANK');
  const [day, setDay] = useState(() => istDay());
  const [ref, setRef] = useState('');
  const [site, setSite] = useState('');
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
        <FigureRow label={translate('Left to recover')} value={money(f.advanceLeftPaise)} strong figure="advance-left" />
      </>}
      {(project.advances ?? []).map((a) => (
        <div key={a.id} className="muted" style={{ fontSize: 12 }}>{joinDot([money(a.amountPaise), a.receivedAt, a.voucher?.number,
          a.voucher?.taxPaise ? translateWith('GST {0}', money(a.voucher.taxPaise)) : null])}</div>
      ))}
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
          {act.error && <div className="error" role="alert">{act.error}</div>}
          {act.note && <div className="notice" role="status">{act.note}</div>}
        </div>
      )}
    </Section>
  );
}
