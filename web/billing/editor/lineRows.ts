// The editable rows of a document's line grid, as pure functions: one running key line for every
// editor of the page, a row picked from an item, validity, and the one empty row kept at the end.
import { markText } from '../../i18n/translate';
import { isQuantity, toBps, toPaise } from '../../shell/format';
import type { Product } from '../../items/product';
import type { ItemPick } from './pickers';

export interface DocLineRow {
  key: number;
  productId: string | null;
  service: boolean;
  name: string;
  quantity: string;
  /** Typed by the clerk; "" bills the item's price. */
  rate: string;
  price: number | null;
  inclusive: boolean | null;
  product: Product | null;
  /** Flat discount in rupees. */
  discount: string;
  discountPct: string;
  description?: string;
  tradeFields?: Record<string, unknown>;
}

/** The fields every grid row has; a screen's own row adds what it needs. */
export type GridLine = Pick<DocLineRow, 'key' | 'productId' | 'name' | 'quantity'> & Partial<Omit<DocLineRow, 'key' | 'productId' | 'name' | 'quantity'>>;

let nextKey = 1;

/** The first of n consecutive keys no other row of the page holds. */
export function reserveLineKeys(n: number): number {
  const first = nextKey;
  nextKey += Math.max(0, n);
  return first;
}

export function blankLine(): DocLineRow {
  return { key: reserveLineKeys(1), productId: null, service: false, name: '', quantity: '1', rate: '', price: null, inclusive: null, product: null, discount: '', discountPct: '' };
}

export const isFilledLine = (r: Pick<DocLineRow, 'productId'>): boolean => r.productId !== null;

/** A filled row reads when its quantity is above 0 (3 decimals) and what is typed in the money boxes reads. */
export function isLineValid(r: Partial<DocLineRow> & Pick<DocLineRow, 'quantity'>): boolean {
  const q = r.quantity.trim();
  return isQuantity(q) && Number(q) > 0
    && (!r.rate?.trim() || toPaise(r.rate) !== null)
    && (!r.discount?.trim() || toPaise(r.discount) !== null)
    && (!r.discountPct?.trim() || (toBps(r.discountPct) ?? -1) >= 0);
}

/** The rows with exactly one empty row at the end whenever every row has an item. */
export function withBlankEnd<T extends Pick<DocLineRow, 'productId'>>(rows: readonly T[], blank: () => T): T[] {
  return rows.some((r) => !isFilledLine(r)) ? [...rows] : [...rows, blank()];
}

/** Removes a row; the grid still ends on one empty row. */
export function dropLine<T extends Pick<DocLineRow, 'key' | 'productId'>>(rows: readonly T[], key: number, blank: () => T): T[] {
  return withBlankEnd(rows.filter((r) => r.key !== key), blank);
}

/** What picking an item puts on a row; `inclusiveDefault` stands in when the item says nothing. */
export function pickedLine(p: ItemPick, priced: boolean, inclusiveDefault: boolean): Partial<DocLineRow> {
  return {
    productId: p.id, service: false, name: p.name, price: p.price, product: p.product,
    inclusive: priced ? (p.priceIncludesTax ?? inclusiveDefault) : null,
  };
}

/** The message under a grid with rows that do not read. */
export const LINE_PROBLEM_PRICED = markText(', and a rate — if you type one — in rupees with up to 2 decimals');
