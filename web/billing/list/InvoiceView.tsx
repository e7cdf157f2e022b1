// One sales bill: its pages as the cloud prints them (else its paper drawn here), its payments,
// and what can be done with it now: issue a draft, discard or cancel (never once paid), take cash
// in one press or any mode through the form, offline too, correct a payment, take old gold or an
// old item as payment, switch its print layout, the credit note when it can no longer be cancelled,
// and the cards other desks add to a bill (TradeCards.tsx).
import { useEffect, useMemo, useState } from 'react';
import type { Route, DeskBusiness } from '../../shell/frame/route';
import { cancelInvoice, getInvoice, issueInvoice } from '../../cloud/endpoints/invoices';
import { invoicePaymentBody, invoicePaymentHistory, recordInvoicePayment } from '../../cloud/endpoints/payments';
import { ApiError, errorCode, isOfflineError } from '../../cloud/errors';
import { paymentSendKeys, randomUuid } from '../../cloud/ids';
import { get, localIdOf } from '../../cloud/localdb';
import { syncNow } from '../../cloud/sync/now';
import { useLocalRows, useOnline, useSnapshot, useStoreVersion } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { dateText, formatMoney, rupeesText, todayLocal } from '../../shell/format';
import { markText, translate, translateWith } from '../../i18n/translate';
import { tradeKeepsStock } from '../../trades/trades';
import { tradeProfile } from '../../trades/tradeProfile';
import { defaultTemplateFor, getDocumentPages, listDocumentTemplates } from '../../print/delivery';
import { PageImages } from '../../print/PageImages';
import { ruleRefusalOf } from '../warnings';
import { exchangeOf, layoutChoices, paymentRowsOf, rupeesToPaise, type PaymentRow } from './invoiceViewRules';
import { PAY_MODES, PaymentCorrection, PrintLayoutCard, SentCancelOffer } from './InvoiceViewCards';
import { HistoryButton } from '../../sales/kit/HistoryButton';
import { billsPartPaidOffline, billsSettledOffline, invoicePill, keepUnsentPayment, queueFullPayment, queuePayment } from '../offlineBill';
import { IMPORTED, MANDI, mayCancel, partyNameOf, type ListedBill } from './invoiceListRules';
import { docFeatureOn } from '../../shell/trade/docFeature';
import { InvoiceMenu, PAY_MODE_WORDS } from './InvoiceMenu';
import { PrintShareCard } from '../../print/share';
import { ReceiptCard } from '../../print/share/ReceiptCard';
import { UseStoreCredit } from '../../parties/page/UseStoreCredit';
import { AdvanceApplyCard, EyeTestVisitCard, InstalmentPlanCard, OnlineCollectionCard, ReadyForPickupCard } from './TradeCards';
import { InvoiceTradePanel } from '../../trades/tradePanel/InvoiceTradePanel';
import { advanceCardApplies, eyeTestApplies, instalmentPlanApplies, onlineCollectionApplies, type CardBill } from './tradeCardRules';

type Line = { id?: string; lineNumber?: number; sourceName?: string | null; description?: string | null; hsnCode?: string | null; sacCode?: string | null;
  quantity?: string | number | null; unit?: string | null; unitPricePaise?: number | null; lineTotalPaise?: number | null; isCharge?: boolean };
type Bill = ListedBill & { keptCopy?: boolean; lines?: Line[]; cancelReason?: string | null; subtotalPaise?: number | null; totalTaxPaise?: number | null; roundOffPaise?: number | null; advanceAppliedPaise?: number | null };

export const CANCEL_REASONS = [markText('Wrong item'), markText('Wrong customer'), markText('Wrong price'), markText('Duplicate bill'), markText('Order cancelled')];

const textOf = (o: unknown, field: string): string | null => {
  const v = o && typeof o === 'object' ? (o as Record<string, unknown>)[field] : null;
  return typeof v === 'string' && v ? v : null;
};
const message = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));

/** The bill from the cloud; without a connection, this computer's copy of it, marked as such, when one is kept. */
export async function billOrKeptCopy(id: string): Promise<Bill> {
  try {
    return (await getInvoice(id)) as Bill;
  } catch (e) {
    if (!isOfflineError(e)) throw e;
    const row = await get('invoices', (await localIdOf('invoices', id)) ?? id);
    // A cancelled bill is kept hidden from the lists, but it is still the bill asked for.
    if (!row || (row.deletedAt && row.status !== 'CANCELLED')) throw e;
    return { ...(row as unknown as Bill), id, keptCopy: true };
  }
}

function RecordPaymentForm({ bill, online, onDone, onClose }: { bill: Bill; online: boolean; onDone: () => void; onClose: () => void }) {
  const balance = bill.balanceDuePaise ?? 0;
  const [amount, setAmount] = useState(rupeesText(balance));
  const [mode, setMode] = useState<string>('CASH');
  const [day, setDay] = useState(todayLocal());
  const [reference, setReference] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const paise = rupeesToPaise(amount);
  const over = paise !== null && paise > balance;
  const id = String(bill.serverId ?? bill.id);
  const record = async () => {
    if (paise === null || over) return;
    setBusy(true); setError(null);
    const receivedAt = day === todayLocal() ? undefined : new Date(`${day}T12:00:00+05:30`).toISOString();
    try {
      if (!online) {
        const localId = (await localIdOf('invoices', id)) ?? id;
        if (mode === 'CASH' && paise === balance && !reference.trim() && !receivedAt) await queueFullPayment(localId, id);
        else await queuePayment({ invoiceLocalId: localId, invoiceServerId: id, source: mode, receivedPaise: paise, reference, receivedAt });
        void syncNow().catch(() => undefined);
        onClose();
        return;
      }
      const pay = { source: mode, amountPaise: paise, contactId: bill.contactId ?? null, reference, receivedAt: receivedAt ?? null,
        invoices: [{ invoiceId: id, amountPaise: paise }] };
      // Sent under keys of a local id, so a send whose answer never came is kept and repeated as the same request.
      const localId = randomUuid();
      try {
        await recordInvoicePayment(pay, paymentSendKeys(localId));
      } catch (e) {
        if (!isOfflineError(e)) throw e;
        await keepUnsentPayment({ invoiceLocalId: (await localIdOf('invoices', id)) ?? id, invoiceServerId: id, source: mode, receivedPaise: paise, reference, receivedAt },
          localId, { invoiceId: id, amountPaise: paise, body: invoicePaymentBody(pay) });
        onClose();
        return;
      }
      onDone();
    } catch (e) {
      setError(message(e, 'Could not record the payment'));
      setBusy(false);
    }
  };
  return (
    <div className="card" style={{ padding: '14px 18px', borderRadius: 12, marginBottom: 12 }} aria-label={translate('Record payment')} role="form">
      <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('Record a payment against')} {bill.invoiceNumber}</div>
      {!online && <div className="muted" role="status" style={{ marginBottom: 8 }}>{translate('No connection — this is saved on this computer and sent when the line is back. Part payments are fine; the bill is marked paid once it syncs.')}</div>}
      <div className="row" style={{ gap: 10, flexWrap: 'wrap' }}>
        <label>{translateWith('Amount received (₹) — balance is {0}', formatMoney(balance))}
          <input className="input" inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)}
            style={{ display: 'block', borderColor: paise === null || over ? 'var(--vq-danger)' : undefined }} /></label>
        <label>{translate('How it was paid')}
          <select className="input" value={mode} onChange={(e) => setMode(e.target.value)} style={{ display: 'block' }}>
            {PAY_MODES.map((m) => <option key={m} value={m}>{translate(PAY_MODE_WORDS[m])}</option>)}
          </select></label>
        <label>{translate('Date received')}
          <input className="input" type="date" value={day} max={todayLocal()} onChange={(e) => setDay(e.target.value || todayLocal())} style={{ display: 'block' }} /></label>
        <label>{translate('Reference (UPI ref, cheque number, optional)')}
          <input className="input" value={reference} maxLength={120} onChange={(e) => setReference(e.target.value)} style={{ display: 'block' }} /></label>
      </div>
      {over && <div className="error" role="alert" style={{ marginTop: 8 }}>{translateWith('That is more than this invoice still owes. Record {0} here — money beyond the balance is an advance, and that is a separate entry.', formatMoney(balance))}</div>}
      {error && <div className="error" role="alert" style={{ marginTop: 8 }}>{error}</div>}
      <div className="row" style={{ gap: 8, marginTop: 12 }}>
        <button type="button" className="btn primary" disabled={busy || paise === null || over} onClick={() => void record()}>
          {busy ? translate('Recording…') : translateWith('Record {0}', paise !== null ? formatMoney(paise) : translate('payment'))}</button>
        <button type="button" className="btn" onClick={onClose}>{translate('Cancel')}</button>
      </div>
    </div>
  );
}

export function InvoiceView({ id, then, go, business, onSignedOut }: { id: string; then?: string; go: (r: Route) => void; business?: DeskBusiness | null; onSignedOut: () => void }) {
  const online = useOnline();
  const version = useStoreVersion('invoices', 'payments');
  const bill = useLoad<Bill>(() => billOrKeptCopy(id), [id, version], onSignedOut);
  const b = bill.data;
  // Saved with "Generate e-way bill": the issued bill hands over to its e-way bill on the e-invoice desk.
  const ewayNext = then === 'eway' && b?.status === 'ISSUED';
  useEffect(() => { if (ewayNext) go({ name: 'eInvoice', invoiceId: id }); }, [ewayNext, id]); // eslint-disable-line react-hooks/exhaustive-deps
  const history = useLoad(() => (b && b.status !== 'DRAFT' && online ? invoicePaymentHistory(id).then(paymentRowsOf) : Promise.resolve([] as PaymentRow[])),
    [id, b?.balanceDuePaise, b?.status, online], onSignedOut);
  const [layout, setLayout] = useState<string | null>(null);
  const catalogue = useSnapshot('documentTemplates', listDocumentTemplates, [], onSignedOut, { ready: online });
  const numbered = b?.status === 'ISSUED' && Boolean(b.invoiceNumber);
  const pages = useLoad(() => (online && numbered && b ? getDocumentPages('INVOICE', id, 'A4', { template: layout },
    { stamp: `${b.invoiceNumber}|${b.totalPaise ?? 0}|${b.balanceDuePaise ?? 0}`, issued: true }) : Promise.resolve(null)),
  [id, online, numbered, b?.invoiceNumber, b?.totalPaise, b?.balanceDuePaise, layout], onSignedOut);
  const kept = useLocalRows('invoices');
  const payments = useLocalRows('payments');
  const contacts = useLocalRows('contacts');
  // The bill names its customer; the phone the cards send to is on the customer kept here.
  const localContact = useMemo(() => contacts?.find((c) => c.id === b?.contactId || (c as { serverId?: unknown }).serverId === b?.contactId) ?? null,
    [contacts, b?.contactId]);
  const cashWaiting = useMemo(() => billsSettledOffline(payments, kept)?.has(id) ?? false, [payments, kept, id]);
  const partWaiting = useMemo(() => billsPartPaidOffline(payments, kept)?.has(id) ?? false, [payments, kept, id]);
  const [panel, setPanel] = useState<'pay' | 'issue' | 'cancel' | 'creditOffer' | null>(null);
  const [reason, setReason] = useState('');
  const [mayOverride, setMayOverride] = useState(false);
  const [receiptFor, setReceiptFor] = useState<string | null>(null);
  const [correctFor, setCorrectFor] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  if (bill.error && !b) return <div className="page"><ErrorCard error={bill.cause ?? bill.error} onRetry={bill.reload} /></div>;
  if (!b) return <div className="page"><SkeletonRows count={4} /></div>;

  const draft = b.status === 'DRAFT';
  const issued = b.status === 'ISSUED';
  const balance = b.balanceDuePaise ?? 0;
  const party = partyNameOf(b) || translate('Walk-in');
  const pill = invoicePill(b as never, { queued: cashWaiting ? new Set([id]) : new Set(), amount: true });
  const keepsStock = tradeKeepsStock(business?.industryType ?? null);
  const profile = tradeProfile(business?.industryType as string | null, business?.sections as string[] | null);
  const fallbackLayout = defaultTemplateFor(catalogue.data, 'INVOICE', profile);
  const shownLayout = layout ?? fallbackLayout;
  const exchange = issued ? exchangeOf(b) : null;
  const phone = textOf(b.contact, 'phone') ?? textOf(b.buyerSnapshot, 'phone') ?? textOf(localContact, 'phone');
  const email = textOf(b.contact, 'email') ?? textOf(b.buyerSnapshot, 'email');
  const shop = String(business?.tradeName ?? business?.legalName ?? '') || null;
  const shownPages = numbered && online && pages.data && Array.isArray(pages.data.pages) && pages.data.pages.length > 0 ? pages.data : null;
  const act = async (fn: () => Promise<unknown>, after?: () => void) => {
    setBusy(true); setError(null);
    try { await fn(); setPanel(null); after?.(); bill.reload(); }
    catch (e) {
      if (errorCode(e) === 'CANCEL_AFTER_SENT') {
        setMayOverride(ruleRefusalOf(e instanceof ApiError ? e.details : null)?.canOverride ?? false);
        setPanel('creditOffer');
      }
      setError(message(e, 'That did not work'));
    } finally { setBusy(false); }
  };
  const markPaidCash = () => act(async () => {
    await queueFullPayment((await localIdOf('invoices', id)) ?? id, id);
    await syncNow().catch(() => undefined);
  });

  return (
    <div className="page invoice-view">
      <div className="between" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 12 }}>
        <div>
          <h1 style={{ margin: 0, fontSize: 22 }}>{b.invoiceNumber || translate('Draft invoice')}</h1>
          <div className="muted" style={{ fontSize: 13 }}>
            {party} · {dateText(b.invoiceDate as string | null)} · {pill && <span className={`pill ${pill.tone}`}>{pill.label}{pill.amount ? ` ${pill.amount}` : ''}</span>}
            {cashWaiting && translate(' · cash recorded here, not sent yet')}
            {partWaiting && translate(' · part payment recorded here, not sent yet')}
          </div>
          {b.status === 'CANCELLED' && b.cancelReason && <div className="muted" style={{ fontSize: 12.5 }}>{b.cancelReason}</div>}
        </div>
        <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
          <button type="button" className="btn" onClick={() => go({ name: 'invoices' })}>{translate('← All invoices')}</button>
          {exchange && exchange.settle > 0 && <button type="button" className="btn" onClick={() => go({ name: 'recordPayment',
            prefill: { contactId: b.contactId ?? undefined, invoiceId: id, amountPaise: exchange.settle, source: 'OTHER', reference: exchange.reference } })}>
            {exchange.gold ? translate('Take old gold as payment') : translate('Take old item as payment')}</button>}
          {!draft && <HistoryButton type="invoice" id={id} />}
          {issued && balance > 0 && !cashWaiting && <button type="button" className="btn" disabled={busy} onClick={() => void markPaidCash()}>{translate('Mark paid (cash)')}</button>}
          {issued && balance > 0 && <button type="button" className="btn" onClick={() => setPanel(panel === 'pay' ? null : 'pay')}>{panel === 'pay' ? translate('Close') : translate('Record payment')}</button>}
          {issued && mayCancel(b) && b.origin !== IMPORTED && <button type="button" className="btn danger" onClick={() => { setReason(''); setPanel('cancel'); }}>{translate('Cancel invoice')}</button>}
          {!draft && <InvoiceMenu invoice={b} go={go} reload={bill.reload} detail restaurant={business?.industryType === 'restaurant'} template={layout}
            challans={docFeatureOn(business?.industryType as string | null, business?.sections as string[] | null, 'challan')}
            debitNotes={docFeatureOn(business?.industryType as string | null, business?.sections as string[] | null, 'debitNote')} customerName={String((b.buyerSnapshot as { displayName?: string } | undefined)?.displayName ?? '')}
            share={{ phone, email }} />}
          {draft && <button type="button" className="btn danger" onClick={() => setPanel('cancel')}>{translate('Discard draft')}</button>}
          {draft && b.origin !== MANDI && <button type="button" className="btn" onClick={() => go({ name: 'newInvoice', editId: id })}>{translate('Edit')}</button>}
          {draft && <button type="button" className="btn primary" onClick={() => setPanel('issue')}>{translate('Issue invoice')}</button>}
        </div>
      </div>

      {b.keptCopy && <div className="notice" role="note" style={{ marginBottom: 10 }}>
        {translate('You are offline, so this is the copy of the bill kept on this computer, as it was last read from Quorvel.')}</div>}
      {exchange && exchange.excess > 0 && <div className="muted" role="note" style={{ marginBottom: 10 }}>
        {translateWith('The old item is worth {0} more than this bill: you owe the customer that much.', formatMoney(exchange.excess))}</div>}
      {error && <div className="error" role="alert" style={{ marginBottom: 10 }}>{error}</div>}
      {advanceCardApplies(b, online) && <AdvanceApplyCard invoiceId={id} status={String(b.status)} onApplied={bill.reload} />}
      {panel === 'creditOffer' && <SentCancelOffer canOverride={mayOverride} busy={busy} onClose={() => setPanel(null)}
        onCreditNote={() => go({ name: 'creditNote', mode: 'new', invoiceId: id })}
        onOverride={(why) => void act(() => cancelInvoice(id, reason, why))} />}
      {issued && <PrintLayoutCard choices={layoutChoices(profile, shownLayout, fallbackLayout)} current={shownLayout} fallback={fallbackLayout} onChoose={setLayout} />}
      {receiptFor && <ReceiptCard key={receiptFor} paymentId={receiptFor} customerEmail={String((b.contact as { email?: string | null } | null)?.email ?? '') || null} onClose={() => setReceiptFor(null)} />}
      {panel === 'issue' && (
        <div className="card" role="region" aria-label={translate('Issue this invoice?')} style={{ padding: '14px 18px', borderRadius: 12, marginBottom: 12 }}>
          <div style={{ fontWeight: 600 }}>{translate('Issue this invoice?')}</div>
          <div className="muted" style={{ margin: '6px 0 10px' }}>{b.origin === MANDI
            ? translate('It gets its permanent number. A bill made from mandi sales is changed only by a credit or debit note. The farmers\' goods are not your stock, so nothing comes out of inventory.')
            : keepsStock ? translate('It gets its permanent number and stock comes out of inventory. Until it is sent to your customer or a payment is recorded you can still correct it with a reason; after that only a credit or debit note changes it.')
              : translate('It gets its permanent number. Until it is sent to your customer or a payment is recorded you can still correct it with a reason; after that only a credit or debit note changes it.')}</div>
          <div className="row" style={{ gap: 8 }}>
            <button type="button" className="btn primary" disabled={busy} onClick={() => void act(() => issueInvoice(id), () => { void syncNow().catch(() => undefined); })}>
              {busy ? translate('Issuing…') : translate('Yes, issue it')}</button>
            <button type="button" className="btn" onClick={() => setPanel(null)}>{translate('Not yet')}</button>
          </div>
        </div>
      )}
      {panel === 'cancel' && (
        <div className="card" role="region" aria-label={draft ? translate('Discard this draft?') : translate('Cancel this invoice?')} style={{ padding: '14px 18px', borderRadius: 12, marginBottom: 12 }}>
          <div style={{ fontWeight: 600 }}>{draft ? translate('Discard this draft?') : translate('Cancel this invoice?')}</div>
          <div className="muted" style={{ margin: '6px 0 10px' }}>{draft ? translate('Nothing has been numbered or taken out of stock yet. This cannot be undone.')
            : keepsStock ? translate('The goods go back into stock and the bill stops counting in your sales. The number stays used — GSTR-1 reports it as cancelled. This cannot be undone.')
              : translate('The bill stops counting in your sales. The number stays used — GSTR-1 reports it as cancelled. This cannot be undone.')}</div>
          {!draft && (
            <>
              <div className="row" style={{ gap: 6, flexWrap: 'wrap', marginBottom: 8 }}>
                {CANCEL_REASONS.map((r) => <button key={r} type="button" className="btn" onClick={() => setReason(translate(r))}>{translate(r)}</button>)}
              </div>
              <input className="input" aria-label={translate('Why is it being cancelled?')} placeholder={translate('Why is it being cancelled?')} value={reason} maxLength={300}
                onChange={(e) => setReason(e.target.value)} style={{ width: '100%', marginBottom: 10 }} />
            </>
          )}
          <div className="row" style={{ gap: 8 }}>
            <button type="button" className="btn primary danger" disabled={busy || (!draft && !reason.trim())} onClick={() => void act(() => cancelInvoice(id, draft ? null : reason))}>
              {busy ? translate('Cancelling…') : draft ? translate('Yes, discard it') : translate('Yes, cancel it')}</button>
            <button type="button" className="btn" onClick={() => setPanel(null)}>{translate('Keep it')}</button>
          </div>
        </div>
      )}
      {panel === 'pay' && <RecordPaymentForm bill={b} online={online} onClose={() => setPanel(null)} onDone={() => { setPanel(null); bill.reload(); }} />}

      {shownPages ? (
        <div style={{ maxWidth: 860 }}>
          <div className="muted" style={{ fontSize: 12.5, marginBottom: 6 }}>{translate('This is the bill exactly as it prints and is sent.')}</div>
          <PageImages pages={shownPages} label={b.invoiceNumber || translate('Invoice')} />
        </div>
      ) : (<>
      <div className="muted" style={{ fontSize: 12.5, marginBottom: 6 }}>{draft ? translate('Draft — a preview made on this computer. The bill as it prints is made when you issue it.')
        : numbered && online && pages.loading ? translate('Getting the bill as it prints…')
          : translate('A preview made on this computer. The bill as it prints and is sent shows here once you are online.')}</div>
      <div className="invoice-paper" style={{ background: '#FFFDF7', color: '#141414', maxWidth: 860, padding: '20px 24px', borderRadius: 10, border: '1px solid #D9D3C6' }}>
        <div className="between" style={{ gap: 10, alignItems: 'flex-start' }}>
          <div><b>{String(business?.tradeName ?? business?.legalName ?? translate('Your business'))}</b>
            <div style={{ color: '#5A5A5A', fontSize: 12 }}>{business?.gstin ? `GSTIN ${String(business.gstin)}` : translate('Unregistered')}</div></div>
          <div style={{ textAlign: 'right', fontSize: 12.5 }}>
            <div>{translate('Invoice No')}: <b>{b.invoiceNumber || translate('— at issue —')}</b></div>
            <div>{translate('Date')}: {dateText(b.invoiceDate as string | null)}</div>
            {b.dueDate && <div>{translate('Due')}: {dateText(b.dueDate)}</div>}
          </div>
        </div>
        <div style={{ margin: '12px 0 6px', fontSize: 12.5 }}><span style={{ color: '#5A5A5A' }}>{translate('Bill To')}: </span><b>{party}</b></div>
        <table style={{ width: '100%', borderCollapse: 'collapse', fontSize: 12.5 }}>
          <thead><tr style={{ background: 'color-mix(in srgb, var(--vq-accent) 8%, transparent)' }}>
            {[markText('#'), markText('Item & Description'), markText('HSN/SAC'), markText('Qty'), markText('Rate'), markText('Amount')].map((h) => <th key={h} style={{ textAlign: h === 'Item & Description' ? 'left' : 'right', padding: '5px 6px' }}>{translate(h)}</th>)}
          </tr></thead>
          <tbody>
            {(b.lines ?? []).map((l, i) => (
              <tr key={l.id ?? i} style={{ borderBottom: '1px solid #D9D3C6' }}>
                <td style={{ textAlign: 'right', padding: '5px 6px' }}>{i + 1}</td>
                <td style={{ padding: '5px 6px' }}>{l.sourceName || l.description || '—'}</td>
                <td style={{ textAlign: 'right', padding: '5px 6px' }}>{l.hsnCode || l.sacCode || <span style={{ color: 'var(--vq-danger)' }} title={translate('A GST invoice needs HSN/SAC on every line')}>{translate('missing')}</span>}</td>
                <td style={{ textAlign: 'right', padding: '5px 6px' }}>{String(l.quantity ?? '')} {l.unit ?? ''}</td>
                <td style={{ textAlign: 'right', padding: '5px 6px' }}>{formatMoney(l.unitPricePaise ?? 0)}</td>
                <td style={{ textAlign: 'right', padding: '5px 6px' }}>{formatMoney(l.lineTotalPaise ?? 0)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <div style={{ marginLeft: 'auto', maxWidth: 300, marginTop: 10, fontSize: 13 }}>
          {typeof b.totalTaxPaise === 'number' && <div className="between"><span>{translate('Total GST')}</span><span>{formatMoney(b.totalTaxPaise)}</span></div>}
          {(b.roundOffPaise ?? 0) !== 0 && <div className="between"><span>{translate('Round off')}</span><span>{formatMoney(b.roundOffPaise)}</span></div>}
          <div className="between" style={{ fontWeight: 700, padding: '6px 8px', background: 'color-mix(in srgb, var(--vq-accent) 14%, transparent)', borderRadius: 6 }}>
            <span>{translate('Total')}</span><span data-testid="bill-total">{formatMoney(b.totalPaise ?? 0)}</span></div>
          {(b.advanceAppliedPaise ?? 0) > 0 && <div className="between" style={{ marginTop: 4 }}>
            <span>{translate('Advance applied')}</span><span data-testid="advance-applied">{formatMoney(b.advanceAppliedPaise)}</span></div>}
          {(!draft || (b.advanceAppliedPaise ?? 0) > 0) && <div className="between" style={{ marginTop: 4, color: balance > 0 ? 'var(--vq-danger)' : 'var(--vq-success)' }}>
            <span>{translate('Balance due')}</span><span data-testid="balance-due">{formatMoney(balance)}</span></div>}
        </div>
      </div>
      </>)}

      {!draft && b.status !== 'CANCELLED' && online && b.invoiceNumber && (
        <div style={{ maxWidth: 860, marginTop: 12 }}>
          <PrintShareCard key={shownLayout} documentType="INVOICE" documentId={id} documentNumber={b.invoiceNumber} totalPaise={b.totalPaise} template={layout}
            customerName={party} customerPhone={phone} customerEmail={email} onSignedOut={onSignedOut} />
        </div>
      )}
      <div style={{ marginTop: 12 }}>
      <InvoiceTradePanel invoice={b as never} business={business} go={go} onChanged={bill.reload} />
      {onlineCollectionApplies(b, online, cashWaiting) && <OnlineCollectionCard invoiceId={id} invoiceNumber={String(b.invoiceNumber)} balanceDuePaise={balance}
        customerName={party} customerPhone={phone} customerEmail={email} shopName={shop} onPaid={bill.reload} />}
      {instalmentPlanApplies(b as CardBill, online) && <InstalmentPlanCard invoiceId={id} status={String(b.status)} balanceDuePaise={balance}
        customerName={party} customerPhone={phone} shopName={shop} invoiceNumber={String(b.invoiceNumber ?? '')} />}
      {eyeTestApplies(business?.industryType as string | null, business?.sections as string[] | null, b) && b.contactId &&
        <EyeTestVisitCard invoiceId={id} contactId={String(b.contactId)} status={String(b.status)} />}
      <ReadyForPickupCard invoice={b as CardBill} customerName={party} customerPhone={phone} shopName={shop} />
      </div>
      {issued && online && b.contactId && balance > 0 && <UseStoreCredit billId={id} partyId={b.contactId} duePaise={balance} onApplied={bill.reload} onSignedOut={onSignedOut} />}
      {(history.data ?? []).length > 0 && (
        <div className="card" style={{ padding: '12px 18px', borderRadius: 12, marginTop: 12, maxWidth: 860 }}>
          <div style={{ fontWeight: 600, marginBottom: 6 }}>{translate('Payments received')}</div>
          {(history.data ?? []).map((p) => {
            const pid = p.reversed ? null : p.paymentId;
            return (
              <div key={p.rowId} className="between" data-testid="payment-row" style={{ padding: '4px 0', color: p.reversed ? 'var(--text-secondary)' : undefined, textDecoration: p.reversed ? 'line-through' : undefined }}>
                <span>{dateText(p.receivedAt)} · {translate(PAY_MODE_WORDS[p.source ?? ''] ?? p.source ?? '')}{p.reference ? ` · ${p.reference}` : ''}</span>
                <span className="row" style={{ gap: 8 }}><b>{formatMoney(p.amountPaise)}</b>
                  {pid && <button type="button" className="btn link" onClick={() => setCorrectFor(correctFor === pid ? null : pid)}>{translate('Correct')}</button>}
                  {pid && <button type="button" className="btn link" onClick={() => setReceiptFor(receiptFor === pid ? null : pid)}>{translate('Receipt')}</button>}</span>
              </div>
            );
          })}
          {(history.data ?? []).some((p) => p.reversed) &&
            <div className="muted" style={{ fontSize: 12 }}>{translate('Struck-through lines were reversed and do not count towards the balance.')}</div>}
          {correctFor && <div style={{ marginTop: 10 }}><PaymentCorrection key={correctFor} paymentId={correctFor} onClose={() => setCorrectFor(null)}
            onSaved={() => { setCorrectFor(null); bill.reload(); history.reload(); }} /></div>}
        </div>
      )}
    </div>
  );
}
