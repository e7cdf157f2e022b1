// The sale screen's kept data: the stock snapshot of the shop and the item thumbnails.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { inventoryByProduct, stockByProduct, productThumbs } from '../cloud/endpoints/products';
import { ApiError } from '../cloud/errors';
import { allRaw, getMany, subscribe, type LocalRow } from '../cloud/localdb';
import { onPulled } from '../cloud/sync/now';
import type { Product } from '../items/product';
import { pageSlicer } from '../shell/slices';
import { safeThumb } from './saleItems';
import { followCountingBills, shownStock, stockMoves, type CountingBills, type StockSnapshot } from './localStock';

export type { StockSnapshot } from './localStock';

let snapShop: string | null | undefined;
let snapshot: StockSnapshot = {};
let snapReadAt: number | null = null;
const stockListeners = new Set<() => void>();

function stockKey(shop: string | null): string {
  return `vq.pos.stock.${shop || '-'}`;
}

// When the kept figure was asked for, on this computer's clock: bills sent after it are not in it.
function readAtKey(shop: string | null): string {
  return `vq.pos.stockAt.${shop || '-'}`;
}

// What partial reads changed since the whole figure was kept, with their own time, in one text so
// the two are kept together: a sale then writes a few items, not a big shop's whole figure.
function newerKey(shop: string | null): string {
  return `vq.pos.stockNew.${shop || '-'}`;
}

// Past this many changed items the whole figure is kept again.
const NEWER_LIMIT = 2000;
let newer: StockSnapshot = {};

function emitStock(): void {
  for (const l of [...stockListeners]) l();
}

export function stockSnapshot(shop: string | null): StockSnapshot {
  if (snapShop !== shop) {
    snapShop = shop;
    try {
      const o = JSON.parse(localStorage.getItem(stockKey(shop)) ?? '{}') as unknown;
      snapshot = o && typeof o === 'object' && !Array.isArray(o) ? (o as StockSnapshot) : {};
    } catch {
      snapshot = {};
    }
    try {
      const at = Number(localStorage.getItem(readAtKey(shop)));
      snapReadAt = Number.isFinite(at) && at > 0 ? at : null;
    } catch {
      snapReadAt = null;
    }
    newer = {};
    try {
      const o = JSON.parse(localStorage.getItem(newerKey(shop)) ?? 'null') as { at?: unknown; levels?: unknown } | null;
      // Older than the whole figure: left from a page that stopped while keeping that figure.
      if (o && typeof o.at === 'number' && snapReadAt !== null && o.at > snapReadAt && o.levels && typeof o.levels === 'object') {
        newer = o.levels as StockSnapshot;
        snapshot = { ...snapshot, ...newer };
        snapReadAt = o.at;
      }
    } catch { /* the whole figure alone */ }
  }
  return snapshot;
}

/** When the kept figure of the shop was asked for (ms), or null when that is not known. */
export function stockReadAt(shop: string | null): number | null {
  stockSnapshot(shop);
  return snapReadAt;
}

// The figure's keys that bills kept here still move: a partial refresh must read them all, since
// a newer figure time stops counting those bills.
let counted: { shop: string | null; keys: readonly string[] } = { shop: null, keys: [] };
// Past this many items one sweep of every page is cheaper than an ask per item.
const PARTIAL_LIMIT = 100;
const PARTIAL_AT_ONCE = 6;

const numOrNull = (v: unknown) => (typeof v === 'number' ? v : v === null || v === undefined || v === '' ? null : Number(v));

/**
 * The figure of these items alone, as the whole figure would give them; an item without a stock
 * row answers null. Throws when any ask fails (nothing partial is kept).
 */
async function levelsOf(keys: readonly string[]): Promise<Map<string, StockSnapshot[string] | null>> {
  const out = new Map<string, StockSnapshot[string] | null>();
  for (let i = 0; i < keys.length; i += PARTIAL_AT_ONCE) {
    await Promise.all(keys.slice(i, i + PARTIAL_AT_ONCE).map(async (key) => {
      try {
        const row = (await inventoryByProduct(key)) as { quantityOnHand?: unknown; reorderLevel?: unknown } | null;
        out.set(key, row && typeof row === 'object' ? { onHand: numOrNull(row.quantityOnHand) ?? 0, reorderLevel: numOrNull(row.reorderLevel) } : null);
      } catch (e) {
        if (e instanceof ApiError && e.status === 404) out.set(key, null); else throw e;
      }
    }));
  }
  return out;
}

/**
 * After a sale: reads the figure of the sold items and of every item bills kept here still move,
 * not every page of the shop's stock (the rest of the figure cannot have moved by this computer's
 * sales since it was read). Without a kept figure of known age, or for many items, the whole
 * figure is read.
 */
export async function refreshSoldStock(shop: string | null, sold: readonly string[]): Promise<void> {
  stockSnapshot(shop);
  const keys = [...new Set([...sold, ...(counted.shop === shop ? counted.keys : [])])].filter(Boolean);
  if (snapShop !== shop || snapReadAt === null || keys.length > PARTIAL_LIMIT) { await refreshStock(shop); return; }
  try {
    const readAt = Date.now();
    const read = await levelsOf(keys);
    stockSnapshot(shop);
    if (snapShop !== shop || snapReadAt === null || readAt < snapReadAt) return;
    const next: StockSnapshot = { ...snapshot };
    const changed: Array<[string, StockSnapshot[string] | null]> = [];
    for (const [key, level] of read) {
      const was = snapshot[key];
      if (level ? !was || was.onHand !== level.onHand || was.reorderLevel !== level.reorderLevel : was) changed.push([key, level]);
      if (level) next[key] = level; else delete next[key];
    }
    snapshot = next;
    snapReadAt = readAt;
    emitStock();
    // A level gone is kept with the whole figure (the newer text only adds).
    if (changed.some(([, level]) => !level) || Object.keys(newer).length + changed.length > NEWER_LIMIT) { await keepStock(shop, next, readAt); return; }
    for (const [key, level] of changed) newer[key] = level!;
    try { localStorage.setItem(newerKey(shop), JSON.stringify({ at: readAt, levels: newer })); } catch { /* ignored */ }
  } catch { /* the kept snapshot stays */ }
}

export async function refreshStock(shop: string | null): Promise<void> {
  try {
    // Taken before asking: a bill issued after this moment may be missing from the answer.
    const readAt = Date.now();
    const { levels } = await stockByProduct();
    // An answer to an older ask that arrives last would bring back a figure whose sales
    // since then count a second time: the newest ask's figure stays.
    stockSnapshot(shop);
    if (snapShop === shop && snapReadAt !== null && readAt < snapReadAt) return;
    const next: StockSnapshot = {};
    for (const [id, l] of levels) next[id] = { onHand: l.onHand, reorderLevel: l.reorderLevel };
    snapShop = shop;
    snapshot = next;
    snapReadAt = readAt;
    emitStock();
    await keepStock(shop, next, readAt);
  } catch { /* the kept snapshot stays */ }
}

/**
 * Keeps the figure for the next start, its text made in slices (a big shop's whole figure in one
 * go held the page just after a sale). A figure replaced meanwhile is not kept: the newer one is.
 */
async function keepStock(shop: string | null, figure: StockSnapshot, readAt: number): Promise<void> {
  const parts: string[] = [];
  let n = 0;
  for (const id in figure) {
    parts.push(`${JSON.stringify(id)}:${JSON.stringify(figure[id])}`);
    n += 1;
    if ((n & 1023) === 0 && pageSlicer.due()) {
      await pageSlicer.pause();
      if (snapshot !== figure) return;
    }
  }
  if (snapshot !== figure || snapShop !== shop) return;
  newer = {};
  try {
    localStorage.setItem(stockKey(shop), `{${parts.join(',')}}`);
    localStorage.setItem(readAtKey(shop), String(readAt));
    localStorage.removeItem(newerKey(shop));
  } catch { /* ignored */ }
}

/**
 * Keeps the figure fresh while online: when the screen opens or the computer comes online, and
 * after a sync run that sent bills, so a figure read while they were on their way is replaced by
 * one that surely holds them.
 */
export function useStockRefresh(shop: string | null, online: boolean): void {
  useEffect(() => { if (online) void refreshStock(shop); }, [shop, online]);
  useEffect(() => onPulled((r) => {
    if (online && r.pushed.some((p) => p.store === 'invoices' && p.sent > 0)) void refreshSoldStock(shop, []);
  }), [shop, online]);
}

const NO_STOCK: StockSnapshot = {};

const cloudIdMaps = new WeakMap<readonly Product[], Map<string, string>>();
function cloudIdsOf(products: readonly Product[]): Map<string, string> {
  let m = cloudIdMaps.get(products);
  if (!m) {
    m = new Map(products.map((p) => [String(p.id), p.serverId ? String(p.serverId) : String(p.id)]));
    cloudIdMaps.set(products, m);
  }
  return m;
}

/** The cloud's figure less the sales saved on this computer that it does not hold yet. */
export function useShownStock(shop: string | null, products: readonly Product[] | undefined): StockSnapshot {
  const figure = useStockSnapshot(shop);
  const readAt = stockReadAt(shop);
  // Until the bills are read no figure is shown, rather than one that may be too high. Only bills
  // that can still count are kept in memory, and a write reads again only the bills it names.
  const [bills, setBills] = useState<LocalRow[] | null>(null);
  const following = useRef<CountingBills | null>(null);
  useEffect(() => {
    const f = followCountingBills<LocalRow>({ all: () => allRaw('invoices'), some: (ids) => getMany('invoices', ids) }, stockReadAt(shop), setBills);
    following.current = f;
    const off = subscribe((change) => { if (change.store === 'invoices') f.changed(change.ids); });
    return () => { off(); f.stop(); following.current = null; };
  }, [shop]);
  useEffect(() => { following.current?.figureAt(readAt); }, [readAt]);
  return useMemo(() => {
    // Most lines name the cloud's item; the map of local to cloud ids is made only when one does not.
    let cloudIds: Map<string, string> | null = null;
    const keyOf = (line: { productId?: unknown; productLocalId?: unknown }) => {
      if (typeof line.productId === 'string' && line.productId) return line.productId;
      if (typeof line.productLocalId !== 'string') return null;
      cloudIds ??= cloudIdsOf(products ?? []);
      return cloudIds.get(line.productLocalId) ?? line.productLocalId;
    };
    if (!bills) return NO_STOCK;
    const moves = stockMoves(bills, readAt, keyOf);
    counted = { shop, keys: [...moves.keys()] };
    return shownStock(figure, moves);
  }, [figure, bills, readAt, products, shop]);
}

export function useStockSnapshot(shop: string | null): StockSnapshot {
  return useSyncExternalStore((cb) => { stockListeners.add(cb); return () => { stockListeners.delete(cb); }; }, () => stockSnapshot(shop), () => ({}));
}

// ---- thumbnails ----
const thumbs = new Map<string, string | null>();
const thumbListeners = new Set<() => void>();
let thumbsGone = false;
let thumbTick = 0;

function thumbKey(p: Product): string {
  const v = (p as { imageVersion?: unknown }).imageVersion;
  return `pos-thumb:${p.id}:${typeof v === 'number' ? v : 0}`;
}

export function thumbOf(p: Product): string | null {
  const own = safeThumb(p.imageDataUrl);
  return own ?? thumbs.get(thumbKey(p)) ?? null;
}

/** Asks the cloud for the pictures not yet kept, 60 at a time; a 404 stops all asking for this window. */
export async function fetchThumbs(items: readonly Product[]): Promise<void> {
  // Looked through in slices: the list may hold every item of a large shop.
  const wanted: Product[] = [];
  for (let i = 0; i < items.length; i += 1) {
    const p = items[i];
    if ((p as { imageVersion?: unknown }).imageVersion !== undefined && !thumbs.has(thumbKey(p))) wanted.push(p);
    if ((i & 1023) === 1023 && pageSlicer.due()) await pageSlicer.pause();
  }
  for (let i = 0; i < wanted.length && !thumbsGone; i += 60) {
    const chunk = wanted.slice(i, i + 60);
    for (const p of chunk) thumbs.set(thumbKey(p), null);
    try {
      const reply = await productThumbs({ ids: chunk.map((p) => p.serverId || p.id) });
      const list = Array.isArray(reply) ? reply : [];
      for (const row of list as { id?: unknown; thumb?: unknown }[]) {
        const p = chunk.find((x) => (x.serverId || x.id) === row.id);
        const src = safeThumb(row.thumb);
        if (p && src) thumbs.set(thumbKey(p), src);
      }
      thumbTick += 1;
      for (const l of [...thumbListeners]) l();
    } catch (e) {
      for (const p of chunk) thumbs.delete(thumbKey(p));
      if (e instanceof ApiError && e.status === 404) thumbsGone = true;
      return;
    }
  }
}

export function useThumbs(items: readonly Product[], online: boolean): number {
  const tick = useSyncExternalStore((cb) => { thumbListeners.add(cb); return () => { thumbListeners.delete(cb); }; }, () => thumbTick, () => 0);
  const [, set] = useState(0);
  useEffect(() => {
    if (!online) return;
    void fetchThumbs(items.slice(0, 80));
    const t = setTimeout(() => { void fetchThumbs(items).then(() => set((n) => n + 1)); }, 1500);
    return () => clearTimeout(t);
  }, [items, online]);
  return tick;
}

export function thumbsStoppedForTests(): boolean {
  return thumbsGone;
}
