// The invoice editor's own estimate of the bill, worked on this computer on every render: it is
// shown offline, and online it feeds the notes the cloud's preview does not carry (the bill
// discount note, the slab-move warning, the offline credit check).
import { priceBill, priceLine, withValueSlabs, type BillCharge, type LineCalcInput, type PricedBill } from '../../arithmetic';
import { isIntraState, placeOfSupplyOf } from '../../gst';
import { gstSlabsOf } from '../../gstRate';
import { isPromoterConstruction, marginSchemeInput } from '../../margin';
import { tcsTermsFor } from '../../tcs';
import { toBps, toPaise, toQtyMillis } from '../../../shell/format';
import { rowLineBase } from '../byAmount';
import { isFilled, rowQty, unitFactorMillis, type InvoiceForm, type InvoiceFormRow } from '../form';
import { completeCharges } from './charges';

export interface EstimateContext {
  taxInvoice: boolean;
  billDay: string;
  inclusiveDefault: boolean;
  roundOn: boolean;
  /** The shop's TCS terms (rate and section), when it has any. */
  shopTcs?: { tcsRateBps?: number | null; tcsSection?: string | null } | null;
  /** The shop's own state: a tax invoice within it keeps CGST and SGST equal, as the saved bill does. */
  shopState?: string | null;
}

/** CGST and SGST come out equal on an intra-state tax invoice, exactly as the bill is saved and priced by the cloud. */
export function estimateEvenTax(f: InvoiceForm, ctx: EstimateContext): boolean {
  if (!ctx.taxInvoice || f.exportInfo) return false;
  return isIntraState(ctx.shopState, placeOfSupplyOf(f.placeOfSupply, f.customer as never, ctx.shopState));
}

/** A filled row's line input, or null while it cannot be priced (an unreadable box, no price, no rate). */
export function rowLineInput(r: InvoiceFormRow, ctx: EstimateContext): LineCalcInput | null {
  const qtyMillis = rowQty(r);
  if (qtyMillis === null) return null;
  if (r.product) {
    const base = rowLineBase(r, ctx.billDay, ctx.taxInvoice, ctx.inclusiveDefault);
    if (!base) return null;
    // Used goods sold on the margin are taxed on the margin at the entry's own rate.
    const margin = ctx.taxInvoice ? marginSchemeInput({ ...base, qtyMillis }, r.tradeFields) : null;
    if (margin?.landDeduction) return margin;
    const slabs = ctx.taxInvoice ? gstSlabsOf(r.product) : null;
    // Goods priced by the value of a piece take their slab's rate before any bill discount.
    return slabs?.length ? withValueSlabs({ ...base, qtyMillis }, slabs, unitFactorMillis(r), toQtyMillis(r.free) ?? 0) : { ...base, qtyMillis };
  }
  if (!r.service) return null;
  const typed = r.priceOverride.trim() ? toPaise(r.priceOverride) : undefined;
  const price = typed === undefined ? r.service.sellingPricePaise : typed;
  if (typeof price !== 'number') return null;
  const rate = ctx.taxInvoice ? r.service.defaultGstRateBps : 0;
  if (typeof rate !== 'number') return null;
  const discountPaise = r.discount.trim() ? toPaise(r.discount) : 0;
  const discountBps = r.discountPct.trim() ? toBps(r.discountPct) : 0;
  if (discountPaise === null || discountBps === null) return null;
  const line = { qtyMillis, unitPricePaise: price, gstRateBps: rate, discountBps, discountPaise, priceIncludesTax: r.inclusive ?? ctx.inclusiveDefault };
  // A promoter's construction service: one third of its value is land, outside the taxable value.
  return isLandService(r, ctx.taxInvoice) ? { ...line, landDeduction: true } : line;
}

/** A row of a promoter's construction service, whose value is one-third land. */
export function isLandService(r: InvoiceFormRow, taxInvoice: boolean): boolean {
  const s = r.service;
  return Boolean(s) && isPromoterConstruction(s!.sacCode, typeof s!.gstVariant === 'string' ? s!.gstVariant : null, taxInvoice, s!.exempt === true);
}

/** The charges the arithmetic prices: complete rows only; a paid-for-the-customer charge carries no GST. */
export function billCharges(f: InvoiceForm, taxInvoice: boolean): BillCharge[] {
  return completeCharges(f.charges).map((c) => ({ amountPaise: toPaise(c.amount)!, gstRateBps: c.pureAgent || !taxInvoice ? 0 : c.rateBps, pureAgent: c.pureAgent === true }));
}

/** The bill discount as typed, or null while it does not read. */
export function billDiscountOf(f: InvoiceForm): { bps: number; paise: number } | null {
  const t = f.billDisc.trim();
  if (!t) return { bps: 0, paise: 0 };
  if (f.billDiscMode === '%') { const b = toBps(t); return b === null ? null : { bps: b, paise: 0 }; }
  const p = toPaise(t);
  return p === null ? null : { bps: 0, paise: p };
}

/** The bill's own TCS rate when it reads and is at most 10 %. */
export function billTcsBps(f: InvoiceForm): number | null {
  const t = f.tcsPct.trim() ? toBps(f.tcsPct) : null;
  return t !== null && t <= 1000 ? t : null;
}

/** The estimate, or null while any filled row cannot be priced. */
export function estimateBill(f: InvoiceForm, given: EstimateContext): PricedBill | null {
  // Goods exported under bond or LUT are zero-rated: no IGST is charged on the bill.
  const ctx = f.exportInfo?.exportType === 'WITHOUT_IGST_LUT' ? { ...given, taxInvoice: false } : given;
  const filled = f.rows.filter(isFilled);
  const lines: LineCalcInput[] = [];
  for (const r of filled) {
    const l = rowLineInput(r, ctx);
    if (!l) return null;
    lines.push(l);
  }
  const disc = billDiscountOf(f);
  if (!disc) return null;
  const party = f.customer as { tcsRateBps?: number | null; tcsSection?: string | null } | null;
  const tcs = tcsTermsFor({ tcsRateBps: billTcsBps(f) }, party, ctx.shopTcs ?? null, `${ctx.billDay}T12:00:00+05:30`);
  return priceBill(lines, billCharges(f, ctx.taxInvoice), disc, ctx.roundOn, tcs, estimateEvenTax(f, ctx), f.reverseCharge);
}

/** The rows' bill bases before any bill discount: what a bill discount may take at most. */
export function billBaseOf(f: InvoiceForm, ctx: EstimateContext): number | null {
  let sum = 0;
  for (const r of f.rows.filter(isFilled)) {
    const l = rowLineInput(r, ctx);
    if (!l) return null;
    sum += priceLine({ ...l, billDiscountPaise: 0 }).billBasePaise;
  }
  return sum;
}
