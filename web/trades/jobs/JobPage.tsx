// One job: its header with the moves offered, the cancel card, the ready notice, and the cards of
// the job, its trade, its parts and labour with the bill, and its advance with the papers and the
// WhatsApp messages. Every action runs one at a time and reloads the job.
import { IntakePhotosCard, type DamageMark } from '../garage/GarageIntake';
import { useMemo, useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { ConfirmNotice, StatusPill } from '../../billing/editor/layout';
import { PartyFixAlert } from '../../billing/editor/PartyFixAlert';
import { usePricePreview } from '../../billing/editor/usePricePreview';
import { keptServiceItems } from '../../cloud/cache/shopLookups';
import { listServiceItems } from '../../cloud/endpoints/products';
import { currentBusinessId } from '../../cloud/session';
import { newIdempotencyKey } from '../../cloud/ids';
import { apiBase } from '../../cloud/api';
import { payModeLabel, whatsAppNumber, whatsAppLink, withPoweredBy } from '../../messaging/shareTexts';
import { formatMoney, istDay } from '../../shell/format';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { useOnline } from '../../shell/state/hooks';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { tradeHasScreen } from '../../shell/trade/menus';
import { AdvanceVoucherLine, OnlineDocsNotice } from '../../sales/kit';
import { parseRupees } from '../desk/amounts';
import { ShareFile } from '../desk/ShareFile';
import { failureText } from '../tickets/ticketRules';
import { useTrade } from '../useTrade';
import {
  addApproval, applyAdvance, artworkAddress, attachArtwork, billJob, removeArtwork, getJob, jobCardPdf, jobChallanPdf, moveJob, saveLabour, setStage, takeAdvance,
} from './api';
import {
  APPROVAL_DECISIONS, APPROVAL_KINDS, APPROVAL_WAYS, approvalBody, approvalLine, approvalProblem, cancelJobProblem, isCloudFileAddress, isJobLate, isOpenJob, jobFileStem, jobLabelsFor,
  jobReadyMessage, jobReceivedMessage, labourText, MOVE_LABELS, nextJobStatuses, PAY_MODES, stageLabel, STAGES, STATUS_LABELS, STATUS_PILL,
  type JobOrder, type JobStage, type JobStatus,
} from './jobRules';
import { JobFacts } from './JobFacts';
import { Card, Field } from './parts';

interface PageProps { id: string; open: (r: Partial<Route>) => void; go: (r: Route) => void; business: DeskBusiness | null; onSignedOut?: () => void }

const dayText = (iso: string | null | undefined) => (iso ? istDay(iso) : '');

export function JobPage({ id, open, go, business, onSignedOut }: PageProps) {
  const [tick, setTick] = useState(0);
  const load = useLoad(() => getJob(id), [id, tick], onSignedOut);
  const trade = useTrade();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [cancelling, setCancelling] = useState<string | null>(null);
  const j = load.data ?? null;
  const back = () => open({});
  if (!j) {
    return (
      <div className="tk-desk">
        <div className="between"><h2 style={{ margin: 0 }}>{translate('Job orders')}</h2>
          <button type="button" className="btn" onClick={back}>{translate('← All job orders')}</button></div>
        {load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <SkeletonRows count={6} />}
      </div>
    );
  }
  const labels = jobLabelsFor(trade.trade, j.kind);
  const hasBill = !!j.invoiceId && j.invoice?.status !== 'CANCELLED';
  const late = isJobLate(j.status, j.dueDate, istDay(), trade.prefOn('job.lateUntilDelivered'));
  const act = async (fn: () => Promise<unknown>): Promise<boolean> => {
    if (busy) return false;
    setBusy(true);
    setError(null);
    try { await fn(); return true; } catch (e) { setError(failureText(e)); return false; } finally { setBusy(false); setTick((t) => t + 1); }
  };
  const moves = nextJobStatuses(j.status, hasBill);
  const lockedText = j.status === 'DELIVERED' ? translate('This job is delivered — it cannot be changed.')
    : j.status === 'CANCELLED' ? translate('This job is cancelled — it cannot be changed.') : null;
  const showHistory = trade.trade === 'automobile' && !!j.regNo && tradeHasScreen(trade.trade, 'garage', trade.sections);
  const shop = { tradeName: business?.tradeName as string | undefined, legalName: business?.legalName as string | undefined };
  const phone = whatsAppNumber(j.customerPhone ?? '');
  const sendWhatsApp = (text: string) => window.open(whatsAppLink(j.customerPhone ?? '', withPoweredBy(text, ' ')), '_blank', 'noopener');
  const readyText = jobReadyMessage(j, shop, formatMoney);
  const cancelProblem = cancelling !== null ? cancelJobProblem(j.status, { hasBill, reason: cancelling }) : null;

  return (
    <div className="tk-desk" data-job={j.id}>
      <div className="between" style={{ gap: 12, flexWrap: 'wrap', alignItems: 'flex-start' }}>
        <div>
          <h2 style={{ margin: '0 0 4px' }}>{translateWith('Job {0}', j.number)}</h2>
          <div className="muted row" style={{ gap: 6, flexWrap: 'wrap', alignItems: 'center' }}>
            <span>{[j.customerName || translate('Customer'), dayText(j.receivedAt)].join(' · ')} · </span>
            <span className={`pill ${STATUS_PILL[j.status]}`} data-status>{translate(STATUS_LABELS[j.status])}</span>
            {late && <span className="pill danger">{translate('Overdue')}</span>}
          </div>
        </div>
        <div className="job-actions">
          <button type="button" className="btn" onClick={back}>{translate('← All job orders')}</button>
          {showHistory && <button type="button" className="btn" onClick={() => go({ name: 'garage', tab: 'history', regNo: j.regNo } as Route)}>{translate('Vehicle history')}</button>}
          <button type="button" className="btn" disabled={!!lockedText} title={lockedText ?? undefined} onClick={() => open({ id: j.id, mode: 'edit' })}>{translate('Edit')}</button>
          {moves.map((to, i) => (
            <button key={to} type="button" className={`btn ${to === 'CANCELLED' ? 'danger' : i === 0 ? 'primary' : ''}`} disabled={busy}
              onClick={() => { if (to === 'CANCELLED') setCancelling(''); else void act(() => moveJob(j.id, to)); }}>
              {translate(MOVE_LABELS[to as Exclude<JobStatus, 'RECEIVED'>])}</button>
          ))}
        </div>
      </div>
      <OnlineDocsNotice noun={translate('Job orders')} />
      <PartyFixAlert error={error} partyId={j.contactId} />
      {error && <div className="error" role="alert">{error}</div>}
      {cancelling !== null && (
        <div className="card tk-card" data-cancel>
          <label className="tk-field">
            <span className="field-label">{translate('Why is the job cancelled?')}</span>
            <input maxLength={300} value={cancelling} onChange={(e) => setCancelling(e.target.value)} autoFocus />
          </label>
          <div className="job-actions" style={{ marginTop: 10 }}>
            <button type="button" className="btn danger" disabled={busy || !!cancelProblem}
              onClick={() => void act(() => moveJob(j.id, 'CANCELLED', cancelling)).then((ok) => { if (ok) setCancelling(null); })}>{translate('Yes, cancel the job')}</button>
            <button type="button" className="btn link" onClick={() => setCancelling(null)}>{translate('Not now')}</button>
          </div>
          {cancelProblem && cancelling.trim() !== '' && <div className="job-problem">{translate(cancelProblem)}</div>}
        </div>
      )}
      {j.status === 'READY' && (
        <div className="notice" role="status" data-ready>
          <div>{translateWith('The {0} is ready. Tell {1} to come and pick it up.', translate(labels.item).toLowerCase(), j.customerName || translate('Customer'))}</div>
          <button type="button" className="btn" style={{ marginTop: 8 }} disabled={!phone} onClick={() => sendWhatsApp(readyText)}>{translate('WhatsApp: ready for pickup')}</button>
        </div>
      )}
      <div className="job-grid">
        <Card title={translate('The job')}><JobFacts job={j} labels={labels} trade={trade.trade} /></Card>
        {trade.trade === 'automobile' && <JobStageCard job={j} busy={busy} act={act} go={go} />}
        {trade.trade === 'automobile' && <IntakePhotosCard jobId={j.id} status={j.status} damageMarks={j.damageMarks as DamageMark[] | null | undefined} />}
        {trade.trade === 'retail' && <Card title={translate('What the customer agreed to')}><Approvals job={j} busy={busy} act={act} /></Card>}
        {(trade.trade === 'other' || j.kind === 'PRINT') && <ArtworkCard job={j} busy={busy} act={act} onError={setError} />}
        <Card title={translate('Parts & labour')}><LinesAndBill job={j} busy={busy} act={act} go={go} /></Card>
        <Card title={translate('Advance')}>
          <AdvanceCard job={j} busy={busy} act={act} />
          <Papers job={j} />
          <div className="job-section">
            <h3>{translate('Tell the customer')}</h3>
            <div className="muted" style={{ fontSize: 12.5, marginBottom: 8 }}>{translate('WhatsApp opens with the message written — you press Send.')}</div>
            <div className="job-actions">
              <button type="button" className="btn" disabled={!phone} onClick={() => sendWhatsApp(jobReceivedMessage(j, trade.trade, shop, formatMoney, (d) => d))}>
                {translate('WhatsApp: job received')}</button>
              {j.status !== 'READY' && (
                <button type="button" className="btn" disabled={!phone} onClick={() => sendWhatsApp(readyText)}>{translate('WhatsApp: ready for pickup')}</button>
              )}
            </div>
            {!phone && <div className="muted" style={{ fontSize: 12, marginTop: 6 }}>{translate('This customer has no phone number — add one on the customer to send on WhatsApp.')}</div>}
          </div>
        </Card>
      </div>
    </div>
  );
}

type Act = (fn: () => Promise<unknown>) => Promise<boolean>;

function JobStageCard({ job: j, busy, act, go }: { job: JobOrder; busy: boolean; act: Act; go: (r: Route) => void }) {
  const [minutes, setMinutes] = useState('');
  const working = j.status === 'RECEIVED' || j.status === 'IN_PROGRESS';
  const hasBill = !!j.invoiceId && j.invoice?.status !== 'CANCELLED';
  const estimateRoute = () => go({
    name: 'estimates', mode: 'new', tab: 'estimate',
    job: { customer: { id: j.contactId, name: j.customerName ?? '' }, jobOrderId: j.id, jobNumber: j.number, lines: j.lines ?? [],
      tradeFields: { vehicleRegNo: j.regNo ?? j.serialNo ?? '', vehicleModel: j.itemName.slice(0, 40), kmReading: j.kmReading ?? null } },
  } as Route);
  const diff = j.estimateVsBill?.differencePaise ?? null;
  return (
    <Card title={translate('Where the job stands')}>
      <dl className="tk-rows">
        {working ? (<>
          <dt><label htmlFor="job-stage">{translate('Stage')}</label></dt>
          <dd><select id="job-stage" value={j.stage ?? ''} disabled={busy}
            onChange={(e) => void act(() => setStage(j.id, (e.target.value || null) as JobStage | null))}>
            <option value="">{translate('Being worked on')}</option>
            {STAGES.map((s) => <option key={s.value} value={s.value}>{translate(s.label)}</option>)}
          </select></dd>
        </>) : (<><dt>{translate('Stage')}</dt><dd>{stageLabel(j.stage)}</dd></>)}
        {j.startedAt && (<><dt>{translate('Work started')}</dt><dd>{dayText(j.startedAt)}</dd></>)}
        {j.pickupDrop && (<><dt>{translate('Pick-up and drop')}</dt><dd>{[j.pickupDrop, j.pickupAddress].filter(Boolean).join(' — ')}</dd></>)}
        <dt>{translate('Time worked')}</dt><dd>{labourText(j.labourMinutes ?? 0)}</dd>
        {j.insurerSharePaise != null && (<><dt>{translate('Insurer pays')}</dt><dd>{formatMoney(j.insurerSharePaise)}</dd>
          <dt>{translate('Customer pays')}</dt><dd>{j.customerSharePaise != null ? formatMoney(j.customerSharePaise) : '—'}</dd></>)}
      </dl>
      <div className="job-actions">
        <input aria-label={translate('Time worked')} inputMode="numeric" maxLength={5} placeholder={translate('Minutes, e.g. 95')} value={minutes}
          onChange={(e) => setMinutes(e.target.value)} style={{ width: 160 }} />
        <button type="button" className="btn" disabled={busy || !/^\d{1,5}$/.test(minutes.trim()) || j.status === 'CANCELLED'}
          onClick={() => void act(() => saveLabour(j.id, Number(minutes.trim()))).then((ok) => { if (ok) setMinutes(''); })}>{translate('Save time')}</button>
      </div>
      <div className="job-section"><h3>{translate('What the customer agreed to')}</h3><Approvals job={j} busy={busy} act={act} /></div>
      <div className="job-section">
        <h3>{translate('Estimate and final bill')}</h3>
        {(j.estimates ?? []).length === 0 ? <div className="muted">{translate('No estimate made for this job yet.')}</div>
          : (j.estimates ?? []).map((e) => (
            <div key={e.id}><button type="button" className="btn link" onClick={() => go({ name: 'estimates', id: e.id })}>
              {[e.estimateNumber ?? translate('(draft)'), formatMoney(e.totalPaise), translate(e.status).toLowerCase()].join(' · ')}</button></div>
          ))}
        {j.estimateVsBill && diff !== null && (
          <dl className="tk-rows">
            <dt>{translate('Estimate')}</dt><dd>{formatMoney(j.estimateVsBill.estimatePaise)}</dd>
            <dt>{translate('Final bill')}</dt><dd>{formatMoney(j.estimateVsBill.billPaise)}</dd>
            <dt>{translate('Difference')}</dt>
            <dd>{diff === 0 ? translate('Same as the estimate') : diff > 0 ? translateWith('{0} more than the estimate', formatMoney(diff))
              : translateWith('{0} less than the estimate', formatMoney(-diff))}</dd>
          </dl>
        )}
        {working && !hasBill && <button type="button" className="btn" style={{ marginTop: 8 }} onClick={estimateRoute}>{translate('Make an estimate for this job')}</button>}
      </div>
    </Card>
  );
}

function Approvals({ job: j, busy, act }: { job: JobOrder; busy: boolean; act: Act }) {
  const [kind, setKind] = useState('ESTIMATE');
  const [decision, setDecision] = useState('APPROVED');
  const [how, setHow] = useState('PHONE');
  const [by, setBy] = useState(j.customerName ?? '');
  const [note, setNote] = useState('');
  const [amount, setAmount] = useState('');
  const amountPaise = kind === 'EXTRA' && amount.trim() ? parseRupees(amount) : null;
  const amountBad = kind === 'EXTRA' && amount.trim() !== '' && amountPaise === null;
  const ask = { kind, decision, how, by, note, amountPaise };
  const problem = approvalProblem(ask);
  return (
    <div data-approvals>
      {j.estimateAnswer && <span className={`pill ${j.estimateAnswer === 'APPROVED' ? 'success' : 'danger'}`}>
        {translate(j.estimateAnswer === 'APPROVED' ? 'Estimate agreed' : 'Estimate refused')}</span>}
      {(j.approvals ?? []).length === 0
        ? <div className="muted" style={{ fontSize: 12.5 }}>{translate('Nothing written down yet. When the customer agrees to the estimate or to extra work, record it here.')}</div>
        : <ul style={{ margin: '6px 0', paddingLeft: 18, fontSize: 12.5 }}>{(j.approvals ?? []).map((a, i) => <li key={i}>{approvalLine(a, formatMoney, dayText)}</li>)}</ul>}
      {isOpenJob(j.status) && (
        <>
          <div className="tk-grid" style={{ marginTop: 8 }}>
            <Field label={translate('About')}><select value={kind} onChange={(e) => setKind(e.target.value)}>
              {APPROVAL_KINDS.map((k) => <option key={k.value} value={k.value}>{translate(k.label)}</option>)}</select></Field>
            <Field label={translate('The customer')}><select value={decision} onChange={(e) => setDecision(e.target.value)}>
              {APPROVAL_DECISIONS.map((k) => <option key={k.value} value={k.value}>{translate(k.label)}</option>)}</select></Field>
            <Field label={translate('Told us')}><select value={how} onChange={(e) => setHow(e.target.value)}>
              {APPROVAL_WAYS.map((k) => <option key={k.value} value={k.value}>{translate(k.label)}</option>)}</select></Field>
            <Field label={translate('Name of the person')}><input maxLength={80} value={by} onChange={(e) => setBy(e.target.value)} /></Field>
            {kind === 'EXTRA' && <>
              <Field label={translate('Extra work')}><input maxLength={300} placeholder={translate('e.g. Replace the clutch plate')} value={note} onChange={(e) => setNote(e.target.value)} /></Field>
              <Field label={translate('Said to cost (₹)')}><input inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)} /></Field>
            </>}
          </div>
          <button type="button" className="btn" style={{ marginTop: 8 }} disabled={busy || !!problem || amountBad}
            onClick={() => void act(() => addApproval(j.id, approvalBody(ask))).then((ok) => { if (ok) { setNote(''); setAmount(''); } })}>{translate('Write it down')}</button>
          {problem && <div className="job-problem">{translate(problem)}</div>}
        </>
      )}
    </div>
  );
}

function lineName(line: Record<string, unknown>): string {
  if (typeof line.name === 'string' && line.name) return line.name;
  const sid = typeof line.serviceItemId === 'string' ? line.serviceItemId : null;
  const svc = sid ? (keptServiceItems(currentBusinessId()) ?? []).find((s) => s.id === sid) : null;
  return svc?.name ?? translate('Item');
}

function LinesAndBill({ job: j, busy, act, go }: { job: JobOrder; busy: boolean; act: Act; go: (r: Route) => void }) {
  const online = useOnline();
  const lines = j.lines ?? [];
  const hasBill = !!j.invoiceId;
  const previewText = !hasBill && j.status !== 'CANCELLED' && lines.length > 0
    ? JSON.stringify({ contactId: j.contactId, invoiceDate: istDay(), lines: lines.map(({ name: _n, ...rest }) => rest) }) : '';
  const previewBody = useMemo(() => (previewText ? JSON.parse(previewText) as Record<string, unknown> : null), [previewText]);
  const priced = usePricePreview(previewBody, online);
  const rowTotals = (priced.preview?.rowLines ?? []).filter((l) => !l.isCharge);
  const [asking, setAsking] = useState(false);
  const estimate = j.estimatePaise ?? 0;
  const [withEstimate, setWithEstimate] = useState(false);
  const [serviceId, setServiceId] = useState('');
  const services = useLoad(async () => (asking && withEstimate
    ? ((await listServiceItems({ page: 1 })).items ?? []) as { id: string; name: string }[] : []), [asking, withEstimate]);
  const billKey = useRef(newIdempotencyKey());
  const chosen = serviceId || services.data?.[0]?.id || '';
  const canBill = !busy && j.status !== 'CANCELLED' && (lines.length > 0 || estimate > 0);
  const make = () => void act(async () => {
    const invoiceId = await billJob(j.id, withEstimate ? chosen : null, billKey.current);
    billKey.current = newIdempotencyKey();
    setAsking(false);
    go({ name: 'invoice', id: invoiceId });
  });
  return (
    <div>
      {lines.length === 0 ? <div className="muted">{translate('None added yet. Add the parts and labour (Edit) before making the bill.')}</div> : (
        <table className="table job-lines" data-lines>
          <tbody>
            {lines.map((l, i) => (
              <tr key={i}><td>{lineName(l)}</td><td>{String(l.quantity ?? '')}</td>
                <td>{!hasBill && rowTotals[i] ? formatMoney(rowTotals[i].lineTotalPaise) : ''}</td></tr>
            ))}
          </tbody>
        </table>
      )}
      {!hasBill && priced.preview && (
        <div className="muted" style={{ fontSize: 12.5, marginTop: 6 }}>{translateWith('At today’s prices, with GST: {0}. The bill is priced again when you make it.', formatMoney(priced.preview.totals.totalPaise))}</div>
      )}
      <div className="job-section" data-bill-card>
        {j.invoice ? (
          <>
            <div className="row" style={{ gap: 8, alignItems: 'center', flexWrap: 'wrap' }}>
              <b>{j.invoice.invoiceNumber ?? translate('Draft bill')}</b><span>·</span><StatusPill status={j.invoice.status} />
            </div>
            <div style={{ margin: '6px 0' }}>{translateWith('Total {0} · still to pay {1}', formatMoney(j.invoice.totalPaise), formatMoney(j.toPayPaise ?? j.invoice.balanceDuePaise))}</div>
            <button type="button" className="btn primary" onClick={() => go({ name: 'invoice', id: j.invoice!.id })}>
              {translate(j.invoice.status === 'DRAFT' ? 'Open the bill to issue it' : 'Open the bill')}</button>
          </>
        ) : asking ? (
          <div>
            {estimate > 0 && (
              <div style={{ marginBottom: 8 }}>
                <label className="row" style={{ gap: 6 }}><input type="checkbox" checked={withEstimate} onChange={(e) => setWithEstimate(e.target.checked)} />
                  {translateWith('Put the estimate {0} on the bill as its first line', formatMoney(estimate))}</label>
                {!withEstimate ? <div className="muted">{translate('The estimate is not on the bill: only the parts and labour are billed.')}</div>
                  : lines.length === 0 ? <div className="muted">{translateWith('The estimate {0} is billed as a line of its own.', formatMoney(estimate))}</div>
                    : <div className="error" role="alert">{translate('The parts and labour are already on this bill. With the estimate on top, the work is billed twice. GST is charged once, on the work actually done.')}</div>}
                {withEstimate && (services.data && services.data.length === 0
                  ? <div className="muted">{translate('You have no service yet. Add one in Items › Services, or leave the estimate off the bill.')}</div>
                  : <Field label={translate('What is the estimate for?')}>
                    <select value={chosen} onChange={(e) => setServiceId(e.target.value)}>
                      {(services.data ?? []).map((s) => <option key={s.id} value={s.id}>{s.name}</option>)}</select>
                    <span className="muted" style={{ fontSize: 12 }}>{translate('The service sets the GST on this line. The estimate is the price, as you told the customer.')}</span>
                  </Field>)}
              </div>
            )}
            <ConfirmNotice question={translate('This makes a draft bill with the parts and labour at today’s prices. You check it and issue it yourself.')} yes={translate('Yes, make the draft bill')} busy={busy || (withEstimate && !chosen)} onYes={make} onNo={() => setAsking(false)} />
          </div>
        ) : (
          <>
            <button type="button" className="btn primary" disabled={!canBill}
              onClick={() => { setWithEstimate(estimate > 0 && lines.length === 0); setAsking(true); }}>{translate('Make the bill')}</button>
            {lines.length === 0 && estimate <= 0 && <div className="muted" style={{ fontSize: 12, marginTop: 6 }}>{translate('Add the parts and labour first')}</div>}
          </>
        )}
      </div>
    </div>
  );
}

function AdvanceCard({ job: j, busy, act }: { job: JobOrder; busy: boolean; act: Act }) {
  const [typing, setTyping] = useState<{ amount: string; mode: string } | null>(null);
  const key = useRef(newIdempotencyKey());
  const advances = j.advances ?? [];
  const billLive = j.invoice && j.invoice.status !== 'DRAFT' && j.invoice.status !== 'CANCELLED';
  const unapplied = advances.some((a) => a.unappliedAmountPaise > 0);
  const amountPaise = typing ? parseRupees(typing.amount) : null;
  return (
    <div data-advance>
      {advances.length === 0 ? <div className="muted">{translate('No advance taken.')}</div> : advances.map((a) => (
        <div key={a.id} style={{ marginBottom: 6 }}>
          <div className="between"><span>{[dayText(a.receivedAt), payModeLabel(a.source)].join(' · ')}</span><b>{formatMoney(a.amountPaise)}</b></div>
          <AdvanceVoucherLine voucher={(a.voucher ?? null) as never} refundVouchers={[]} />
        </div>
      ))}
      {advances.length > 0 && <div className="between" style={{ marginTop: 6 }}><span>{translate('Advance taken')}</span><b data-advance-sum>{formatMoney(j.advancePaise ?? 0)}</b></div>}
      {billLive && unapplied && (
        <button type="button" className="btn" style={{ marginTop: 8 }} disabled={busy} onClick={() => void act(() => applyAdvance(j.id))}>{translate('Put the advance against the bill')}</button>
      )}
      {isOpenJob(j.status) && (typing === null
        ? <div><button type="button" className="btn" style={{ marginTop: 8 }} disabled={busy} onClick={() => setTyping({ amount: '', mode: 'CASH' })}>{translate('Take advance')}</button></div>
        : (
          <div style={{ marginTop: 8 }}>
            <div className="tk-grid">
              <Field label={translate('Amount (₹)')}><input inputMode="decimal" value={typing.amount} onChange={(e) => setTyping({ ...typing, amount: e.target.value })} autoFocus /></Field>
              <Field label={translate('Paid by')}><select value={typing.mode} onChange={(e) => setTyping({ ...typing, mode: e.target.value })}>
                {PAY_MODES.map((m) => <option key={m.value} value={m.value}>{translate(m.label)}</option>)}</select></Field>
            </div>
            <div className="muted" style={{ fontSize: 12, margin: '6px 0' }}>{translate('Saving an advance makes its receipt voucher: a service has its GST inside, parts on the job carry none. The voucher shows what was charged.')}</div>
            <div className="job-actions">
              <button type="button" className="btn primary" disabled={busy || amountPaise === null || amountPaise <= 0}
                onClick={() => void act(() => takeAdvance(j.id, amountPaise!, typing.mode, key.current)).then((ok) => {
                  if (ok) { key.current = newIdempotencyKey(); setTyping(null); }
                })}>{translate('Save advance')}</button>
              <button type="button" className="btn link" onClick={() => setTyping(null)}>{translate('Cancel')}</button>
            </div>
          </div>
        ))}
    </div>
  );
}

function Papers({ job: j }: { job: JobOrder }) {
  const stem = jobFileStem(j.number);
  return (
    <div className="job-section">
      <h3>{translate('Job card')}</h3>
      <div className="muted" style={{ fontSize: 12.5, marginBottom: 6 }}>{translate('One page to print or hand over: what was left, what is wrong, the estimate and the advance, with a box for the customer to sign.')}</div>
      <ShareFile getFile={async () => ({ blob: await jobCardPdf(j.id), name: `${stem}.pdf` })} phone={j.customerPhone}
        message={translateWith('Job card {0}: {1}.', j.number, j.itemName)} subject={translateWith('Job card {0}', j.number)} label={translate('Save job card (PDF)')} />
      {(j.status === 'READY' || j.status === 'DELIVERED') && (
        <>
          <h3 style={{ marginTop: 12 }}>{translate('Delivery challan')}</h3>
          <div className="muted" style={{ fontSize: 12.5, marginBottom: 6 }}>{translate('One page to hand over with the finished job. It shows no price and does not change your stock.')}</div>
          <ShareFile getFile={async () => ({ blob: await jobChallanPdf(j.id), name: `challan-${stem}.pdf` })} phone={j.customerPhone}
            message={translateWith('Delivery challan {0}: {1}.', j.number, j.itemName)} subject={translateWith('Delivery challan {0}', j.number)}
            label={translate('Save delivery challan (PDF)')} />
        </>
      )}
    </div>
  );
}


function ArtworkCard({ job: j, busy, act, onError }: { job: JobOrder; busy: boolean; act: Act; onError: (e: string | null) => void }) {
  const openFile = async () => {
    onError(null);
    try {
      const url = await artworkAddress(j.id);
      // Only an address of the cloud is opened; anything else it hands back stays shut.
      if (!isCloudFileAddress(url, apiBase())) { onError(translate('That did not work')); return; }
      window.open(url, '_blank', 'noopener,noreferrer');
    } catch (e) { onError(failureText(e)); }
  };
  return (
    <Card title={translate('Customer artwork')}>
      <div className="muted" style={{ fontSize: 12.5, marginBottom: 8 }}>{translate('The file the customer sent to print: a PDF, JPEG or PNG up to 5 MB.')}</div>
      {j.hasArtwork ? (
        <div className="job-actions" data-artwork>
          <span>{j.artworkName || translate('Artwork')}</span>
          <button type="button" className="btn" disabled={busy} onClick={() => void openFile()}>{translate('Open file')}</button>
          {isOpenJob(j.status) && <button type="button" className="btn link" disabled={busy} onClick={() => void act(() => removeArtwork(j.id))}>{translate('Remove file')}</button>}
        </div>
      ) : <div className="muted">{translate('No artwork attached yet.')}</div>}
      {isOpenJob(j.status) && (
        <label className="tk-field" style={{ marginTop: 8 }}>
          <span className="field-label">{translate(j.hasArtwork ? 'Replace file' : 'Attach artwork')}</span>
          <input type="file" accept="application/pdf,image/jpeg,image/png" disabled={busy} onChange={(e) => {
            const file = e.target.files?.[0];
            e.target.value = '';
            if (file) void act(() => attachArtwork(j.id, file));
          }} />
        </label>
      )}
    </Card>
  );
}
