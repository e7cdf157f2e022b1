// Exact integer rounding for money. Every value is a whole number of paise, basis points or
// thousandths. Products are formed before any division; where a product could pass 2^53 the
// work moves to BigInt, so no step ever loses a paisa. The fast path keeps exact integers in
// doubles only while they stay far below 2^53, where double arithmetic on integers is exact.

const FAST_LIMIT = 2 ** 52;

/** An amount beyond the exact integer range of the interface (about Rs 90 lakh crore). */
export class MoneyRangeError extends RangeError {
  constructor() {
    super('Amount too large');
    this.name = 'MoneyRangeError';
  }
}

export function safe(n: number): number {
  if (!Number.isSafeInteger(n)) throw new MoneyRangeError();
  return n;
}

function fromBig(n: bigint): number {
  if (n > 9007199254740991n || n < -9007199254740991n) throw new MoneyRangeError();
  return Number(n);
}

/** floor(n / d) for d > 0, exact. */
export function floorDivBig(n: bigint, d: bigint): bigint {
  const q = n / d;
  return n % d !== 0n && n < 0n ? q - 1n : q;
}

/** Nearest integer of n / d, halves toward plus infinity (d > 0). */
export function divRoundBig(n: bigint, d: bigint): bigint {
  return floorDivBig(2n * n + d, 2n * d);
}

/** floor(n / d) on exact integers (d > 0, |n| below 2^52). */
function floorDivFast(n: number, d: number): number {
  let q = Math.floor(n / d);
  const r = n - q * d;
  if (r < 0) q -= 1;
  else if (r >= d) q += 1;
  return q;
}

/** Nearest integer of n / d, halves toward plus infinity. */
export function divRound(n: number, d: number): number {
  if (d <= 0 || !Number.isInteger(d)) throw new RangeError('divisor must be a positive integer');
  if (Math.abs(n) < FAST_LIMIT / 2 && d < FAST_LIMIT / 2) return floorDivFast(2 * n + d, 2 * d);
  return fromBig(divRoundBig(BigInt(n), BigInt(d)));
}

/** round(a × b / d), the product formed exactly. */
export function mulDivRound(a: number, b: number, d: number): number {
  const p = a * b;
  if (Math.abs(p) < FAST_LIMIT / 2 && d < FAST_LIMIT / 2) return floorDivFast(2 * p + d, 2 * d);
  return fromBig(divRoundBig(BigInt(a) * BigInt(b), BigInt(d)));
}

/** floor(a × b / d), the product formed exactly (d > 0). */
export function mulDivFloor(a: number, b: number, d: number): number {
  const p = a * b;
  if (Math.abs(p) < FAST_LIMIT && d < FAST_LIMIT) return floorDivFast(p, d);
  return fromBig(floorDivBig(BigInt(a) * BigInt(b), BigInt(d)));
}

/** Compares a × b with c × d exactly: negative, zero or positive. */
export function compareProducts(a: number, b: number, c: number, d: number): number {
  const l = a * b;
  const r = c * d;
  if (Math.abs(l) < FAST_LIMIT && Math.abs(r) < FAST_LIMIT) return l - r;
  const bl = BigInt(a) * BigInt(b);
  const br = BigInt(c) * BigInt(d);
  return bl < br ? -1 : bl > br ? 1 : 0;
}

/** Sum of safe integers, refusing a total beyond the exact range. */
export function sumSafe(values: Iterable<number>): number {
  let s = 0;
  for (const v of values) {
    s += v;
    if (!Number.isSafeInteger(s)) throw new MoneyRangeError();
  }
  return s;
}

export function clamp(v: number, lo: number, hi: number): number {
  return Math.max(lo, Math.min(v, hi));
}

export function int(v: number | null | undefined): number {
  return typeof v === 'number' && Number.isFinite(v) ? Math.trunc(v) : 0;
}
