// What the client holds back as retention on the project's bills, when it falls due, and recording
// what he pays back of it, bill by bill, each release with its numbered note.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { saveFile } from '../../cloud/desktop';
import { useDepositAccount } from '../../sales/returns/depositAccount';
import { voucherFileName } from '../../sales/kit/advances';
import { translate, translateWith } from '../../i18n/translate';
import { istDay, percentText, toPaise } from '../../shell/format';
import { ADVANCE_PAY_MODES } from './AdvanceCard';
import { FigureRow, Section, errorText, joinDot, money, useProjectAction, type ContractProject, type RaSummary } from './parts';

/** RA bills whose issued bill still has retention held, oldest first. */
export function billsHoldingRetention(bills: readonly RaSummary[]): RaSummary[] {
  return bills.filter((r) => r.status !== 'CANCELLED' && !!r.invoice && r.invoice.status !== 'DRAFT' && r.invoice.status !== 'CANCELLED'
    && (r.retentionHeldPaise ?? 0) > 0).sort((a, b) => a.number - b.number);
}

/** The most a release may be: the chosen bill's held retention, else what the project still holds. */
export function releaseCeiling(project: Pick<ContractProject, 'figures' | 'raBills'>, raBillId: string): number {
  const chosen = raBillId ? (project.raBills ?? []).find((r) => r.id === raBillId) : null;
  return chosen ? chosen.retentionHeldPaise ?? 0 : project.figures?.retentionHeldPaise ?? 0;
}

export function RetentionCard({ project, onChanged }: { project: ContractProject; onChanged: () => void }) {
  const f = project.figures;
  const withheld = f?.retentionWithheldPaise ?? f?.retentionHeldPaise ?? 0;
  const released = f?.retentionReleasedPaise ?? 0;
  const held = f?.retentionHeldPaise ?? 0;
  const releases = project.retentionReleases ?? [];
  const [open, setOpen] = useState(false);
  const [fileError, setFileError] = useState<string | null>(null);
  if (withheld <= 0 && releases.length === 0) return null;
  const pdf = async (id: string, number: string) => {
    setFileError(null);
    try { await saveFile(await tradeCalls.downloadContractProjectsRetentionReleasePdf(id) as Blob, voucherFileName(number)); }
    catch (e) { setFileError(errorText(e, 'That did not work')); }
  };
  return (
    <Section title={translate('Retention')}
      right={held > 0 && !open ? <button type="button" className="btn" onClick={() => setOpen(true)}>{translate('Release retention')}</button> : undefined}>
      <FigureRow label={translateWith('Withheld on RA bills ({0})', percentText(project.retentionBps ?? 0))} value={money(withheld)} />
      <FigureRow label={translate('Released by the client')} value={money(released)} figure="retention-released" />
      <FigureRow label={translate('Still held by the client')} value={money(held)} strong figure="retention-still-held" />
      <FigureRow label={translate('Falls due on')} value={project.retentionDueOn || translate('Not set')} />
      {project.retentionDue === 'OVERDUE' && <div className="notice" style={{ fontSize: 12 }}>{translate('This retention is overdue: ask the client to release it.')}</div>}
      {project.retentionDue === 'DUE_TODAY' && <div className="notice" style={{ fontSize: 12 }}>{translate('This retention falls due today.')}</div>}
      {open && <ReleaseForm project={project} onDone={() => { setOpen(false); onChanged(); }} onCancel={() => setOpen(false)} />}
      {releases.map((r) => (
        <div key={r.id} className="between" data-release={r.number} style={{ gap: 8, fontSize: 12, marginTop: 6, flexWrap: 'wrap' }}>
          <span className="muted">{joinDot([translateWith('{0} released on {1}', money(r.amountPaise), r.releasedOn), r.number, (r.bills ?? []).map((b) => b.ra).join(', ')])}</span>
          <button type="button" className="btn link" onClick={() => void pdf(r.id, r.number)}>{translate('Release note (PDF)')}</button>
        </div>
      ))}
      {fileError && <div className="error" role="alert">{fileError}</div>}
    </Section>
  );
}

function ReleaseForm({ project, onDone, onCancel }: { project: ContractProject; onDone: () => void; onCancel: () => void }) {
  const [amount, setAmount] = useState('');
  const [mode, setMode] = useState('BANK');
  const [day, setDay] = useState(() => istDay());
  const [ref, setRef] = useState('');
  const [bill, setBill] = useState('');
  const act = useProjectAction();
  const deposit = useDepositAccount(mode);
  const today = istDay();
  const holding = billsHoldingRetention(project.raBills ?? []);
  const ceiling = releaseCeiling(project, bill);
  const paise = amount.trim() ? toPaise(amount) : null;
  const above = paise !== null && paise > ceiling;
  const ok = paise !== null && paise > 0 && !above && !!day && day <= today;

  const record = async () => {
    if (!ok) return;
    const body: Record<string, unknown> = { amountPaise: paise, source: mode };
    if (day !== today) body.releasedOn = day;
    if (mode !== 'CASH' && ref.trim()) body.instrumentNo = ref.trim();
    if (deposit.bankAccountId) body.bankAccountId = deposit.bankAccountId;
    if (bill) body.raBillId = bill;
    const r = await act.run(() => tradeCalls.addContractProjectRetentionRelease(project.id, body));
    if (r !== null) onDone();
  };

  return (
    <div className="retention-release" style={{ marginTop: 10, borderTop: '1px solid var(--line, #e5e7eb)', paddingTop: 10 }}>
      <div className="row" style={{ gap: 8, flexWrap: 'wrap', alignItems: 'flex-end' }}>
        <label className="field" style={{ flex: '1 1 140px' }}>{translate('Retention released (₹)')}
          <input name="release-amount" inputMode="decimal" autoFocus value={amount} placeholder={translateWith('Up to {0}', money(ceiling))}
            onChange={(e) => setAmount(e.target.value)} /></label>
        <label className="field">{translate('Paid by')}
          <select value={mode} onChange={(e) => setMode(e.target.value)}>{ADVANCE_PAY_MODES.map(([k, w]) => <option key={k} value={k}>{translate(w)}</option>)}</select></label>
        <label className="field">{translate('Released on')}
          <input type="date" value={day} max={today} onChange={(e) => setDay(e.target.value)} /></label>
        {mode !== 'CASH' && <label className="field" style={{ flex: '1 1 120px' }}>{translate('UTR / cheque no.')}
          <input value={ref} maxLength={60} onChange={(e) => setRef(e.target.value)} /></label>}
        {holding.length > 1 && <label className="field">{translate('For which RA bill')}
          <select name="release-bill" value={bill} onChange={(e) => setBill(e.target.value)}>
            <option value="">{translate('All bills, oldest first')}</option>
            {holding.map((r) => <option key={r.id} value={r.id}>{translateWith('{0} — {1} held', r.ra, money(r.retentionHeldPaise ?? 0))}</option>)}
          </select></label>}
      </div>
      {deposit.field}
      {above && <div className="error" style={{ fontSize: 12 }}>{translateWith('More than the retention held ({0})', money(ceiling))}</div>}
      <div className="row" style={{ gap: 8, marginTop: 8 }}>
        <button type="button" className="btn primary" disabled={!ok || act.busy} onClick={() => void record()}>{translate('Record release')}</button>
        <button type="button" className="btn" onClick={onCancel}>{translate('Not now')}</button>
      </div>
      <div className="muted" style={{ fontSize: 11.5, marginTop: 6 }}>{translate('The client pays back retention it held. It is recorded as a payment against the RA bills and gets a numbered release note. No GST is charged again: GST was charged on the whole bill.')}</div>
      {act.error && <div className="error" role="alert">{act.error}</div>}
    </div>
  );
}
