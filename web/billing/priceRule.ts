// The rate of an item for a customer from the shop's price lists: which list prices the bill, and
// what that list makes of the item. The counter and the invoice editor both price through this, and
// the cloud applies the same order when it prices a document.
import { parseQtyMillis } from './helpers';
import { istDay } from '../shell/format';
import { mulDivRound } from './round';

export interface ListedPrice {
  productId?: string | null;
  serviceItemId?: string | null;
  pricePaise: number;
  /** The quantity this price starts from (1 for every sale). */
  minQuantity: number;
}

export interface BrandOff { brand: string; offBps: number }

export interface RulePriceList {
  id: string;
  isActive: boolean;
  festival: boolean;
  validFrom: string | null;
  validTo: string | null;
  defaultOffBps: number | null;
  brandOffs: readonly BrandOff[];
  items: readonly ListedPrice[];
}

export interface RuleItem {
  id: string;
  service?: boolean;
  brand?: string | null;
  sellingPricePaise?: number | null;
}

export interface WhoAndWhen {
  /** The list picked on the document itself, if any. */
  chosenListId?: string | null;
  /** The customer's own list, if any. */
  customerListId?: string | null;
  /** The bill's India day, YYYY-MM-DD. */
  day: string;
}

export type RateSource = 'list-item' | 'brand' | 'all-items' | 'own';

export interface ItemRate {
  /** Null when neither a list nor the item gives a price. */
  pricePaise: number | null;
  source: RateSource;
  listId: string | null;
}

const dayOf = (moment: string | null): string | null => {
  if (!moment) return null;
  try { return istDay(moment); } catch { return null; }
};

/** Whether a festival list prices bills of this India day (its first day to its last, India time). */
export function festivalRunsOn(list: RulePriceList, day: string): boolean {
  if (!list.isActive || !list.festival) return false;
  const from = dayOf(list.validFrom), to = dayOf(list.validTo);
  return from !== null && to !== null && from <= day && day <= to;
}

/**
 * The list a bill is priced from: the one picked on the document, else the customer's own active
 * list, else a festival list running that day (the one that started last). An archived list prices
 * nothing; a customer whose list is archived is treated as having none.
 */
export function listForBill(lists: readonly RulePriceList[], who: WhoAndWhen): RulePriceList | null {
  const active = (id: string | null | undefined) => (id ? lists.find((l) => l.id === id && l.isActive) ?? null : null);
  if (who.chosenListId) return active(who.chosenListId);
  const own = active(who.customerListId);
  if (own) return own;
  let pick: RulePriceList | null = null;
  for (const l of lists) {
    if (!festivalRunsOn(l, who.day)) continue;
    const start = dayOf(l.validFrom)!;
    const best = pick ? dayOf(pick.validFrom)! : '';
    if (!pick || start > best || (start === best && l.id < pick.id)) pick = l;
  }
  return pick;
}

const brandKey = (s: string) => s.trim().replace(/\s+/g, ' ').toLowerCase();

/** What one list makes of an item at a quantity: its own row from the highest quantity reached, then the brand's percent, then the all-items percent. */
export function rateOnList(list: RulePriceList, item: RuleItem, quantity: string): ItemRate {
  const own = typeof item.sellingPricePaise === 'number' ? item.sellingPricePaise : null;
  const qty = parseQtyMillis(quantity) ?? 1000;
  let best: ListedPrice | null = null;
  for (const p of list.items) {
    const forItem = item.service ? p.serviceItemId === item.id : p.productId === item.id;
    if (forItem && p.minQuantity * 1000 <= qty && (!best || p.minQuantity > best.minQuantity)) best = p;
  }
  if (best) return { pricePaise: best.pricePaise, source: 'list-item', listId: list.id };
  if (own === null) return { pricePaise: null, source: 'own', listId: null };
  const brand = item.brand ? brandKey(item.brand) : '';
  const off = brand ? list.brandOffs.find((b) => brandKey(b.brand) === brand) : undefined;
  if (off) return { pricePaise: mulDivRound(own, 10000 - off.offBps, 10000), source: 'brand', listId: list.id };
  if (list.defaultOffBps !== null) return { pricePaise: mulDivRound(own, 10000 - list.defaultOffBps, 10000), source: 'all-items', listId: list.id };
  return { pricePaise: own, source: 'own', listId: null };
}

/** The rate of an item for this customer on this day; no list gives the item's own rate. */
export function itemRate(lists: readonly RulePriceList[], who: WhoAndWhen, item: RuleItem, quantity: string): ItemRate {
  const list = listForBill(lists, who);
  if (list) return rateOnList(list, item, quantity);
  return { pricePaise: typeof item.sellingPricePaise === 'number' ? item.sellingPricePaise : null, source: 'own', listId: null };
}

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const text = (v: unknown): string | null => (typeof v === 'string' && v ? v : null);

/** A price list as the cloud sends it (list and items), read defensively. */
export function readRulePriceList(row: Record<string, unknown>, items: readonly Record<string, unknown>[]): RulePriceList {
  const brandOffs = Array.isArray(row.brandOffs) ? (row.brandOffs as Record<string, unknown>[])
    .filter((b) => b && typeof b.brand === 'string' && num(b.offBps) !== null).map((b) => ({ brand: String(b.brand), offBps: num(b.offBps)! })) : [];
  return {
    id: String(row.id ?? ''), isActive: row.isActive !== false, festival: row.festival === true,
    validFrom: text(row.validFrom), validTo: text(row.validTo), defaultOffBps: num(row.defaultOffBps), brandOffs,
    items: items.filter((i) => num(i.pricePaise) !== null).map((i) => ({
      productId: text(i.productId), serviceItemId: text(i.serviceItemId), pricePaise: num(i.pricePaise)!,
      minQuantity: Math.max(1, num(i.minQuantity) ?? 1),
    })),
  };
}
