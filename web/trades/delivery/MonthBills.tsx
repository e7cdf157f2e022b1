// "Month-end bills": the cloud makes one draft bill per customer from the month's marks, the clerk
// issues them here (or one by one on the invoice view), puts advances against them and sends each
// household its bill on WhatsApp. Everything here needs the network.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { useFiledMonthWarning } from '../../billing/editor/useFiledMonthWarning';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney, istDay } from '../../shell/format';
import { useOnline, useSnapshot } from '../../shell/state/hooks';
import { Loaded } from '../../shell/kit/Card';
import type { Route } from '../../shell/frame/route';
import {
  BILL_STATES, advancesToApply, billDateToSend, canWhatsApp, counted, drafts, monthBillMessages, overLimitToAsk, previousMonth,
  type MonthBillRow, type MonthBills,
} from './monthBills';

const FAILED = markText('That did not work');
export const errorText = (e: unknown) => (e instanceof Error && e.message ? e.message : translate(FAILED));
const NO_PHONE = markText('This customer has no phone number — add one on the customer to send on WhatsApp.');

// The cloud's own sentences that these tabs show translated.
export const CLOUD_SENTENCES = [
  markText('This month is not over yet: bill it from the first day of the next month.'), markText('This month is already billed.'),
  markText('An item delivered has no price: set it in Items.'), markText('The shop stops bills past the credit limit.'),
  markText('Past the credit limit: not issued.'), markText('An item delivered this month has no price: set it in Items.'),
  markText('This month is already billed'), markText('This route is given to someone else'),
];

interface Skipped { contactId: string; reason: string }
interface Outcome { notice: string; skipped: Skipped[] }

function lastDayOf(month: string): string {
  const [y, m] = month.split('-').map(Number);
  return `${month}-${String(new Date(Date.UTC(y, m, 0)).getUTCDate()).padStart(2, '0')}`;
}

export function BillsTab({ go, onSignedOut, shopName }: { go: (r: Route) => void; onSignedOut?: () => void; shopName: string }) {
  const online = useOnline();
  const [month, setMonth] = useState(() => previousMonth(istDay()));
  const [chosen, setChosen] = useState('');
  const [busy, setBusy] = useState<'' | 'make' | 'issue' | 'apply'>('');
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const [error, setError] = useState<string | null>(null);
  const load = useSnapshot(`delivery-bills|${month}`, () => tradeCalls.listDeliveryMonthBills<MonthBills>({ month }), [month], onSignedOut, { freshMs: 0 });
  const data = load.data;
  const billDate = data?.billDate ?? lastDayOf(month);
  const shown = chosen || billDate;
  const warning = useFiledMonthWarning(shown, online && !!data && !data.billableProblem);
  const rows = data?.items ?? [];
  const names = new Map(rows.map((r) => [r.contactId, r.customerName ?? translate('Customer')]));
  const toBill = data?.counts.toBill ?? 0;
  const draftRows = drafts(rows);
  const off = !online || busy !== '';

  const run = async (what: 'make' | 'issue' | 'apply', act: () => Promise<Outcome | null>) => {
    setBusy(what); setError(null); setOutcome(null);
    try {
      const o = await act();
      if (o) setOutcome(o);
      load.reload();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy('');
    }
  };
  const make = () => run('make', async () => {
    const date = billDateToSend(chosen, billDate);
    const r = await tradeCalls.createDeliveryMonthBill<{ made: unknown[]; skipped: Skipped[] }>({ month, ...(date ? { billDate: date } : {}) });
    return { notice: counted(r.made.length, markText('{0} bill made as a draft.'), markText('{0} bills made as drafts.')), skipped: r.skipped ?? [] };
  });
  const issue = () => {
    const ask = overLimitToAsk(rows);
    let include = false;
    if (ask > 0) include = window.confirm(counted(ask, markText('{0} bill takes the customer past their credit limit. Issue it too?'),
      markText('{0} bills take the customers past their credit limit. Issue them too?')));
    return run('issue', async () => {
      const r = await tradeCalls.issueDeliveryMonthBills<{ issued: unknown[]; skipped: Skipped[] }>({ month, ...(include ? { includeOverLimit: true } : {}) });
      return { notice: counted(r.issued.length, markText('{0} bill issued.'), markText('{0} bills issued.')), skipped: r.skipped ?? [] };
    });
  };
  const apply = () => run('apply', async () => {
    const r = await tradeCalls.applyDeliveryWallets<{ applied: number }>({ month });
    return { notice: counted(r.applied, markText('Advance put against {0} bill.'), markText('Advance put against {0} bills.')), skipped: [] };
  });

  return (
    <div className="delivery-bills">
      {!online && <div className="notice warning" style={{ marginBottom: 10 }}>{translate('You are offline. Month-end bills are made online — connect to make them.')}</div>}
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end', marginBottom: 12 }}>
        <label className="field">{translate('Month')}
          <input type="month" value={month} style={{ width: 'auto' }} onChange={(e) => { if (e.target.value) { setMonth(e.target.value); setChosen(''); setOutcome(null); } }} /></label>
        <button type="button" className="btn primary" disabled={off || !!data?.billableProblem || toBill === 0} onClick={() => void make()}>
          {busy === 'make' ? translate('Making…') : counted(toBill, markText('Make {0} bill'), markText('Make {0} bills'))}</button>
        {draftRows.length > 0 && (
          <button type="button" className="btn" disabled={off} onClick={() => void issue()}>
            {busy === 'issue' ? translate('Issuing…') : counted(draftRows.length, markText('Issue {0} bill'), markText('Issue all {0} bills'))}</button>
        )}
        {advancesToApply(rows) && (
          <button type="button" className="btn" disabled={off} onClick={() => void apply()}>{translate('Put advances against the bills')}</button>
        )}
        {load.asOf !== null && <span className="muted" style={{ fontSize: 11.5 }}>{translateWith('Saved figures from {0}', new Date(load.asOf).toLocaleString())}</span>}
      </div>
      {data?.billableProblem && <div className="notice warning" style={{ marginBottom: 10 }}>{translate(data.billableProblem)}</div>}
      {data && !data.billableProblem && (
        <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end', marginBottom: 10 }}>
          <label className="field">{translate('Bill date')}
            <input type="date" value={shown} min={`${month}-01`} max={billDate} style={{ width: 'auto' }}
              onChange={(e) => { const v = e.target.value; if (v) setChosen(v === billDate ? '' : v); }} /></label>
          <span className="muted" style={{ fontSize: 12, maxWidth: 520 }}>{translate('The bills are dated the last day of the month — the day of supply. Pick another day if you need to.')}</span>
        </div>
      )}
      {warning && <div className="notice warning" style={{ marginBottom: 10 }}>{warning}</div>}
      <div className="muted" style={{ fontSize: 12, marginBottom: 10 }}>{translate('One draft bill per customer, with what was delivered that month. Open each to check and issue it. A month is never billed twice.')}</div>
      {error && <div className="error" role="alert" style={{ marginBottom: 10 }}>{error}</div>}
      {outcome && (
        <div className="notice success" role="status" style={{ marginBottom: 10 }} data-testid="bills-outcome">
          <strong>{outcome.notice}</strong>
          {outcome.skipped.length > 0 && <ul style={{ margin: '6px 0 0', paddingLeft: 18 }}>
            {outcome.skipped.map((s) => <li key={s.contactId}>{names.get(s.contactId) ?? s.contactId}: {translate(s.reason)}</li>)}</ul>}
        </div>
      )}
      <Loaded load={load}>{(m) => m.items.length === 0
        ? <div className="muted">{translate('Nothing was delivered in this month.')}</div>
        : (
          <div className="card" style={{ padding: '12px 14px', borderRadius: 14, overflowX: 'auto' }}>
            <table className="table">
              <thead><tr>{[markText('Customer'), markText('Delivered'), markText('Bill'), markText('Due'), markText('WhatsApp')].map((h) =>
                <th key={h} style={h === 'Due' ? { textAlign: 'right' } : undefined}>{translate(h)}</th>)}</tr></thead>
              <tbody>{m.items.map((r) => <BillRow key={r.contactId} row={r} month={month} shopName={shopName} go={go} />)}</tbody>
            </table>
          </div>
        )}</Loaded>
    </div>
  );
}

function BillRow({ row, month, shopName, go }: { row: MonthBillRow; month: string; shopName: string; go: (r: Route) => void }) {
  const b = row.bill;
  const pill = BILL_STATES[b.state] ?? BILL_STATES.none;
  const open = b.invoiceId ? () => go({ name: 'invoice', id: b.invoiceId! }) : undefined;
  const phoneOk = canWhatsApp(row.customerPhone);
  return (
    <tr className={open ? 'clickable' : undefined} tabIndex={open ? 0 : undefined} onClick={open}
      onKeyDown={(e) => { if (open && e.key === 'Enter' && e.target === e.currentTarget) open(); }}>
      <td>{row.customerName ?? translate('Customer')}<div className="muted" style={{ fontSize: 11.5 }}>{row.customerPhone ?? ''}</div></td>
      <td>
        {row.lines.map((l, i) => (
          <div key={i}>{l.productName}: {[l.quantity, l.unit].filter(Boolean).join(' ')}
            <span className="muted" style={{ fontSize: 11.5 }}> · {counted(l.days, markText('{0} day'), markText('{0} days'))}
              {l.ratePaise !== null ? ` · ${translateWith('at {0}', formatMoney(l.ratePaise))}` : ''}</span></div>
        ))}
        {row.walletPaise > 0 && <div className="muted" style={{ fontSize: 11.5 }}>{translateWith('Paid in advance: {0}', formatMoney(row.walletPaise))}</div>}
      </td>
      <td>
        <span className={`pill ${pill.tone}`}>{translate(pill.text)}</span>
        {b.invoiceNumber && <div style={{ fontSize: 12 }}>{b.invoiceNumber}</div>}
        {b.state === 'draft' && row.overLimit && (
          <div className="muted" style={{ fontSize: 11.5, color: 'var(--danger, inherit)' }}>
            {translateWith(row.overLimit.blocked ? markText('Over the credit limit: owes {0} against {1}. The shop stops this bill.') : markText('Over the credit limit: would owe {0} against {1}.'),
              formatMoney(row.overLimit.afterBillPaise), formatMoney(row.overLimit.limitPaise))}</div>
        )}
      </td>
      <td style={{ textAlign: 'right', whiteSpace: 'nowrap' }}>{b.state === 'issued' ? formatMoney(b.balanceDuePaise ?? 0) : '—'}</td>
      <td onClick={(e) => e.stopPropagation()}>
        <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
          {monthBillMessages(row, month, shopName, formatMoney).map((msg) => (
            <button key={msg.label} type="button" className="btn" disabled={!phoneOk} title={phoneOk ? undefined : translate(NO_PHONE)}
              onClick={() => window.open(msg.href, '_blank', 'noopener')}>{msg.label}</button>
          ))}
        </div>
      </td>
    </tr>
  );
}
