// The body of POST /purchases/bills, built from a form that meets every save condition. Optional
// keys go only when the rule of each says so; trade extras only when the cloud takes trade fields.
import { tradeFieldsToSend } from '../../billing/settings';
import { toPaise } from '../../shell/format';
import { freeQtyMillis, lineDiscounts } from './estimate';
import { itcChoiceFields } from './itc';
import type { PurchaseForm, PurchaseLineForm, PurchasePaymentMode } from './lineForm';
import { unitFields, type UnitOption } from './units';
import type { BillWork, LineWork, PurchaseContext } from './work';

export interface PurchaseLineExtrasBody {
  discountBps?: number;
  discountPaise?: number;
  freeQuantity?: string;
  mrpPaise?: number;
  ptrPaise?: number;
  ptsPaise?: number;
  schemeText?: string;
  batchMfgDate?: string;
  tradeFields?: Record<string, unknown>;
}

export interface PurchaseBillLine extends PurchaseLineExtrasBody {
  productId?: string;
  description: string;
  hsnCode?: string;
  quantity: string;
  unit?: string;
  unitFactor?: string;
  unitCostPaise: number;
  gstRateBps: number;
  batchNo?: string;
  batchExpDate?: string;
}

export interface PurchaseBillPayload {
  billDate: string;
  vendorName: string;
  contactId?: string;
  vendorGstin?: string;
  billNumber?: string;
  dueDate?: string;
  lines: PurchaseBillLine[];
  paidPaise?: number;
  paymentMode?: PurchasePaymentMode;
  paymentBankAccountId?: string;
  purchaseOrderId?: string;
  contractProjectId?: string | null;
  notes?: string;
  reverseCharge?: true;
  rcmCategory?: string;
  rcmPriceIncludesGst?: true;
  tcsPaise?: number;
  itcDecision?: 'ALLOW' | 'BLOCK';
  itcClause?: string;
  freightPaise?: number;
  freightGstRateBps?: number;
  roundOffPaise?: number;
  cashDiscountBps?: number;
  tradeFields?: Record<string, unknown>;
}

const trimmed = (t: string | undefined) => (t ?? '').trim();
/** A day as the moment it starts, in UTC. */
export const dayMoment = (day: string): string => `${day.slice(0, 10)}T00:00:00.000Z`;

/** The optional keys of a line: none while the cloud does not take trade fields. */
export function purchaseLineExtras(line: PurchaseLineForm, tracksBatches: boolean, opts: { tradeFields: boolean; freeQtyOn: boolean }): PurchaseLineExtrasBody {
  if (!opts.tradeFields) return {};
  const out: PurchaseLineExtrasBody = {};
  const disc = lineDiscounts(line);
  if (disc?.bps) out.discountBps = disc.bps;
  if (disc?.paise) out.discountPaise = disc.paise;
  const free = freeQtyMillis(line.free);
  if (opts.freeQtyOn && free !== null && free > 0) out.freeQuantity = trimmed(line.free);
  for (const [box, key] of [['mrp', 'mrpPaise'], ['ptr', 'ptrPaise'], ['pts', 'ptsPaise']] as const) {
    const paise = toPaise(line[box] ?? '');
    if (paise) out[key] = paise;
  }
  const scheme = trimmed(line.scheme);
  if (scheme) out.schemeText = scheme.slice(0, 24);
  if (tracksBatches && trimmed(line.batchMfgDate)) out.batchMfgDate = dayMoment(trimmed(line.batchMfgDate));
  const tf = tradeFieldsToSend(line.tradeFields, true);
  if (tf) out.tradeFields = tf;
  return out;
}

export function purchaseBillLine(w: LineWork, ctx: Pick<PurchaseContext, 'tradeFields' | 'freeQtyOn'>): PurchaseBillLine {
  const l = w.line;
  const out: PurchaseBillLine = {
    ...(l.productId ? { productId: l.productId } : {}),
    description: trimmed(l.description) || w.item?.name?.trim() || l.itemName.trim() || 'Item',
    ...(trimmed(l.hsnCode) ? { hsnCode: trimmed(l.hsnCode) } : {}),
    quantity: trimmed(l.quantity),
    ...unitFields(l.buyUnit as UnitOption | null | undefined),
    unitCostPaise: toPaise(l.unitCost) ?? 0,
    gstRateBps: w.estimate?.bps ?? 0,
  };
  if (trimmed(l.batchNo)) out.batchNo = trimmed(l.batchNo);
  if (trimmed(l.batchExpDate)) out.batchExpDate = dayMoment(trimmed(l.batchExpDate));
  return { ...out, ...purchaseLineExtras(l, w.item?.tracksBatches === true, ctx) };
}

/** The body, or null while a save condition fails. `fromOrder` marks a bill written against an order. */
export function purchaseBillPayload(form: PurchaseForm, work: BillWork, ctx: PurchaseContext): PurchaseBillPayload | null {
  if (work.problems.length) return null;
  const body: PurchaseBillPayload = {
    billDate: form.billDate,
    vendorName: form.vendorName.trim(),
    lines: [],
  };
  if (form.contactId) body.contactId = form.contactId;
  if (trimmed(form.vendorGstin)) body.vendorGstin = trimmed(form.vendorGstin).toUpperCase();
  if (trimmed(form.billNumber)) body.billNumber = trimmed(form.billNumber);
  if (form.dueDate) body.dueDate = form.dueDate;
  body.lines = work.lines.map((w) => purchaseBillLine(w, ctx));
  const paid = work.paidPaise ?? 0;
  if (paid > 0) {
    body.paidPaise = paid;
    body.paymentMode = form.paymentMode;
    if (form.bankAccountId) body.paymentBankAccountId = form.bankAccountId;
  }
  if (form.purchaseOrderId) body.purchaseOrderId = form.purchaseOrderId;
  if (form.projectId) body.contractProjectId = form.projectId;
  else if (form.purchaseOrderId) body.contractProjectId = null;
  if (trimmed(form.notes)) body.notes = trimmed(form.notes);
  if (form.reverseCharge) {
    body.reverseCharge = true;
    body.rcmCategory = form.rcmCategory;
    if (form.rcmPriceIncludesGst) body.rcmPriceIncludesGst = true;
  }
  if (work.tcsPaise) body.tcsPaise = work.tcsPaise;
  Object.assign(body, itcChoiceFields(form.itcChoice, form.itcClause, form.reverseCharge));
  if (ctx.tradeFields) {
    if (work.freight && work.freight.freightPaise > 0) {
      body.freightPaise = work.freight.freightPaise;
      body.freightGstRateBps = work.freightRateBps;
    }
    if (work.roundOffPaise) body.roundOffPaise = work.roundOffPaise;
    if (ctx.pharmacy && work.cashDiscountBps) body.cashDiscountBps = work.cashDiscountBps;
    const tf = tradeFieldsToSend(form.tradeFields, true);
    if (tf) body.tradeFields = tf;
  }
  return body;
}
