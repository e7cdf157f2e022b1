// One sale order: its paper, the next work step, the advances with their vouchers, the message
// that the order is ready, the kitchen and box slips, and the bill.
import { useMemo, useRef, useState } from 'react';
import { newIdempotencyKey } from '../../cloud/ids';
import { getLang, translate, translateWith } from '../../i18n/translate';
import { byLang } from '../../trades/langTriple';
import { ConfirmNotice } from '../../billing/editor/layout';
import { usePricePreview } from '../../billing/editor/usePricePreview';
import { payModeLabel, whatsAppLink, whatsAppNumber, withPoweredBy } from '../../messaging/shareTexts';
import { printHtml } from '../../print/printWindow';
import { DocActionBar } from '../../print/share/DocActionBar';
import { PrintShareCard } from '../../print/share/PrintShareCard';
import { formatMoney, isoDateText, istDay, toPaise, dateText } from '../../shell/format';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { useLocalRows, useOnline } from '../../shell/state/hooks';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { AdvanceVoucherLine, DocPaper, OnlineDocsNotice, buyerOf, convertToInvoice, useDocActions } from '../kit';
import {
  ADVANCE_MODES, advanceToApply, editBlock, isOpenOrder, kitchenSlipHtml, nextStep, orderReadyMessage, pressKey, stepButtonLabel,
  stepOf, type KeyedPress, type SalesOrder, type SlipKind,
} from './orders';
import { applyAdvance, cancelOrder, convertOrder, getOrder, setOrderStep, takeAdvance } from './ordersApi';
import { orderPaperLines, orderPaperTotals, previewMatches, type ItemFacts, type PreviewFacts } from './orderPaper';
import { OrderPill, useOrderWords } from './orderWords';

type Ask = 'convert' | 'cancel';

function shopNameOf(b: DeskBusiness | null): string {
  const name = (typeof b?.tradeName === 'string' && b.tradeName.trim()) || (typeof b?.legalName === 'string' && b.legalName.trim());
  return name || '';
}

/** Local items by id and by the cloud's id, for the paper's names. */
function useItemFacts(): (id: string) => ItemFacts | null {
  const rows = useLocalRows('products');
  return useMemo(() => {
    const byId = new Map<string, ItemFacts>();
    for (const r of rows ?? []) {
      const facts = r as unknown as ItemFacts & { id?: unknown; serverId?: unknown };
      if (facts.serverId) byId.set(String(facts.serverId), facts);
      if (facts.id) byId.set(String(facts.id), facts);
    }
    return (id: string) => byId.get(id) ?? null;
  }, [rows]);
}

export function OrderView({ id, go, onSignedOut, business }: { id: string; go: (r: Route) => void; onSignedOut: () => void; business: DeskBusiness | null }) {
  const online = useOnline();
  const words = useOrderWords();
  const load = useLoad(() => getOrder(id), [id, online], onSignedOut);
  const actions = useDocActions<Ask>(load.reload);
  const itemOf = useItemFacts();
  const o = load.data;
  const previewBody = o && o.status !== 'cancelled' && o.contactId && (o.lines ?? []).length > 0
    ? { contactId: o.contactId, invoiceDate: istDay(), lines: o.lines } : null;
  const priced = usePricePreview(previewBody, online);
  const preview: PreviewFacts | null = priced.preview
    ? { totalPaise: priced.preview.totals.totalPaise, roundOffPaise: priced.preview.totals.roundOffPaise, lines: priced.preview.rowLines }
    : null;

  if (!o) {
    return (
      <div className="page sales-desk">
        <OnlineDocsNotice noun={translate('Sale orders')} />
        {load.slow && <SlowBanner />}
        {load.error !== null && !load.loading ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <div className="card"><SkeletonRows count={4} /></div>}
      </div>
    );
  }
  const openOrder = isOpenOrder(o);
  const next = openOrder ? nextStep(stepOf(o)) : null;
  const block = editBlock(o);
  const buyer = buyerOf({ displayName: o.customerName, gstin: (o as { buyerSnapshot?: { gstin?: string | null } }).buyerSnapshot?.gstin });
  const numbered = !!o.orderNumber && o.status !== 'cancelled';
  const priceChanged = openOrder && preview && !previewMatches(o, preview);
  const header = [buyer.name, o.orderDate ? isoDateText(o.orderDate) : null, o.customerReference ? translateWith('Your ref: {0}', o.customerReference) : null]
    .filter(Boolean).join(' · ');
  const details = words.headerFields.filter((f) => f.print && (o.tradeFields?.[f.key] ?? '') !== '')
    .map((f) => [byLang(f.label, getLang()), String(o.tradeFields![f.key])] as const);
  return (
    <div className="page sales-desk so-view">
      <OnlineDocsNotice noun={translate('Sale orders')} />
      <div className="row" style={{ gap: 12, alignItems: 'flex-start', flexWrap: 'wrap', marginBottom: 10 }}>
        <div style={{ flex: 1, minWidth: 240 }}>
          <h1 style={{ fontSize: 26, margin: 0 }}>{translateWith(words.numberWords, o.orderNumber ?? '—')}</h1>
          <div className="row muted" style={{ gap: 8, fontSize: 13 }}>{header} <OrderPill order={o} steps={words.steps} /></div>
        </div>
      </div>
      <div className="row so-actions" style={{ gap: 8, flexWrap: 'wrap', marginBottom: 10 }}>
        <button type="button" className="btn" onClick={() => go({ name: 'salesOrders' })}>{translate('← All sale orders')}</button>
        <DocActionBar id={o.id} number={o.orderNumber} totalPaise={o.totalPaise} party={buyer.name} text={o.itemName}
          output={numbered ? 'SALES_ORDER' : null}
          menu={o.invoiceId ? [{ label: translate('Open the invoice'), run: () => go({ name: 'invoice', id: o.invoiceId! }) }] : []} />
        {next && (
          <button type="button" className="btn" disabled={actions.busy} onClick={() => void actions.run(() => setOrderStep(o.id, next))}>
            {stepButtonLabel(next, words.steps)}</button>
        )}
        <button type="button" className="btn" disabled={actions.busy || !!block} title={block ?? undefined}
          onClick={() => go({ name: 'salesOrders', id: o.id, mode: 'edit' })}>{translate('Edit')}</button>
        {openOrder && <button type="button" className="btn danger" disabled={actions.busy} onClick={() => actions.ask('cancel')}>{translate('Cancel order')}</button>}
        {openOrder && <button type="button" className="btn primary" disabled={actions.busy} onClick={() => actions.ask('convert')}>{translate('Convert to invoice')}</button>}
        {o.invoiceId && <button type="button" className="btn" onClick={() => go({ name: 'invoice', id: o.invoiceId! })}>{translate('Open the invoice')}</button>}
      </div>
      {block && <div className="muted" style={{ fontSize: 12, marginBottom: 8 }}>{block}</div>}
      {actions.asking === 'convert' && (
        <ConfirmNotice question={translate('This creates a draft bill with these lines at current prices. You check it and issue it yourself.')}
          yes={translate('Yes, make the draft invoice')} busy={actions.busy} onNo={() => actions.ask(null)}
          onYes={() => void actions.run(() => convertToInvoice(() => convertOrder(o.id), go))} />
      )}
      {actions.asking === 'cancel' && (
        <ConfirmNotice question={translate('Cancel this order? It stays on record as cancelled and cannot be converted.')}
          yes={translate('Yes, cancel it')} busy={actions.busy} onNo={() => actions.ask(null)} onYes={() => void actions.run(() => cancelOrder(o.id))} />
      )}
      {actions.error && <div className="error" role="alert">{actions.error}</div>}
      {priceChanged && (
        <div className="notice" role="status">{translateWith('Prices have changed since this order was saved: today it would come to {0}. Converting bills at today’s prices; the order keeps {1}.',
          formatMoney(preview.totalPaise), formatMoney(o.totalPaise ?? 0))}</div>
      )}
      <div className="so-view-body">
        <div className="so-view-paper">
          <DocPaper title={translate('SALE ORDER')} number={[translate('No.'), o.orderNumber]}
            meta={[[translate('Date'), o.orderDate ? isoDateText(o.orderDate) : null], [translate('Your ref'), o.customerReference],
              [translate('Deliver by'), o.deliveryDueDate ? isoDateText(o.deliveryDueDate) : null]]}
            partyLabel={translate('Bill To')} party={buyer.name} partyLines={buyer.lines} details={details}
            lines={orderPaperLines(o, itemOf, preview)} totals={orderPaperTotals(o, preview)} notes={o.notes} terms={o.terms} />
          {numbered && (
            <div style={{ marginTop: 12 }}>
              <PrintShareCard documentType="SALES_ORDER" documentId={o.id} documentNumber={o.orderNumber} totalPaise={o.totalPaise}
                customerName={buyer.name} onSignedOut={onSignedOut} />
            </div>
          )}
        </div>
        <div className="so-view-side">
          {o.contactId && o.status !== 'cancelled' && Array.isArray(o.advances) && <AdvanceCard order={o} reload={load.reload} />}
          {o.contactId && o.status !== 'cancelled' && <TellCustomer order={o} shop={shopNameOf(business)} />}
          {o.status !== 'cancelled' && words.hasMessage && <SlipsCard order={o} shop={shopNameOf(business)} itemOf={itemOf} />}
        </div>
      </div>
    </div>
  );
}

function AdvanceCard({ order, reload }: { order: SalesOrder; reload: () => void }) {
  const actions = useDocActions(reload);
  const [form, setForm] = useState(false);
  const [amount, setAmount] = useState('');
  const [mode, setMode] = useState<string>('CASH');
  // One key per press of the same advance, so a press after a lost reply does not pay twice.
  const press = useRef<KeyedPress | null>(null);
  const paise = toPaise(amount);
  const advances = order.advances ?? [];
  const save = () => {
    if (!paise || paise <= 0) return;
    const body = { amountPaise: paise, source: mode };
    const p = pressKey(press.current, body, newIdempotencyKey);
    press.current = p;
    void actions.run(async () => {
      await takeAdvance(order.id, body, p.key);
      press.current = null;
      setForm(false);
      setAmount('');
    });
  };
  return (
    <section className="card so-card-block" aria-label={translate('Advance')}>
      <div className="so-block-title">{translate('Advance')}</div>
      <div className="muted so-fine">{translate('An advance is a payment from the customer: it goes into your cash book. Once the bill is issued, put it against the bill.')}</div>
      <div className="muted so-fine">{translate('Saving an advance makes its receipt voucher. Goods carry no GST on an advance (Notification 66/2017-CT); a service such as tailoring has its GST inside. The voucher shows which.')}</div>
      {advances.length === 0 ? <div className="muted" style={{ margin: '8px 0' }}>{translate('No advance taken.')}</div> : (
        <>
          {advances.map((a) => (
            <div key={a.id} className="so-advance" data-testid="advance-row">
              <div className="between"><span>{[a.receivedAt ? dateText(a.receivedAt) : null, payModeLabel(a.source)].filter(Boolean).join(' · ')}</span>
                <b>{formatMoney(a.amountPaise)}</b></div>
              <AdvanceVoucherLine voucher={a.voucher ?? null} refundVouchers={a.refundVouchers ?? []} />
            </div>
          ))}
          <div className="between" style={{ fontWeight: 600, marginTop: 6 }}><span>{translate('Advance taken')}</span>
            <span data-testid="advance-total">{formatMoney(order.advancePaise ?? 0)}</span></div>
        </>
      )}
      {advanceToApply(order) && (
        <button type="button" className="btn primary" disabled={actions.busy} onClick={() => void actions.run(() => applyAdvance(order.id))}>
          {translate('Put the advance against the bill')}</button>
      )}
      {isOpenOrder(order) && !form && <button type="button" className="btn" onClick={() => setForm(true)}>{translate('Take advance')}</button>}
      {isOpenOrder(order) && form && (
        <div className="so-advance-form">
          <label htmlFor="so-adv-amount" className="so-label">{translate('Advance amount (₹)')}</label>
          <input id="so-adv-amount" inputMode="decimal" placeholder={translate('Amount (₹)')} value={amount} onChange={(e) => setAmount(e.target.value)} />
          <label htmlFor="so-adv-mode" className="so-label">{translate('Paid by')}</label>
          <select id="so-adv-mode" value={mode} onChange={(e) => setMode(e.target.value)}>
            {ADVANCE_MODES.map((m) => <option key={m} value={m}>{payModeLabel(m)}</option>)}
          </select>
          <div className="row" style={{ gap: 8, marginTop: 8 }}>
            <button type="button" className="btn primary" disabled={actions.busy || !paise || paise <= 0} onClick={save}>
              {actions.busy ? translate('Working…') : translate('Save advance')}</button>
            <button type="button" className="btn" disabled={actions.busy} onClick={() => setForm(false)}>{translate('Cancel')}</button>
          </div>
        </div>
      )}
      {actions.error && <div className="error" role="alert">{actions.error}</div>}
    </section>
  );
}

function TellCustomer({ order, shop }: { order: SalesOrder; shop: string }) {
  const contacts = useLocalRows('contacts');
  const row = contacts?.find((c) => c.id === order.contactId || (c as { serverId?: unknown }).serverId === order.contactId);
  const raw = (row as unknown as { phone?: unknown } | undefined)?.phone;
  const phone = typeof raw === 'string' ? raw : null;
  const number = whatsAppNumber(phone);
  const noPhone = contacts !== undefined && !number;
  const why = translate('This customer has no phone number — add one on the customer to send on WhatsApp.');
  const send = () => {
    const text = withPoweredBy(orderReadyMessage(order, shop, istDay()));
    window.open(whatsAppLink(number, text), '_blank', 'noopener');
  };
  return (
    <section className="card so-card-block" aria-label={translate('Tell the customer')}>
      <div className="so-block-title">{translate('Tell the customer')}</div>
      <div className="muted so-fine">{translate('WhatsApp opens with the message written — you press Send.')}</div>
      <button type="button" className="btn" disabled={contacts === undefined || !number} title={noPhone ? why : undefined} onClick={send}>
        {translate('WhatsApp: order ready')}</button>
      {noPhone && <div className="muted so-fine">{why}</div>}
    </section>
  );
}

function SlipsCard({ order, shop, itemOf }: { order: SalesOrder; shop: string; itemOf: (id: string) => ItemFacts | null }) {
  const [error, setError] = useState<string | null>(null);
  const print = (kind: SlipKind) => {
    setError(null);
    const items = (order.lines ?? []).map((l) => {
      const item = itemOf(String(l.productId ?? l.serviceItemId ?? ''));
      return { name: item?.name ?? '', quantity: [l.quantity, item?.unit].filter(Boolean).join(' ') };
    });
    printHtml(kitchenSlipHtml(kind, order, shop, items)).catch((e: unknown) => setError(e instanceof Error ? e.message : translate('That did not work')));
  };
  return (
    <section className="card so-card-block" aria-label={translate('Slips for the kitchen')}>
      <div className="so-block-title">{translate('Slips for the kitchen')}</div>
      <div className="muted so-fine">{translate('The message to write on the cake or box is printed big on both.')}</div>
      <div className="row" style={{ gap: 8 }}>
        <button type="button" className="btn" onClick={() => print('kitchen')}>{translate('Kitchen slip')}</button>
        <button type="button" className="btn" onClick={() => print('box')}>{translate('Box slip')}</button>
      </div>
      {error && <div className="error" role="alert">{error}</div>}
    </section>
  );
}

