// The jewellery weight counter's rules, apart from its screen: which items are ornaments, the
// list for a search, the first problem of an ornament card, and the cart line it makes.
import { markText, translate, translateWith } from '../../i18n/translate';
import type { Product } from '../../items/product';
import {
  huidClashes, isJewelLine, jewelFieldProblem, jewelFieldTexts, jewelProblemText, overMakingDiscCap, priceJewelLine,
  type PricedJewelLine, type RateBoard,
} from '../../trades/jewellery/ornamentPricing';
import { bpsPercentText } from '../menu';
import type { CartLine } from '../cart';

export const MAX_ORNAMENTS_SHOWN = 40;

export const ORNAMENT_FIELDS = [
  { key: 'grossWt', label: markText('Gross weight (g)') },
  { key: 'stoneWt', label: markText('Stone weight (g)') },
  { key: 'netWt', label: markText('Net weight (g)') },
  { key: 'making', label: markText('Making charge') },
  { key: 'wastage', label: markText('Wastage %') },
  { key: 'makingDisc', label: markText('Discount on making %') },
  { key: 'stoneValue', label: markText('Stone value') },
  { key: 'huid', label: markText('HUID') },
] as const;

export const MAKING_MODES = [
  { value: 'FLAT', label: markText('Flat') },
  { value: 'PER_GRAM', label: markText('Per gram') },
  { value: 'PERCENT', label: markText('Percent') },
] as const;

export type CardValues = Record<string, unknown>;

export function isOrnament(p: Product): boolean {
  return isJewelLine(p.tradeFields);
}

const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');

/** Ornaments whose name holds the search (in lower case) or whose HUID is it; all for no search. */
export function ornamentList(ornaments: readonly Product[], search: string): Product[] {
  const s = search.trim().toLowerCase();
  const hits = s ? ornaments.filter((p) => p.name.toLowerCase().includes(s) || text(p.tradeFields?.huid).toLowerCase() === s) : [...ornaments];
  return hits.slice(0, MAX_ORNAMENTS_SHOWN);
}

/** The card's values: the ornament's own jewellery fields as texts. */
export function cardValuesOf(p: Product): CardValues {
  return jewelFieldTexts(p.tradeFields);
}

export interface CardCheck {
  board: RateBoard | null;
  item: Product;
  values: CardValues;
  cartLines: readonly CartLine[];
  isStaff: boolean;
  capBps: number | null;
}

export type CardOutcome = { problem: string; priced: null } | { problem: null; priced: Extract<PricedJewelLine, { ok: true }> };

/** The first problem that keeps the ornament off the bill, else its price. */
export function checkCard(c: CardCheck): CardOutcome {
  const fail = (problem: string): CardOutcome => ({ problem, priced: null });
  if (!c.board) return fail(translate('Rate board not read yet — connect once to price this ornament.'));
  const priced = priceJewelLine(c.item.tradeFields, c.values, c.item.unit, c.board, null);
  if (!priced) return fail(translate('This item is not an ornament.'));
  if (!priced.ok) {
    if (priced.why === 'noRate') return fail(translateWith('No {0} {1} rate on the board. Set today’s rate on the Rate board first.', priced.metal, priced.purity));
    if (priced.why === 'noPurity') return fail(translate('This ornament has no purity set.'));
    return fail(priced.bad ? jewelProblemText(priced.bad, translate) : translate('This ornament cannot be priced yet.'));
  }
  const field = jewelFieldProblem({ ...c.item.tradeFields, ...c.values }, translate);
  if (field) return fail(field.text);
  if (overMakingDiscCap(c.capBps, c.values.makingDisc, c.isStaff)) {
    return fail(translateWith('You may give at most {0}% off the making charge.', bpsPercentText(c.capBps ?? 0)));
  }
  const huid = text(c.values.huid).toUpperCase();
  if (huid) {
    const lines = c.cartLines.map((l) => ({ key: l.key, huid: l.tradeFields?.huid, qty: l.quantity }));
    if (huidClashes([...lines, { key: '-1', huid, qty: '1' }]).get('-1') === 'twice') {
      return fail(translate('One HUID is one piece: it can be on only one line, with quantity 1.'));
    }
  }
  return { problem: null, priced };
}

export interface OrnamentLine {
  unitPricePaise: number;
  tradeFields: CardValues;
  detail: string;
  quantity: string;
}

/** The cart line of a priced card: its own price, every card value, and a detail of metal, purity and net weight. */
export function ornamentLine(values: CardValues, priced: Extract<PricedJewelLine, { ok: true }>, grams: string): OrnamentLine {
  const net = text(values.netWt);
  const detail = [priced.metal, priced.purity, net ? translateWith('{0} g', net) : ''].filter(Boolean).join(' ');
  return { unitPricePaise: priced.price.unitPricePaise, tradeFields: { ...values }, detail, quantity: priced.byGram ? grams.trim() : '1' };
}
