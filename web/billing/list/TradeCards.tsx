// The cards other desks add beside one bill: an order's advance to put against it, collecting the
// balance through a payment link, the bill's extras, its instalment table, the optical shop's
// eye-test visit and the ready-for-pickup message. Each shows nothing when it does not apply.
import { useEffect, useState } from 'react';
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { tradeCalls } from '../../cloud/endpoints/catalogueTrades';
import { invoiceAdvance } from '../../cloud/endpoints/invoices';
import { invoiceInstalments } from '../../cloud/endpoints/receipts';
import { translate, translateWith } from '../../i18n/translate';
import { whatsAppLink, whatsAppNumber, withPoweredBy } from '../../messaging/shareTexts';
import { formatMoney, isoDateText, istDay } from '../../shell/format';
import { useOnline } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import { readyMessage } from '../../sales/orders/orders';
import {
  INSTALMENT_WORDS, eyeTestLine, eyeTestVisitOf, heldAdvanceOf, instalmentReminder, instalmentsOf, nextInstalment,
  payLinkMessage, payLinkOf, readyCardApplies, readyDayOf, unlinkedVisits, type CardBill, type EyeTestVisit,
} from './tradeCardRules';

const CARD = { padding: '14px 18px', borderRadius: 12, marginBottom: 12, maxWidth: 860 } as const;
const TITLE = { fontWeight: 600, marginBottom: 6 } as const;
const message = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));

/** A press that runs one cloud call at a time and keeps its failure on the card. */
function usePress() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async (fn: () => Promise<unknown>, after?: () => void) => {
    setBusy(true); setError(null);
    try { await fn(); after?.(); } catch (e) { setError(message(e, 'That did not work')); } finally { setBusy(false); }
  };
  return { busy, error, run };
}
const Failure = ({ error }: { error: string | null }) => (error ? <div className="error" role="alert" style={{ marginTop: 8 }}>{error}</div> : null);

/** WhatsApp opens with the text written (the clerk presses Send), or the text goes to the clipboard. */
export function WhatsAppOrCopy({ phone, text, label, onSent }: { phone: string | null | undefined; text: string; label?: string; onSent?: () => void }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return undefined;
    const t = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(t);
  }, [copied]);
  const copy = async () => {
    try { await navigator.clipboard.writeText(text); setCopied(true); }
    catch { window.prompt(translate('Copy this message'), text); }
  };
  return (
    <span className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
      <button type="button" className="btn" disabled={!whatsAppNumber(phone)} onClick={() => { window.open(whatsAppLink(phone, text), '_blank', 'noopener'); onSent?.(); }}>
        {label ?? translate('Send reminder')}</button>
      <button type="button" className="btn" onClick={() => void copy()}>{copied ? translate('Copied') : translate('Copy message')}</button>
    </span>
  );
}

export function AdvanceApplyCard({ invoiceId, status, onApplied }: { invoiceId: string; status: string; onApplied: () => void }) {
  const held = useLoad(() => (status === 'ISSUED' ? invoiceAdvance(invoiceId).then(heldAdvanceOf) : Promise.resolve(null)), [invoiceId, status]);
  const press = usePress();
  const a = held.data;
  if (!a) return null;
  return (
    <div className="card" role="region" aria-label={translate('Advance')} style={CARD}>
      <div>{translateWith('An advance of {0} taken on sale order {1} can go against this bill.', formatMoney(a.heldPaise), a.sourceNumber)}</div>
      <button type="button" className="btn primary" style={{ marginTop: 10 }} disabled={press.busy}
        onClick={() => void press.run(() => documentCalls.applySalesOrderAdvance(a.sourceId, {}), () => { held.reload(); onApplied(); })}>
        {press.busy ? translate('Working…') : translate('Put the advance against the bill')}</button>
      <Failure error={press.error} />
    </div>
  );
}

export function OnlineCollectionCard({ invoiceId, invoiceNumber, balanceDuePaise, customerName, customerPhone, customerEmail, shopName, onPaid }: {
  invoiceId: string; invoiceNumber: string; balanceDuePaise: number; customerName: string | null; customerPhone: string | null;
  customerEmail: string | null; shopName: string | null; onPaid: () => void;
}) {
  const online = useOnline();
  const current = useLoad(() => (online ? documentCalls.getPaymentLinksInvoice(invoiceId).then(payLinkOf) : Promise.resolve(null)), [invoiceId, online, balanceDuePaise]);
  const [made, setMade] = useState<ReturnType<typeof payLinkOf>>(null);
  const press = usePress();
  if (!online || (current.loading && !current.data)) return null;
  const link = made ?? current.data;
  const live = link && link.status === 'ACTIVE' ? link : null;
  const text = live ? payLinkMessage({ customer: customerName, number: invoiceNumber, amountPaise: live.amountPaise, url: live.url, shop: shopName }) : '';
  const after = (got: unknown) => {
    const l = payLinkOf(got);
    setMade(l);
    if (l?.status === 'PAID') onPaid();
  };
  return (
    <div className="card" role="region" aria-label={translate('Collect online')} style={CARD}>
      <div style={TITLE}>{translate('Collect online')}</div>
      {!live ? (
        <>
          <div className="muted" style={{ fontSize: 12.5 }}>{translateWith('Make a payment link for the {0} due and send it to the customer.', formatMoney(balanceDuePaise))}</div>
          <button type="button" className="btn primary" style={{ marginTop: 10 }} disabled={press.busy}
            onClick={() => void press.run(async () => after(await documentCalls.createPaymentLinksInvoice(invoiceId, { amountPaise: balanceDuePaise })))}>
            {press.busy ? translate('Working…') : translate('Make a payment link')}</button>
        </>
      ) : (
        <>
          <div className="muted" style={{ fontSize: 12.5 }}>{translateWith('Payment link for {0}', formatMoney(live.amountPaise))}</div>
          <input className="input" readOnly value={live.url} aria-label={translate('Payment link')} data-testid="pay-link" style={{ width: '100%', margin: '6px 0 10px' }}
            onFocus={(e) => e.currentTarget.select()} />
          <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
            <WhatsAppOrCopy phone={customerPhone} text={withPoweredBy(text)} label={translate('Send on WhatsApp')} />
            {customerEmail && <a className="btn" href={`mailto:${encodeURIComponent(customerEmail)}?subject=${encodeURIComponent(translateWith('Bill {0}', invoiceNumber))}&body=${encodeURIComponent(text)}`}>
              {translate('Email it')}</a>}
            <button type="button" className="btn" disabled={press.busy}
              onClick={() => void press.run(async () => after(await documentCalls.refreshPaymentLink(live.id, {})))}>{translate('Check if paid')}</button>
            <button type="button" className="btn danger" disabled={press.busy}
              onClick={() => void press.run(async () => after(await documentCalls.cancelPaymentLink(live.id, {})))}>{translate('Stop the link')}</button>
          </div>
        </>
      )}
      <Failure error={press.error} />
    </div>
  );
}

export function InstalmentPlanCard({ invoiceId, status, balanceDuePaise, customerName, customerPhone, shopName, invoiceNumber }: {
  invoiceId: string; status: string; balanceDuePaise: number; customerName: string | null; customerPhone: string | null; shopName: string | null; invoiceNumber: string;
}) {
  const plan = useLoad(() => (status === 'ISSUED' ? invoiceInstalments(invoiceId).then(instalmentsOf) : Promise.resolve([])), [invoiceId, status, balanceDuePaise]);
  const rows = plan.data ?? [];
  if (rows.length === 0) return null;
  const next = nextInstalment(rows);
  return (
    <div className="card" role="region" aria-label={translate('Instalments')} style={CARD}>
      <div style={TITLE}>{translate('Instalments')}</div>
      <table style={{ width: '100%', borderCollapse: 'collapse', fontSize: 13 }}>
        <thead><tr>{[translate('#'), translate('Due on'), translate('Amount'), translate('Paid'), '']
          .map((h, i) => <th key={i} style={{ textAlign: i === 1 ? 'left' : 'right', padding: '4px 6px' }}>{h}</th>)}</tr></thead>
        <tbody>
          {rows.map((r) => (
            <tr key={r.seq} data-testid="instalment-row" style={{ borderTop: '1px solid var(--border, #D9D3C6)' }}>
              <td style={{ textAlign: 'right', padding: '4px 6px' }}>{r.seq}</td>
              <td style={{ padding: '4px 6px' }}>{isoDateText(r.dueOn)}</td>
              <td style={{ textAlign: 'right', padding: '4px 6px' }}>{formatMoney(r.amountPaise)}</td>
              <td style={{ textAlign: 'right', padding: '4px 6px' }}>{formatMoney(r.paidPaise)}</td>
              <td style={{ textAlign: 'right', padding: '4px 6px' }}><span className={`pill ${r.status === 'PAID' ? 'success' : r.status === 'OVERDUE' ? 'danger' : 'warning'}`}>
                {translate(INSTALMENT_WORDS[r.status])}</span></td>
            </tr>
          ))}
        </tbody>
      </table>
      {next && <div style={{ marginTop: 10 }}><WhatsAppOrCopy phone={customerPhone}
        text={withPoweredBy(instalmentReminder({ customer: customerName, number: invoiceNumber, row: next, count: rows.length, shop: shopName }))} /></div>}
    </div>
  );
}

export function ReadyForPickupCard({ invoice, customerName, customerPhone, shopName }: {
  invoice: CardBill; customerName: string | null; customerPhone: string | null; shopName: string | null;
}) {
  if (!readyCardApplies(invoice)) return null;
  const text = readyMessage({ customer: customerName, number: invoice.invoiceNumber, balancePaise: invoice.balanceDuePaise,
    readyDay: readyDayOf(invoice), shop: shopName }, istDay());
  return (
    <div className="card" role="region" aria-label={translate('Tell the customer')} style={CARD}>
      <div style={TITLE}>{translate('Tell the customer')}</div>
      <div data-testid="ready-message" style={{ margin: '4px 0 10px' }}>{text}</div>
      <WhatsAppOrCopy phone={customerPhone} text={withPoweredBy(text)} label={translate('WhatsApp: order ready')} />
      {!whatsAppNumber(customerPhone) && <div className="muted" style={{ fontSize: 12.5, marginTop: 6 }}>
        {translate('This customer has no phone number — add one on the customer to send on WhatsApp.')}</div>}
    </div>
  );
}

type Visits = { linked: EyeTestVisit | null; free: EyeTestVisit[] };

export function EyeTestVisitCard({ invoiceId, contactId, status }: { invoiceId: string; contactId: string; status: string }) {
  const online = useOnline();
  const visits = useLoad<Visits | null>(async () => {
    if (!online) return null;
    const linked = eyeTestVisitOf(((await tradeCalls.getOpticalVisitsInvoice(invoiceId)) as { visit?: unknown } | null)?.visit);
    if (linked || status !== 'ISSUED') return { linked, free: [] };
    const items = ((await tradeCalls.getOpticalVisitsCustomer(contactId)) as { items?: unknown } | null)?.items;
    const all = (Array.isArray(items) ? items : []).map(eyeTestVisitOf).filter((v): v is EyeTestVisit => v !== null);
    return { linked: null, free: unlinkedVisits(all) };
  }, [invoiceId, contactId, status, online]);
  const press = usePress();
  const v = visits.data;
  if (!online || !v || (!v.linked && v.free.length === 0)) return null;
  const line = (x: EyeTestVisit) => [isoDateText(x.visitedOn), x.testedBy, eyeTestLine(x)].filter(Boolean).join(' · ');
  const link = (id: string, to: string | null) => press.run(() => tradeCalls.saveOpticalVisitInvoice(id, { invoiceId: to }), visits.reload);
  return (
    <div className="card" role="region" aria-label={translate('Eye-test visit')} style={CARD}>
      {v.linked ? (
        <>
          <div style={TITLE}>{translate('Eye-test visit')}</div>
          <div className="between" style={{ gap: 8 }}><span data-testid="eye-test-line">{line(v.linked)}</span>
            <button type="button" className="btn" disabled={press.busy} onClick={() => void link(v.linked!.id, null)}>{translate('Unlink')}</button></div>
        </>
      ) : (
        <>
          <div style={TITLE}>{translate('Link the eye test this bill came from:')}</div>
          {v.free.map((x) => (
            <div key={x.id} className="between" data-testid="eye-test-row" style={{ gap: 8, padding: '3px 0', flexWrap: 'wrap' }}><span>{line(x)}</span>
              <span className="row" style={{ gap: 6 }}>
                <button type="button" className="btn" disabled={press.busy} onClick={() => void link(x.id, invoiceId)}>{translate('Link to this bill')}</button>
                <button type="button" className="btn danger" disabled={press.busy} onClick={() => {
                  if (window.confirm(translate('Remove this eye-test visit?'))) void press.run(() => tradeCalls.deleteOpticalVisit(x.id), visits.reload);
                }}>{translate('Remove')}</button></span>
            </div>
          ))}
        </>
      )}
      <Failure error={press.error} />
    </div>
  );
}
