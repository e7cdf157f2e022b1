// What to chase: renewals due, fees due (drafts to issue, issued bills unpaid) and, for cable and
// internet operators, the month's collection by area with its printable sheet.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { markText, translate, translateWith } from '../../i18n/translate';
import { istDay, formatMoney } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { saveTextFile } from '../../shell/kit/csv';
import { printHtml } from '../../print/printWindow';
import { ConfirmNotice } from '../../billing/editor/layout';
import { collectionSheetCsv, collectionSheetHtml, keptAreas, sheetDueTotal, type CollectionArea, type CollectionRow, type CollectionSheet, type CollectionSheetLabels } from '../farmers/collectionSheet';
import { areasOf, batchesOf, collectionFileName, enrolmentLine, feeDueReminderText, renewalReminderText, validityText, type Enrolment,
  type TradeFields, type UnpaidBill } from './rules';
import { RemindOnWhatsApp, StatusPill, WhatsAppRunner, errorText, type RunnerItem } from './parts';
import type { DeskCtx } from './deskContext';

const WITHIN = [7, 15, 30];

export function RenewalsDueTab({ ctx }: { ctx: DeskCtx }) {
  const [days, setDays] = useState(7);
  const [runner, setRunner] = useState(false);
  const load = useLoad(() => tradeCalls.getEnrolmentsDue<{ items: Enrolment[] }>({ days }), [days], ctx.onSignedOut);
  return (
    <div>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end', marginBottom: 10 }}>
        <label className="field">{translate('Ending within')}
          <select value={days} onChange={(e) => setDays(Number(e.target.value))}>{WITHIN.map((d) => <option key={d} value={d}>{translateWith('{0} days', d)}</option>)}</select></label>
        <span className="muted">{translate('and those ended in the last 60 days')}</span>
        {!runner && (load.data?.items.length ?? 0) > 0 && <button type="button" className="btn" onClick={() => setRunner(true)}>{translate('Remind all')}</button>}
      </div>
      {runner && load.data && <WhatsAppRunner title={translate('Renewal reminders')} onClose={() => setRunner(false)}
        items={load.data.items.map((e): RunnerItem => ({ key: e.id, name: e.customerName ?? '—', phone: e.reminderPhone ?? e.customerPhone, text: renewalReminderText(e, ctx.shopName) }))} />}
      <Loaded load={load}>{(r) => (r.items.length === 0 ? <div className="muted">{translate('Nothing ends in this time.')}</div> : (
        <div style={{ overflowX: 'auto' }}><table className="table"><tbody>{r.items.map((e) => (
          <tr key={e.id} className="clickable" tabIndex={0} data-due={e.id} onClick={() => ctx.go({ name: 'memberships', id: e.id })}
            onKeyDown={(k) => { if (k.key === 'Enter') ctx.go({ name: 'memberships', id: e.id }); }}>
            <td>{e.customerName ?? '—'}<div className="muted" style={{ fontSize: 11.5 }}>{enrolmentLine(e.tradeFields) || e.planName || ''}</div></td>
            <td>{validityText(e)}{typeof e.daysLeft === 'number' && e.daysLeft >= 0 && <div className="muted" style={{ fontSize: 11.5 }}>{translateWith('{0} days left', e.daysLeft)}</div>}</td>
            <td><StatusPill status={e.status} /></td>
            <td><RemindOnWhatsApp phone={e.reminderPhone ?? e.customerPhone} text={() => renewalReminderText(e, ctx.shopName)} /></td>
          </tr>
        ))}</tbody></table></div>
      ))}</Loaded>
    </div>
  );
}

interface DraftRow { invoiceId: string; customerName: string | null; planName: string | null; totalPaise: number; tradeFields: TradeFields }
interface FeesReply { drafts: DraftRow[]; items: UnpaidBill[]; byClass: { classBatch: string | null; count: number; balanceDuePaise: number }[] }
interface IssueResult { issued: number; failed: { invoiceId: string | null; reason: string }[] }

/** Issues the drafts 25 at a time, in order; an error stops the run and is kept as a failure without a bill. */
export async function issueInBatches(ids: readonly string[], send: (batch: string[]) => Promise<IssueResult>, onProgress: (done: number) => void): Promise<IssueResult> {
  const out: IssueResult = { issued: 0, failed: [] };
  for (const batch of batchesOf(ids)) {
    try {
      const r = await send(batch);
      out.issued += r.issued ?? 0;
      out.failed.push(...(r.failed ?? []));
    } catch (e) {
      out.failed.push({ invoiceId: null, reason: errorText(e) });
      break;
    }
    onProgress(out.issued + out.failed.length);
  }
  return out;
}

const trimmed = (v: unknown) => (typeof v === 'string' ? v.trim() : '');

export function FeesDueTab({ ctx }: { ctx: DeskCtx }) {
  const [stamp, setStamp] = useState(0);
  const load = useLoad(() => tradeCalls.getEnrolmentsFeesDue<FeesReply>({}), [stamp], ctx.onSignedOut);
  const [area, setArea] = useState('');
  const [klass, setKlass] = useState('');
  const [asking, setAsking] = useState(false);
  const [done, setDone] = useState<number | null>(null);
  const [result, setResult] = useState<IssueResult | null>(null);
  const [runner, setRunner] = useState(false);
  return (
    <Loaded load={load}>{(r) => {
      const keep = (tf: TradeFields) => (!area || trimmed(tf?.area) === area) && (!klass || trimmed(tf?.classBatch) === klass);
      const drafts = r.drafts.filter((d) => keep(d.tradeFields));
      const unpaid = r.items.filter((b) => keep(b.tradeFields));
      const areas = areasOf([...r.drafts, ...r.items]);
      const named = r.byClass.filter((c) => c.classBatch);
      const issueAll = async () => {
        setDone(0);
        const res = await issueInBatches(drafts.map((d) => d.invoiceId),
          (batch) => tradeCalls.issueEnrolmentsDrafts<IssueResult>({ invoiceIds: batch }), setDone);
        setResult(res); setAsking(false); setDone(null); setStamp((n) => n + 1);
      };
      const who = (id: string | null) => r.drafts.find((d) => d.invoiceId === id)?.customerName ?? '—';
      return (
        <div>
          <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end', marginBottom: 10 }}>
            {areas.length > 0 && <label className="field">{translate('Area / route')}
              <select value={area} onChange={(e) => setArea(e.target.value)}><option value="">{translate('All areas')}</option>
                {areas.map((a) => <option key={a} value={a}>{a}</option>)}</select></label>}
            {named.length > 0 && <label className="field">{translate('Class / batch')}
              <select value={klass} onChange={(e) => setKlass(e.target.value)}><option value="">{translate('All classes')}</option>
                {named.map((c) => <option key={c.classBatch!} value={c.classBatch!}>{c.classBatch}</option>)}</select></label>}
          </div>
          {named.length > 0 && <div className="card" style={{ padding: '10px 12px', borderRadius: 12, marginBottom: 10 }}>
            <h2 style={{ fontSize: 15, marginTop: 0 }}>{translate('Fees due by class / batch')}</h2>
            <table className="table"><thead><tr>{[markText('Class / batch'), markText('Bills'), markText('Due')].map((h) => <th key={h}>{translate(h)}</th>)}</tr></thead>
              <tbody>{r.byClass.map((c) => (
                <tr key={c.classBatch ?? ''} className={c.classBatch ? 'clickable' : undefined} onClick={() => c.classBatch && setKlass(klass === c.classBatch ? '' : c.classBatch)}>
                  <td>{c.classBatch ?? translate('No class')}{c.classBatch && klass === c.classBatch && <div className="muted" style={{ fontSize: 11.5 }}>{translate('Showing only this class')}</div>}</td>
                  <td>{c.count}</td><td>{formatMoney(c.balanceDuePaise)}</td></tr>
              ))}</tbody></table>
          </div>}
          {result && <div className="notice" role="status" style={{ marginBottom: 10 }} data-testid="issue-result">
            {translateWith(result.issued === 1 ? '{0} bill issued.' : '{0} bills issued.', result.issued)}
            {result.failed.length > 0 && <>{translateWith(' {0} could not be issued:', result.failed.length)}
              <ul style={{ margin: '4px 0 0' }}>{result.failed.map((f, i) => <li key={i}>{f.invoiceId ? `${who(f.invoiceId)} — ${f.reason}` : f.reason}</li>)}</ul></>}
          </div>}
          {drafts.length > 0 && <div className="notice" style={{ marginBottom: 10 }}>
            <b>{translateWith(drafts.length === 1 ? '{0} bill to issue' : '{0} bills to issue', drafts.length)}</b> — {translate('made for you; open each to check and issue it.')}
            {!asking && <div style={{ marginTop: 6 }}><button type="button" className="btn primary" onClick={() => setAsking(true)}>{translateWith('Issue all {0}', drafts.length)}</button></div>}
            {asking && <div style={{ marginTop: 6 }}><ConfirmNotice
              question={translateWith('This issues {0} bills now. Each gets its number in order and is locked, so open a few and check them first if you are not sure.', drafts.length)
                + (done !== null ? translateWith(' {0} done so far.', done) : '')}
              yes={translateWith('Yes, issue {0} bills', drafts.length)} busy={done !== null} onYes={() => void issueAll()} onNo={() => setAsking(false)} /></div>}
            <div className="row" style={{ gap: 6, flexWrap: 'wrap', marginTop: 8 }}>
              {drafts.map((d) => <button key={d.invoiceId} type="button" className="btn link" onClick={() => ctx.go({ name: 'invoice', id: d.invoiceId })}>
                {[d.customerName ?? '—', d.planName ?? '', formatMoney(d.totalPaise)].filter(Boolean).join(' · ')}</button>)}
            </div>
          </div>}
          {unpaid.length > 0 && !runner && <button type="button" className="btn" style={{ marginBottom: 10 }} onClick={() => setRunner(true)}>{translateWith('Remind all ({0})', unpaid.length)}</button>}
          {runner && <WhatsAppRunner title={translate('Remind all')} onClose={() => setRunner(false)}
            items={unpaid.map((b): RunnerItem => ({ key: b.invoiceId, name: b.customerName ?? '—', phone: b.reminderPhone ?? b.customerPhone, text: feeDueReminderText(b, ctx.shopName) }))} />}
          {unpaid.length === 0 ? <div className="muted">{translate('No fee is due.')}</div> : (
            <div style={{ overflowX: 'auto' }}><table className="table">
              <thead><tr>{[markText('Customer'), markText('Bill'), markText('Due'), ''].map((h) => <th key={h}>{h ? translate(h) : ''}</th>)}</tr></thead>
              <tbody>{unpaid.map((b) => (
                <tr key={b.invoiceId} className="clickable" tabIndex={0} onClick={() => ctx.go({ name: 'invoice', id: b.invoiceId })}
                  onKeyDown={(k) => { if (k.key === 'Enter') ctx.go({ name: 'invoice', id: b.invoiceId }); }}>
                  <td>{b.customerName ?? '—'}<div className="muted" style={{ fontSize: 11.5 }}>{enrolmentLine(b.tradeFields) || b.planName || ''}</div></td>
                  <td>{b.invoiceNumber ?? '—'}<div className="muted" style={{ fontSize: 11.5 }}>{b.invoiceDate ?? ''}</div></td>
                  <td>{formatMoney(b.balanceDuePaise)}</td>
                  <td><RemindOnWhatsApp phone={b.reminderPhone ?? b.customerPhone} text={() => feeDueReminderText(b, ctx.shopName)} /></td>
                </tr>
              ))}</tbody>
            </table></div>
          )}
        </div>
      );
    }}</Loaded>
  );
}

type MemberRow = CollectionRow & { id: string; reminderPhone: string | null; validTill: string | null; nextDueOn: string | null; status: string };
type MemberArea = Omit<CollectionArea, 'rows'> & { rows: MemberRow[] };
type CollectionReply = CollectionSheet & { total: number; unpaid: number };
const STATES = { none: markText('No bill yet'), draft: markText('Bill to issue'), due: markText('Unpaid'), paid: markText('Paid') } as const;
const TONES = { none: 'warning', draft: 'warning', due: 'danger', paid: 'success' } as const;

function sheetLabels(): CollectionSheetLabels {
  return {
    title: translate('Collection by area'), month: translate('Month'), area: translate('Area / route'), noArea: translate('No area'),
    subscriber: translate('Subscriber'), accountNo: translate('Account no.'), phone: translate('Phone'), plan: translate('Plan'),
    status: translate('Status'), due: translate('Due'), collected: translate('Collected'), areaTotal: translate('Total for'),
    grandTotal: translate('Total to collect'), unpaidOf: translate('{0} of {1} unpaid'),
    states: { none: translate(STATES.none), draft: translate(STATES.draft), due: translate(STATES.due), paid: translate(STATES.paid) },
  };
}

export function CollectionTab({ ctx }: { ctx: DeskCtx }) {
  const [month, setMonth] = useState(() => istDay().slice(0, 7));
  const [area, setArea] = useState('');
  const [runner, setRunner] = useState(false);
  const load = useLoad(() => tradeCalls.getEnrolmentsCollection<CollectionReply>({ month }), [month], ctx.onSignedOut);
  return (
    <Loaded load={load}>{(r) => {
      const shown = keptAreas(r, area) as unknown as MemberArea[];
      const still = sheetDueTotal(r, shown);
      const unpaidRows = shown.flatMap((a) => a.rows.filter((x) => x.billState !== 'paid'));
      return (
        <div>
          <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end', marginBottom: 10 }}>
            <label className="field">{translate('Month')}<input type="month" value={month} onChange={(e) => e.target.value && setMonth(e.target.value)} /></label>
            <label className="field">{translate('Area / route')}<select value={area} onChange={(e) => setArea(e.target.value)}>
              <option value="">{translate('All areas')}</option>
              {r.areas.map((a) => <option key={a.area ?? ''} value={a.area ?? ''}>{a.area ?? translate('No area')}</option>)}</select></label>
            <span>{translateWith('{0} of {1} not paid this month', r.unpaid, r.total)}</span>
            {still !== null && <span>{translateWith('Still to collect: {0}', formatMoney(still))}</span>}
          </div>
          {r.total > 0 && <div className="row" style={{ gap: 8, marginBottom: 10, flexWrap: 'wrap' }}>
            <button type="button" className="btn" onClick={() => void printHtml(collectionSheetHtml(r, area, sheetLabels(), ctx.shopName, formatMoney))}>{translate('Print sheet')}</button>
            <button type="button" className="btn" onClick={() => void saveTextFile(collectionFileName(month, area || null), collectionSheetCsv(r, area, sheetLabels()), 'text/csv')}>{translate('Export (CSV)')}</button>
            {!runner && unpaidRows.length > 0 && <button type="button" className="btn" onClick={() => setRunner(true)}>{translateWith('Remind all ({0})', unpaidRows.length)}</button>}
          </div>}
          {runner && <WhatsAppRunner title={area ? translateWith('Remind all — {0}', area) : translate('Remind all')} onClose={() => setRunner(false)}
            items={unpaidRows.map((x): RunnerItem => ({ key: x.id, name: x.customerName ?? '—', phone: x.reminderPhone ?? x.customerPhone,
              text: renewalReminderText({ customerName: x.customerName, planName: x.planName, validTill: x.validTill, nextDueOn: x.nextDueOn, status: x.status, tradeFields: (x.tradeFields ?? null) as TradeFields }, ctx.shopName) }))} />}
          {r.total === 0 ? <div className="muted">{translate('No subscribers yet.')}</div> : shown.map((a) => (
            <div key={a.area ?? ''} style={{ marginBottom: 12 }}>
              <h3 style={{ fontSize: 15, margin: '6px 0' }}>{a.area ?? translate('No area')} <span className="muted">{translateWith('{0} unpaid', a.unpaid)}
                {typeof a.dueTotalPaise === 'number' ? ` · ${translateWith('{0} to collect', formatMoney(a.dueTotalPaise))}` : ''}</span></h3>
              <table className="table"><tbody>{a.rows.map((x) => (
                <tr key={x.id} className="clickable" tabIndex={0} onClick={() => ctx.go({ name: 'memberships', id: x.id })}>
                  <td>{x.customerName ?? '—'}<div className="muted" style={{ fontSize: 11.5 }}>{enrolmentLine((x.tradeFields ?? null) as TradeFields)}</div></td>
                  <td>{x.planName ?? '—'}</td>
                  <td><span className={`pill ${TONES[x.billState]}`}>{translate(STATES[x.billState])}</span></td>
                  <td>{x.billState === 'due' ? formatMoney(x.balanceDuePaise ?? 0) : '—'}</td>
                  <td>{x.billState !== 'paid' && <RemindOnWhatsApp phone={x.reminderPhone ?? x.customerPhone}
                    text={() => renewalReminderText({ customerName: x.customerName, planName: x.planName, validTill: x.validTill, nextDueOn: x.nextDueOn, status: x.status, tradeFields: (x.tradeFields ?? null) as TradeFields }, ctx.shopName)} />}</td>
                </tr>
              ))}</tbody></table>
            </div>
          ))}
        </div>
      );
    }}</Loaded>
  );
}
