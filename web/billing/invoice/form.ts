// The invoice editor's form record: its rows, the draft built from it on every change, a saved
// bill read back into it, and the three ways an unfinished bill survives (parked for this window,
// held for a busy counter, kept as unsent on this computer).
import { toBps, toPaise, toQtyMillis } from '../../shell/format';
import type { Product } from '../../items/product';
import type { InvoiceDraft, InvoiceDraftLine, ShipTo } from '../invoiceDraft';
import { tradeFieldsToSend, hasValues } from '../settings';
import { waitingPayments } from '../offlineBill';
import type { LocalRow } from '../../cloud/localdb';

export type Party = Record<string, unknown> & { id: string; displayName?: string; stateCode?: string | null; gstin?: string | null };
export type ServiceRow = Record<string, unknown> & { id: string; name: string; sacCode?: string | null };

export interface InvoiceFormRow {
  key: number;
  product: (Product & { id: string }) | null;
  service?: ServiceRow;
  quantity: string;
  priceOverride: string;
  discount: string;
  discountPct: string;
  inclusive: boolean | null;
  free: string;
  showFree: boolean;
  unit: string;
  description?: string;
  tradeFields?: Record<string, unknown>;
  serials?: string[];
  batchId?: string;
  expiredReason?: string;
  refill?: number;
  schemeId?: string;
  hydrate?: 'fields' | 'defaults';
  /** A price the editor typed in itself (a last price, or a list's rate offline), with what the row
   * held before it, so that it can be taken back; a price the clerk types is never touched. */
  autoPrice?: { text: string; inclusive: boolean | null; unit: string };
}

export interface ChargeRow { key: number; name: string; amount: string; rateBps: number; sacCode: string; pureAgent?: boolean; receiptNo?: string; receiptAmount?: string }

export const HEADER_FIELDS = ['poNumber', 'poDate', 'vehicleNumber', 'transporterName', 'ewayBillNumber', 'dispatchNumber', 'deliveryDate'] as const;
export type HeaderFields = Record<(typeof HEADER_FIELDS)[number], string>;

export interface ExportInfo {
  /** The supply type the bill was saved with; a reopened SEZ bill keeps it. */
  supplyType?: 'EXPORT' | 'SEZ';
  exportType: string; destinationCountryCode: string; shippingBillNumber: string; shippingBillDate: string; portCode: string;
}

export interface InvoiceForm {
  customer: Party | null;
  rows: InvoiceFormRow[];
  invoiceDate: string;
  dueDate: string;
  dueTouched: boolean;
  notes: string;
  terms: string;
  reverseCharge: boolean;
  placeOfSupply: string;
  shipTo: ShipTo | null;
  exportInfo: ExportInfo | null;
  priceListId: string;
  billDisc: string;
  billDiscMode: '₹' | '%';
  tcsPct: string;
  charges: ChargeRow[];
  header: HeaderFields;
  transportOn: boolean;
  salesperson: string;
  couponCode: string;
  pointsText: string;
  patient: { patientName: string; patientAge: string; doctorName: string; doctorRegNo: string };
  tradeHdr: Record<string, unknown> | null;
  creditOverride: boolean;
  creditReason: string;
  /** The slab moves the clerk acknowledged, as their key. */
  slabAck?: string;
  /** The suggested terms the bill started with: left as they are, they are not content of their own. */
  termsDefault?: string;
}

// One counter for the whole page, so keys never repeat between editors.
let lastKey = 0;
export function nextRowKey(): number { return ++lastKey; }

export function blankRow(): InvoiceFormRow {
  return { key: nextRowKey(), product: null, quantity: '1', priceOverride: '', discount: '', discountPct: '', inclusive: null, free: '', showFree: false, unit: '' };
}

export const blankHeader = (): HeaderFields => ({ poNumber: '', poDate: '', vehicleNumber: '', transporterName: '', ewayBillNumber: '', dispatchNumber: '', deliveryDate: '' });

export function blankForm(today: string, terms = '', salesperson = ''): InvoiceForm {
  return {
    customer: null, rows: [blankRow()], invoiceDate: today, dueDate: '', dueTouched: false, notes: '', terms, reverseCharge: false,
    placeOfSupply: '', shipTo: null, exportInfo: null, priceListId: '', billDisc: '', billDiscMode: '₹', tcsPct: '', charges: [],
    header: blankHeader(), transportOn: false, salesperson, couponCode: '', pointsText: '',
    patient: { patientName: '', patientAge: '', doctorName: '', doctorRegNo: '' }, tradeHdr: null, creditOverride: false, creditReason: '',
  };
}

export const isFilled = (r: InvoiceFormRow): boolean => Boolean(r.product || r.service);

export function formHasContent(f: InvoiceForm): boolean {
  return Boolean(f.customer) || f.rows.some(isFilled) || Boolean(f.shipTo) || Boolean(f.exportInfo) || f.charges.length > 0
    || [f.notes, f.terms === f.termsDefault ? '' : f.terms, f.billDisc, f.tcsPct, f.couponCode, ...Object.values(f.header)].some((t) => t.trim() !== '');
}

// ---- rows ----

/** A row's quantity in thousandths: 1 to 9 digits and up to 3 decimals, above 0. */
export const rowQty = (r: InvoiceFormRow): number | null => toQtyMillis(r.quantity);

/** Thousandths of the base unit in one sale unit of the row. */
export function unitFactorMillis(r: InvoiceFormRow): number {
  if (!r.unit || !r.product?.unitRates) return 1000;
  const rate = r.product.unitRates.find((u) => u.unit === r.unit);
  return rate ? toQtyMillis(rate.factor) ?? 1000 : 1000;
}

export function defaultDiscountFor(p: Product, qtyMillis: number | null, factorMillis: number): string {
  if (!p.defaultDiscountPaise || qtyMillis === null) return '';
  const base = Math.round((qtyMillis * factorMillis) / 1000);
  const paise = Math.round((base * p.defaultDiscountPaise) / 1000);
  return paise > 0 ? (paise / 100).toFixed(2) : '';
}

/** What every pick of an item does to a row. */
export function applyItem(row: InvoiceFormRow, item: Product & { id: string }, inclusiveDefault: boolean): InvoiceFormRow {
  const r: InvoiceFormRow = { ...row, product: item, service: undefined, unit: '', inclusive: null, batchId: undefined, expiredReason: undefined, serials: undefined };
  r.inclusive = typeof item.priceIncludesTax === 'boolean' ? item.priceIncludesTax : inclusiveDefault;
  if (!r.discount.trim() && !r.discountPct.trim()) {
    r.discountPct = item.defaultDiscountBps ? String(item.defaultDiscountBps / 100) : '';
    r.discount = defaultDiscountFor(item, rowQty(r), unitFactorMillis(r));
  }
  return r;
}

export function applyService(row: InvoiceFormRow, s: ServiceRow): InvoiceFormRow {
  return { ...row, product: null, service: s, unit: '', inclusive: null, free: '', showFree: false, batchId: undefined, expiredReason: undefined,
    serials: undefined, refill: undefined, tradeFields: undefined };
}

/**
 * One change of a row; a quantity or unit change re-works the item's default flat discount while
 * the row still carries the default worked for the old quantity.
 */
export function setRow(row: InvoiceFormRow, patch: Partial<InvoiceFormRow>): InvoiceFormRow {
  const next = { ...row, ...patch };
  const p = row.product;
  if (p?.defaultDiscountPaise && ('quantity' in patch || 'unit' in patch) && !('discount' in patch)
    && row.discount === defaultDiscountFor(p, rowQty(row), unitFactorMillis(row))) {
    next.discount = defaultDiscountFor(p, rowQty(next), unitFactorMillis(next));
  }
  return next;
}

/** Serials a row needs: its whole quantity, or null while the quantity is not a whole number. */
export function neededSerials(r: InvoiceFormRow): number | null {
  const q = rowQty(r);
  if (q === null || q % 1000 !== 0) return null;
  return Math.round((q / 1000) * unitFactorMillis(r) / 1000);
}

/** A filled row the bill cannot be saved with, and why. */
export function rowProblem(r: InvoiceFormRow): 'qty' | 'price' | 'disc' | 'free' | 'serials' | null {
  if (!isFilled(r)) return null;
  if (rowQty(r) === null) return 'qty';
  if (r.priceOverride.trim() && toPaise(r.priceOverride) === null) return 'price';
  if (r.service && !r.priceOverride.trim() && typeof r.service.sellingPricePaise !== 'number') return 'price';
  if ((r.discount.trim() && toPaise(r.discount) === null) || (r.discountPct.trim() && toBps(r.discountPct) === null)) return 'disc';
  if (r.free.trim() && toQtyMillis(r.free) === null) return 'free';
  if (r.product?.tracksSerials && (r.serials?.length ?? 0) !== neededSerials(r)) return 'serials';
  return null;
}

// ---- the draft ----

export interface DraftContext {
  inclusiveDefault: boolean;
  tradeFieldsAccepted: boolean;
  /** A saved bill is being changed: a cleared price list or header goes out as null. */
  editing: boolean;
  isPharmacy: boolean;
  loyaltyOn: boolean;
  creditBlocked: boolean;
  isOwner: boolean;
}

const trimOr = (t: string): string | undefined => (t.trim() ? t.trim() : undefined);

export function draftLine(r: InvoiceFormRow, ctx: DraftContext): InvoiceDraftLine {
  const l: InvoiceDraftLine = r.service
    ? { serviceItemId: r.service.id, quantity: r.quantity.trim(), priceIncludesTax: r.inclusive ?? ctx.inclusiveDefault }
    : { productId: r.product!.id, quantity: r.quantity.trim(), priceIncludesTax: r.inclusive ?? r.product!.priceIncludesTax ?? ctx.inclusiveDefault };
  const price = r.priceOverride.trim() ? toPaise(r.priceOverride) : null;
  if (price !== null) l.unitPricePaise = price;
  const d = toPaise(r.discount);
  if (d !== null && d > 0) l.discountPaise = d;
  const pct = toBps(r.discountPct);
  if (pct !== null && pct > 0) l.discountBps = pct;
  const free = toQtyMillis(r.free);
  if (free !== null && !r.service) l.freeQuantity = r.free.trim();
  if (r.unit && !r.service) l.unit = r.unit;
  if (r.product?.tracksSerials && r.serials?.length) l.serialNumbers = [...r.serials];
  if (r.refill && [7, 15, 30, 60].includes(r.refill)) l.refillDays = r.refill as 7;
  if (ctx.isPharmacy && r.batchId) {
    l.batchId = r.batchId;
    const why = r.expiredReason?.trim();
    if (why) l.expiredOverrideReason = why.slice(0, 240);
  }
  if (r.schemeId) l.schemeId = r.schemeId;
  const desc = r.description?.trim();
  if (desc) l.description = desc.slice(0, 500);
  const tf = tradeFieldsToSend(r.tradeFields, ctx.tradeFieldsAccepted);
  if (tf) l.tradeFields = tf;
  return l;
}

/** The draft of the form, or null without a customer (no preview and no save). */
export function draftFromForm(f: InvoiceForm, ctx: DraftContext): InvoiceDraft | null {
  if (!f.customer) return null;
  const d: InvoiceDraft = { contactId: String(f.customer.serverId ?? f.customer.id), reverseCharge: f.reverseCharge, lines: [] };
  if (f.invoiceDate) d.invoiceDate = f.invoiceDate;
  if (f.dueDate) d.dueDate = f.dueDate;
  if (f.exportInfo) {
    d.placeOfSupplyStateCode = '96';
    const x = f.exportInfo;
    if (x.supplyType === 'SEZ' || (x.exportType && x.destinationCountryCode)) {
      d.supplyType = (x.supplyType ?? 'EXPORT') as 'EXPORT';
      if (x.exportType) d.exportType = x.exportType as 'WITH_IGST';
      if (x.destinationCountryCode) d.destinationCountryCode = x.destinationCountryCode;
      if (x.shippingBillNumber.trim()) d.shippingBillNumber = x.shippingBillNumber.trim();
      if (x.shippingBillDate) d.shippingBillDate = new Date(`${x.shippingBillDate}T00:00:00.000Z`).toISOString();
      if (x.portCode.trim()) d.portCode = x.portCode.trim().toUpperCase().slice(0, 6);
    }
  } else if (f.placeOfSupply) d.placeOfSupplyStateCode = f.placeOfSupply;
  if (f.shipTo && f.shipTo.line1.trim() && f.shipTo.city.trim() && f.shipTo.stateCode) d.shipTo = f.shipTo;
  if (trimOr(f.notes)) d.notes = f.notes.trim();
  if (trimOr(f.terms)) d.terms = f.terms.trim();
  if (f.priceListId) d.priceListId = f.priceListId;
  else if (ctx.editing) d.priceListId = null;
  const tcs = f.tcsPct.trim() ? toBps(f.tcsPct) : null;
  if (tcs !== null && tcs <= 1000) d.tcsRateBps = tcs;
  for (const k of HEADER_FIELDS) {
    const v = f.header[k].trim();
    if (!v) continue;
    if (k === 'vehicleNumber') d[k] = v.toUpperCase().slice(0, 20);
    else if (k === 'ewayBillNumber') { if (/^\d{12}$/.test(v)) d[k] = v; }
    else d[k] = v;
  }
  if (f.billDisc.trim()) {
    if (f.billDiscMode === '%') { const b = toBps(f.billDisc); if (b) d.billDiscountBps = b; }
    else { const p = toPaise(f.billDisc); if (p) d.billDiscountPaise = p; }
  }
  const charges = f.charges.filter((c) => c.name.trim() && (toPaise(c.amount) ?? 0) > 0).map((c) => {
    const out: { name: string; amountPaise: number; gstRateBps: number; sacCode?: string; pureAgent?: boolean; receiptNo?: string } = {
      name: c.name.trim().slice(0, 60), amountPaise: toPaise(c.amount)!, gstRateBps: c.pureAgent ? 0 : c.rateBps };
    if (/^(\d{4}|\d{6})$/.test(c.sacCode)) out.sacCode = c.sacCode;
    if (c.pureAgent) { out.pureAgent = true; out.receiptNo = (c.receiptNo ?? '').trim(); }
    return out;
  });
  if (charges.length) d.additionalCharges = charges as InvoiceDraft['additionalCharges'];
  if (f.salesperson) d.salespersonUserId = f.salesperson;
  const why = f.creditReason.trim();
  if (ctx.creditBlocked && ctx.isOwner && f.creditOverride && why.length >= 3 && why.length <= 240) d.creditOverrideReason = why;
  for (const k of ['patientName', 'doctorName', 'doctorRegNo'] as const) {
    const v = f.patient[k].trim();
    if (v) d[k] = k === 'doctorRegNo' ? v.toUpperCase() : v;
  }
  if (/^\d{1,3}$/.test(f.patient.patientAge.trim())) d.patientAge = Number(f.patient.patientAge.trim());
  if (ctx.loyaltyOn && f.couponCode.trim()) d.couponCode = f.couponCode.trim().toUpperCase();
  if (ctx.tradeFieldsAccepted) {
    if (hasValues(f.tradeHdr)) d.tradeFields = f.tradeHdr;
    else if (ctx.editing) d.tradeFields = null;
  }
  d.lines = f.rows.filter(isFilled).map((r) => draftLine(r, ctx));
  return d;
}

// ---- a saved bill read back ----

export interface Reopened { form: InvoiceForm; correctionNo: string | null; refused: string | null }

const rupees = (p: unknown): string => (typeof p === 'number' && p !== 0 ? (p / 100).toFixed(2) : '');
const day10 = (v: unknown): string => (typeof v === 'string' ? v.slice(0, 10) : '');
const str = (v: unknown): string => (typeof v === 'string' ? v : '');

export type Translate = (text: string, ...values: unknown[]) => string;

export function formFromInvoice(inv: Record<string, unknown>, services: readonly ServiceRow[], say: Translate): Reopened {
  const status = str(inv.status);
  const lock = inv.editLock as { editable?: boolean; reason?: string | null } | undefined;
  let refused: string | null = null;
  if (status === 'ISSUED' && lock && lock.editable === false) refused = lock.reason || say('This bill can no longer be edited — make a credit / debit note.');
  else if (status !== 'DRAFT' && status !== 'ISSUED') refused = say('This invoice is {0}. Only a draft can be edited — an issued bill is reversed with a credit note.', status);
  const f = blankForm('');
  const snap = (inv.buyerSnapshot ?? {}) as Record<string, unknown>;
  f.customer = inv.contact && typeof inv.contact === 'object'
    ? (inv.contact as Party)
    : { id: str(inv.contactId), type: 'CUSTOMER', displayName: str(snap.displayName), legalName: snap.legalName ?? null, gstin: (snap.gstin as string) ?? null,
      stateCode: (snap.stateCode as string) ?? null, billingAddress: snap.billingAddress ?? null, shippingAddress: snap.shippingAddress ?? null };
  f.patient = { patientName: str(inv.patientName), patientAge: inv.patientAge == null ? '' : String(inv.patientAge), doctorName: str(inv.doctorName), doctorRegNo: str(inv.doctorRegNo) };
  f.invoiceDate = day10(inv.invoiceDate);
  f.dueDate = day10(inv.dueDate);
  f.dueTouched = Boolean(f.dueDate);
  f.placeOfSupply = str(inv.placeOfSupplyStateCode);
  if (inv.supplyType === 'EXPORT' || inv.supplyType === 'SEZ') {
    f.placeOfSupply = '';
    f.exportInfo = { supplyType: inv.supplyType, exportType: str(inv.exportType), destinationCountryCode: str(inv.destinationCountryCode),
      shippingBillNumber: str(inv.shippingBillNumber), shippingBillDate: day10(inv.shippingBillDate), portCode: str(inv.portCode) };
  }
  if (snap.shippingAddressIsPerInvoice && snap.shippingAddress && typeof snap.shippingAddress === 'object') f.shipTo = snap.shippingAddress as ShipTo;
  f.notes = str(inv.notes);
  f.terms = str(inv.terms);
  f.reverseCharge = inv.reverseCharge === true;
  f.priceListId = str(inv.priceListId);
  for (const k of HEADER_FIELDS) if (inv[k] != null) f.header[k] = k === 'poDate' || k === 'deliveryDate' ? day10(inv[k]) : String(inv[k]);
  f.transportOn = HEADER_FIELDS.some((k) => f.header[k] !== '');
  if (hasValues(inv.tradeFields as Record<string, unknown> | null)) f.tradeHdr = inv.tradeFields as Record<string, unknown>;
  if (typeof inv.billDiscountBps === 'number' && inv.billDiscountBps > 0) { f.billDisc = String(inv.billDiscountBps / 100); f.billDiscMode = '%'; }
  else f.billDisc = rupees(inv.billDiscountPaise);
  f.salesperson = str(inv.salespersonUserId);
  const lines = (Array.isArray(inv.lines) ? inv.lines : []) as Record<string, unknown>[];
  f.charges = lines.filter((l) => l.isCharge).map((l) => {
    const pure = typeof l.landDeductionPaise === 'number' && l.landDeductionPaise > 0;
    const c: ChargeRow = { key: nextRowKey(), name: str(l.sourceName) || str(l.name), amount: rupees(l.unitPricePaise),
      rateBps: typeof l.gstRateBps === 'number' ? l.gstRateBps : 1800, sacCode: str(l.sacCode) };
    if (pure) { c.pureAgent = true; c.receiptNo = str(l.description).startsWith('Receipt no. ') ? str(l.description).slice(12) : ''; c.receiptAmount = c.amount; }
    return c;
  });
  const rows = rowsFromLines(lines, services);
  if (rows.length) f.rows = rows;
  const correctionNo = status === 'ISSUED' && !refused ? str(inv.invoiceNumber) || null : null;
  return { form: f, correctionNo, refused };
}

/** Saved document lines (not charges) as form rows, marked to take their items from the local store. */
export function rowsFromLines(lines: readonly Record<string, unknown>[], services: readonly ServiceRow[]): InvoiceFormRow[] {
  return lines.filter((l) => !l.isCharge).map((l): InvoiceFormRow => {
    const r = blankRow();
    if (l.productId) {
      r.product = { id: str(l.productId), name: str(l.sourceName) || str(l.name), hsnCode: str(l.hsnCode) || undefined,
        defaultGstRateBps: typeof l.gstRateBps === 'number' ? l.gstRateBps : undefined,
        sellingPricePaise: typeof l.unitPricePaise === 'number' ? l.unitPricePaise : null, isActive: true } as Product & { id: string };
    } else if (l.serviceItemId) {
      r.service = services.find((s) => s.id === l.serviceItemId)
        ?? { id: str(l.serviceItemId), name: str(l.sourceName) || str(l.name), sacCode: str(l.sacCode), defaultGstRateBps: l.gstRateBps };
    }
    r.quantity = l.quantity == null ? '1' : String(l.quantity);
    const inclusive = l.priceIncludesTax === true;
    r.priceOverride = inclusive ? rupees(l.inclusivePricePaise ?? l.unitPricePaise) : rupees(l.unitPricePaise);
    // The line's own flat discount only: its worked discount also holds the bill discount's share
    // and a percent, which would count twice.
    r.discount = typeof l.flatDiscountPaise === 'number' ? rupees(l.flatDiscountPaise) : l.discountBps ? '' : rupees(l.discountPaise);
    r.discountPct = typeof l.discountBps === 'number' && l.discountBps > 0 ? String(l.discountBps / 100) : '';
    r.inclusive = typeof l.priceIncludesTax === 'boolean' ? l.priceIncludesTax : null;
    const free = toQtyMillis(str(l.freeQuantity));
    if (free) { r.free = str(l.freeQuantity); r.showFree = true; }
    if (l.unitFactor != null && String(l.unitFactor) !== '1' && l.unit) r.unit = String(l.unit);
    if (l.description) r.description = str(l.description);
    if (l.tradeFields && typeof l.tradeFields === 'object') r.tradeFields = l.tradeFields as Record<string, unknown>;
    if (Array.isArray(l.serialNumbers)) r.serials = (l.serialNumbers as unknown[]).map(String);
    if (l.batchId) r.batchId = str(l.batchId);
    r.hydrate = 'fields';
    return r;
  });
}

/**
 * Rows marked for hydration take every field of their item that they lack from the local item;
 * the id stays and the mark goes.
 */
export function hydrateRows(rows: readonly InvoiceFormRow[], local: ReadonlyArray<Product & { serverId?: string | null }>,
  defaults: (r: InvoiceFormRow, item: Product & { id: string }) => InvoiceFormRow): InvoiceFormRow[] {
  return rows.map((r) => {
    if (!r.hydrate) return r;
    const mark = r.hydrate;
    const { hydrate: _h, ...rest } = r;
    let next: InvoiceFormRow = rest;
    if (r.product) {
      const found = local.find((p) => p.id === r.product!.id || p.serverId === r.product!.id);
      if (found) {
        const merged = { ...r.product } as Record<string, unknown>;
        for (const [k, v] of Object.entries(found)) if (merged[k] === undefined || merged[k] === null) merged[k] = v;
        merged.id = r.product.id;
        next = { ...next, product: merged as unknown as Product & { id: string } };
        // The item's own unit rates are the ones the grid offers; the reopened bill keeps its choice.
        if (mark === 'defaults') next = defaults(next, next.product!);
      }
    }
    return next;
  });
}

// ---- dates and credit ----

export function addDays(day: string, n: number): string {
  const t = Date.parse(`${day}T00:00:00Z`);
  return Number.isNaN(t) ? day : new Date(t + n * 86_400_000).toISOString().slice(0, 10);
}

const isCalendarDay = (d: unknown): d is string => typeof d === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(d)
  && new Date(`${d}T00:00:00Z`).toISOString().slice(0, 10) === d;

/** The due date a bill starts with: the customer's harvest day when later, else the bill date plus the terms. */
export function dueDateFor(billDate: string, customer: Party | null): string {
  if (!billDate) return '';
  const harvest = (customer?.tradeFields as Record<string, unknown> | undefined)?.harvestOn;
  if (isCalendarDay(harvest) && harvest > billDate) return harvest;
  const days = Number(customer?.paymentTermsDays ?? 0);
  return addDays(billDate, Number.isFinite(days) && days > 0 ? Math.floor(days) : 0);
}

export interface LocalBill extends LocalRow {
  contactId?: string; contactLocalId?: string; status?: string; balanceDuePaise?: number; totalPaise?: number; dueDate?: string | null;
}

/**
 * The credit position from this computer's bills, for when the cloud cannot be asked: the rows of
 * the local stores as they are kept, a bill made here naming its party by local id.
 */
export function localCreditCheck(bills: readonly LocalBill[], partyIds: readonly string[], limitPaise: number | null | undefined,
  estimatePaise: number, now: number, payments: readonly LocalRow[] = []) {
  let outstanding = 0;
  let overdue = 0;
  const waiting = waitingPayments(payments, bills);
  for (const b of bills) {
    const party = b.contactId ?? b.contactLocalId;
    if (b.deletedAt || !party || !partyIds.includes(party)) continue;
    let rest: number;
    if (b.status === 'ISSUED') rest = b.balanceDuePaise ?? 0;
    else if (b.status === 'DRAFT' && b._sync === 'pending' && !b.serverId) rest = b.totalPaise ?? 0;
    else continue;
    // A payment waiting here without an amount settles the bill in full.
    for (const p of waiting) if (p.billIds.includes(b.id) || (b.serverId && p.billIds.includes(b.serverId))) rest = p.receivedPaise === null ? 0 : rest - p.receivedPaise;
    if (rest <= 0) continue;
    outstanding += rest;
    if (b.status === 'ISSUED' && b.dueDate && Date.parse(b.dueDate) < now) overdue += 1;
  }
  const after = Math.max(0, outstanding + estimatePaise);
  const limit = typeof limitPaise === 'number' ? limitPaise : null;
  return { creditLimitPaise: limit, outstandingPaise: outstanding, afterBillPaise: after, exceedsLimit: limit !== null && after > limit, overdueCount: overdue };
}
