// Applying a change on this computer: one step at a time on the restaurant's chain, read fresh,
// checked by the rule set, written in one transaction or not at all.
import { allRaw, getMany, type LocalRow, putRows, rowsUnderKeys } from '../../cloud/localdb';
import { ensureTenant } from '../../cloud/owner';
import { readTradePrefs } from '../../trades/tradePrefs';
import { readFloor } from './floor';
import { indiaDay } from './numbers';
import { reduceRestaurantChange } from './reduce';
import { applyPriceRules, canBillRestaurant } from './rules';
import type { MenuDish, RestaurantChange, RestaurantContext, RestaurantOrder, RestaurantTable } from './types';

let chain: Promise<unknown> = Promise.resolve();

/** Runs step after every step queued before it; a failure reaches only its own caller. */
export function restaurantQueue<T>(step: () => Promise<T> | T): Promise<T> {
  const run = chain.then(() => step());
  chain = run.catch(() => undefined);
  return run;
}

let lastStamp = 0;

/** Milliseconds × 1000 plus a counter: new for every change, and rising. */
export function nextStamp(nowMs: number = Date.now()): number {
  lastStamp = Math.max(lastStamp + 1, Math.trunc(nowMs) * 1000);
  return lastStamp;
}

function productIdsOf(change: RestaurantChange): string[] {
  const ids = new Set<string>();
  for (const d of change.items ?? []) if (typeof d.productId === 'string' && d.productId.trim()) ids.add(d.productId.trim());
  return [...ids];
}

function priceOf(row: LocalRow): number | null {
  const p = row.sellingPricePaise;
  return typeof p === 'number' && Number.isFinite(p) ? Math.trunc(p) : null;
}

/**
 * What a change is checked against. Only the items the change names are read from the products
 * (by server id, else local id); a shop's whole catalogue is never read for a tap.
 */
export async function restaurantContext(change: RestaurantChange = {}, nowMs: number = Date.now()): Promise<RestaurantContext> {
  const now = new Date(nowMs).toISOString();
  const ids = productIdsOf(change);
  const menu = new Map<string, MenuDish>();
  if (ids.length > 0) {
    const byServer = await rowsUnderKeys('products', 'serverId', ids);
    const live = (r: LocalRow | undefined): r is LocalRow => Boolean(r) && !r!.deletedAt;
    const dishOf = (r: LocalRow): MenuDish => ({ name: String(r.name ?? ''), pricePaise: priceOf(r) });
    for (const r of byServer) if (live(r) && typeof r.serverId === 'string') menu.set(r.serverId, dishOf(r));
    const rest = ids.filter((id) => !menu.has(id));
    const byLocal = await getMany('products', rest);
    rest.forEach((id, i) => { const r = byLocal[i]; if (live(r)) menu.set(id, dishOf(r)); });
  }
  const tables = new Map<string, RestaurantTable>();
  for (const t of (await allRaw('restaurantTables')) as unknown as RestaurantTable[]) if (!t.deletedAt) tables.set(t.id, t);
  const floor = readFloor();
  const soldOut = new Set(Array.isArray(floor?.settings.soldOutProductIds) ? floor!.settings.soldOutProductIds : []);
  // A sold-out list of another day counts as empty.
  const floorDay = floor?.serverNow ? indiaDay(Date.parse(floor.serverNow)) : Number.NaN;
  const soldOutToday = floorDay === indiaDay(nowMs);
  const rules = Array.isArray(floor?.settings.priceRules) ? floor!.settings.priceRules : [];
  return {
    canBill: canBillRestaurant(),
    now,
    dish: (productId) => menu.get(productId) ?? null,
    tableName: (tableId) => tables.get(tableId)?.name ?? null,
    finished: (productId) => soldOutToday && soldOut.has(productId),
    priceFor: (_productId, pricePaise, tableId) =>
      applyPriceRules(pricePaise, rules, tableId ? tables.get(tableId)?.areaId ?? null : null, nowMs),
    stamp: () => nextStamp(nowMs),
    separateTokens: readTradePrefs()['order.separateTokens'] === true,
  };
}

/** Every local order row, deleted ones too (their tickets still count for the day's numbers). */
export async function restaurantOrders(): Promise<RestaurantOrder[]> {
  return (await allRaw('restaurantOrders')) as unknown as RestaurantOrder[];
}

/**
 * The local apply itself, for a step already running in the restaurant queue (one that must make
 * more than one write without another change coming in between); anyone else queues it.
 */
export async function applyRestaurantInStep(change: RestaurantChange): Promise<RestaurantOrder[]> {
  await ensureTenant();
  const orders = await restaurantOrders();
  const ctx = await restaurantContext(change);
  const { orders: changed, refused } = reduceRestaurantChange(orders, change, ctx);
  if (refused.length > 0) throw new Error(refused.map((r) => r.reason).join(' · '));
  const rows = [...changed.values()];
  await putRows('restaurantOrders', rows as unknown as LocalRow[]);
  return rows;
}

/** Applies the change to the local orders and answers the rows it changed; a refusal writes nothing. */
export function applyRestaurantLocally(change: RestaurantChange): Promise<RestaurantOrder[]> {
  return restaurantQueue(() => applyRestaurantInStep(change));
}
