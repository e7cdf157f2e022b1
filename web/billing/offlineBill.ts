// A bill saved on this computer when the cloud cannot take it: priced with the interface's own
// estimate, numbered from this computer's offline line, and sent by the sync later. Money taken
// for it waits as local payment rows; the settle rules decide how the sync applies them.
import { markText, translate, translateWith } from '../i18n/translate';
import { createLocal, get, markSynced, putRows, type LocalRow } from '../cloud/localdb';
import { ensureTenant } from '../cloud/owner';
import { OfflineNumberTooLong, withOfflineNumber, type OfflineNumber } from '../cloud/sync/device';
import type { CreateAttempt } from '../cloud/sync/online';
import { formatMoney, todayLocal } from '../shell/format';
import { priceBill, type BillCharge, type GstRateSlab, type LineCalcInput } from './arithmetic';
import { parseQtyMillis } from './helpers';
import { roundOffOn } from './settings';
import type { TcsTerms } from './tcs';

// ---- shapes ------------------------------------------------------------------------------------

export interface LocalBillCharge extends BillCharge {
  name: string;
  sacCode?: string;
  receiptNo?: string;
  receiptAmountPaise?: number;
}

/** What a caller gives for one line of a local bill. */
export interface LocalBillInputLine {
  productLocalId?: string;
  serviceItemId?: string;
  name: string;
  quantity: string;
  unitPricePaise: number;
  gstRateBps: number;
  cessRateBps?: number;
  discountPaise?: number;
  discountBps?: number;
  priceIncludesTax: boolean;
  landDeduction?: boolean;
  landFixedPaise?: number | null;
  gstRateSlabs?: GstRateSlab[] | null;
  pieceMillis?: number;
  hsnCode?: string | null;
  freeQuantity?: string;
  unit?: string;
  serialNumbers?: string[];
  refillDays?: number;
  schemeId?: string;
  batchId?: string;
  expiredOverrideReason?: string;
  description?: string;
  tradeFields?: Record<string, unknown> | null;
}

export interface LocalInvoiceLine {
  productLocalId?: string;
  serviceItemId?: string;
  name: string;
  quantity: string;
  unitPricePaise: number;
  gstRateBps: number;
  subtotalPaise: number;
  taxPaise: number;
  cessPaise: number;
  discountPaise: number;
  discountBps?: number;
  flatDiscountPaise: number;
  priceIncludesTax: boolean;
  billDiscountPaise?: number;
  [copied: string]: unknown;
}

export interface LocalInvoice extends LocalRow {
  contactLocalId: string;
  invoiceDate: string;
  lines: LocalInvoiceLine[];
  subtotalPaise: number;
  taxPaise: number;
  cessPaise: number;
  roundOffPaise: number;
  tcsPaise: number;
  totalPaise: number;
  landPaise?: number;
  isEstimate: boolean;
  invoiceNumber: string | null;
  offline: OfflineNumber | null;
  placeOfSupplyStateCode: string;
  godownId: string | null;
  status: string;
}

export interface LocalPayment extends LocalRow {
  invoiceLocalId: string;
  invoiceServerId: string | null;
  source: string;
  receivedPaise?: number;
  reference: string | null;
  bankAccountId: string | null;
  receivedAt: string;
  counterSessionId?: string;
  /** The counter's own id of a shift the cloud has not recorded yet; the push waits for its cloud id. */
  counterShiftLocalId?: string;
  storeId?: string;
}

/** The bill-level extras a caller may hand over; nothing else of theirs reaches the row. */
export const LOCAL_BILL_EXTRAS = [
  'tcsRateBps', 'tcsSection', 'poNumber', 'poDate', 'vehicleNumber', 'transporterName', 'ewayBillNumber',
  'dispatchNumber', 'deliveryDate', 'billDiscountBps', 'billDiscountPaise', 'tradeFields', 'charges',
  'salespersonUserId', 'creditOverrideReason', 'patientName', 'doctorName', 'doctorRegNo', 'patientAge', 'couponCode',
  'loyaltyPointsRedeem', 'offersPaise', 'evenTax', 'reverseCharge', 'notes', 'terms', 'noAutoSend', 'storeId',
  'counterStaffId', 'dueDate', 'shipTo', 'supplyType', 'exportType', 'destinationCountryCode', 'shippingBillNumber',
  'shippingBillDate', 'portCode',
  // The restaurant order a bill settles: a settle cut short finds its bill by it instead of making another.
  'restaurantOrderId',
] as const;
export type LocalBillExtras = Partial<Record<(typeof LOCAL_BILL_EXTRAS)[number], unknown>> & {
  charges?: LocalBillCharge[];
  billDiscountBps?: number;
  billDiscountPaise?: number;
  offersPaise?: number;
  evenTax?: boolean;
  reverseCharge?: boolean;
};

// ---- texts -------------------------------------------------------------------------------------

export const NO_LINES_TEXT = markText('A bill needs at least one item');
export const NO_PLACE_TEXT = markText(
  'Choose a Place of Supply — this customer has no state on record, and GST cannot be split into CGST/SGST or IGST without one.');
export const NO_HSN_TEXT = markText('These items have no HSN code: {0}. Add it on the item, then save the bill.');
export const NO_SAC_TEXT = markText('These charges have no SAC code: {0}. Pick the charge again from the list, then save the bill.');
export const BAD_NUMBER_TEXT = markText(
  "This computer's next offline bill number would be {0}, which GST does not allow (16 characters at most: letters, numbers, - and /). Connect to the internet to bill, or shorten the bill number format in Tax & Preferences.");

/** Large bills to a customer the cloud could not name stay unnumbered until they sync. */
export const UNNAMED_CUSTOMER_LIMIT_PAISE = 5_000_000;

// ---- pricing -----------------------------------------------------------------------------------

export interface BillProblem {
  message: string;
  values: string[];
}

const blank = (v: unknown) => typeof v !== 'string' || v.trim() === '';

export function billProblem(lines: readonly LocalBillInputLine[], placeOfSupply: string | null | undefined,
  charges: readonly LocalBillCharge[] = []): BillProblem | null {
  if (lines.length === 0) return { message: NO_LINES_TEXT, values: [] };
  const noHsn = lines.filter((l) => blank(l.hsnCode)).map((l) => l.name);
  if (noHsn.length) return { message: NO_HSN_TEXT, values: [noHsn.join(', ')] };
  const noSac = charges.filter((c) => blank(c.sacCode)).map((c) => c.name);
  if (noSac.length) return { message: NO_SAC_TEXT, values: [noSac.join(', ')] };
  if (blank(placeOfSupply)) return { message: NO_PLACE_TEXT, values: [] };
  return null;
}

const COPIED_LINE_FIELDS = ['freeQuantity', 'unit', 'refillDays', 'schemeId', 'batchId', 'hsnCode', 'description'] as const;

export interface PricedLocalBill {
  lines: LocalInvoiceLine[];
  subtotalPaise: number;
  taxPaise: number;
  cessPaise: number;
  roundOffPaise: number;
  tcsPaise: number;
  landPaise: number;
  totalPaise: number;
}

export function priceLocalBill(lines: readonly LocalBillInputLine[], roundOn: boolean, extras: LocalBillExtras = {},
  tcs: TcsTerms | null = null): PricedLocalBill {
  const inputs: LineCalcInput[] = lines.map((l) => {
    const qtyMillis = parseQtyMillis(l.quantity);
    if (qtyMillis === null) throw new Error(`Invalid quantity for "${l.name}"`);
    if (blank(l.hsnCode)) throw new Error(translateWith('"{0}" has no HSN code', l.name));
    const input: LineCalcInput = {
      qtyMillis,
      unitPricePaise: l.unitPricePaise,
      gstRateBps: l.gstRateBps,
      cessRateBps: l.cessRateBps ?? 0,
      discountBps: l.discountBps ?? 0,
      discountPaise: l.discountPaise ?? 0,
      priceIncludesTax: l.priceIncludesTax,
    };
    if (l.landDeduction !== undefined) input.landDeduction = l.landDeduction;
    if (l.landFixedPaise !== undefined) input.landFixedPaise = l.landFixedPaise;
    if (l.gstRateSlabs?.length) input.gstRateSlabs = l.gstRateSlabs;
    if (l.pieceMillis !== undefined) input.pieceMillis = l.pieceMillis;
    return input;
  });
  const priced = priceBill(
    inputs,
    extras.charges ?? [],
    { bps: extras.billDiscountBps ?? 0, paise: (extras.billDiscountPaise ?? 0) + (extras.offersPaise ?? 0) },
    roundOn, tcs, extras.evenTax === true, extras.reverseCharge === true,
  );
  const out: LocalInvoiceLine[] = lines.map((l, i) => {
    const m = priced.items[i];
    const line: LocalInvoiceLine = {
      ...(l.serviceItemId ? { serviceItemId: l.serviceItemId } : { productLocalId: l.productLocalId }),
      name: l.name,
      quantity: l.quantity,
      unitPricePaise: l.unitPricePaise,
      gstRateBps: priced.rates[i],
      subtotalPaise: m.taxablePaise,
      taxPaise: m.taxPaise,
      cessPaise: m.cessPaise,
      discountPaise: m.discountPaise,
      flatDiscountPaise: l.discountPaise ?? 0,
      priceIncludesTax: l.priceIncludesTax,
    };
    if (l.discountBps) line.discountBps = l.discountBps;
    for (const f of COPIED_LINE_FIELDS) if (l[f] !== undefined && l[f] !== null) line[f] = l[f];
    if (l.serialNumbers?.length) line.serialNumbers = [...l.serialNumbers];
    if (l.batchId && l.expiredOverrideReason) line.expiredOverrideReason = l.expiredOverrideReason;
    if (l.tradeFields && Object.values(l.tradeFields).some((v) => v !== null && v !== undefined && v !== '')) {
      line.tradeFields = l.tradeFields;
    }
    if (m.billDiscountPaise !== 0) line.billDiscountPaise = m.billDiscountPaise;
    return line;
  });
  const b = priced.bill;
  return {
    lines: out, subtotalPaise: b.subtotalPaise, taxPaise: b.taxPaise, cessPaise: b.cessPaise,
    roundOffPaise: b.roundOffPaise, tcsPaise: b.tcsPaise, landPaise: b.landPaise, totalPaise: b.totalPaise,
  };
}

// ---- the local bill ----------------------------------------------------------------------------

export interface LocalInvoiceRequest {
  contactLocalId: string;
  lines: readonly LocalBillInputLine[];
  placeOfSupply: string | null | undefined;
  roundOn?: boolean;
  godownId?: string | null;
  extras?: LocalBillExtras;
  tcs?: TcsTerms | null;
  numbered?: boolean;
  /** The online create this bill replaces, when its answer was lost. */
  createAttempt?: CreateAttempt | null;
  /** The save moment; the clock of this computer by default. */
  now?: Date;
}

function hasAddress(contact: LocalRow | undefined): boolean {
  const a = contact?.billingAddress as Record<string, unknown> | null | undefined;
  if (!a || typeof a !== 'object') return false;
  return ['line1', 'line2', 'city', 'state', 'pincode'].some((k) => !blank(a[k]));
}

function namedExtras(extras: LocalBillExtras): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const k of LOCAL_BILL_EXTRAS) if (extras[k] !== undefined) out[k] = extras[k];
  return out;
}

/** Stores a local bill (numbered from this computer's line when asked) or throws the refusal text. */
export async function createLocalInvoice(req: LocalInvoiceRequest): Promise<LocalInvoice> {
  const extras = req.extras ?? {};
  if (req.lines.length === 0) throw new Error(translate(NO_LINES_TEXT));
  if (blank(req.placeOfSupply)) throw new Error(translate(NO_PLACE_TEXT));
  const problem = billProblem(req.lines, req.placeOfSupply, extras.charges ?? []);
  if (problem) throw new Error(translateWith(problem.message, ...problem.values));
  const priced = priceLocalBill(req.lines, req.roundOn ?? roundOffOn(), extras, req.tcs ?? null);
  const at = req.now ?? new Date();

  const fieldsWith = (offline: OfflineNumber | null): Record<string, unknown> => {
    const { landPaise, ...totals } = priced;
    const row: Record<string, unknown> = {
      // Caller's named extras first, so the computed and bookkeeping fields below always win.
      ...namedExtras(extras),
      contactLocalId: req.contactLocalId,
      invoiceDate: at.toISOString(),
      ...totals,
      isEstimate: true,
      invoiceNumber: offline?.number ?? null,
      offline,
      placeOfSupplyStateCode: String(req.placeOfSupply),
      godownId: req.godownId ?? null,
    };
    if (landPaise !== 0) row.landPaise = landPaise;
    if (req.createAttempt) {
      row._createKey = req.createAttempt.key;
      row._createBody = req.createAttempt.body;
    }
    row.status = 'DRAFT';
    return row;
  };

  if (!req.numbered) return (await createLocal('invoices', fieldsWith(null))) as LocalInvoice;

  const contact = await get('contacts', req.contactLocalId);
  const unnamed = blank(contact?.gstin) && !hasAddress(contact);
  if (priced.totalPaise >= UNNAMED_CUSTOMER_LIMIT_PAISE && unnamed) {
    return (await createLocal('invoices', fieldsWith(null))) as LocalInvoice;
  }
  try {
    return await withOfflineNumber(at, async (n) => (await createLocal('invoices', fieldsWith(n))) as LocalInvoice);
  } catch (error) {
    if (error instanceof OfflineNumberTooLong) throw new Error(translateWith(BAD_NUMBER_TEXT, error.number));
    throw error;
  }
}

// ---- queued payments ---------------------------------------------------------------------------

/** The counter's tags of a payment: its shift (cloud id, or this computer's until the cloud has one) and store. */
export interface PaymentTags { counterShiftLocalId?: string | null; storeId?: string | null }

function tagFields(fields: Record<string, unknown>, tags: PaymentTags | undefined): void {
  if (tags?.counterShiftLocalId && !fields.counterSessionId) fields.counterShiftLocalId = tags.counterShiftLocalId;
  if (tags?.storeId) fields.storeId = tags.storeId;
}

export async function queueFullPayment(invoiceLocalId: string, invoiceServerId: string | null = null, source = 'CASH',
  counterSessionId: string | null = null, tags?: PaymentTags): Promise<LocalPayment> {
  const fields: Record<string, unknown> = {
    invoiceLocalId, invoiceServerId, source, reference: null, bankAccountId: null, receivedAt: new Date().toISOString(),
  };
  if (counterSessionId) fields.counterSessionId = counterSessionId;
  tagFields(fields, tags);
  return (await createLocal('payments', fields)) as LocalPayment;
}

export interface QueuedPaymentInput {
  invoiceLocalId: string;
  invoiceServerId?: string | null;
  source?: string;
  receivedPaise: number;
  reference?: string | null;
  bankAccountId?: string | null;
  receivedAt?: string;
  counterSessionId?: string | null;
  tags?: PaymentTags;
}

function queuedPaymentFields(p: QueuedPaymentInput): Record<string, unknown> {
  if (!Number.isSafeInteger(p.receivedPaise) || p.receivedPaise <= 0) throw new Error('Enter the amount received.');
  const fields: Record<string, unknown> = {
    invoiceLocalId: p.invoiceLocalId,
    invoiceServerId: p.invoiceServerId ?? null,
    source: p.source || 'CASH',
    receivedPaise: p.receivedPaise,
    reference: p.reference?.trim() || null,
    bankAccountId: p.bankAccountId ?? null,
    receivedAt: p.receivedAt ?? new Date().toISOString(),
  };
  if (p.counterSessionId) fields.counterSessionId = p.counterSessionId;
  tagFields(fields, p.tags);
  return fields;
}

export async function queuePayment(p: QueuedPaymentInput): Promise<LocalPayment> {
  return (await createLocal('payments', queuedPaymentFields(p))) as LocalPayment;
}

/** What a payment was first sent as: the sync sends a kept payment with this plan again. */
export interface SentPaymentPlan { invoiceId: string; amountPaise: number; body: Record<string, unknown> }

/**
 * A payment sent to the cloud that got no answer (the connection dropped): it may or may not have
 * gone through. It is kept under the local id its send keys were made from, with the body it was
 * sent with, so the sync repeats exactly that request and the cloud records it once.
 */
export async function keepUnsentPayment(p: QueuedPaymentInput, localId: string, sent: SentPaymentPlan): Promise<LocalPayment> {
  const fields = queuedPaymentFields(p);
  await ensureTenant();
  const row = { ...fields, id: localId, serverId: null, _sync: 'pending', _error: null, updatedAt: new Date().toISOString(), _attempt: sent } as LocalRow;
  await putRows('payments', [row]);
  return row as unknown as LocalPayment;
}

function billIdsOf(p: LocalRow, invoices: readonly LocalRow[]): string[] {
  const ids = [String(p.invoiceLocalId)];
  if (typeof p.invoiceServerId === 'string' && p.invoiceServerId) ids.push(p.invoiceServerId);
  const bill = invoices.find((b) => b.id === p.invoiceLocalId);
  if (bill?.serverId) ids.push(bill.serverId);
  return ids;
}

const waiting = (p: LocalRow) => p._sync === 'pending' && typeof p.invoiceLocalId === 'string';

/** The payments kept here that wait to be sent: the ids of the bill each pays, and its amount (null: the whole bill). */
export function waitingPayments(payments: readonly LocalRow[], invoices: readonly LocalRow[]): { billIds: string[]; receivedPaise: number | null }[] {
  return payments.filter(waiting).map((p) => ({ billIds: billIdsOf(p, invoices), receivedPaise: typeof p.receivedPaise === 'number' ? p.receivedPaise : null }));
}

function idsOfWaiting(payments: readonly LocalRow[] | undefined, invoices: readonly LocalRow[] | undefined,
  part: boolean): Set<string> | undefined {
  if (!payments || !invoices) return undefined;
  const out = new Set<string>();
  for (const p of payments) {
    if (!waiting(p) || (typeof p.receivedPaise === 'number') !== part) continue;
    for (const id of billIdsOf(p, invoices)) out.add(id);
  }
  return out;
}

export function billsSettledOffline(payments?: readonly LocalRow[], invoices?: readonly LocalRow[]): Set<string> | undefined {
  return idsOfWaiting(payments, invoices, false);
}

export function billsPartPaidOffline(payments?: readonly LocalRow[], invoices?: readonly LocalRow[]): Set<string> | undefined {
  return idsOfWaiting(payments, invoices, true);
}

export function erroredPaymentsFor(payments: readonly LocalRow[], invoices: readonly LocalRow[],
  billIds: Iterable<string>): LocalRow[] {
  const wanted = new Set(billIds);
  return payments.filter((p) => p._sync === 'error' && typeof p.invoiceLocalId === 'string'
    && billIdsOf(p, invoices).some((id) => wanted.has(id)));
}

/** Gone from every list and never sent. */
export async function dropLocalPayment(row: LocalRow): Promise<void> {
  await putRows('payments', [{ ...row, serverId: null, deletedAt: new Date().toISOString(), _delete: null, _sync: 'synced', _error: null }]);
}

/** Writes the cloud's balance back onto the local bill after a payment reached it. */
export async function writeBackBalance(localId: string, serverId: string, bill: Record<string, unknown>): Promise<void> {
  await markSynced('invoices', localId, serverId, {
    balanceDuePaise: bill.balanceDuePaise,
    amountPaidPaise: typeof bill.amountPaidPaise === 'number' ? bill.amountPaidPaise : 0,
    status: bill.status,
  });
}

// ---- labels ------------------------------------------------------------------------------------

export type PillTone = 'danger' | 'warning' | 'success' | 'neutral';
export interface DocPill {
  label: string;
  tone: PillTone;
  amount?: string;
}

export function offlineNumberText(bill: LocalRow): string {
  const n = (bill.offline as OfflineNumber | null | undefined)?.number;
  if (n) return n;
  return bill._sync === 'error' ? '—' : translate('Saving…');
}

export function offlinePill(bill: LocalRow): DocPill | null {
  if (!(bill.offline as OfflineNumber | null | undefined)?.number || bill._sync === 'synced') return null;
  if (bill._sync === 'error') return { label: translate('Needs attention'), tone: 'danger' };
  return { label: translate('Offline · waiting to sync'), tone: 'warning' };
}

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

export function invoicePill(bill: LocalRow | null | undefined,
  opts: { queued?: Set<string>; today?: string; amount?: boolean }): DocPill | null {
  if (!bill || !opts.queued) return null;
  if (bill._sync === 'error') return { label: translate('Needs review'), tone: 'danger' };
  if (bill.status === 'CANCELLED') return { label: translate('Cancelled'), tone: 'neutral' };
  if (bill.status === 'DRAFT') return { label: translate('Draft'), tone: 'neutral' };

  const total = num(bill.totalPaise) ?? 0;
  const balance = num(bill.balanceDuePaise);
  const paid = num(bill.amountPaidPaise) ?? num(bill.paidPaise);
  const queued = opts.queued.has(bill.id) || (bill.serverId ? opts.queued.has(bill.serverId) : false);
  let state: 'full' | 'none' | 'part' | 'unknown';
  if (queued) state = 'full';
  else if (balance !== null) state = balance <= 0 ? 'full' : balance >= total ? 'none' : 'part';
  else if (paid !== null) state = paid >= total ? 'full' : paid <= 0 ? 'none' : 'part';
  else state = 'unknown';
  // Money received only: a credit note takes its share off the balance, but nobody paid it.
  const creditedPaise = num(bill.creditedPaise) ?? 0;
  const received = paid ?? (balance !== null ? Math.max(0, total - balance - creditedPaise) : null);
  const credited = !queued && creditedPaise > 0 && (received ?? 0) === 0;

  const amount = (pill: DocPill): DocPill => {
    if (!opts.amount) return pill;
    const due = balance ?? (paid === null || paid === 0 ? total : null);
    return due === null ? pill : { ...pill, amount: formatMoney(due) };
  };
  if (state === 'full') return amount({ label: translate(credited ? 'Credited' : 'Paid'), tone: 'success' });
  if (bill._sync !== undefined && bill._sync !== 'synced') return { label: translate('Draft'), tone: 'neutral' };
  if (state === 'unknown') return null;

  const today = opts.today ?? todayLocal();
  const due = typeof bill.dueDate === 'string' ? bill.dueDate.slice(0, 10) : null;
  if (due && due < today) return amount({ label: translate('Overdue'), tone: 'danger' });
  if (credited && state === 'part') return amount({ label: translate('Credited'), tone: 'neutral' });
  if (state === 'part') {
    const pill: DocPill = { label: translate('Part paid'), tone: 'warning' };
    if (opts.amount) pill.amount = translateWith('{0} of {1}', formatMoney(received ?? 0), formatMoney(total));
    return pill;
  }
  return amount({ label: translate('Unpaid'), tone: 'neutral' });
}
