// The amount before GST of a GST-inclusive total, and the rupee and percent texts the editor starts with.
import { percentOf } from '../../billing/arithmetic';
import { rupeesText } from '../../shell/format';

const MAX_TOTAL = 99_999_999_999n;

/** GST of a base at a rate, to the nearest paisa with a half going up. */
export function gstOnBase(basePaise: number, rateBps: number): number {
  return percentOf(basePaise, rateBps);
}

const gstBig = (b: bigint, r: bigint) => (2n * b * r + 10_000n) / 20_000n;

/**
 * The base that, with its own GST, makes exactly the total; null when no whole-paisa base does.
 * The nearest base is tried first, then its neighbours, since rounding the GST can skip a total.
 */
export function amountBeforeGst(totalPaise: number, rateBps: number): number | null {
  if (!Number.isSafeInteger(totalPaise) || !Number.isSafeInteger(rateBps) || totalPaise < 0 || rateBps < 0) return null;
  if (rateBps === 0) return totalPaise;
  const t = BigInt(totalPaise);
  if (t > MAX_TOTAL) return null;
  const r = BigInt(rateBps);
  const c = (2n * t * 10_000n + 10_000n + r) / (2n * (10_000n + r));
  for (const b of [c, c - 1n, c + 1n, c - 2n, c + 2n]) {
    if (b >= 0n && b + gstBig(b, r) === t) return Number(b);
  }
  return null;
}

/** Paise as the amount box shows them: whole rupees alone, else two decimals. */
export function amountText(paise: number): string {
  return paise % 100 === 0 ? String(paise / 100) : rupeesText(paise);
}
