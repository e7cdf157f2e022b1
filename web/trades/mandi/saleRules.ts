// The sell panel's own checks on top of the mandi rules: the rate as typed, per bag needing bags,
// and what the panel sends.
import { markText, translate } from '../../i18n/translate';
import { toPaise } from '../../shell/format';
import { parseMandiWeight, saleQtyProblem, stripGrouping, type MandiRateUnit } from '../rules/mandi';

export const RATE_HINT_LOT = markText('The auction rate: the amount is worked out when you save.');
export const RATE_HINT_CALLED = markText('The auction rate as it was called. The exact rate per {0} is worked out when you save; if it does not come to whole paise you are asked to type it another way.');
const BAD_RATE = markText('Type the rate in rupees, like 2450');
const NEED_BAGS = markText('Type the number of bags: the rate is per bag');

/** The typed rate in paise, or null when it does not read or is below 1 paisa. */
export function ratePaiseOf(text: string): number | null {
  const p = toPaise(stripGrouping(text));
  return p !== null && p >= 1 ? p : null;
}

/** The bags field: 0 when empty, else the number read (NaN when it is no whole number). */
export function saleBagsOf(text: string): number {
  const t = stripGrouping(text);
  if (t === '') return 0;
  return /^\d{1,9}$/.test(t) ? Number(t) : Number.NaN;
}

export interface SaleForm { qty: string; bags: string; rate: string; rateUnit: MandiRateUnit; leftMillis: number; bagsLeft?: number | null }

/** The first thing wrong with the sale, for the field it belongs to. */
export function saleFormProblems(f: SaleForm): { qty: string | null; rate: string | null } {
  const qty = saleQtyProblem(f.qty, f.leftMillis, f.bags.trim() === '' ? null : stripGrouping(f.bags), f.bagsLeft);
  let rate: string | null = null;
  if (f.rate.trim() !== '' && ratePaiseOf(f.rate) === null) rate = translate(BAD_RATE);
  else if (f.rateUnit === 'BAG' && !(saleBagsOf(f.bags) >= 1)) rate = translate(NEED_BAGS);
  return { qty, rate };
}

export function salePayload(f: SaleForm & { contactId: string; saleDate: string }): Record<string, unknown> {
  const body: Record<string, unknown> = {
    contactId: f.contactId, quantity: stripGrouping(f.qty), bags: saleBagsOf(f.bags), ratePaise: ratePaiseOf(f.rate), saleDate: f.saleDate,
  };
  if (f.rateUnit !== 'LOT') body.rateUnit = f.rateUnit;
  return body;
}

export const qtyMillisOf = (text: string): number | null => parseMandiWeight(stripGrouping(text));
