// Which stores changed in this window: a version per store, listeners told of every write, and
// each store's cached list with the rows written since it was read.
import type { LocalRow, StoreName } from './schema';

/** What a write changed: the store, and the local keys of the rows written when they are known
 *  (none known: anything in the store may have changed). */
export interface StoreChange {
  store: StoreName;
  ids?: readonly string[];
  /** The store's version this write made. */
  version?: number;
}

const versions = new Map<StoreName, number>();
const listeners = new Set<(change: StoreChange) => void>();
export const cachedLists = new Map<StoreName, LocalRow[]>();
// The store's version up to which its cached list holds every write, where known.
export const cachedAt = new Map<StoreName, number>();
// Rows written since a store's cached list was read, so currentRows can bring it up to date.
export const staleRows = new Map<StoreName, Set<string> | 'all'>();

export function bump(store: StoreName, ids?: readonly string[]): void {
  const version = (versions.get(store) ?? 0) + 1;
  versions.set(store, version);
  const stale = staleRows.get(store);
  if (!ids) staleRows.set(store, 'all');
  else if (stale !== 'all') {
    const set = stale ?? new Set<string>();
    for (const id of ids) set.add(id);
    // Past a few thousand rows a whole read is as quick as reading each again.
    staleRows.set(store, set.size > 5000 ? 'all' : set);
  }
  const change: StoreChange = ids ? { store, ids, version } : { store, version };
  for (const l of [...listeners]) l(change);
}

export function versionOf(store: StoreName): number {
  return versions.get(store) ?? 0;
}

/** Every listener hears of every write, told which store (and where known which rows) changed. */
export function subscribe(listener: (change: StoreChange) => void): () => void {
  listeners.add(listener);
  return () => { listeners.delete(listener); };
}

export function forgetChanges(): void {
  versions.clear();
  listeners.clear();
  cachedLists.clear();
  cachedAt.clear();
  staleRows.clear();
}
