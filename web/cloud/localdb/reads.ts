// Reading the local database: whole stores a slice at a time, rows by key, index or sync state, and
// the counts of what is still to be sent.
import { type IDBPDatabase, unwrap } from 'idb';
import { cachedAt, cachedLists, staleRows, type StoreChange, versionOf } from './changes';
import { meta } from './meta';
import { done, inSlices } from './requests';
import { pageSlicer } from '../../shell/slices';
import {
  localDb, type LocalRow, META, type MetaEntry, PARTY_KEYS_OWED, PARTY_NAME_INDEX, type StoreName, STORES,
  SYNC_INDEX, type UnsyncedCounts,
} from './schema';

export function keepLocal(row: LocalRow | null | undefined): boolean {
  return Boolean(row) && row!._sync !== 'synced';
}

export function owed(row: LocalRow | null | undefined): boolean {
  if (!row || row._sync !== 'pending') return false;
  if (!row.deletedAt) return true;
  return row._delete === true && Boolean(row.serverId);
}

function isUnsent(row: LocalRow): boolean {
  return row._sync !== 'synced' && (!row.deletedAt || row._delete === true);
}

// A whole store is read a slice of rows at a time, each slice its own request answered in its own
// task, so a store of 100,000 items never holds the page for the whole read; a slice of a thousand
// items was itself a task long enough to delay a keystroke.
const READ_SLICE = 250;

export async function allRaw(store: StoreName): Promise<LocalRow[]> {
  const db = await localDb();
  let os = unwrap(db.transaction(store, 'readonly')).objectStore(store);
  const out: LocalRow[] = [];
  let range: IDBKeyRange | undefined;
  for (;;) {
    const part = (await done(os.getAll(range, READ_SLICE))) as LocalRow[];
    for (const r of part) out.push(r);
    if (part.length < READ_SLICE) return out;
    range = IDBKeyRange.lowerBound(part[part.length - 1].id, true);
    // Every few milliseconds the read gives way, and waits while the clerk waits on the screen (the
    // counter opening after the PIN): a big shop's read after a reload held that open. It goes on
    // from the last key in a new transaction; a write meanwhile bumps the store's version, so its
    // rows are read again by those who follow the store.
    if (pageSlicer.due()) {
      await pageSlicer.pause();
      os = unwrap(db.transaction(store, 'readonly')).objectStore(store);
    }
  }
}

/** Rows whose sync state is not "synced" (pending and refused ones), through the sync index. */
async function notSyncedRows(store: StoreName, db?: IDBPDatabase): Promise<LocalRow[]> {
  const index = unwrap((db ?? await localDb()).transaction(store, 'readonly')).objectStore(store).index(SYNC_INDEX);
  const [below, above] = await Promise.all([
    done(index.getAll(IDBKeyRange.upperBound('synced', true))),
    done(index.getAll(IDBKeyRange.lowerBound('synced', true))),
  ]);
  return [...below, ...above] as LocalRow[];
}

// A whole read asked for while one of the same store is under way, with nothing written since it
// began, shares it: at a big shop's scale two at once hold the page twice as long.
const wholeReads = new Map<StoreName, { version: number; rows: Promise<LocalRow[]> }>();

export function all(store: StoreName): Promise<LocalRow[]> {
  const going = wholeReads.get(store);
  if (going && going.version === versionOf(store)) return going.rows;
  staleRows.delete(store);
  const from = versionOf(store);
  const rows = allRaw(store).then((raw) => {
    const shown = raw.filter((r) => !r.deletedAt);
    cachedLists.set(store, shown);
    cachedAt.set(store, from);
    return shown;
  });
  const mine = { version: versionOf(store), rows };
  wholeReads.set(store, mine);
  const done = () => { if (wholeReads.get(store) === mine) wholeReads.delete(store); };
  rows.then(done, done);
  return rows;
}

/**
 * What all answers, from the cached list brought up to date with the rows written in this window
 * since it was read (only those are read again); the whole store when there is no such list.
 */
export async function currentRows(store: StoreName): Promise<LocalRow[]> {
  const kept = cachedLists.get(store);
  const stale = staleRows.get(store);
  if (!kept || stale === 'all') return (await all(store)).slice();
  staleRows.delete(store);
  if (!stale || stale.size === 0) return kept.slice();
  return (await rowsAfter(store, kept, { store, ids: [...stale] })).slice();
}

export function cached(store: StoreName): LocalRow[] | undefined {
  return cachedLists.get(store);
}

/** The cached list when it holds every write this window made to the store, so a new follower need not read it again. */
export function keptRows(store: StoreName): LocalRow[] | undefined {
  const kept = cachedLists.get(store);
  return kept && cachedAt.get(store) === versionOf(store) ? kept : undefined;
}

/** Rows in an index's order within a range, at most `limit` of them. */
export async function rowsByIndex(store: StoreName, index: string, range: IDBKeyRange | null, limit: number): Promise<LocalRow[]> {
  const ix = unwrap((await localDb()).transaction(store, 'readonly')).objectStore(store).index(index);
  return (await done(ix.getAll(range, limit))) as LocalRow[];
}

/**
 * How many rows an index holds, counted no further than `limit`: a full count walks every entry,
 * which at a big shop's scale holds the database for seconds while the screen waits.
 */
export async function countByIndexUpTo(store: StoreName, index: string, limit: number): Promise<number> {
  const ix = unwrap((await localDb()).transaction(store, 'readonly')).objectStore(store).index(index);
  return ((await done(ix.getAllKeys(null, limit))) as IDBValidKey[]).length;
}

/** The rows under any of these keys of an index, each once, read in one transaction. */
export async function rowsUnderKeys(store: StoreName, index: string, keys: readonly string[]): Promise<LocalRow[]> {
  if (keys.length === 0) return [];
  const ix = unwrap((await localDb()).transaction(store, 'readonly')).objectStore(store).index(index);
  const found = (await Promise.all(keys.map((k) => done(ix.getAll(k))))) as LocalRow[][];
  const byId = new Map<string, LocalRow>();
  for (const list of found) for (const r of list) byId.set(r.id, r);
  return [...byId.values()];
}

/** Which of these keys of an index hold at least one row, read in one transaction. */
export async function keysHeld(store: StoreName, index: string, keys: readonly string[]): Promise<Set<string>> {
  if (keys.length === 0) return new Set();
  const ix = unwrap((await localDb()).transaction(store, 'readonly')).objectStore(store).index(index);
  const counts = await Promise.all(keys.map((k) => done(ix.count(k))));
  return new Set(keys.filter((_, i) => counts[i] > 0));
}

export async function get(store: StoreName, id: string): Promise<LocalRow | undefined> {
  return (await (await localDb()).get(store, id)) as LocalRow | undefined;
}

/** Rows owed to the cloud, in key order. */
export async function pending(store: StoreName): Promise<LocalRow[]> {
  const index = unwrap((await localDb()).transaction(store, 'readonly')).objectStore(store).index(SYNC_INDEX);
  return ((await done(index.getAll('pending'))) as LocalRow[]).filter(owed);
}

export async function rejected(store: StoreName): Promise<LocalRow[]> {
  const index = unwrap((await localDb()).transaction(store, 'readonly')).objectStore(store).index(SYNC_INDEX);
  return (await done(index.getAll('error'))) as LocalRow[];
}

async function byServerId(store: StoreName, serverId: string): Promise<LocalRow | undefined> {
  return (await (await localDb()).getFromIndex(store, 'serverId', serverId)) as LocalRow | undefined;
}

export async function localIdOf(store: StoreName, id: string): Promise<string | null> {
  const own = await get(store, id);
  if (own) return own.id;
  return (await byServerId(store, id))?.id ?? null;
}

export async function idsOf(store: StoreName, id: string):
  Promise<{ localId: string | null; serverId: string | null; row: LocalRow | undefined }> {
  const own = await get(store, id);
  if (own) return { localId: own.id, serverId: own.serverId ?? null, row: own };
  const viaServer = await byServerId(store, id);
  if (viaServer) return { localId: viaServer.id, serverId: id, row: viaServer };
  return { localId: null, serverId: id, row: undefined };
}

/**
 * The start of the customers' name order in one read: the first `limit` rows keyed below `odd` and
 * the rows keyed from `odd` on (at most `oddLimit` + 1 of them); null while rows kept before the
 * order still lack their key. How many rows the order holds is a read of its own (partyNameCount):
 * a count walks every entry, which at a big shop's scale takes far longer than the rows.
 */
export async function partyNameHead(limit: number, odd: string, oddLimit: number):
  Promise<{ plain: LocalRow[]; odd: LocalRow[] } | null> {
  const tx = unwrap((await localDb()).transaction(['contacts', META], 'readonly'));
  const ix = tx.objectStore('contacts').index(PARTY_NAME_INDEX);
  const [owed, plain, oddRows] = await Promise.all([
    done(tx.objectStore(META).get(PARTY_KEYS_OWED)), done(ix.getAll(IDBKeyRange.upperBound(odd, true), limit)),
    done(ix.getAll(IDBKeyRange.lowerBound(odd), oddLimit + 1)),
  ]);
  if ((owed as MetaEntry | undefined)?.value === true) return null;
  return { plain: plain as LocalRow[], odd: oddRows as LocalRow[] };
}

/** How many rows the customers' name order holds; null while rows kept before it still lack their key. */
export async function partyNameCount(): Promise<number | null> {
  const tx = unwrap((await localDb()).transaction(['contacts', META], 'readonly'));
  const [owed, count] = await Promise.all([
    done(tx.objectStore(META).get(PARTY_KEYS_OWED)), done(tx.objectStore('contacts').index(PARTY_NAME_INDEX).count()),
  ]);
  return (owed as MetaEntry | undefined)?.value === true ? null : count;
}

/** The rows stored under these keys, in one read; a missing key answers undefined. */
export async function getMany(store: StoreName, ids: readonly string[]): Promise<Array<LocalRow | undefined>> {
  if (ids.length === 0) return [];
  const tx = unwrap((await localDb()).transaction(store, 'readonly'));
  const out: Array<LocalRow | undefined> = new Array(ids.length);
  await inSlices(ids.length, (i) => tx.objectStore(store).get(ids[i]), out);
  return out;
}

/** Where key sits in rows kept in key order (as all answers them): its index, or where it goes. */
function keySlot(rows: readonly LocalRow[], key: string): { at: number; found: boolean } {
  let lo = 0;
  let hi = rows.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (rows[mid].id < key) lo = mid + 1; else hi = mid;
  }
  return { at: lo, found: lo < rows.length && rows[lo].id === key };
}

/**
 * Rows kept in key order with new rows (keys they do not hold) put in their places. Each new
 * row's place is found by a binary search and the kept rows between are copied as they are: a
 * merge comparing every kept row cost a pulled chunk a pass of string compares over the store.
 */
export function mergeByKey(kept: readonly LocalRow[], added: LocalRow[]): LocalRow[] {
  added.sort((a, b) => (a.id < b.id ? -1 : 1));
  const out: LocalRow[] = new Array(kept.length + added.length);
  let from = 0;
  let k = 0;
  for (const row of added) {
    let lo = from;
    let hi = kept.length;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (kept[mid].id < row.id) lo = mid + 1; else hi = mid;
    }
    for (let i = from; i < lo; i += 1) out[k++] = kept[i];
    out[k++] = row;
    from = lo;
  }
  for (let i = from; i < kept.length; i += 1) out[k++] = kept[i];
  return out;
}

/**
 * The shown rows of a store after a change, as all would answer them: when the change names its
 * rows only those are read and put in place of the old ones; otherwise the whole store is read.
 * The answer is also kept as the store's cached list.
 */
export async function rowsAfter(store: StoreName, before: readonly LocalRow[] | undefined, change: StoreChange): Promise<LocalRow[]> {
  if (!before || !change.ids || change.store !== store) return all(store);
  const ids = [...new Set(change.ids)];
  if (ids.length === 0) return before as LocalRow[];
  // The cached list stays known current when this change is the next one after it (or one it already held).
  const at = cachedAt.get(store);
  const follows = before === cachedLists.get(store) && at !== undefined && change.version !== undefined && at >= change.version - 1;
  const fresh = await getMany(store, ids);
  let next = before.slice();
  const gone = new Set<string>();
  const added: LocalRow[] = [];
  ids.forEach((id, i) => {
    const row = fresh[i];
    const slot = keySlot(before, id);
    const shown = Boolean(row) && !row!.deletedAt;
    if (slot.found) {
      if (shown) next[slot.at] = row!; else gone.add(id);
    } else if (shown) {
      added.push(row!);
    }
  });
  if (gone.size > 0) next = next.filter((r) => !gone.has(r.id));
  if (added.length > 0) next = mergeByKey(next, added);
  if (follows && cachedLists.get(store) === before) cachedAt.set(store, Math.max(at!, change.version!));
  else cachedAt.delete(store);
  cachedLists.set(store, next);
  return next;
}

/** Length of every shop's `field` list in a meta entry shaped {shops: {<shop>: {...}}}. */
async function perShopCount(key: string, field: string): Promise<number> {
  try {
    const v = await meta<{ shops?: Record<string, Record<string, unknown>> }>(key);
    const shops = v && typeof v === 'object' && v.shops && typeof v.shops === 'object' ? v.shops : {};
    let n = 0;
    for (const s of Object.values(shops)) {
      const list = s && typeof s === 'object' ? s[field] : null;
      if (Array.isArray(list)) n += list.length;
    }
    return n;
  } catch {
    return 0;
  }
}

/** Rows of one store not yet in step with the cloud, counted as countUnsynced counts them. */
export async function countUnsentIn(store: StoreName): Promise<number> {
  return (await notSyncedRows(store)).filter(isUnsent).length;
}

export async function countUnsynced(): Promise<UnsyncedCounts> {
  const db = await localDb();
  let bills = 0;
  let other = 0;
  await Promise.all(STORES.map(async (name) => {
    const n = (await notSyncedRows(name, db)).filter(isUnsent).length;
    if (name === 'invoices') bills += n; else other += n;
  }));
  other += await perShopCount('delivery_marks_v1', 'pending');
  other += await (await localDb()).count('queuedWrites').catch(() => 0);
  other += await perShopCount('rx_photos_v1', 'pending');
  return { bills, other };
}

export function forgetWholeReads(): void {
  wholeReads.clear();
}
