// The kitchen stock forms' rules: wastage kinds, stock lines and which items they may name, and
// the texts made from the cloud's replies. No I/O here.
import { markText, translateWith } from '../../i18n/translate';

export const WASTAGE_KINDS = ['COOKED_DISH', 'SPOILED', 'SPILLED', 'EXPIRED', 'OTHER'] as const;
export type WastageKind = (typeof WASTAGE_KINDS)[number];
export const WASTAGE_LABEL: Readonly<Record<WastageKind, string>> = {
  COOKED_DISH: markText('A cooked dish (sent back or not wanted)'),
  SPOILED: markText('Spoiled'),
  SPILLED: markText('Spilled or broken'),
  EXPIRED: markText('Past its date'),
  OTHER: markText('Something else'),
};

export const MAX_STOCK_LINES = 50;

export interface StockLine { key: string; productId: string; quantity: string }
export interface StockItem { id: string; name: string; unit: string }
/** What the cloud says moved: an item and its quantity. */
export interface MovedItem { name: string; quantity: string }

let keys = 0;
export const newStockLine = (): StockLine => ({ key: `k${++keys}`, productId: '', quantity: '' });

const QTY = /^\d{1,7}(\.\d{1,3})?$/;

/** 1 to 7 whole digits and up to 3 decimals, not zero. */
export function stockQuantityValid(text: string): boolean {
  const t = text.trim();
  return QTY.test(t) && Number(t) !== 0;
}

/** At least one row, and every row has an item and a valid quantity. */
export function stockFormValid(rows: readonly StockLine[]): boolean {
  return rows.length > 0 && rows.every((r) => r.productId !== '' && stockQuantityValid(r.quantity));
}

export function stockLinesBody(rows: readonly StockLine[]): Array<{ productId: string; quantity: string }> {
  return rows.map((r) => ({ productId: r.productId, quantity: r.quantity.trim() }));
}

type ProductRow = Record<string, unknown>;

/**
 * The items a stock line may name: synced and not deleted; with `dishesToo` any of them, else only
 * those not for sale or whose trade field says their stock is kept. By name.
 */
export function stockItemChoices(rows: readonly ProductRow[], dishesToo: boolean): StockItem[] {
  return rows
    .filter((r) => typeof r.serverId === 'string' && r.serverId !== '' && !r.deletedAt)
    .filter((r) => dishesToo || r.notForSale === true || (r.tradeFields as { tracksStock?: unknown } | null | undefined)?.tracksStock === true)
    .map((r) => ({ id: String(r.serverId), name: String(r.name ?? ''), unit: typeof r.unit === 'string' ? r.unit : '' }))
    .sort((a, b) => a.name.localeCompare(b.name));
}

/** "Paneer 0.3, Butter 0.04": the reply's items, each name, a blank and its quantity. */
export function movedText(items: readonly MovedItem[] | null | undefined): string {
  return (items ?? []).map((i) => `${i.name} ${i.quantity}`).join(', ');
}

export const wastageRecordedText = (items: readonly MovedItem[] | null | undefined) => translateWith('Wastage recorded: {0}', movedText(items));
export const challanReceivedText = (number: string, items: readonly MovedItem[] | null | undefined) =>
  translateWith('Challan {0} received: {1} items in stock.', number, (items ?? []).length);

export interface FoodCostEntry {
  productId: string;
  name: string;
  costPaise: number | null;
  pricePaise: number | null;
  foodCostBps: number | null;
  complete: boolean;
  missing: string[];
}

/** Basis points as a percent with one decimal: 3163 → "31.6%". */
export const bpsPercent = (bps: number) => `${(bps / 100).toFixed(1)}%`;

export interface ConsumptionRow {
  productId: string;
  name: string;
  unit: string | null;
  opening: string;
  received: string;
  used: string;
  wasted: string;
  otherOut: string;
  closing: string;
}

export interface ChallanEntry { entryId: string; label: string; items: MovedItem[] }
