// "Sell by amount": the clerk types the rupees a customer wants to spend on loose goods and the row
// takes the quantity whose line total comes nearest to it.
import { priceLine, type LineCalcInput } from '../arithmetic';
import { cessRateOf, gstRateOf } from '../gstRate';
import { toBps, toPaise } from '../../shell/format';
import type { InvoiceFormRow } from './form';

/** Units weighed or poured, where a customer may ask for a rupee amount. */
export const BY_AMOUNT_UNITS = ['KGS', 'GMS', 'LTR', 'MLT'] as const;

export function offersByAmount(r: InvoiceFormRow, jewellery = false): boolean {
  if (!r.product || jewellery) return false;
  const unit = (r.unit || r.product.unit || '').toUpperCase();
  return (BY_AMOUNT_UNITS as readonly string[]).includes(unit);
}

/** The rupee box reads as 1 to 9 digits with at most 2 decimals, above 0. */
export function amountPaise(text: string): number | null {
  const t = text.trim();
  if (!/^\d{1,9}(\.\d{1,2})?$/.test(t)) return null;
  const p = toPaise(t);
  return p !== null && p > 0 ? p : null;
}

/** The row's line input without its quantity (no bill discount), or null while it cannot be priced. */
export function rowLineBase(r: InvoiceFormRow, day: string, taxInvoice: boolean, inclusiveDefault: boolean): Omit<LineCalcInput, 'qtyMillis'> | null {
  const p = r.product;
  if (!p) return null;
  const typed = r.priceOverride.trim() ? toPaise(r.priceOverride) : undefined;
  if (typed === null) return null;
  const unitRate = r.unit ? p.unitRates?.find((u) => u.unit === r.unit)?.ratePaise : undefined;
  const price = typed ?? unitRate ?? p.sellingPricePaise ?? null;
  if (typeof price !== 'number') return null;
  const rate = taxInvoice ? gstRateOf(p, day) : 0;
  if (rate === null) return null;
  const discountPaise = r.discount.trim() ? toPaise(r.discount) : 0;
  const discountBps = r.discountPct.trim() ? toBps(r.discountPct) : 0;
  if (discountPaise === null || discountBps === null) return null;
  return {
    unitPricePaise: price, gstRateBps: rate, cessRateBps: taxInvoice ? cessRateOf(p, day) : 0, discountBps, discountPaise,
    priceIncludesTax: r.inclusive ?? p.priceIncludesTax ?? inclusiveDefault,
  };
}

/**
 * The quantity in thousandths whose line total (no bill discount) is nearest the amount, searched
 * around amount / price of one unit; null when the price is unknown or no quantity comes close.
 */
export function quantityForAmount(base: Omit<LineCalcInput, 'qtyMillis'> | null, amount: number): { qtyMillis: number; totalPaise: number } | null {
  if (!base || !(amount > 0)) return null;
  const total = (q: number) => priceLine({ ...base, qtyMillis: q, billDiscountPaise: 0 }).totalPaise;
  const p = total(1000);
  if (!(p > 0)) return null;
  const i = Math.round((amount * 1000) / p);
  let best: { qtyMillis: number; totalPaise: number } | null = null;
  for (let q = Math.max(1, i - 3); q <= i + 3; q++) {
    const t = total(q);
    if (!best || Math.abs(t - amount) < Math.abs(best.totalPaise - amount)) best = { qtyMillis: q, totalPaise: t };
  }
  if (!best || 2 * Math.abs(best.totalPaise - amount) > Math.ceil(p / 1000) + 2) return null;
  return best;
}

/** Thousandths as quantity text: "1.19", "2". */
export const qtyText = (millis: number): string => String(millis / 1000);
