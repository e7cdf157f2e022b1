// Old gold taken in at the counter: valued by the same arithmetic as the invoice editor, and taken
// off what the customer pays (the cloud books it as the bill's "Old gold" payment when it issues).
import { markText } from '../../i18n/translate';
import type { CounterCart } from '../cart';
import { oldGoldValue, type Fields, type RateBoard } from '../../trades/jewellery/ornamentPricing';

export const OLD_GOLD_KEYS = ['oldMetal', 'oldPurity', 'oldWt', 'oldDeduct'] as const;
export type OldGoldFields = Partial<Record<(typeof OLD_GOLD_KEYS)[number], string>>;

export const OLD_GOLD_UNVALUED = markText('The old gold cannot be valued: check its weight (grams, up to 3 decimals), purity and deduction, and the day\'s rate on the Rate board.');

export interface CounterOldGold {
  /** The old gold's worth; 0 when none is taken in. */
  valuePaise: number;
  /** What the customer still pays: the bill's total less the old gold, never below nothing. */
  duePaise: number;
  /** The text key that stops the sale, or null. */
  problem: string | null;
}

/** The typed fields that are set, trimmed; empty when no old weight is typed. */
export function oldGoldFieldsOf(typed: OldGoldFields): Record<string, string> {
  const out: Record<string, string> = {};
  for (const k of OLD_GOLD_KEYS) { const v = (typed[k] ?? '').trim(); if (v) out[k] = v; }
  return out.oldWt ? out : {};
}

/** The typed old gold as it stands on the cart's own trade fields. */
export function oldGoldTypedOn(cart: CounterCart): OldGoldFields {
  const f = cart.tradeFields ?? {};
  const s = (k: string) => (typeof f[k] === 'string' ? f[k] as string : '');
  return { oldMetal: s('oldMetal') || 'GOLD', oldPurity: s('oldPurity'), oldWt: s('oldWt'), oldDeduct: s('oldDeduct') };
}

/**
 * The cart as it is sold: the old gold's fields trimmed, or gone when no weight is typed. The same
 * cart is looked up again when the dialog reopens, so a bill already issued for it is found.
 */
export function cartWithOldGold(cart: CounterCart): CounterCart {
  const f = cart.tradeFields;
  if (!f || !OLD_GOLD_KEYS.some((k) => k in f)) return cart;
  const rest: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(f)) if (!(OLD_GOLD_KEYS as readonly string[]).includes(k)) rest[k] = v;
  const fields = { ...rest, ...oldGoldFieldsOf(oldGoldTypedOn(cart)) };
  const out: CounterCart = { ...cart, tradeFields: fields };
  if (!Object.keys(fields).length) delete out.tradeFields;
  return out;
}

export function oldGoldAtCounter(typed: OldGoldFields, board: RateBoard | null | undefined, totalPaise: number): CounterOldGold {
  const fields = oldGoldFieldsOf(typed);
  if (!fields.oldWt) return { valuePaise: 0, duePaise: totalPaise, problem: null };
  const gold = oldGoldValue(fields as Fields, board);
  if (!gold) return { valuePaise: 0, duePaise: totalPaise, problem: OLD_GOLD_UNVALUED };
  // The cloud takes old gold only up to what the bill owes; the counter asks for the same rest.
  return { valuePaise: gold.valuePaise, duePaise: Math.max(0, totalPaise - gold.valuePaise), problem: null };
}
