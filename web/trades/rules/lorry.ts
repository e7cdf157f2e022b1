// Lorry receipts: when one may be edited or billed, whether a freight bill would mix parties, and
// the checks of vehicle and e-way bill numbers, packages and weights. Also the doctor's
// registration number of a pharmacy bill, which is checked the same way.
import { translate, translateWith } from '../../i18n/translate';
import { daysBetween, YEAR_CHECK_DAYS } from './days';

export { isWeightText } from '../../shell/kit/numbers';

export interface LorryReceiptFacts {
  status?: string | null; invoiceId?: string | null; billTo?: 'CONSIGNOR' | 'CONSIGNEE' | null;
  consignorContactId?: string | null; consigneeContactId?: string | null;
}

export function lrEditable(status: string | null | undefined, billed: boolean): boolean {
  return status !== 'CANCELLED' && !billed;
}

export function lrBillable(status: string | null | undefined, billed: boolean): boolean {
  return lrEditable(status, billed);
}

/** One freight bill goes to one party: the receipts must all bill the same one. */
export function mixedBillTo(receipts: readonly LorryReceiptFacts[]): boolean {
  const parties = new Set(receipts.map((r) => (r.billTo === 'CONSIGNEE' ? r.consigneeContactId : r.consignorContactId) ?? ''));
  return parties.size > 1;
}

const STATE_SERIES = /^[A-Z]{2}\d{1,2}[A-Z]{0,3}\d{1,4}$/;
const BH_SERIES = /^\d{2}BH\d{4}[A-Z]{1,2}$/;

export function vehicleNoProblem(text: string | null | undefined): string | null {
  const t = (text ?? '').replace(/[\s-]+/g, '').toUpperCase();
  if (!t || STATE_SERIES.test(t) || BH_SERIES.test(t)) return null;
  return translate('A vehicle number looks like GJ01AB1234 - check what you typed');
}

export function isEwayNo(text: string | null | undefined): boolean {
  return /^\d{12}$/.test((text ?? '').trim());
}

export function ewayBillProblem(text: string | null | undefined): string | null {
  const t = (text ?? '').trim();
  if (!t) return null;
  if (!isEwayNo(t)) return translate('An e-way bill number is exactly 12 digits');
  return /^(\d)\1{11}$/.test(t) ? translate('This e-way bill number cannot be real - check it') : null;
}

export function parsePackages(text: string | null | undefined): number | null {
  const t = (text ?? '').trim();
  return /^\d{1,6}$/.test(t) && Number(t) > 0 ? Number(t) : null;
}

/** The LR date, as the receipt desk words it. */
export function lrDateProblem(typed: string | null | undefined, today: string): string | null {
  const t = (typed ?? '').trim();
  if (!t) return null;
  const d = daysBetween(today, t);
  const label = translate('The LR date');
  if (d === null) return translateWith('{0} is not a real date', label);
  return Math.abs(d) > YEAR_CHECK_DAYS ? translateWith('{0} is more than a year from today - check the year', label) : null;
}

/** The first problem that stops a receipt from being saved, in the order the desk checks them. */
export function lorryReceiptProblem(r: { lrDate?: string | null; vehicleNo?: string | null; ewayBillNo?: string | null }, today: string): string | null {
  return lrDateProblem(r.lrDate, today) ?? vehicleNoProblem(r.vehicleNo) ?? ewayBillProblem(r.ewayBillNo);
}

export function doctorRegProblem(text: string | null | undefined): string | null {
  const t = (text ?? '').trim();
  if (!t || (/^[A-Za-z0-9/.\- ]{2,20}$/.test(t) && /\d/.test(t))) return null;
  return translate("Check the doctor's registration number - it has digits, like MMC-123456");
}
