// The editable rows of a document's line grid, as pure functions: one running key line for every
// editor of the page, a row picked from an item, validity, and the one empty row kept at the end.
import { markText } from '../../i18n/translate';
import { isQuantity, toBps, toPaise } from '../../shell/format';
import type { Product } from '../../items/product';
import { tradeFieldsToSend } from '../settings';
import type { ItemPick, ServicePick } from './pickers';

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
  /** Reopened from a saved line: the rest of its item still has to come from the local store. */
  hydrate?: boolean;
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

/**
 * A filled row reads when its quantity is above 0 (3 decimals) and what is typed in the money boxes
 * reads; a service without a price of its own needs a typed rate.
 */
export function isLineValid(r: Partial<DocLineRow> & Pick<DocLineRow, 'quantity'>): boolean {
  const q = r.quantity.trim();
  return isQuantity(q) && Number(q) > 0
    && (!r.rate?.trim() || toPaise(r.rate) !== null)
    && !(r.service && r.price == null && !r.rate?.trim())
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

/** A service as an item, so the grid reads its SAC, unit and GST rate the way it reads an item's. */
export function serviceAsItem(s: ServicePick): Product {
  const num = (v: unknown) => (typeof v === 'number' ? v : undefined);
  return {
    id: s.id, name: s.name, hsnCode: s.sacCode ?? undefined, unit: typeof s.unit === 'string' ? s.unit : undefined,
    defaultGstRateBps: num(s.defaultGstRateBps), isGstExempt: s.isGstExempt === true,
    gstRateChanges: Array.isArray(s.gstRateChanges) ? s.gstRateChanges : undefined, sellingPricePaise: num(s.sellingPricePaise) ?? null, isActive: true,
  } as Product;
}

/** What picking a service puts on a row: no item of stock, no trade fields. */
export function pickedService(s: ServicePick, priced: boolean, inclusiveDefault: boolean): Partial<DocLineRow> {
  const item = serviceAsItem(s);
  return { productId: s.id, service: true, name: s.name, price: item.sellingPricePaise ?? null, product: item,
    inclusive: priced ? inclusiveDefault : null, tradeFields: undefined };
}

/** What "change" leaves of a filled row: its quantity and discounts, ready for another item. */
export function clearedLine(): Partial<DocLineRow> {
  return { productId: null, service: false, name: '', price: null, product: null, inclusive: null, tradeFields: undefined, hydrate: undefined };
}

const rupees = (p: unknown): string => (typeof p === 'number' && p !== 0 ? (p / 100).toFixed(2) : '');
const str = (v: unknown): string => (typeof v === 'string' ? v : '');

/**
 * A saved document's lines (not its charges) as grid rows: the rate it was sold at is the row's
 * typed rate, and only the line's own flat discount comes back (its worked discount also holds
 * a percent, which would count twice). Product rows are marked to take the rest of their item from
 * the local store.
 */
export function rowsOfSavedLines(lines: readonly Record<string, unknown>[], services: readonly ServicePick[], blank: () => DocLineRow = blankLine): DocLineRow[] {
  return lines.filter((l) => !l.isCharge && (l.productId || l.serviceItemId)).map((l): DocLineRow => {
    const r = blank();
    const name = str(l.sourceName) || str(l.name);
    if (l.productId) {
      r.productId = str(l.productId);
      r.product = { id: r.productId, name, hsnCode: str(l.hsnCode) || undefined, defaultGstRateBps: typeof l.gstRateBps === 'number' ? l.gstRateBps : undefined,
        sellingPricePaise: typeof l.unitPricePaise === 'number' ? l.unitPricePaise : null, isActive: true } as Product;
      r.hydrate = true;
    } else {
      const s = services.find((x) => x.id === l.serviceItemId) ?? { id: str(l.serviceItemId), name, sacCode: str(l.sacCode), defaultGstRateBps: l.gstRateBps };
      Object.assign(r, pickedService(s, true, false));
    }
    r.name = name || r.product?.name || r.name;
    r.price = r.product?.sellingPricePaise ?? null;
    r.quantity = l.quantity == null ? '1' : String(l.quantity);
    r.inclusive = typeof l.priceIncludesTax === 'boolean' ? l.priceIncludesTax : null;
    r.rate = l.priceIncludesTax === true ? rupees(l.inclusivePricePaise ?? l.unitPricePaise) : rupees(l.unitPricePaise);
    r.discount = typeof l.flatDiscountPaise === 'number' ? rupees(l.flatDiscountPaise) : l.discountBps ? '' : rupees(l.discountPaise);
    r.discountPct = typeof l.discountBps === 'number' && l.discountBps > 0 ? String(l.discountBps / 100) : '';
    if (l.description) r.description = str(l.description);
    if (l.tradeFields && typeof l.tradeFields === 'object') r.tradeFields = l.tradeFields as Record<string, unknown>;
    return r;
  });
}

/** Marked rows take every field their item lacks from the local item of the same id; the mark goes. */
export function hydrateLines<T extends GridLine>(rows: readonly T[], local: ReadonlyArray<Product & { serverId?: string | null }>): T[] {
  return rows.map((r) => {
    if (!r.hydrate) return r;
    const next = { ...r, hydrate: undefined };
    const found = r.product ? local.find((p) => p.id === r.product!.id || p.serverId === r.product!.id) : undefined;
    if (found && r.product) {
      const merged = { ...r.product } as Record<string, unknown>;
      for (const [k, v] of Object.entries(found)) if (merged[k] === undefined || merged[k] === null) merged[k] = v;
      merged.id = r.product.id;
      next.product = merged as unknown as Product;
    }
    return next;
  });
}

/** A row as the line of a sales document's body: the item or service, what was typed, and its trade fields when the cloud takes them. */
export interface DocLineBody {
  productId?: string; serviceItemId?: string; quantity: string; priceIncludesTax: boolean; unitPricePaise?: number;
  discountPaise?: number; discountBps?: number; description?: string; tradeFields?: Record<string, unknown>;
}

export function docLineBody(r: GridLine, opts: { inclusiveDefault: boolean; tradeFields: boolean }): DocLineBody {
  const id = r.productId ?? '';
  const l: DocLineBody = r.service ? { serviceItemId: id, quantity: r.quantity.trim(), priceIncludesTax: r.inclusive ?? opts.inclusiveDefault }
    : { productId: id, quantity: r.quantity.trim(), priceIncludesTax: r.inclusive ?? r.product?.priceIncludesTax ?? opts.inclusiveDefault };
  const price = r.rate?.trim() ? toPaise(r.rate) : null;
  if (price !== null) l.unitPricePaise = price;
  const off = r.discount?.trim() ? toPaise(r.discount) : null;
  if (off) l.discountPaise = off;
  const bps = r.discountPct?.trim() ? toBps(r.discountPct) : null;
  if (bps) l.discountBps = bps;
  const desc = r.description?.trim();
  if (desc) l.description = desc.slice(0, 500);
  const tf = r.service ? undefined : tradeFieldsToSend(r.tradeFields, opts.tradeFields);
  if (tf) l.tradeFields = tf;
  return l;
}

/** The message under a grid with rows that do not read. */
export const LINE_PROBLEM_PRICED = markText(', and a rate — if you type one — in rupees with up to 2 decimals');
