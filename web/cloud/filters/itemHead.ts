// The item list's first page read through the store's name order, for a big shop whose items are
// not in memory yet: a whole read of 100,000 items takes seconds (many more on a slow computer),
// and the first page needs only a few dozen of them.
import { unwrap } from 'idb';
import { localDb, SALE_NAME_INDEX, type LocalRow } from '../localdb';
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

/**
 * The first `n` sellable items as `compare` orders them (ties in key order), read by the sale
 * screen's name index, which holds every sellable item in that order: its first `n` plain names and
 * the few names it cannot place. Items kept off sale, which the index leaves out, join once the whole
 * list is read. Null for a small shop, or one with too many names the index cannot place.
 * Nothing here counts the store: a count walks every entry, which at this size takes a second.
 */
export async function readItemHead(n: number, compare: (a: ItemRow, b: ItemRow) => number,
  { from = HEAD_FROM, oddLimit = ODD_LIMIT } = {}): Promise<ItemRow[] | null> {
  const ix = unwrap((await localDb()).transaction('products', 'readonly')).objectStore('products').index(SALE_NAME_INDEX);
  const [big, plain, odd] = await Promise.all([
    holdsAtLeast(ix, from),
    answer(ix.getAll(IDBKeyRange.upperBound(ODD_NAME, true), n)) as Promise<ItemRow[]>,
    answer(ix.getAll(IDBKeyRange.lowerBound(ODD_NAME), oddLimit + 1)) as Promise<ItemRow[]>,
  ]);
  if (!big || odd.length > oddLimit) return null;
  const byKey = (a: ItemRow, b: ItemRow) => compare(a, b) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
  return [...plain, ...odd].sort(byKey).slice(0, n);
}
