// The checks made before a split settle goes to the cloud: equal and weighted shares of each dish
// line in steps that keep every amount in whole paise, and a split typed dish by dish.
import { markText, translate } from '../../i18n/translate';

export const SPLIT_COUNT = markText('Split into 2 to 20 bills');
export const SHARE_ABOVE_ZERO = markText('Each bill needs an amount above zero');
export const TOO_FEW_DISHES = markText('Too few dishes to split that many ways');
export const EMPTY_BILL = markText('A bill in the split has no dishes');
export const NOT_ON_ORDER = markText('A dish in the split is not on this order');
export const BAD_SPLIT_QTY = markText('Bad quantity in the split');
export const DISH_IN_FULL = markText('Every dish must be on exactly one bill, in full');

export const MIN_BILLS = 2;
export const MAX_BILLS = 20;

/** A line as the split sees it: its quantity in thousandths and its price. */
export interface SplitLine {
  qtyMillis: number;
  unitPricePaise: number;
}

/** A dish of the order that a split by dishes may name. */
export interface SplitDish {
  id: string;
  qtyMillis: number;
}

export interface DishSplitBill {
  lines: Array<{ itemId: string; qtyMillis: number }>;
}

const fail = (text: string): never => { throw new Error(translate(text)); };

function gcd(a: number, b: number): number {
  let x = Math.abs(Math.trunc(a));
  let y = Math.abs(Math.trunc(b));
  while (y) [x, y] = [y, x % y];
  return x;
}

/**
 * The smallest piece of a line, in thousandths, that a bill may take: its amount is whole paise
 * and the line's quantity is made of whole pieces.
 */
export function splitStep(qtyMillis: number, unitPricePaise: number): number {
  const a = 1000 / (gcd(unitPricePaise, 1000) || 1000);
  return qtyMillis % a === 0 ? a : gcd(qtyMillis, a);
}

/**
 * Units shared out by weight: each share rounded down, the units left over one each to the
 * largest fractions, ties to the lower index. Weights summing to 0 or less give all to the first.
 */
export function largestRemainderSplit(units: number, weights: readonly number[]): number[] {
  const out = weights.map(() => 0);
  if (out.length === 0) return out;
  const ws = weights.map((w) => BigInt(Math.trunc(w)));
  const sum = ws.reduce((a, b) => a + b, 0n);
  if (sum <= 0n) {
    out[0] = units;
    return out;
  }
  const u = BigInt(Math.trunc(units));
  const rests: Array<{ i: number; rest: bigint }> = [];
  let given = 0n;
  ws.forEach((w, i) => {
    const whole = (u * w) / sum;
    out[i] = Number(whole);
    given += whole;
    rests.push({ i, rest: u * w - whole * sum });
  });
  rests.sort((a, b) => (a.rest === b.rest ? a.i - b.i : a.rest > b.rest ? -1 : 1));
  for (let k = 0; k < Number(u - given); k++) out[rests[k % rests.length].i] += 1;
  return out;
}

function checkCount(count: number): void {
  if (!Number.isInteger(count) || count < MIN_BILLS || count > MAX_BILLS) fail(SPLIT_COUNT);
}

/** Each bill's thousandths of each line, by weight; every bill must get some dish. */
export function checkShareSplit(lines: readonly SplitLine[], weights: readonly number[]): number[][] {
  if (weights.some((w) => !Number.isInteger(w) || w <= 0)) fail(SHARE_ABOVE_ZERO);
  const bills = weights.map(() => lines.map(() => 0));
  lines.forEach((l, li) => {
    const step = splitStep(l.qtyMillis, l.unitPricePaise);
    const shares = largestRemainderSplit(l.qtyMillis / step, weights);
    shares.forEach((units, bi) => { if (units > 0) bills[bi][li] = units * step; });
  });
  if (bills.some((b) => b.every((q) => q === 0))) fail(TOO_FEW_DISHES);
  return bills;
}

/** Equal bills: the count is checked and each dish shared alike. Only the count goes to the cloud. */
export function checkEqualSplit(lines: readonly SplitLine[], count: number): number[][] {
  checkCount(count);
  return checkShareSplit(lines, Array.from({ length: count }, () => 1));
}

/** A split typed dish by dish: every dish on the bills in full, nothing else. */
export function checkDishSplit(dishes: readonly SplitDish[], bills: readonly DishSplitBill[]): void {
  checkCount(bills.length);
  if (bills.some((b) => b.lines.length === 0)) fail(EMPTY_BILL);
  const byId = new Map(dishes.map((d) => [d.id, d.qtyMillis]));
  const placed = new Map<string, number>();
  for (const b of bills) {
    for (const l of b.lines) {
      if (!byId.has(l.itemId)) fail(NOT_ON_ORDER);
      if (!Number.isSafeInteger(l.qtyMillis) || l.qtyMillis <= 0) fail(BAD_SPLIT_QTY);
      placed.set(l.itemId, (placed.get(l.itemId) ?? 0) + l.qtyMillis);
    }
  }
  for (const d of dishes) if ((placed.get(d.id) ?? 0) !== d.qtyMillis) fail(DISH_IN_FULL);
}

/** Cash to hand back: what was handed over less the bill, never below zero. */
export function changeDue(handedPaise: number, totalPaise: number): number {
  return Math.max(0, handedPaise - totalPaise);
}
