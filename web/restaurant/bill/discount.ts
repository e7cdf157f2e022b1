// The discount and service charge typed on a table: plain number parsing, and the staff limit on
// how much of the bill a discount may take.
import { markText, translate, translateWith } from '../../i18n/translate';

const PERCENT = /^(\d{1,3})(?:\.(\d{1,2}))?$/;
const RUPEES = /^(\d{1,9})(?:\.(\d{1,2}))?$/;

/** Basis points of a typed percent (empty is 0; at most 100 with 2 decimals); null when it is not one. */
export function parsePercentOrZero(text: string | null | undefined): number | null {
  const t = String(text ?? '').trim();
  if (t === '') return 0;
  const m = PERCENT.exec(t);
  if (!m) return null;
  const bps = Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0'));
  return bps <= 10000 ? bps : null;
}

/** Paise of typed rupees (empty is 0; 1 to 9 digits with up to 2 decimals); null when it is not one. */
export function parseRupeesOrZero(text: string | null | undefined): number | null {
  const t = String(text ?? '').trim();
  if (t === '') return 0;
  const m = RUPEES.exec(t);
  if (!m) return null;
  return Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0'));
}

/** A percent as a plain number: 1250 is "12.5", 1000 is "10". */
export function plainPercent(bps: number): string {
  const whole = Math.floor(bps / 100);
  const rest = String(bps % 100).padStart(2, '0').replace(/0+$/, '');
  return rest ? `${whole}.${rest}` : String(whole);
}

export const DISCOUNT_NEEDS_REASON = markText('Say why the discount is given');
export const DISCOUNT_ABOVE_LIMIT = markText('A discount above {0}% of the bill needs the owner or an admin');

export interface DiscountAsk {
  /** The menu value of the dishes the discount comes off. */
  menuPaise: number;
  discountBps: number;
  discountPaise: number;
  reason: string;
  /** The staff limit in basis points; null when the shop has none. */
  limitBps: number | null;
  /** The owner and admins may go past the limit. */
  mayExceed: boolean;
}

/** What stops the discount (translated), or null when it may be given. */
export function discountLimitCheck(a: DiscountAsk): string | null {
  const given = a.discountBps > 0 || a.discountPaise > 0;
  if (given && a.reason.trim() === '') return translate(DISCOUNT_NEEDS_REASON);
  if (a.limitBps === null || a.mayExceed || !given) return null;
  const menu = BigInt(Math.max(0, Math.trunc(a.menuPaise)));
  const asked = menu * BigInt(Math.trunc(a.discountBps)) / 10000n + BigInt(Math.trunc(a.discountPaise));
  const allowed = menu * BigInt(Math.max(0, Math.trunc(a.limitBps))) / 10000n;
  return asked > allowed ? translateWith(DISCOUNT_ABOVE_LIMIT, plainPercent(a.limitBps)) : null;
}
