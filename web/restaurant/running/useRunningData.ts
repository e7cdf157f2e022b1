// What the running order reads: the local orders, tables, stations, menu and categories, the
// trust settings that decide the PIN rule, and the shop's staff discount limit.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { currentRole } from '../../cloud/session';
import { trustSettings } from '../../cloud/endpoints/receipts';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { useLocalRows } from '../../shell/state/hooks';
import type { Product } from '../../items/product';
import type { KitchenStation, RestaurantArea, RestaurantOrder, RestaurantTable } from '../orders';

export interface Category {
  id: string;
  serverId?: string | null;
  name?: string;
  parentId?: string | null;
  deletedAt?: string | null;
}

/** An item as the local store holds it: always with its local id. */
export type MenuProduct = Product & { id: string; [field: string]: unknown };

export interface RunningData {
  orders: RestaurantOrder[] | undefined;
  /** Every store has been read once: stations and menu are known before a dish is sent. */
  ready: boolean;
  tables: RestaurantTable[];
  areas: RestaurantArea[];
  stations: KitchenStation[];
  products: MenuProduct[];
  categories: Category[];
  itemOf: (productId: string) => MenuProduct | null;
  parentOf: (categoryId: string) => string | null;
}

const live = <T extends { deletedAt?: string | null }>(rows: readonly unknown[] | undefined): T[] =>
  ((rows ?? []) as T[]).filter((r) => !r.deletedAt);

export function useRunningData(): RunningData {
  const orderRows = useLocalRows('restaurantOrders');
  const tableRows = useLocalRows('restaurantTables');
  const areaRows = useLocalRows('restaurantAreas');
  const stationRows = useLocalRows('restaurantStations');
  const productRows = useLocalRows('products');
  const categoryRows = useLocalRows('itemCategories');
  const products = useMemo(() => live<MenuProduct>(productRows), [productRows]);
  const byId = useMemo(() => {
    const m = new Map<string, MenuProduct>();
    for (const p of products) m.set(p.id, p);
    // the server id wins: a dish names its item by the server id once the item has one
    for (const p of products) if (p.serverId) m.set(p.serverId, p);
    return m;
  }, [products]);
  const categories = useMemo(() => live<Category>(categoryRows), [categoryRows]);
  const catById = useMemo(() => {
    const m = new Map<string, Category>();
    for (const c of categories) { m.set(c.id, c); if (c.serverId) m.set(c.serverId, c); }
    return m;
  }, [categories]);
  const itemOf = useCallback((id: string) => byId.get(id) ?? null, [byId]);
  const parentOf = useCallback((id: string) => catById.get(id)?.parentId ?? null, [catById]);
  return {
    orders: orderRows as RestaurantOrder[] | undefined,
    ready: [orderRows, tableRows, areaRows, stationRows, productRows, categoryRows].every((r) => r !== undefined),
    tables: useMemo(() => live<RestaurantTable>(tableRows), [tableRows]),
    areas: useMemo(() => live<RestaurantArea>(areaRows), [areaRows]),
    stations: useMemo(() => live<KitchenStation>(stationRows), [stationRows]),
    products,
    categories,
    itemOf,
    parentOf,
  };
}

const on = (v: unknown) => v === true;

/** Whether cancelling a dish already sent needs the app-lock PIN; false until the settings are read. */
export function usePinRule(): boolean {
  const [rule, setRule] = useState(false);
  useEffect(() => {
    let alive = true;
    trustSettings().then((raw) => {
      const s = (raw ?? {}) as { requirePinToEdit?: unknown; pinAlsoForOwner?: unknown };
      if (alive) setRule(on(s.requirePinToEdit) && (on(s.pinAlsoForOwner) || currentRole() !== 'owner'));
    }, () => { /* unread: no PIN asked; the cloud still guards a cancel */ });
    return () => { alive = false; };
  }, []);
  return rule;
}

/** The staff discount limit in basis points; null when the shop has none or it cannot be read. */
export function useDiscountLimit(): number | null {
  const [limit, setLimit] = useState<number | null>(null);
  useEffect(() => {
    let alive = true;
    (tradeCalls.getRestaurantSettings() as Promise<unknown>).then((raw) => {
      const v = (raw as { maxDiscountBps?: unknown } | null)?.maxDiscountBps;
      if (alive) setLimit(typeof v === 'number' && Number.isInteger(v) && v >= 0 ? v : null);
    }, () => { /* no settings: no limit */ });
    return () => { alive = false; };
  }, []);
  return limit;
}
