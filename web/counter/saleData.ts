// The sale screen's kept data: the stock snapshot of the shop and the item thumbnails.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { stockByProduct, productThumbs } from '../cloud/endpoints/products';
import { ApiError } from '../cloud/errors';
import type { Product } from '../items/product';
import { safeThumb } from './saleItems';

export type StockSnapshot = Record<string, { onHand: number; reorderLevel: number | null }>;

let snapShop: string | null | undefined;
let snapshot: StockSnapshot = {};
const stockListeners = new Set<() => void>();

function stockKey(shop: string | null): string {
  return `vq.pos.stock.${shop || '-'}`;
}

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
  }
  return snapshot;
}

export async function refreshStock(shop: string | null): Promise<void> {
  try {
    const { levels } = await stockByProduct();
    const next: StockSnapshot = {};
    for (const [id, l] of levels) next[id] = { onHand: l.onHand, reorderLevel: l.reorderLevel };
    snapShop = shop;
    snapshot = next;
    try { localStorage.setItem(stockKey(shop), JSON.stringify(next)); } catch { /* ignored */ }
    emitStock();
  } catch { /* the kept snapshot stays */ }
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
  const wanted = items.filter((p) => (p as { imageVersion?: unknown }).imageVersion !== undefined && !thumbs.has(thumbKey(p)));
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
