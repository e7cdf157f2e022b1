// The sale screen's items: the shop's products in name order, read once while the counter is open
// and kept in step with the rows each write names, so saving a sale or taking in a pulled chunk
// never reads, sorts or indexes the whole catalogue again. Whole sorts and code indexes are worked
// out in slices of a few milliseconds, so a catalogue of 100,000 items never holds the page.
import { useEffect, useState } from 'react';
import type { LocalRow } from '../cloud/localdb';
import { followLocalRows, type RowsChange } from '../shell/state/hooks';
import { carryCodeIndex, prepareCodeIndex } from '../items/codes';
import type { Product } from '../items/product';
import type { CounterLayout } from './config';
import { nameOrdered, nameOrderedAfter, nameOrderedInSlices, notHidden, prepareSearchText, saleListsOf, saleOk, type SaleLists, type Slicer } from './saleItems';

export interface SaleItems {
  /** The store's shown rows, in key order. */
  rows: Product[];
  /** The sellable ones, in name order. */
  ordered: Product[];
  /** How `ordered` came from the list before it, when only some rows changed. */
  step: { from: Product[]; removed: Product[]; added: Product[] } | null;
}

let current: SaleItems | null = null;
const listeners = new Set<(items: SaleItems) => void>();
let stopFollowing: (() => void) | null = null;
// Changes are worked out one after another; a new following starts a new generation.
let work: Promise<void> = Promise.resolve();
let generation = 0;

const SLICE_MS = 8;
let sliceStart = 0;
const now = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());

// Lets the page handle input and paint, then goes on: a message to itself comes back as the next
// task (one channel for all, made on first use; a timer where there is none).
let channel: MessageChannel | null = null;
const waiting: Array<() => void> = [];
function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof MessageChannel === 'undefined') { setTimeout(resolve, 0); return; }
    if (!channel) {
      channel = new MessageChannel();
      channel.port1.onmessage = () => { waiting.shift()?.(); };
      // Under node (tests) the open port must not keep the process alive.
      (channel.port1 as { unref?: () => void }).unref?.();
    }
    waiting.push(resolve);
    channel.port2.postMessage(null);
  });
}

/** Slices of work of about 8 ms with the page's own tasks between them. */
export const pageSlicer: Slicer = {
  due: () => now() - sliceStart >= SLICE_MS,
  pause: async () => { await nextTask(); sliceStart = now(); },
};

/** The row stored under this key in rows kept in key order (the sale items' rows), if any. */
export function rowWithKey(rows: readonly Product[], id: string): Product | undefined {
  let lo = 0;
  let hi = rows.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (String(rows[mid].id) < id) lo = mid + 1; else hi = mid;
  }
  return lo < rows.length && String(rows[lo].id) === id ? rows[lo] : undefined;
}

/** The items after the store's rows changed: only the named rows move when the change names them. */
export function nextSaleItems(before: SaleItems | null, rows: readonly LocalRow[], change: RowsChange): SaleItems {
  const products = rows as unknown as Product[];
  if (before && change && (before.rows as unknown) === change.before) {
    const ids = new Set(change.ids);
    const fresh: Product[] = [];
    for (const id of ids) { const p = rowWithKey(products, id); if (p) fresh.push(p); }
    const removed = before.ordered.filter((p) => ids.has(String(p.id)));
    const ordered = nameOrderedAfter(before.ordered, ids, fresh);
    return { rows: products, ordered, step: { from: before.ordered, removed, added: fresh.filter(saleOk) } };
  }
  return { rows: products, ordered: nameOrdered(products), step: null };
}

/** What nextSaleItems answers, with a whole sort (a first read, a large change) done in slices. */
export async function nextSaleItemsInSlices(before: SaleItems | null, rows: readonly LocalRow[], change: RowsChange, slicer: Slicer = pageSlicer): Promise<SaleItems> {
  const products = rows as unknown as Product[];
  const named = before && change && (before.rows as unknown) === change.before;
  if (named && new Set(change!.ids).size <= 500) return nextSaleItems(before, rows, change);
  return { rows: products, ordered: await nameOrderedInSlices(products, slicer), step: null };
}

function take(rows: LocalRow[], change: RowsChange): void {
  const mine = generation;
  work = work.then(async () => {
    const next = await nextSaleItemsInSlices(current, rows, change);
    if (mine !== generation) return;
    current = next;
    for (const l of [...listeners]) l(next);
  }).catch(() => undefined);
}

/** Follows the sale items while any caller does; the counter follows them from the lock screen on. */
export function followSaleItems(listener: (items: SaleItems) => void): () => void {
  listeners.add(listener);
  if (!stopFollowing) stopFollowing = followLocalRows('products', take);
  else if (current) listener(current);
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0 && stopFollowing) {
      stopFollowing();
      stopFollowing = null;
      current = null;
      generation += 1;
    }
  };
}

export function useSaleItems(): SaleItems | null {
  const [items, setItems] = useState<SaleItems | null>(() => current);
  useEffect(() => followSaleItems(setItems), []);
  return items;
}

type Layout = Pick<CounterLayout, 'hidden' | 'favourites'>;
let kept: { items: SaleItems; hidden: string; favourites: string; group: boolean; lists: SaleLists } | null = null;

/**
 * The sale lists of these items in this layout, kept while neither changes. When the items moved
 * by a few rows since the last lists of the same layout, the code index of those lists is carried
 * over to the new ones instead of being built again.
 */
export function saleLists(items: SaleItems, layout: Layout, groupVariants: boolean): SaleLists {
  const hidden = layout.hidden.join('\u0000');
  const favourites = layout.favourites.join('\u0000');
  const sameLayout = kept !== null && kept.hidden === hidden && kept.favourites === favourites && kept.group === groupVariants;
  if (sameLayout && kept!.items === items) return kept!.lists;
  const lists = saleListsOf(items.ordered, items.rows, layout, groupVariants);
  if (sameLayout && items.step && kept!.items.ordered === items.step.from) {
    const shown = notHidden(layout);
    carryCodeIndex(kept!.lists.all, lists.all, items.step.removed.filter(shown), items.step.added.filter(shown));
  }
  kept = { items, hidden, favourites, group: groupVariants, lists };
  return lists;
}

/** Builds the code index of the sale lists in slices while the counter is idle, not on the first scan. */
export async function prepareSaleCodes(lists: SaleLists): Promise<void> {
  await prepareCodeIndex(lists.all, pageSlicer);
  await prepareSearchText(lists.shown, pageSlicer);
}
