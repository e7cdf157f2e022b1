// The item list's first page read through the store's name order, for a big shop whose items are
// not in memory yet: a whole read of 100,000 items takes seconds (many more on a slow computer),
// and the first page needs only a few dozen of them.
import { unwrap } from 'idb';
import { keptRows, localDb, SALE_NAME_INDEX, versionOf, type LocalRow } from '../localdb';
import { ODD_NAME } from '../keys/saleKeys';

type ItemRow = LocalRow & { name?: unknown };

/** Below this many sellable items the whole read is as quick as the head. */
export const HEAD_FROM = 5000;
// Names the index cannot place are read whole and put in place; past this many the list waits for
// the whole read instead.
const ODD_LIMIT = 2000;

const answer = <T>(r: IDBRequest<T>): Promise<T> => new Promise((resolve, reject) => {
  r.onsuccess = () => resolve(r.result);
  r.onerror = () => reject(r.error);
});

/** Whether the index holds at least `n` entries, found by stepping a key cursor over them (a count walks them all). */
const holdsAtLeast = (ix: IDBIndex, n: number): Promise<boolean> => new Promise((resolve, reject) => {
  const c = ix.openKeyCursor();
  let stepped = false;
  c.onsuccess = () => {
    if (!c.result) { resolve(false); return; }
    if (stepped || n <= 1) { resolve(true); return; }
    stepped = true;
    c.result.advance(n - 1);
  };
  c.onerror = () => reject(c.error);
});

/** The item list's page: the rows its first open shows. */
export const ITEM_PAGE = 20;

type HeadOpts = { from?: number; oddLimit?: number };

/** The index's first `n` plain names and its names it cannot place (null: read the whole list instead). */
async function headRows(n: number, from: number, oddLimit: number): Promise<ItemRow[] | null> {
  const ix = unwrap((await localDb()).transaction('products', 'readonly')).objectStore('products').index(SALE_NAME_INDEX);
  const [big, plain, odd] = await Promise.all([
    holdsAtLeast(ix, from),
    answer(ix.getAll(IDBKeyRange.upperBound(ODD_NAME, true), n)) as Promise<ItemRow[]>,
    answer(ix.getAll(IDBKeyRange.lowerBound(ODD_NAME), oddLimit + 1)) as Promise<ItemRow[]>,
  ]);
  return !big || odd.length > oddLimit ? null : [...plain, ...odd];
}

// A read begun as the list's desk was asked for, alongside the desk's code, taken by the list's
// first render: the rows are the same as long as nothing wrote the items since it began.
const EARLY_MS = 3000;
let early: { key: string; version: number; at: number; rows: Promise<ItemRow[] | null> } | null = null;
const now = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());

// The last first page read, with the items' version when its read began: while nothing has written
// the items since, the list opened again shows it in its first render.
let last: { key: string; version: number; rows: ItemRow[] } | null = null;
const lastFits = (key: string) => last !== null && last.key === key && last.version === versionOf('products');

/** Starts the read of the list's first page before the list is drawn, unless the items or that page are in memory already. */
export function readItemHeadEarly(n: number = ITEM_PAGE, { from = HEAD_FROM, oddLimit = ODD_LIMIT }: HeadOpts = {}): void {
  const key = `${n}/${from}/${oddLimit}`;
  if (keptRows('products') || lastFits(key)) return;
  const version = versionOf('products');
  if (early && early.key === key && early.version === version && now() - early.at < EARLY_MS) return;
  const rows = headRows(n, from, oddLimit);
  // Read before the list's first render, it is that render's page.
  rows.then((got) => { if (got) last = { key, version, rows: got }; }, () => undefined);
  early = { key, version, at: now(), rows };
}

function takeEarly(key: string): Promise<ItemRow[] | null> | null {
  const e = early;
  early = null;
  return e && e.key === key && e.version === versionOf('products') && now() - e.at < EARLY_MS ? e.rows : null;
}

/**
 * The first `n` sellable items as `compare` orders them (ties in key order), read by the sale
 * screen's name index, which holds every sellable item in that order: its first `n` plain names and
 * the few names it cannot place. Items kept off sale, which the index leaves out, join once the whole
 * list is read. Null for a small shop, or one with too many names the index cannot place.
 * Nothing here counts the store: a count walks every entry, which at this size takes a second.
 */
export async function readItemHead(n: number, compare: (a: ItemRow, b: ItemRow) => number,
  { from = HEAD_FROM, oddLimit = ODD_LIMIT }: HeadOpts = {}): Promise<ItemRow[] | null> {
  const key = `${n}/${from}/${oddLimit}`;
  const taken = early !== null && early.key === key ? early.version : versionOf('products');
  const rows = await (takeEarly(key) ?? headRows(n, from, oddLimit));
  if (!rows) return null;
  last = { key, version: taken, rows };
  return ordered(rows, n, compare);
}

/** What readItemHead gave last, when nothing has written the items since its read began; else null. */
export function keptItemHead(n: number, compare: (a: ItemRow, b: ItemRow) => number,
  { from = HEAD_FROM, oddLimit = ODD_LIMIT }: HeadOpts = {}): ItemRow[] | null {
  const key = `${n}/${from}/${oddLimit}`;
  return lastFits(key) ? ordered(last!.rows, n, compare) : null;
}

function ordered(rows: readonly ItemRow[], n: number, compare: (a: ItemRow, b: ItemRow) => number): ItemRow[] {
  const byKey = (a: ItemRow, b: ItemRow) => compare(a, b) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
  return [...rows].sort(byKey).slice(0, n);
}
