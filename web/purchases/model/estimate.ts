// The estimate the purchase form draws beside the paper: each line priced by the bill arithmetic,
// freight, TCS and the round-off typed as printed. The cloud's GST engine works the books' figures
// when the bill is saved; this only shows the user a total and holds back a save that cannot be right.
import { percentOf, priceLine, qtyTimesPrice, slabRate, type GstRateSlab } from '../../billing/arithmetic';
import { qtyText } from '../../billing/helpers';
import { sumSafe } from '../../billing/round';
import { gstRateOf, gstSlabsOf, type RatedItem } from '../../billing/gstRate';
import { toBps, toPaise, toQtyMillis } from '../../shell/format';
import type { PurchaseLineForm } from './lineForm';
import { convertQty } from './units';

export interface LineEstimate {
  taxablePaise: number;
  gstPaise: number;
  bps: number;
  totalPaise: number;
}

/** Which of the line's optional boxes count: only what the form shows. */
export interface EstimateOptions {
  /** The cloud takes trade fields (the discount boxes are shown). */
  extras?: boolean;
  /** The free-quantity box is shown. */
  freeQty?: boolean;
}

const blank = (t: string | undefined) => !t || t.trim() === '';
const ZEROS = /^0+(?:\.0{1,3})?$/;

/** Thousandths of a free quantity: 0 when blank or written as zeros, null when it does not read. */
export function freeQtyMillis(text: string | null | undefined): number | null {
  const t = String(text ?? '').trim();
  if (t === '' || ZEROS.test(t)) return 0;
  return toQtyMillis(t);
}

/** The percent box in basis points and the rupee box in paise, blank counting 0; null when either does not read. */
export function lineDiscounts(line: Pick<PurchaseLineForm, 'discountPct' | 'discountRs'>): { bps: number; paise: number } | null {
  const bps = blank(line.discountPct) ? 0 : toBps(line.discountPct);
  const paise = blank(line.discountRs) ? 0 : toPaise(line.discountRs);
  return bps === null || paise === null ? null : { bps, paise };
}

/** The slab a line falls in by its value per piece; null without slabs or while the figures do not read. */
export function lineSlabRate(line: Pick<PurchaseLineForm, 'quantity' | 'unitCost'>, slabs: readonly GstRateSlab[] | null | undefined): number | null {
  const q = toQtyMillis(line.quantity);
  const cost = toPaise(line.unitCost);
  if (!slabs?.length || q === null || cost === null) return null;
  const value = qtyTimesPrice(q, cost);
  return slabRate(slabs, q, () => value);
}

/**
 * The rate a line takes when its GST box is blank: the slab rate, else the item's rate on the bill
 * day (today in India when the day is blank); 0 without an item; null when the item's rate is not known.
 */
export function lineDefaultRate(line: Pick<PurchaseLineForm, 'quantity' | 'unitCost'>, item: RatedItem | null | undefined, day: string): number | null {
  if (!item) return 0;
  const slab = lineSlabRate(line, gstSlabsOf(item));
  if (slab !== null) return slab;
  return day ? gstRateOf(item, day) : gstRateOf(item);
}

/**
 * The typed percent in basis points, else the default rate, else 0. Letters in the box are no rate
 * at all (null): the line is marked and cannot be saved, never taken as 0 %.
 */
export function lineGstRateBps(line: Pick<PurchaseLineForm, 'gstRate'>, defaultBps: number | null): number | null {
  if (blank(line.gstRate)) return defaultBps ?? 0;
  return toBps(line.gstRate);
}

/** The GST box holds something that is not a percent. */
export const gstRateUnreadable = (line: Pick<PurchaseLineForm, 'gstRate'>): boolean => !blank(line.gstRate) && toBps(line.gstRate) === null;

/**
 * A line priced on its quantity, unit cost, rate and discounts; free goods add nothing. Null when
 * the rate is not known (blank box, item without a rate: `defaultBps` null) or a box does not read.
 */
export function estimatePurchaseLine(line: PurchaseLineForm, defaultBps: number | null, opts: EstimateOptions = {}): LineEstimate | null {
  const extras = opts.extras !== false;
  if (blank(line.gstRate) && defaultBps === null) return null;
  const bps = lineGstRateBps(line, defaultBps);
  const q = toQtyMillis(line.quantity);
  const cost = toPaise(line.unitCost);
  const disc = extras ? lineDiscounts(line) : { bps: 0, paise: 0 };
  if (bps === null || q === null || cost === null || disc === null) return null;
  if (extras && opts.freeQty !== false && freeQtyMillis(line.free) === null) return null;
  const m = priceLine({ qtyMillis: q, unitPricePaise: cost, gstRateBps: bps, discountBps: disc.bps, discountPaise: disc.paise, priceIncludesTax: false });
  return { taxablePaise: m.taxablePaise, gstPaise: m.taxPaise, bps, totalPaise: m.taxablePaise + m.taxPaise };
}

/** Freight and its GST at the picked rate; blank is 0, null when the amount does not read. */
export function estimateFreight(text: string, rateBps: number): { freightPaise: number; gstPaise: number } | null {
  const freight = blank(text) ? 0 : toPaise(text);
  return freight === null ? null : { freightPaise: freight, gstPaise: percentOf(freight, rateBps) };
}

/** The freight rate offered first: 18 % when the trade's slabs hold it, else the trade's default rate. */
export function defaultFreightRate(slabsBps: readonly number[], defaultBps: number): number {
  return slabsBps.includes(1800) ? 1800 : defaultBps;
}

const ROUND_OFF = /^(-)?(\d{1,2})(?:\.(\d{1,2}))?$/;

/** The round-off as printed on the supplier's bill: under a rupee either way; blank is 0. */
export function parseRoundOff(text: string | null | undefined): number | null {
  const t = String(text ?? '').trim();
  if (t === '') return 0;
  const m = ROUND_OFF.exec(t);
  if (!m) return null;
  const paise = Number(m[2]) * 100 + Number((m[3] ?? '').padEnd(2, '0'));
  if (paise > 99) return null;
  return m[1] && paise ? -paise : paise;
}

/** TCS in paise: blank is 0; null when it does not read. */
export const tcsPaiseOf = (text: string): number | null => (blank(text) ? 0 : toPaise(text));

export interface BillTotalInput {
  lines: ReadonlyArray<LineEstimate | null>;
  rcm: boolean;
  freight: { freightPaise: number; gstPaise: number } | null;
  tcsPaise: number;
  roundOffPaise: number;
}

/** Lines with an estimate, freight, TCS and round-off; under reverse charge the GST is the shop's to pay, not the supplier's. */
export function purchaseBillTotal({ lines, rcm, freight, tcsPaise, roundOffPaise }: BillTotalInput): number {
  const parts: number[] = [];
  for (const l of lines) if (l) parts.push(l.taxablePaise, rcm ? 0 : l.gstPaise);
  if (freight) parts.push(freight.freightPaise, rcm ? 0 : freight.gstPaise);
  parts.push(tcsPaise, roundOffPaise);
  return sumSafe(parts);
}

/** What goes into stock: paid and free quantity, in the base unit; null when a quantity does not read. */
export function stockIntakeText(quantity: string, free: string | undefined, unitFactor = '1'): string | null {
  const q = toQtyMillis(quantity);
  const f = freeQtyMillis(free);
  if (q === null || f === null) return null;
  return convertQty(qtyText(q + f), unitFactor);
}
