// Batches of an item, fetched once per item while online and kept for the window's life.
import { getJson, query } from '../cloud/endpoints/request';
import type { StockBatch } from './batches';

const kept = new Map<string, StockBatch[]>();
const asked = new Map<string, Promise<StockBatch[]>>();
const listeners = new Set<() => void>();

function rowsOf(reply: unknown): StockBatch[] {
  const list = Array.isArray(reply) ? reply : (reply as { items?: unknown } | null)?.items;
  return Array.isArray(list) ? list.filter((b): b is StockBatch => Boolean(b) && typeof b === 'object' && typeof (b as StockBatch).id === 'string') : [];
}

export function fetchBatches(productId: string): Promise<StockBatch[]> {
  return getJson(`/inventory/batches${query({ productId })}`).then(rowsOf);
}

export function knownBatches(productId: string): StockBatch[] | undefined {
  return kept.get(productId);
}

/** Asks once per item; a failure keeps none. */
export function loadBatches(productId: string): Promise<StockBatch[]> {
  const have = kept.get(productId);
  if (have) return Promise.resolve(have);
  let p = asked.get(productId);
  if (!p) {
    p = fetchBatches(productId).catch(() => [] as StockBatch[]).then((rows) => {
      kept.set(productId, rows);
      for (const l of [...listeners]) l();
      return rows;
    });
    asked.set(productId, p);
  }
  return p;
}

export function onBatches(listener: () => void): () => void {
  listeners.add(listener);
  return () => { listeners.delete(listener); };
}

/** Forgets every kept batch: they are one shop's. */
export function forgetBatches(): void {
  kept.clear();
  asked.clear();
}
