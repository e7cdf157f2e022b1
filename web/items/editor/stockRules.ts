// Small rules of an item's stock card: days left on a batch, the age of a tyre and a pack's margin.
import { markText, translate, translateWith } from '../../i18n/translate';

export const OLD_TYRE_MONTHS = 36;
const SIGNED_QTY = /^-?\d{1,9}(\.\d{1,3})?$/;

/** A correction: 1-9 digits, up to 3 decimals, an optional leading "-", never zero. */
export function isSignedQuantity(text: string): boolean {
  const t = text.trim();
  return SIGNED_QTY.test(t) && Number(t) !== 0;
}

export function daysLeftText(days: number | null | undefined): string {
  if (typeof days !== 'number' || !Number.isFinite(days)) return '';
  if (days < 0) return translateWith(markText('Expired {0} days ago'), -days);
  if (days === 0) return translate(markText('Expires today'));
  return translateWith(markText('{0} days left'), days);
}

const DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

export function monthsBetween(from: string | null | undefined, to: string | null | undefined): number | null {
  const a = DATE.exec((from ?? '').slice(0, 10));
  const b = DATE.exec((to ?? '').slice(0, 10));
  if (!a || !b) return null;
  let m = Number(b[1]) * 12 + Number(b[2]) - (Number(a[1]) * 12 + Number(a[2]));
  if (Number(b[3]) < Number(a[3])) m -= 1;
  return Math.max(0, m);
}

export function tyreAgeText(months: number): string {
  const y = Math.floor(months / 12);
  const base = y >= 1 ? translateWith(markText('made {0} years {1} months ago'), y, months % 12) : translateWith(markText('made {0} months ago'), months);
  return months > OLD_TYRE_MONTHS ? translateWith(markText('{0} - an old tyre'), base) : base;
}

/** The margin of a pack between its MRP and its price to the retailer, in paise and as a share of MRP (halves up). */
export function packMargin(mrp: number | null | undefined, ptr: number | null | undefined): { marginPaise: number; marginBps: number } | null {
  if (!Number.isSafeInteger(mrp) || !Number.isSafeInteger(ptr) || mrp! <= 0 || ptr! < 0 || ptr! > mrp!) return null;
  const margin = mrp! - ptr!;
  return { marginPaise: margin, marginBps: Math.floor((margin * 20000 + mrp!) / (mrp! * 2)) };
}
