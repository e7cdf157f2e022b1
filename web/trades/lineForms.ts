// Document line forms: the text rows a desk edits and the document lines it sends, both ways,
// with each line's trade fields kept on it.
import { markText, translate, translateWith } from '../i18n/translate';
import { isQuantity, toBps, toPaise } from '../shell/format';
import { isPlainObject, type TradeFieldValues } from './fieldValues';

export const DESCRIPTION_MAX = 500;

export interface FormRow {
  key: number;
  productId: string | null;
  service?: boolean;
  name: string;
  quantity: string;
  rate?: string;
  inclusive?: boolean;
  discount?: string;
  discountPct?: string;
  description?: string;
  tradeFields?: TradeFieldValues | null;
}

export interface DocLine {
  productId?: string;
  serviceItemId?: string;
  quantity: string;
  unitPricePaise?: number;
  priceIncludesTax?: boolean;
  discountBps?: number;
  discountPaise?: number;
  flatDiscountPaise?: number;
  inclusivePricePaise?: number;
  sourceName?: string;
  description?: string;
  tradeFields?: TradeFieldValues | null;
}

function typed(text: string | undefined): string {
  return (text ?? '').trim();
}

/** The rows as document lines; rows whose quantity, rate or discounts cannot be read go by key into invalid. */
export function rowsToLines(rows: readonly FormRow[], priced: boolean): { lines: DocLine[]; invalid: number[] } {
  const lines: DocLine[] = [];
  const invalid: number[] = [];
  for (const r of rows) {
    if (!r.productId) continue;
    const quantity = r.quantity.trim();
    let price: number | null = null;
    let bps: number | null = null;
    let off: number | null = null;
    let bad = !isQuantity(quantity);
    if (priced) {
      if (typed(r.rate)) { price = toPaise(typed(r.rate)); bad ||= price === null; }
      if (typed(r.discountPct)) { bps = toBps(typed(r.discountPct)); bad ||= bps === null; }
      if (typed(r.discount)) { off = toPaise(typed(r.discount)); bad ||= off === null; }
    }
    if (bad) { invalid.push(r.key); continue; }
    const line: DocLine = r.service ? { serviceItemId: r.productId, quantity } : { productId: r.productId, quantity };
    if (priced) {
      if (price !== null) line.unitPricePaise = price;
      line.priceIncludesTax = r.inclusive === true;
      if (bps !== null && bps > 0) line.discountBps = bps;
      if (off !== null && off > 0) line.discountPaise = off;
    }
    const description = typed(r.description);
    if (description) line.description = description.slice(0, DESCRIPTION_MAX);
    if (!r.service && isPlainObject(r.tradeFields) && Object.keys(r.tradeFields).length) line.tradeFields = r.tradeFields;
    lines.push(line);
  }
  return { lines, invalid };
}

/** Rupees with exactly two decimals for a whole number of paise 0 or above; empty otherwise. */
export function rupeesInput(paise: number | null | undefined): string {
  if (typeof paise !== 'number' || !Number.isInteger(paise) || paise < 0) return '';
  return `${Math.floor(paise / 100)}.${String(paise % 100).padStart(2, '0')}`;
}

/** The price typed on the line: the inclusive one when it was entered so, else the unit price. */
export function linePricePaise(line: DocLine): number | null {
  if (line.priceIncludesTax && typeof line.inclusivePricePaise === 'number') return line.inclusivePricePaise;
  return typeof line.unitPricePaise === 'number' ? line.unitPricePaise : null;
}

export function lineItemId(line: { productId?: string | null; serviceItemId?: string | null }): string {
  return line.productId || line.serviceItemId || '';
}

/** The id a request names a local row by: the cloud's when known. */
export function rowId(row: { id: string; serverId?: string | null }): string {
  return row.serverId || row.id;
}

/** Saved lines as rows again, keys counted from the first key. */
export function linesToRows(lines: readonly DocLine[], nameOf: (id: string) => string | null | undefined, firstKey = 1): FormRow[] {
  const rows: FormRow[] = [];
  let key = firstKey;
  for (const l of lines) {
    const id = lineItemId(l);
    if (!id) continue;
    const flat = typeof l.flatDiscountPaise === 'number' ? l.flatDiscountPaise : l.discountPaise;
    const row: FormRow = {
      key: key++, productId: id, service: !l.productId, name: l.sourceName || nameOf(id) || translate(markText('Item')),
      quantity: String(l.quantity ?? ''), rate: rupeesInput(linePricePaise(l)), inclusive: l.priceIncludesTax === true,
      discount: typeof flat === 'number' && flat > 0 ? rupeesInput(flat) : '',
      discountPct: typeof l.discountBps === 'number' && l.discountBps > 0 ? rupeesInput(l.discountBps) : '',
    };
    if (l.description) row.description = l.description;
    if (isPlainObject(l.tradeFields)) row.tradeFields = l.tradeFields;
    rows.push(row);
  }
  return rows;
}

/** The lines without their trade fields, for a cloud that does not take them. */
export function withoutTradeFields<L extends { tradeFields?: unknown }>(lines: readonly L[]): Omit<L, 'tradeFields'>[] {
  return lines.map((l) => {
    const { tradeFields: _drop, ...rest } = l;
    return rest;
  });
}

/** The hint shown where a bill's total cannot be shown yet. */
export function totalHint({ customer, lines, failed }: { customer: boolean; lines: number; failed?: string | null }): string {
  if (customer && lines > 0 && failed) return translateWith(markText('This bill cannot be totalled yet: {0}'), failed);
  if (!customer && lines > 0) return translate(markText('Pick the customer to see the amounts — the GST engine prices a bill for the customer it is made out to.'));
  if (customer && lines === 0) return translate(markText('Add an item to see the total.'));
  return translate(markText('Choose a customer and add an item to see the total.'));
}
