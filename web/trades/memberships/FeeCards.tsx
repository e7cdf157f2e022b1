// The fee cards of an enrolment: its account or fee ledger, a concession, a bigger pack, the fee
// instalments and exam or material fees. Each shows by itself; each change reloads the enrolment.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { isQueuedPlaceholder } from '../../cloud/keep/keep';
import { listServiceItems } from '../../cloud/endpoints/products';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney, toPaise } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { bpsText, percentToBps, type Enrolment, type FeePlan } from './rules';
import { Card, errorText } from './parts';
import type { DeskCtx } from './deskContext';
import { printFeeCertificate } from './MemberCards';

interface Props { e: Enrolment; ctx: DeskCtx; onChanged: (note: string | null) => void; onError: (m: string) => void }
const MADE = markText('Bill made as a draft: open it from Bills below to check and issue.');

export function FeeCards(p: Props) {
  const { e } = p;
  const open = e.status !== 'CANCELLED';
  return (<>
    {(e.section === 'gym' || e.section === 'coaching') && <LedgerCard {...p} />}
    {e.section === 'coaching' && <ConcessionCard {...p} />}
    {e.section === 'gym' && open && e.billingMode === 'pack' && e.status !== 'PAUSED' && <UpgradeCard {...p} />}
    {e.hasInstalments && <InstalmentsCard {...p} />}
    {e.section === 'coaching' && open && <ExtraFeeCard {...p} />}
  </>);
}

interface Ledger {
  rows: { kind: string; id: string; date: string; label: string; ref: string | null; draft: boolean; billedPaise: number | null; paidPaise: number | null; balancePaise: number }[];
  billedPaise: number; paidPaise: number; duePaise: number;
}

function LedgerCard({ e, ctx, onError }: Props) {
  const load = useLoad(() => tradeCalls.getEnrolmentLedger<Ledger>(e.id), [e.id, e.bills.length, e.payments.length], ctx.onSignedOut);
  const money = (v: number | null) => (v === null ? '' : formatMoney(v));
  return (
    <Card title={translate(e.section === 'coaching' ? 'Fee ledger' : 'Account')}
      aside={e.section === 'coaching' ? <button type="button" className="btn" onClick={() => printFeeCertificate(e, ctx.shopName, onError)}>{translate('Print fee certificate')}</button> : null}>
      <Loaded load={load}>{(l) => (
        <div style={{ overflowX: 'auto' }}><table className="table">
          <thead><tr>{[markText('Date'), markText('Entry'), markText('Billed'), markText('Paid'), markText('Balance')].map((h) => <th key={h}>{translate(h)}</th>)}</tr></thead>
          <tbody>{l.rows.map((r) => (
            <tr key={`${r.kind}${r.id}`}>
              <td>{r.date}</td>
              <td>{r.kind === 'BILL' ? (r.draft ? `${r.label} (${translate('Draft')})` : `${r.ref ?? ''} ${r.label}`) : `${translate('Payment')} · ${r.label}`}</td>
              <td>{money(r.billedPaise)}</td><td>{money(r.paidPaise)}</td><td>{formatMoney(r.balancePaise)}</td>
            </tr>
          ))}</tbody>
          <tfoot><tr><td colSpan={2}>{translate('Total')}</td><td>{formatMoney(l.billedPaise)}</td><td>{formatMoney(l.paidPaise)}</td><td><b>{formatMoney(l.duePaise)}</b></td></tr></tfoot>
        </table></div>
      )}</Loaded>
    </Card>
  );
}

const CONCESSION_KINDS = [
  { value: 'CONCESSION', label: markText('Concession') }, { value: 'SIBLING', label: markText('Sibling discount') }, { value: 'SCHOLAR', label: markText('Scholarship') },
];

function ConcessionCard({ e, onChanged, onError }: Props) {
  const c = e.concession;
  const [kind, setKind] = useState(c?.kind ?? 'CONCESSION');
  const [percent, setPercent] = useState(c?.bps ? bpsText(c.bps) : '');
  const [rupees, setRupees] = useState(c?.paise ? (c.paise / 100).toFixed(2).replace(/\.00$/, '') : '');
  const [reason, setReason] = useState(c?.reason ?? '');
  const [busy, setBusy] = useState(false);
  const bps = percent.trim() ? percentToBps(percent) : 0;
  const paise = rupees.trim() ? toPaise(rupees) : 0;
  const ok = !busy && bps !== null && paise !== null && (bps > 0 || paise > 0);
  const send = async (body: Record<string, unknown>) => {
    setBusy(true);
    try { await tradeCalls.addEnrolmentConcession(e.id, body); onChanged(null); } catch (x) { onError(errorText(x)); } finally { setBusy(false); }
  };
  const kindLabel = CONCESSION_KINDS.find((k) => k.value === c?.kind)?.label;
  return (
    <Card title={translate('Fee concession')}>
      <p className="muted" style={{ fontSize: 12.5 }}>{translate('A percentage and / or rupees off the plan fee on every bill made from now on. Bills already made are not changed.')}</p>
      {c && <p><b>{kindLabel ? translate(kindLabel) : c.kind}</b>: {[c.bps ? `${bpsText(c.bps)}%` : '', c.paise ? formatMoney(c.paise) : ''].filter(Boolean).join(' ')}{c.reason ? ` · ${c.reason}` : ''}</p>}
      {e.status !== 'CANCELLED' && <>
        <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end' }}>
          <label className="field">{translate('Kind')}<select value={kind} onChange={(x) => setKind(x.target.value)}>
            {CONCESSION_KINDS.map((k) => <option key={k.value} value={k.value}>{translate(k.label)}</option>)}</select></label>
          <label className="field">{translate('Percent off')}<input inputMode="decimal" value={percent} aria-invalid={bps === null} onChange={(x) => setPercent(x.target.value)} /></label>
          <label className="field">{translate('Rupees off')}<input inputMode="decimal" value={rupees} aria-invalid={paise === null} onChange={(x) => setRupees(x.target.value)} /></label>
          <label className="field" style={{ flex: '1 1 200px' }}>{translate('Reason (optional)')}<input value={reason} maxLength={120} onChange={(x) => setReason(x.target.value)} /></label>
        </div>
        <div className="row" style={{ gap: 8, marginTop: 8 }}>
          <button type="button" className="btn primary" disabled={!ok} onClick={() => void send({ kind, bps, paise, ...(reason.trim() ? { reason: reason.trim() } : {}) })}>{translate('Save concession')}</button>
          {c && <button type="button" className="btn" disabled={busy} onClick={() => { setPercent(''); setRupees(''); setReason(''); void send({}); }}>{translate('Remove concession')}</button>}
        </div>
      </>}
    </Card>
  );
}

function UpgradeCard({ e, onChanged, onError }: Props) {
  const [open, setOpen] = useState(false);
  const [planId, setPlanId] = useState('');
  const [busy, setBusy] = useState(false);
  const plans = useLoad(async () => (open ? tradeCalls.listFeePlans<{ items: FeePlan[] }>({ page: 1, limit: 100, section: e.section, activeOnly: true }) : { items: [] }), [open, e.section]);
  const options = (plans.data?.items ?? []).filter((p) => p.billingMode === 'pack' && p.id !== e.feePlanId && (p.durationDays ?? 0) > 1);
  const upgrade = async () => {
    setBusy(true);
    try {
      const r = await tradeCalls.upgradeEnrolment<{ creditPaise: number }>(e.id, { feePlanId: planId });
      setOpen(false);
      onChanged(isQueuedPlaceholder(r) ? null : translateWith('Upgraded. A draft bill was made with {0} off for the unused days: open it to check and issue.', formatMoney(r.creditPaise)));
    } catch (x) { onError(errorText(x)); } finally { setBusy(false); }
  };
  return (
    <Card title={translate('Upgrade the pack')} aside={!open ? <button type="button" className="btn" onClick={() => setOpen(true)}>{translate('Move to a bigger pack')}</button> : null}>
      {open && <>
        <p className="muted" style={{ fontSize: 12.5 }}>{translate('The member keeps their number, trainer and locker. A new draft bill is made for the new pack with the unused days of this one taken off.')}</p>
        <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end' }}>
          <label className="field">{translate('New pack')}<select value={planId} onChange={(x) => setPlanId(x.target.value)}>
            <option value="">{translate('— pick a plan —')}</option>
            {options.map((p) => <option key={p.id} value={p.id}>{[p.name, formatMoney(p.pricePaise)].join(' · ')}</option>)}</select></label>
          <button type="button" className="btn primary" disabled={!planId || busy} onClick={() => void upgrade()}>{translate('Upgrade now')}</button>
          <button type="button" className="btn" onClick={() => setOpen(false)}>{translate('Not now')}</button>
        </div>
      </>}
    </Card>
  );
}

interface Instalments {
  count: number; billedPaise: number; totalPaise: number;
  items: { seq: number; dueOn: string; amountPaise: number; state: string; invoiceId: string | null; invoiceNumber: string | null; balanceDuePaise: number }[];
}

function InstalmentsCard({ e, ctx, onChanged }: Props) {
  const load = useLoad(() => tradeCalls.listEnrolmentInstalments<Instalments>(e.id, { page: 1 }), [e.id, e.bills.length, e.validTill], ctx.onSignedOut);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const bill = async (seq: number) => {
    setBusy(true); setError(null);
    try { await tradeCalls.billEnrolmentInstalment(e.id, seq, {}); onChanged(translate(MADE)); } catch (x) { setError(errorText(x)); } finally { setBusy(false); }
  };
  return (
    <Card title={translate('Fee instalments')}>
      {error && <div className="error" role="alert">{error}</div>}
      <Loaded load={load}>{(r) => {
        const next = r.items.find((i) => !i.invoiceId)?.seq;
        return (<>
          <div className="muted" style={{ marginBottom: 6 }}>{translateWith('{0} of {1} billed so far.', formatMoney(r.billedPaise), formatMoney(r.totalPaise))}</div>
          <div style={{ overflowX: 'auto' }}><table className="table">
            <thead><tr><th>#</th><th>{translate('Due on')}</th><th>{translate('Amount')}</th><th>{translate('Status')}</th><th /></tr></thead>
            <tbody>{r.items.map((i) => (
              <tr key={i.seq} data-instalment={i.seq}>
                <td>{i.seq}</td><td>{i.dueOn}</td><td>{formatMoney(i.amountPaise)}</td>
                <td>{[translate(i.state === 'BILLED' ? 'Billed' : i.state === 'DUE' ? 'Due now' : 'Upcoming'), i.invoiceNumber,
                  i.balanceDuePaise > 0 ? translateWith('{0} due', formatMoney(i.balanceDuePaise)) : null].filter(Boolean).join(' · ')}</td>
                <td>{i.invoiceId ? <button type="button" className="btn" onClick={() => ctx.go({ name: 'invoice', id: i.invoiceId! })}>{translate('Open bill')}</button>
                  : i.seq === next && e.status !== 'CANCELLED' ? <button type="button" className="btn primary" disabled={busy} onClick={() => void bill(i.seq)}>{translate('Make this bill')}</button> : null}</td>
              </tr>
            ))}</tbody>
          </table></div>
        </>);
      }}</Loaded>
    </Card>
  );
}

function ExtraFeeCard({ e, onChanged, onError }: Props) {
  const [what, setWhat] = useState('');
  const [amount, setAmount] = useState('');
  const [separate, setSeparate] = useState(false);
  const [service, setService] = useState('');
  const [busy, setBusy] = useState(false);
  const services = useLoad(async () => (separate ? listServiceItems({ page: 1 }) : { items: [] }), [separate]);
  const paise = toPaise(amount);
  const ok = !busy && what.trim() !== '' && paise !== null && paise > 0 && (!separate || !!service);
  const send = async () => {
    setBusy(true);
    try {
      await tradeCalls.addEnrolmentExtraFee(e.id, { description: what.trim(), amountPaise: paise, ...(separate ? { serviceItemId: service } : {}) });
      setWhat(''); setAmount(''); setSeparate(false); setService('');
      onChanged(translate(MADE));
    } catch (x) { onError(errorText(x)); } finally { setBusy(false); }
  };
  const rows = (services.data?.items ?? []) as { id?: unknown; name?: unknown; sacCode?: unknown }[];
  return (
    <Card title={translate('Exam and material fees')}>
      <p className="muted" style={{ fontSize: 12.5 }}>{translate('A fee for this student only (exam, books, a kit). It becomes its own draft bill to the person who pays.')}</p>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end' }}>
        <label className="field" style={{ flex: '1 1 220px' }}>{translate('What is it for?')}<input value={what} maxLength={120} placeholder={translate('e.g. Board exam fee')} onChange={(x) => setWhat(x.target.value)} /></label>
        <label className="field">{translate('Amount (₹)')}<input inputMode="decimal" value={amount} placeholder="1500" aria-invalid={amount !== '' && paise === null} onChange={(x) => setAmount(x.target.value)} /></label>
      </div>
      <label className="row" style={{ gap: 8, marginTop: 8 }}><input type="checkbox" role="switch" checked={separate} onChange={(x) => setSeparate(x.target.checked)} />
        {translate('A separate item with its own GST (not part of the fee)')}</label>
      {separate ? <label className="field" style={{ marginTop: 8 }}>{translate('Service it bills')}<select value={service} onChange={(x) => setService(x.target.value)}>
        <option value="">{translate('— pick a service —')}</option>
        {rows.map((s) => <option key={String(s.id)} value={String(s.id)}>{String(s.name)}{s.sacCode ? ` · SAC ${String(s.sacCode)}` : ''}</option>)}</select></label>
        : <p className="muted" style={{ fontSize: 12.5 }}>{translate('Billed like the main fee: it takes the same GST rate.')}</p>}
      <button type="button" className="btn primary" disabled={!ok} style={{ marginTop: 8 }} onClick={() => void send()}>{translate('Make the draft bill')}</button>
    </Card>
  );
}
