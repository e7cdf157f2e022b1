// A restaurant bill priced on this computer: goods served at a table take the dish rate unless the
// shop has overridden that rule, and the service charge is a bill line of its own, taxed at the
// highest rate on the bill. The pre-bill and the offline settle price a table the same way.
import { markText } from '../../i18n/translate';
import { priceBill, type LineCalcInput, type PricedBill } from '../../billing/arithmetic';
import { cessRateOf, gstRateOf, gstSlabsOf, needsRateSlabs, type RatedItem } from '../../billing/gstRate';
import { sumSafe } from '../../billing/round';
import { serviceChargeOf } from '../orders';

/** The restaurant service code every table good and the service charge carry. */
export const RESTAURANT_SAC = '996331';
/** The rule code a shop overrides to bill table goods at their own rate. */
export const TABLE_GOODS_RULE = 'TABLE_GOODS_RATE';
/** The table rate when no dish on the bill has one. */
export const DEFAULT_TABLE_RATE_BPS = 500;
export const SERVICE_CHARGE_NAME = markText('Service charge');

const hsnDigits = (hsn: unknown): string => String(hsn ?? '').replace(/\D/g, '');

/** A restaurant service (its code begins with "99"); anything else on a table is goods. */
export function isServiceCode(hsn: unknown): boolean {
  return hsnDigits(hsn).startsWith('99');
}

/** Whether goods on this shop's table bills take the dish rate (the rule is not overridden). */
export function tableGoodsAtDishRate(business: { ruleOverrides?: unknown } | null | undefined): boolean {
  const overrides = Array.isArray(business?.ruleOverrides) ? (business!.ruleOverrides as unknown[]) : [];
  return !overrides.includes(TABLE_GOODS_RULE);
}

export interface TableItem extends RatedItem {
  name?: string;
  priceIncludesTax?: boolean | null;
}

/** The highest rate of the bill's dishes (service codes, not exempt, with a rate); 5 % when none. */
export function tableRateOf(items: readonly TableItem[], day?: string): number {
  let top: number | null = null;
  for (const item of items) {
    if (!isServiceCode(item.hsnCode) || item.isGstExempt === true) continue;
    const rate = gstRateOf(item, day);
    if (rate !== null && (top === null || rate > top)) top = rate;
  }
  return top ?? DEFAULT_TABLE_RATE_BPS;
}

export interface TableBillLine {
  qtyMillis: number;
  unitPricePaise: number;
  gstRateBps: number;
  cessRateBps: number;
  priceIncludesTax: boolean;
}

export interface RatedTableLine extends TableBillLine {
  /** The code the bill line carries: the restaurant's for a table good, else the item's own. */
  hsnCode: string | null;
  tableGood: boolean;
}

export type LineRating = { ok: true; line: RatedTableLine } | { ok: false; why: 'pieceRate' | 'noRate' };

export interface RateOptions {
  atDishRate: boolean;
  tableRateBps: number;
  pricesIncludeTax: boolean;
  day?: string;
}

/** One line of a table bill with its rate, cess and code by the table-goods rule. */
export function rateTableLine(item: TableItem, qtyMillis: number, unitPricePaise: number, o: RateOptions): LineRating {
  // A rate by the price of a piece cannot be worked out on a table bill.
  if (gstSlabsOf(item) !== null || needsRateSlabs(item)) return { ok: false, why: 'pieceRate' };
  const priceIncludesTax = typeof item.priceIncludesTax === 'boolean' ? item.priceIncludesTax : o.pricesIncludeTax;
  const tableGood = o.atDishRate && !isServiceCode(item.hsnCode);
  if (tableGood) {
    return { ok: true, line: { qtyMillis, unitPricePaise, gstRateBps: o.tableRateBps, cessRateBps: 0, priceIncludesTax, hsnCode: RESTAURANT_SAC, tableGood } };
  }
  const rate = gstRateOf(item, o.day);
  if (rate === null) return { ok: false, why: 'noRate' };
  const hsn = hsnDigits(item.hsnCode);
  return {
    ok: true,
    line: { qtyMillis, unitPricePaise, gstRateBps: rate, cessRateBps: cessRateOf(item, o.day), priceIncludesTax, hsnCode: hsn || null, tableGood },
  };
}

export interface ServiceChargeLine {
  name: string;
  amountPaise: number;
  gstRateBps: number;
  sacCode: string;
}

export interface TableBillTerms {
  discountBps: number;
  discountPaise: number;
  serviceChargeBps: number;
  roundOff: boolean;
}

export interface PricedTableBill {
  priced: PricedBill;
  serviceCharge: ServiceChargeLine | null;
}

/**
 * Prices the lines with the bill discount, then adds the service charge on the value after the
 * discount and before GST, as a charge at the bill's highest rate; CGST and SGST are kept even.
 */
export function priceTableBill(lines: readonly TableBillLine[], terms: TableBillTerms): PricedTableBill {
  const inputs: LineCalcInput[] = lines.map((l) => ({
    qtyMillis: l.qtyMillis, unitPricePaise: l.unitPricePaise, gstRateBps: l.gstRateBps, cessRateBps: l.cessRateBps,
    priceIncludesTax: l.priceIncludesTax,
  }));
  const discount = { bps: terms.discountBps, paise: terms.discountPaise };
  const first = priceBill(inputs, [], discount, terms.roundOff, null, true);
  const amount = serviceChargeOf(sumSafe(first.items.map((m) => m.taxablePaise)), terms.serviceChargeBps);
  if (amount <= 0) return { priced: first, serviceCharge: null };
  const rate = lines.reduce((top, l) => Math.max(top, Math.trunc(l.gstRateBps) || 0), 0);
  const serviceCharge: ServiceChargeLine = { name: SERVICE_CHARGE_NAME, amountPaise: amount, gstRateBps: rate, sacCode: RESTAURANT_SAC };
  return { priced: priceBill(inputs, [{ amountPaise: amount, gstRateBps: rate }], discount, terms.roundOff, null, true), serviceCharge };
}
