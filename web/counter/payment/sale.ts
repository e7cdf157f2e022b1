// Turning a paid cart into a bill: in the cloud (create, then issue) when everything on it is known
// there, else a local bill with this computer's offline number; then the payment rows.
import { markText } from '../../i18n/translate';
import { OfflineError } from '../../cloud/api';
import { createAndIssue, CreateUnanswered, issueDraft, IssueFailed, type OnlineBill } from '../../cloud/sync/online';
import { syncBriefly, syncNow } from '../../cloud/sync/now';
import { all, createLocal, get, type LocalRow } from '../../cloud/localdb';
import { newInstallId } from '../../cloud/ids';
import { dropValue, forgetKeptForTests, keepValue, keptKeys, keptValue, loadKept } from '../../cloud/kept';
import { createLocalInvoice, queueFullPayment, queuePayment, type PaymentTags, type LocalBillInputLine, type LocalInvoice, type LocalInvoiceRequest } from '../../billing/offlineBill';
import { placeOfSupplyOf } from '../../billing/gst';
import { tradeFieldsOn } from '../../cloud/cache/shopLookups';
import { headerTradeFieldsBody } from '../../trades/fieldSending';
import { CART_PREFIX, linePrice, priceCartLine, type CartDiscount, type CartLine, type CounterCart, type CounterPriceContext } from '../cart';
import type { PayMode } from '../config';
import { saleRoute, tenderRows, WALK_IN_NAME, type SplitParts } from './tender';

export const DRAFT_LEFT_TEXT = markText('The bill was saved as a draft but the connection dropped before it was issued. Finish it in Invoices.');
export const SAVE_FAILED_TEXT = markText('Could not save the sale');

export interface SaleResult {
  bill: LocalInvoice | null;
  server: { id: string; number: string | null } | null;
  changePaise: number;
  mode: PayMode;
  totalPaise: number;
  wasOnline?: boolean;
  /** Cash was taken for this sale (alone or as a part), so its slip opens the drawer. */
  paidInCash?: boolean;
}

export interface Tender {
  split: boolean;
  mode: PayMode;
  parts: SplitParts;
  modes: readonly PayMode[];
  changePaise: number;
}

export interface Prescription { patientName?: string; doctorName?: string; doctorRegNo?: string; patientAddress?: string }

export interface SaleInput {
  cart: CounterCart;
  ctx: CounterPriceContext;
  totalPaise: number;
  tender: Tender;
  sellerState: string | null;
  shopState: string | null;
  tags: { storeId?: string; counterStaffId?: string };
  shiftId: string | null;
  /** Payment tags beside the shift id: the shift's local id until the cloud has one, and the store. */
  paymentTags?: PaymentTags;
  online: boolean;
  prescription?: Prescription | null;
}

/** What the flow calls outside itself; tests hand in their own. */
export interface SaleDeps {
  createAndIssue: (draft: Record<string, unknown>) => Promise<OnlineBill>;
  createLocalInvoice: (req: LocalInvoiceRequest) => Promise<LocalInvoice>;
  queueFullPayment: typeof queueFullPayment;
  queuePayment: typeof queuePayment;
  syncBriefly: (limitMs?: number) => Promise<void>;
  syncInBackground: () => void;
  get: (store: 'contacts' | 'products', id: string) => Promise<LocalRow | undefined>;
  contacts: () => Promise<LocalRow[]>;
  createContact: (fields: Record<string, unknown>) => Promise<LocalRow>;
  issueDraft: (id: string) => Promise<OnlineBill>;
  /** Whether the cloud takes trade fields for the shop; a failure to learn counts as no. */
  tradeFieldsOn: () => Promise<boolean>;
}

export const liveDeps: SaleDeps = {
  createAndIssue: (d) => createAndIssue(d),
  createLocalInvoice,
  queueFullPayment,
  queuePayment,
  syncBriefly,
  syncInBackground: () => { void syncNow().catch(() => undefined); },
  get: (store, id) => get(store, id),
  contacts: () => all('contacts'),
  createContact: (f) => createLocal('contacts', f),
  issueDraft: (id) => issueDraft(id),
  tradeFieldsOn,
};

/** A sale that failed with a text for the clerk; the draft case needs no other handling. */
export class SaleRefused extends Error {}

// ---- issued bills waiting for their UPI money ---------------------------------------------------

// Kept in the local database beside the cart, so a restart or a crash does not forget the bill.
const WAITING_KEY = 'vq.counter.issuedBill';
type Kept = { sig: string; bill: OnlineBill; draft?: boolean };

function readWaiting(): Kept | null {
  const v = keptValue(WAITING_KEY) as { sig?: unknown; bill?: Partial<OnlineBill>; draft?: unknown } | undefined;
  if (!v || typeof v !== 'object' || typeof v.sig !== 'string' || !v.bill || typeof v.bill.id !== 'string' || typeof v.bill.totalPaise !== 'number') return null;
  const kept: Kept = { sig: v.sig, bill: { id: v.bill.id, number: typeof v.bill.number === 'string' ? v.bill.number : null, totalPaise: v.bill.totalPaise } };
  if (v.draft === true) kept.draft = true;
  return kept;
}

/** The cart as billed: any change to lines, customer or discount makes it another bill. */
export function cartSignature(cart: CounterCart): string {
  const sig: unknown[] = [cart.customerId, cart.discount ?? null, cart.lines.map((l) => [
    l.item.id, l.quantity, l.unitPricePaise ?? null, l.note ?? '', l.batchId ?? null, l.serials ?? [], l.tradeFields ?? null])];
  if (cart.tradeFields) sig.push(cart.tradeFields);
  return JSON.stringify(sig);
}

/** The bill already issued for this very cart (after Show QR), so paying again does not issue another. */
export function issuedBillFor(cart: CounterCart): OnlineBill | null {
  const w = readWaiting();
  return w && !w.draft && w.sig === cartSignature(cart) ? w.bill : null;
}

/** The cloud draft made for this very cart whose issue did not go through. */
export function draftBillFor(cart: CounterCart): string | null {
  const w = readWaiting();
  return w && w.draft === true && w.sig === cartSignature(cart) ? w.bill.id : null;
}

function keep(value: Kept): Promise<void> {
  // A failed write leaves the bill known to this window only.
  return keepValue(WAITING_KEY, value).catch(() => undefined);
}

export function keepIssuedBill(cart: CounterCart, bill: OnlineBill): Promise<void> {
  return keep({ sig: cartSignature(cart), bill });
}

/** Saving the same cart again then issues this draft instead of making a second bill. */
export function keepDraftBill(cart: CounterCart, draftId: string): Promise<void> {
  return keep({ sig: cartSignature(cart), bill: { id: draftId, number: null, totalPaise: 0 }, draft: true });
}

export function dropIssuedBill(): void {
  dropValue(WAITING_KEY).catch(() => undefined);
}

/**
 * Empties the stored cart that was just billed before the sale is shown as saved, so a crash at
 * that moment cannot bring the billed cart back to be rung up a second time.
 */
async function emptyBilledCart(sig: string): Promise<void> {
  for (const key of keptKeys(CART_PREFIX)) {
    const c = keptValue(key) as CounterCart | undefined;
    if (c && Array.isArray(c.lines) && c.lines.length && cartSignature(c) === sig) {
      await keepValue(key, { lines: [], customerId: null }).catch(() => undefined);
    }
  }
}

/** Forgets what this window read and reads the local database again, as a restart does; for tests. */
export async function forgetIssuedBillMemory(): Promise<void> {
  forgetKeptForTests();
  await loadKept(newInstallId, null);
}

// ---- payloads -----------------------------------------------------------------------------------

function discountFields(d: CartDiscount | undefined): Record<string, number> {
  if (!d) return {};
  return 'bps' in d ? { billDiscountBps: d.bps } : { billDiscountPaise: d.paise };
}

function trimmed(s: string | undefined): string | undefined {
  const t = (s ?? '').trim();
  return t ? t : undefined;
}

function rxFields(rx: Prescription | null | undefined): Record<string, unknown> {
  if (!rx) return {};
  const out: Record<string, unknown> = {};
  for (const k of ['patientName', 'doctorName', 'doctorRegNo'] as const) { const v = trimmed(rx[k]); if (v) out[k] = v; }
  out.tradeFields = { patientAddress: (rx.patientAddress ?? '').trim() };
  return out;
}

/** The bill's own fields and the prescription's, with its trade fields only when the cloud takes them. */
function billFields(input: SaleInput, accepted: boolean): Record<string, unknown> {
  const out = rxFields(input.prescription);
  const rxTrade = out.tradeFields as Record<string, unknown> | undefined;
  delete out.tradeFields;
  const merged = input.cart.tradeFields || rxTrade ? { ...input.cart.tradeFields, ...rxTrade } : null;
  return { ...out, ...headerTradeFieldsBody(merged, { accepted }) };
}

function lineExtras(l: CartLine, accepted = true): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  const note = trimmed(l.note);
  if (note) out.description = note.slice(0, 120);
  if (l.batchId) out.batchId = l.batchId;
  if (l.serials && l.serials.length) out.serialNumbers = l.serials;
  if (accepted && l.tradeFields && Object.keys(l.tradeFields).length) out.tradeFields = l.tradeFields;
  return out;
}

export function onlineDraftOf(input: SaleInput, customerCloudId: string, productIds: readonly string[], placeOfSupply: string | null,
  tradeFieldsAccepted = true): Record<string, unknown> {
  const draft: Record<string, unknown> = {
    contactId: customerCloudId,
    reverseCharge: false,
    ...billFields(input, tradeFieldsAccepted),
    ...discountFields(input.cart.discount),
    ...input.tags,
    lines: input.cart.lines.map((l, i) => {
      const line: Record<string, unknown> = {
        productId: productIds[i], quantity: l.quantity.trim(), priceIncludesTax: l.item.priceIncludesTax === true,
      };
      // The rate the cart showed goes with the bill, a price list's included.
      const price = linePrice(l, input.ctx);
      if (price !== undefined) line.unitPricePaise = price;
      return { ...line, ...lineExtras(l, tradeFieldsAccepted) };
    }),
  };
  if (placeOfSupply) draft.placeOfSupplyStateCode = placeOfSupply;
  return draft;
}

export function localBillLines(lines: readonly CartLine[], ctx: CounterPriceContext, tradeFieldsAccepted = true): LocalBillInputLine[] {
  return lines.map((l) => {
    const priced = priceCartLine(l, ctx);
    const out: LocalBillInputLine = {
      productLocalId: l.item.id,
      name: l.item.name,
      quantity: l.quantity.trim(),
      unitPricePaise: priced?.unitPricePaise ?? 0,
      gstRateBps: priced?.gstRateBps ?? 0,
      cessRateBps: priced?.cessRateBps ?? 0,
      discountPaise: 0,
      discountBps: 0,
      priceIncludesTax: l.item.priceIncludesTax === true,
      hsnCode: l.item.hsnCode ?? null,
      ...(lineExtras(l, tradeFieldsAccepted) as Partial<LocalBillInputLine>),
    };
    const p = priced as (typeof priced & { gstRateSlabs?: LocalBillInputLine['gstRateSlabs']; pieceMillis?: number }) | null;
    if (p?.gstRateSlabs) { out.gstRateSlabs = p.gstRateSlabs; if (p.pieceMillis !== undefined) out.pieceMillis = p.pieceMillis; }
    return out;
  });
}

// ---- the flow -----------------------------------------------------------------------------------

async function customerRow(input: SaleInput, deps: SaleDeps): Promise<LocalRow> {
  if (input.cart.customerId) {
    const row = await deps.get('contacts', input.cart.customerId);
    if (row) return row;
  }
  const walkIn = (await deps.contacts()).find((c) => !c.deletedAt && c.displayName === WALK_IN_NAME);
  if (walkIn) return walkIn;
  const fields: Record<string, unknown> = { displayName: WALK_IN_NAME, type: 'CUSTOMER' };
  const state = input.sellerState ?? input.shopState;
  if (state) fields.stateCode = state;
  return deps.createContact(fields);
}

async function cloudIds(input: SaleInput, customer: LocalRow, deps: SaleDeps): Promise<{ customer: LocalRow; products: (string | undefined)[] }> {
  const fresh = (await deps.get('contacts', customer.id)) ?? customer;
  const products = await Promise.all(input.cart.lines.map(async (l) => (await deps.get('products', l.item.id))?.serverId ?? l.item.serverId ?? undefined));
  return { customer: fresh, products };
}

async function recordPayments(input: SaleInput, billLocalId: string, billServerId: string | null, totalPaise: number, deps: SaleDeps): Promise<void> {
  const t = input.tender;
  for (const row of tenderRows(t.split, t.mode, t.parts, t.modes, totalPaise)) {
    const tags = input.paymentTags;
    if (row.full) await (tags ? deps.queueFullPayment(billLocalId, billServerId, row.mode, input.shiftId, tags) : deps.queueFullPayment(billLocalId, billServerId, row.mode, input.shiftId));
    else await deps.queuePayment({ invoiceLocalId: billLocalId, invoiceServerId: billServerId, source: row.mode, receivedPaise: row.paise, counterSessionId: input.shiftId, ...(tags ? { tags } : {}) });
  }
}

export type SaleOutcome = { done: SaleResult } | { upiWaiting: OnlineBill };

function tookCash(t: Tender, totalPaise: number): boolean {
  return tenderRows(t.split, t.mode, t.parts, t.modes, totalPaise).some((r) => r.mode === 'CASH' && r.paise > 0);
}

/**
 * Saves the sale. Single-mode UPI billed in the cloud stops at the issued bill (the QR comes next);
 * a bill already issued for this cart is reused rather than issued a second time.
 */
export async function completeSale(input: SaleInput, deps: SaleDeps = liveDeps): Promise<SaleOutcome> {
  const t = input.tender;
  const upiSingle = !t.split && t.mode === 'UPI';
  const finishOnline = async (issued: OnlineBill): Promise<SaleOutcome> => {
    if (upiSingle) { await keepIssuedBill(input.cart, issued); return { upiWaiting: issued }; }
    await recordPayments(input, issued.id, issued.id, issued.totalPaise, deps);
    await emptyBilledCart(cartSignature(input.cart));
    dropIssuedBill();
    deps.syncInBackground();
    return { done: { bill: null, server: { id: issued.id, number: issued.number }, changePaise: t.changePaise, mode: t.mode, totalPaise: issued.totalPaise, paidInCash: tookCash(t, issued.totalPaise) } };
  };
  const issueFailed = async (error: IssueFailed): Promise<Error> => {
    // The draft stays on the cart: saving it again issues that draft rather than making another bill.
    await keepDraftBill(input.cart, error.draftId);
    // A dropped connection leaves a draft; a refusal of the issue is shown as it is.
    if (error.cause instanceof OfflineError) return new SaleRefused(DRAFT_LEFT_TEXT);
    return error.cause instanceof Error ? error.cause : error;
  };

  const already = issuedBillFor(input.cart);
  if (already) return finishOnline(already);
  const draft = draftBillFor(input.cart);
  if (draft) {
    try {
      return await finishOnline(await deps.issueDraft(draft));
    } catch (error) {
      throw error instanceof IssueFailed ? await issueFailed(error) : error;
    }
  }

  let customer = await customerRow(input, deps);
  let products: (string | undefined)[] = input.cart.lines.map((l) => l.item.serverId);
  const route = () => saleRoute(input.online, customer.serverId, input.cart.lines.map((l, i) => ({ item: { serverId: products[i] } })));
  if (input.online && route() === 'offline') {
    await deps.syncBriefly(4000).catch(() => undefined);
    ({ customer, products } = await cloudIds(input, customer, deps));
  }
  const seller = input.sellerState ?? input.shopState;
  const place = placeOfSupplyOf(null, customer as never, seller);
  const accepted = await deps.tradeFieldsOn().catch(() => false);

  let attempt: CreateUnanswered['attempt'] | null = null;
  if (route() === 'online') {
    let issued: OnlineBill | null = null;
    try {
      issued = await deps.createAndIssue(onlineDraftOf(input, customer.serverId as string, products as string[], place, accepted));
    } catch (error) {
      if (error instanceof IssueFailed) throw await issueFailed(error);
      if (error instanceof CreateUnanswered) attempt = error.attempt;
      else if (!(error instanceof OfflineError)) throw error;
    }
    if (issued) return finishOnline(issued);
  }

  const bill = await deps.createLocalInvoice({
    contactLocalId: customer.id,
    lines: localBillLines(input.cart.lines, input.ctx, accepted),
    placeOfSupply: place,
    roundOn: input.ctx.roundOff,
    godownId: null,
    extras: { ...billFields(input, accepted), ...discountFields(input.cart.discount), ...input.tags },
    tcs: null,
    numbered: true,
    createAttempt: attempt,
  });
  await recordPayments(input, bill.id, null, bill.totalPaise, deps);
  await emptyBilledCart(cartSignature(input.cart));
  deps.syncInBackground();
  return { done: { bill, server: null, changePaise: t.changePaise, mode: t.mode, totalPaise: bill.totalPaise, wasOnline: input.online, paidInCash: tookCash(t, bill.totalPaise) } };
}

/** "Received" on a waiting UPI bill: the full payment in UPI, then the sale is done. */
export async function receiveUpi(bill: OnlineBill, shiftId: string | null, deps: SaleDeps = liveDeps, tags?: PaymentTags): Promise<SaleResult> {
  await (tags ? deps.queueFullPayment(bill.id, bill.id, 'UPI', shiftId, tags) : deps.queueFullPayment(bill.id, bill.id, 'UPI', shiftId));
  const waiting = readWaiting();
  if (waiting && waiting.bill.id === bill.id) await emptyBilledCart(waiting.sig);
  dropIssuedBill();
  deps.syncInBackground();
  return { bill: null, server: { id: bill.id, number: bill.number }, changePaise: 0, mode: 'UPI', totalPaise: bill.totalPaise };
}
