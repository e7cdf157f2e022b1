// Quantity checks shared by the factory, job-work and load desks.
import { translate } from '../../i18n/translate';

const QTY = /^\d{1,10}(\.\d{1,3})?$/;

/** A quantity of 1 to 10 digits and up to 3 decimals, as thousandths; null unless above zero. */
export function qtyThousandths(text: string | null | undefined): number | null {
  const t = String(text ?? '').trim();
  if (!QTY.test(t)) return null;
  const [whole, frac = ''] = t.split('.');
  const n = Number(whole) * 1000 + Number(frac.padEnd(3, '0'));
  return n > 0 ? n : null;
}

/** Why a typed dispatch quantity cannot go, or null; a left that does not read counts as zero. */
export function dispatchQtyProblem(left: string | null | undefined, typed: string): string | null {
  const want = qtyThousandths(typed);
  if (want === null) return translate('Give the quantity sent as a number above zero, up to 3 decimals');
  if (want > (qtyThousandths(left) ?? 0)) return translate('More than is left to send on this order');
  return null;
}
