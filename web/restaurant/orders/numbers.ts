// Quantities, service charge, and the day's ticket and token numbers (India business day).
import type { OrderType, RestaurantOrder } from './types';

const QTY = /^(\d+)(?:\.(\d{1,3}))?$/;

/** Thousandths of a quantity text of digits with up to 3 decimals. */
export function qtyToMillis(text: string): number {
  const m = QTY.exec(String(text ?? '').trim());
  if (!m) throw new Error(`Bad quantity "${text}"`);
  const whole = Number(m[1]);
  const frac = Number((m[2] ?? '').padEnd(3, '0'));
  const millis = whole * 1000 + frac;
  if (!Number.isSafeInteger(millis)) throw new Error(`Bad quantity "${text}"`);
  return millis;
}

/** A quantity text without trailing zeros: 1500 gives "1.5", 2000 gives "2". */
export function millisToQty(millis: number): string {
  const m = Math.trunc(millis);
  const sign = m < 0 ? '-' : '';
  const a = Math.abs(m);
  const frac = String(a % 1000).padStart(3, '0').replace(/0+$/, '');
  return `${sign}${Math.floor(a / 1000)}${frac ? `.${frac}` : ''}`;
}

export function serviceChargeOf(basePaise: number, bps: number): number {
  if (basePaise <= 0 || bps <= 0) return 0;
  return Number((BigInt(Math.trunc(basePaise)) * BigInt(Math.trunc(bps)) + 5000n) / 10000n);
}

const IST_OFFSET_MS = 330 * 60_000;
const DAY_MS = 86_400_000;

/** The India-time day a moment falls on, as a day count. */
export function indiaDay(ms: number): number {
  return Math.floor((ms + IST_OFFSET_MS) / DAY_MS);
}

/** Minute 0-1439 of the India-time day. */
export function indiaMinute(ms: number): number {
  return Math.floor((((ms + IST_OFFSET_MS) % DAY_MS) + DAY_MS) % DAY_MS / 60_000);
}

export interface UsedNumber {
  n: number;
  at: number;
}

/** One more than the largest number used on the India-time day of now; 1 for the day's first. */
export function nextDayNumber(used: readonly UsedNumber[], now: number): number {
  const day = indiaDay(now);
  let top = 0;
  for (const u of used) {
    if (Number.isFinite(u.at) && indiaDay(u.at) === day && Number.isFinite(u.n) && u.n > top) top = Math.trunc(u.n);
  }
  return top + 1;
}

export function nextTokenNumber(used: ReadonlyArray<UsedNumber & { kind: string }>, kind: string, separate: boolean,
  now: number): number {
  return nextDayNumber(separate ? used.filter((u) => u.kind === kind) : used, now);
}

const msOf = (iso: string | null | undefined): number => (iso ? Date.parse(iso) : Number.NaN);

// A cancelled order's tickets and tokens still count: the kitchen may hold its paper, and a
// number must never come round twice in one day.
/** Every KOT number the local orders used, deleted orders included. */
export function usedKotNumbers(orders: readonly RestaurantOrder[]): UsedNumber[] {
  const out: UsedNumber[] = [];
  for (const o of orders) for (const k of o.kots ?? []) out.push({ n: k.kotNumber, at: msOf(k.createdAt) });
  return out;
}

/** Every token the local orders used, deleted orders included. */
export function usedTokenNumbers(orders: readonly RestaurantOrder[]): Array<UsedNumber & { kind: OrderType }> {
  const out: Array<UsedNumber & { kind: OrderType }> = [];
  for (const o of orders) {
    if (typeof o.tokenNumber === 'number') out.push({ n: o.tokenNumber, at: msOf(o.openedAt), kind: o.orderType });
  }
  return out;
}

/** The numbers of `count` new KOTs made at once: n, n + 1, ... */
export function nextKotNumbers(orders: readonly RestaurantOrder[], count: number, now: number): number[] {
  const first = nextDayNumber(usedKotNumbers(orders), now);
  return Array.from({ length: Math.max(0, count) }, (_, i) => first + i);
}

/** The token of a new takeaway or delivery order of `kind`. */
export function nextOrderToken(orders: readonly RestaurantOrder[], kind: OrderType, separate: boolean, now: number): number {
  return nextTokenNumber(usedTokenNumbers(orders), kind, separate, now);
}
