// The item list's first page read through the store's name order, for a big shop whose items are
// not in memory yet: a whole read of 100,000 items takes seconds (many more on a slow computer),
// and the first page needs only a few dozen of them.
import { unwrap } from 'idb';
import { localDb, SALE_NAME_INDEX, type LocalRow } from '../localdb';
import { ODD_NAME } from '../keys/saleKeys';

type ItemRow = LocalRow & { name?: unknown };

/** The first rows of the list in its order, and how many active items the store holds. */
export interface ItemHead { rows: ItemRow[]; count: number }

/** Below this many items the whole read is as quick as the head. */
export const HEAD_FROM = 5000;
// Rows outside the sale order (inactive, not for sale, deleted) and names it cannot place are read
// whole; past this many of either the list waits for the whole read instead.
const OUTSIDE_LIMIT = 2000;

const answer = <T>(r: IDBRequest<T>): Promise<T> => new Promise((resolve, reject) => {
  r.onsuccess = () => resolve(r.result);
  r.onerror = () => reject(r.error);
});

const shownActive = (r: LocalRow | undefined): r is LocalRow => !!r && !r.deletedAt && r.isActive !== false;

/**
 * The first `n` active items as `compare` orders them (ties in key order), read by the sale screen's
 * name index: every sellable item is under it in the same order, so the first `n` plain names there,
 * the few names it cannot place and the few items outside it hold the list's first page. Null for
 * a small shop, or when too many items lie outside that order to read them apart.
 */
export async function readItemHead(n: number, compare: (a: ItemRow, b: ItemRow) => number,
  { from = HEAD_FROM, outsideLimit = OUTSIDE_LIMIT } = {}): Promise<ItemHead | null> {
  const tx = unwrap((await localDb()).transaction('products', 'readonly'));
  const os = tx.objectStore('products');
  const ix = os.index(SALE_NAME_INDEX);
  const [total, sellable] = await Promise.all([answer(os.count()), answer(ix.count())]);
  if (total < from) return null;
  let outside: LocalRow[] = [];
  if (sellable < total) {
    if (total - sellable > outsideLimit) return null;
    // Keys only: far cheaper than the rows, and the difference names the rows outside the order.
    const [all, inOrder] = await Promise.all([answer(os.getAllKeys()), answer(ix.getAllKeys())]);
    const under = new Set(inOrder as IDBValidKey[]);
    const others = (all as IDBValidKey[]).filter((k) => !under.has(k));
    if (others.length > outsideLimit) return null;
    outside = (await Promise.all(others.map((k) => answer(os.get(k))))).filter(shownActive) as LocalRow[];
  }
  const [plain, odd] = await Promise.all([
    answer(ix.getAll(IDBKeyRange.upperBound(ODD_NAME, true), n)),
    answer(ix.getAll(IDBKeyRange.lowerBound(ODD_NAME), outsideLimit + 1)),
  ]) as [LocalRow[], LocalRow[]];
  if (odd.length > outsideLimit) return null;
  const byKey = (a: ItemRow, b: ItemRow) => compare(a, b) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
  const rows = [...plain, ...odd, ...outside].sort(byKey).slice(0, n);
  return { rows, count: sellable + outside.length };
}
