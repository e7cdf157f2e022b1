// Whether the bill on the invoice editor may be priced and saved: the row errors that stop both,
// the blocking checks in their fixed order (the first that applies is the one the clerk reads),
// and the gate the save buttons read.
import { markText, translateWith } from '../../i18n/translate';
import { toBps, toPaise, toQtyMillis } from '../../shell/format';
import { priceLine, slabMovesKey, type PricedBill } from '../arithmetic';
import { gstRateOf, needsRateSlabs } from '../gstRate';
import type { StockCheck } from '../invoiceDraft';
import { isOwnerAdminOrAccountant } from '../settings';
import { type GstQuestion } from '../../cloud/cache/shopLookups';
import { compositionWarning } from '../warnings';
import { openRateQuestion } from '../../items/editor/formPlan';
import { isFilled, neededSerials, rowQty, type InvoiceForm, type InvoiceFormRow } from './form';
import { chargeBlocks } from './details/charges';
import { ewayBad } from './details/billDetails';
import { billBaseOf, billDiscountOf, rowLineInput, type EstimateContext } from './details/estimate';

/** A filled row whose boxes do not read: no preview is asked and nothing is saved. */
export function rowReadError(r: InvoiceFormRow): boolean {
  if (!isFilled(r)) return false;
  if (rowQty(r) === null) return true;
  if (r.priceOverride.trim() && toPaise(r.priceOverride) === null) return true;
  if (r.discount.trim() && toPaise(r.discount) === null) return true;
  if (r.discountPct.trim() && toBps(r.discountPct) === null) return true;
  return r.free.trim() !== '' && toQtyMillis(r.free) === null;
}

/** Any row error of the bill: a row, the bill discount, a charge or the e-way bill number. */
export function hasRowErrors(f: InvoiceForm, sections: readonly string[] | null | undefined): boolean {
  return f.rows.some(rowReadError) || billDiscountOf(f) === null || f.charges.some((c) => chargeBlocks(c, sections)) || ewayBad(f.header);
}

/**
 * The trade and shop rules' own refusals, already in words, each in its place among the checks:
 * liquor, FSSAI, tobacco, a scheduled medicine's discount, the jewellery refusals (in their own
 * order), an expired medicine, the schedule's paperwork, the coupon or points.
 */
export interface TradeBlocks {
  liquor: string | null;
  fssai: string | null;
  tobacco: string | null;
  medicineAtPrice: string | null;
  jewellery: readonly string[];
  expired: string | null;
  schedule: string | null;
  offers: string | null;
}

export const NO_TRADE_BLOCKS: TradeBlocks = { liquor: null, fssai: null, tobacco: null, medicineAtPrice: null, jewellery: [], expired: null, schedule: null, offers: null };

export interface CheckContext extends EstimateContext {
  online: boolean;
  /** False when the seller's document kind cannot be told on this computer. */
  docKindKnown: boolean;
  priceListChosen: boolean;
  estimate: PricedBill | null;
  /** The cloud's total, when it has priced the bill. */
  previewTotal: number | null;
  /** The cloud's refusal of the bill as it stands, when it refused it. */
  previewRefusal: string | null;
  previewBelowMin: boolean;
  stock: readonly StockCheck[];
  role: string | null;
  belowMinPriceBlockStaff: boolean;
  credit: { blocked: boolean; lifted: boolean };
  /** The kept GST questions of codes with more than one rate. */
  gstQuestions: readonly GstQuestion[] | null;
  trade: TradeBlocks;
}

export const NO_GST_RATE_CHECK = markText('{0}: no GST rate on the item. Set it under Inventory, then bill it.');
export const NO_SAC_CHECK = markText('{0}: no SAC code on the service. Set it under Services, then bill it.');
export const NO_SERVICE_PRICE_CHECK = markText('{0}: this service has no price — type the price on the line.');
export const GST_QUESTION_CHECK = markText('{0}: answer the GST question on the line first — this HSN has more than one rate.');
export const NEEDS_SLABS_CHECK = markText("{0}: connect once to read this item's GST rate.");
export const LINE_DISCOUNT_CHECK = markText('The discount on {0} is more than the line is worth.');
export const BILL_DISCOUNT_CHECK = markText('The discount on the whole bill is more than the bill is worth.');
export const NO_DOC_KIND_CHECK = markText('Your business details have not loaded on this computer yet, so it cannot tell a tax invoice from a bill of supply. Connect once, then bill.');
export const NOT_TOTALLED_CHECK = markText('This bill cannot be totalled yet: {0}');
export const ZERO_BILL_CHECK = markText('This bill comes to ₹0. Check the prices and the discount.');
export const BELOW_MIN_CHECK = markText('A price is below the lowest selling price. Ask the owner to bill it.');
export const STOCK_BLOCK_CHECK = markText('Not enough stock for an item, and this shop does not sell past zero.');
export const CREDIT_OWNER_CHECK = markText('This party is past its credit limit or has overdue bills. Switch on "Bill anyway" and give a reason.');
export const CREDIT_STAFF_CHECK = markText('This party is past its credit limit or has overdue bills. Only the owner can bill them now.');

const nameOf = (r: InvoiceFormRow): string => String(r.product?.name ?? r.service?.name ?? '-');
const names = (rows: readonly InvoiceFormRow[]): string => rows.map(nameOf).join(', ');

/** A cloud refusal about a scheduled medicine or an expired drug licence has its own place on the rail. */
export const isMedicineRefusal = (text: string): boolean => /schedul|drug licen[cs]e/i.test(text);

// Any number of whole percent digits, so "150" reads as 150 % here (it is also a row error).
function percentBps(t: string): number | null {
  const m = /^(\d{1,7})(?:\.(\d{1,2}))?$/.exec(t.trim());
  return m ? Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0')) : null;
}

function lineDiscountTooBig(r: InvoiceFormRow, ctx: CheckContext): boolean {
  const pct = r.discountPct.trim() ? percentBps(r.discountPct) : null;
  if (pct !== null && pct > 10000) return true;
  const flat = r.discount.trim() ? toPaise(r.discount) : null;
  if (!flat) return false;
  const l = rowLineInput({ ...r, discount: '' }, ctx);
  return l !== null && flat > priceLine({ ...l, billDiscountPaise: 0 }).netPaise;
}

function billDiscountTooBig(f: InvoiceForm, ctx: CheckContext): boolean {
  const t = f.billDisc.trim();
  if (!t) return false;
  if (f.billDiscMode === '%') { const b = percentBps(t); return b !== null && b > 10000; }
  const p = toPaise(t);
  const base = billBaseOf(f, ctx);
  return p !== null && base !== null && p > base;
}

function belowMinLocally(rows: readonly InvoiceFormRow[], ctx: CheckContext): boolean {
  return rows.some((r) => {
    const min = r.product?.minSellingPricePaise;
    if (typeof min !== 'number' || min <= 0) return false;
    const l = rowLineInput(r, ctx);
    return l !== null && l.unitPricePaise < min;
  });
}

/** The bill's blocking message: the first of the checks, in order, that applies; null when none does. */
export function invoiceChecks(f: InvoiceForm, ctx: CheckContext): string | null {
  const filled = f.rows.filter(isFilled);
  const goods = filled.filter((r) => r.product);
  const services = filled.filter((r) => r.service);
  const first = (rows: readonly InvoiceFormRow[], text: string) => (rows.length ? translateWith(text, names(rows)) : null);
  const checks: Array<() => string | null> = [
    () => (ctx.taxInvoice ? first(goods.filter((r) => gstRateOf(r.product!, ctx.billDay) === null), NO_GST_RATE_CHECK) : null),
    () => first(services.filter((r) => !String(r.service!.sacCode ?? '').trim()), NO_SAC_CHECK),
    () => (ctx.online && ctx.priceListChosen ? null
      : first(services.filter((r) => !r.priceOverride.trim() && typeof r.service!.sellingPricePaise !== 'number'), NO_SERVICE_PRICE_CHECK)),
    () => (ctx.taxInvoice ? first(goods.filter((r) => openRateQuestion(ctx.gstQuestions, r.product!) !== null), GST_QUESTION_CHECK) : null),
    () => (!ctx.online && ctx.taxInvoice ? first(goods.filter((r) => needsRateSlabs(r.product!)), NEEDS_SLABS_CHECK) : null),
    () => { const r = filled.find((x) => lineDiscountTooBig(x, ctx)); return r ? translateWith(LINE_DISCOUNT_CHECK, nameOf(r)) : null; },
    () => (billDiscountTooBig(f, ctx) ? translateWith(BILL_DISCOUNT_CHECK) : null),
    () => (!ctx.online && !ctx.docKindKnown ? translateWith(NO_DOC_KIND_CHECK) : null),
    () => (ctx.online && ctx.previewRefusal && !isMedicineRefusal(ctx.previewRefusal) ? translateWith(NOT_TOTALLED_CHECK, ctx.previewRefusal) : null),
    () => {
      const total = ctx.previewTotal ?? (ctx.online ? null : ctx.estimate?.bill.totalPaise ?? null);
      return filled.length && total === 0 ? translateWith(ZERO_BILL_CHECK) : null;
    },
    () => ctx.trade.liquor,
    () => ctx.trade.fssai,
    () => ctx.trade.tobacco,
    () => ctx.trade.medicineAtPrice,
    () => ctx.trade.jewellery[0] ?? null,
    () => ctx.trade.expired,
    () => ctx.trade.schedule,
    () => ctx.trade.offers,
    () => (!isOwnerAdminOrAccountant(ctx.role) && ctx.belowMinPriceBlockStaff && (belowMinLocally(filled, ctx) || ctx.previewBelowMin)
      ? translateWith(BELOW_MIN_CHECK) : null),
    () => (ctx.online && ctx.stock.some((s) => s.short && s.policy === 'BLOCK') ? translateWith(STOCK_BLOCK_CHECK) : null),
    () => (ctx.credit.blocked && !ctx.credit.lifted ? translateWith(ctx.role === 'owner' ? CREDIT_OWNER_CHECK : CREDIT_STAFF_CHECK) : null),
  ];
  for (const check of checks) {
    const message = check();
    if (message) return message;
  }
  return null;
}

/**
 * A new bill of a composition shop to another state (an export included) is refused; a saved bill
 * being corrected is left to the cloud.
 */
export function compositionRefusal(x: { isNew: boolean; composition: boolean; sellerState: string | null; place: string | null }): string | null {
  if (!x.isNew || !x.composition) return null;
  return compositionWarning({ registrationType: 'composition', viaApp: false, sellerState: x.sellerState, placeOfSupply: x.place });
}

export interface SaveGate {
  dateBlocks: boolean;
  /** The "Paid now" amounts read and stay within the bill. */
  paidValid: boolean;
  blocking: string | null;
  /** The composition rule's refusal of a new bill. */
  composition: string | null;
  /** The key of the slab moves the clerk acknowledged. */
  slabAckKey: string;
  saving: boolean;
  loaded: boolean;
  sections: readonly string[] | null | undefined;
}

/** The slab moves' key of the estimate ('' without moves); a bill with moves saves only once this key was acknowledged. */
export const slabKeyOf = (estimate: PricedBill | null): string => (estimate ? slabMovesKey(estimate.slabMoves) : '');

/** Whether the save buttons are on (the buttons that need the internet also need to be online). */
export function canSave(f: InvoiceForm, estimate: PricedBill | null, g: SaveGate): boolean {
  const filled = f.rows.filter(isFilled);
  const slabs = slabKeyOf(estimate);
  return !g.dateBlocks && f.customer !== null && filled.length > 0 && !hasRowErrors(f, g.sections) && g.paidValid && g.blocking === null
    && g.composition === null && filled.every((r) => !r.product?.tracksSerials || (r.serials?.length ?? 0) === neededSerials(r))
    && (slabs === '' || slabs === g.slabAckKey) && !g.saving && g.loaded;
}
