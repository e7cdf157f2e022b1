// Writing the local database: rows made or changed here (owed to the cloud), their sync
// bookkeeping, and rows from the cloud put in place.
import { unwrap } from 'idb';
import { translate } from '../../i18n/translate';
import { randomUuid } from '../ids';
import { ensureTenant } from '../owner';
import { bump, cachedAt, cachedLists } from './changes';
import { get, keepLocal } from './reads';
import { done, inSlices, SLICE } from './requests';
import { HIDDEN_SINCE_EVER, localDb, type LocalRow, stored, type StoreName } from './schema';

function nowIso(): string {
  return new Date().toISOString();
}

export async function createLocal(store: StoreName, fields: Record<string, unknown>): Promise<LocalRow> {
  await ensureTenant();
  const row: LocalRow = {
    ...fields, id: randomUuid(), serverId: null, _sync: 'pending', _error: null, updatedAt: nowIso(),
  };
  await (await localDb()).put(store, stored(store, row));
  bump(store, [row.id]);
  return row;
}

export async function updateLocal(store: StoreName, id: string, changes: Record<string, unknown>,
  patchFields: Record<string, unknown> = changes): Promise<LocalRow | undefined> {
  await ensureTenant();
  const old = await get(store, id);
  if (!old) return undefined;
  const row: LocalRow = { ...old, ...changes, id: old.id, _sync: 'pending', _error: null, updatedAt: nowIso() };
  if (old.serverId) {
    row._patch = { ...(old._patch ?? {}), ...patchFields };
    row._base = old._base ?? old.updatedAt ?? null;
  }
  await (await localDb()).put(store, stored(store, row));
  bump(store, [row.id]);
  return row;
}

export async function deleteLocal(store: StoreName, id: string): Promise<void> {
  await ensureTenant();
  const old = await get(store, id);
  if (!old) return;
  if (store === 'invoices' && old.offline) {
    throw new Error(translate('A bill with an offline number cannot be deleted; cancel it once it has synced.'));
  }
  const t = nowIso();
  const row: LocalRow = old.serverId
    ? { ...old, deletedAt: t, updatedAt: t, _delete: true, _sync: 'pending', _error: null }
    : { ...old, deletedAt: t, updatedAt: t };
  await (await localDb()).put(store, stored(store, row));
  bump(store, [row.id]);
}

async function mergeRow(store: StoreName, id: string, change: (row: LocalRow) => LocalRow): Promise<void> {
  const old = await get(store, id);
  if (!old) return;
  await (await localDb()).put(store, stored(store, change(old)));
  bump(store, [old.id]);
}

export function checkpointServerId(store: StoreName, id: string, serverId: string): Promise<void> {
  return mergeRow(store, id, (r) => ({ ...r, serverId }));
}

export function markSynced(store: StoreName, id: string, serverId: string, extra: Record<string, unknown> = {}): Promise<void> {
  return mergeRow(store, id, (r) => ({
    ...r, ...extra, id: r.id, serverId, _patch: null, _base: null, _delete: null, _sync: 'synced', _error: null,
  }));
}

export function markError(store: StoreName, id: string, message: string): Promise<void> {
  return mergeRow(store, id, (r) => ({ ...r, _sync: 'error', _error: message }));
}

export function retryLocal(store: StoreName, id: string): Promise<void> {
  return mergeRow(store, id, (r) => ({ ...r, _sync: 'pending', _error: null }));
}

export function rebaseLocal(store: StoreName, id: string, base: string | null): Promise<void> {
  return mergeRow(store, id, (r) => ({ ...r, _base: base }));
}

export function clearImageQueue(productId: string): Promise<void> {
  return mergeRow('products', productId, (r) => ({ ...r, _imagePending: false }));
}

/** Server rows as stored: inactive items and parties and cancelled bills are hidden. */
export function normalise(serverRow: Record<string, unknown>): LocalRow {
  const hidden = Boolean(serverRow.deletedAt) || serverRow.isActive === false || serverRow.status === 'CANCELLED';
  const deletedAt = hidden ? (serverRow.deletedAt ? String(serverRow.deletedAt) : HIDDEN_SINCE_EVER) : null;
  return { ...serverRow, id: String(serverRow.id), _sync: 'synced', deletedAt } as LocalRow;
}

// Rows from the server can always be pulled again, so their transactions need not wait for the
// disk; writes of rows made here keep the default durability.
const PULLED: IDBTransactionOptions = { durability: 'relaxed' };

/**
 * For each id of a chunk: the local row linked to that server id, and the row stored under that
 * key. Ids are read in sorted groups with one bounded range read of the index each, all groups'
 * reads issued at once; a group whose range holds many other rows falls back to one look-up per
 * id. Nothing is written before all reads are answered, so every answer is the state before the
 * chunk.
 */
async function chunkLookups(os: IDBObjectStore, index: IDBIndex, ids: string[]):
  Promise<{ linked: (i: number) => LocalRow | undefined; same: (i: number) => LocalRow | undefined }> {
  const linked = new Map<string, LocalRow>();
  const same = new Map<string, LocalRow>();
  const order = [...new Set(ids)].sort();
  const groups: string[][] = [];
  for (let start = 0; start < order.length; start += SLICE) groups.push(order.slice(start, start + SLICE));
  const ranges = groups.map((group) => IDBKeyRange.bound(group[0], group[group.length - 1]));
  const byServer = (await Promise.all(groups.map((group, g) => done(index.getAll(ranges[g], 4 * group.length))))) as LocalRow[][];
  const crowded: string[] = [];
  const open: number[] = [];
  groups.forEach((group, g) => {
    if (byServer[g].length >= 4 * group.length) {
      crowded.push(...group);
      return;
    }
    // index.get answers the first row in index order; keep the first of any duplicates the same way.
    for (const r of byServer[g]) if (!linked.has(String(r.serverId))) linked.set(String(r.serverId), r);
    if (group.some((id) => !linked.has(id))) open.push(g);
  });
  // Keys stored under ids no row links to; a group whose ids are all linked (rows pulled before) needs no read.
  const keys = await Promise.all(open.map((g) => done(os.getAllKeys(ranges[g], 4 * groups[g].length))));
  const unlinkedKeys: string[] = [];
  open.forEach((g, n) => {
    const group = groups[g];
    // A crowded key range: read each open id on its own (a missing one answers nothing).
    const stored = keys[n].length >= 4 * group.length ? null : new Set(keys[n].map(String));
    for (const id of group) if (!linked.has(id) && (!stored || stored.has(id))) unlinkedKeys.push(id);
  });
  if (crowded.length > 0) {
    const found: Array<LocalRow | undefined> = new Array(crowded.length);
    await inSlices(crowded.length, (i) => index.get(crowded[i]), found);
    crowded.forEach((id, i) => { if (found[i]) linked.set(id, found[i]!); else unlinkedKeys.push(id); });
  }
  const rows: Array<LocalRow | undefined> = new Array(unlinkedKeys.length);
  await inSlices(unlinkedKeys.length, (i) => os.get(unlinkedKeys[i]), rows);
  unlinkedKeys.forEach((id, i) => { if (rows[i]) same.set(id, rows[i]!); });
  return { linked: (i) => linked.get(ids[i]), same: (i) => same.get(ids[i]) };
}

const PLAIN_OBJECT = Object.prototype;
const PLAIN_ARRAY = Array.prototype;

/**
 * Whether storing a would leave exactly b in the store: same keys in the same order and equal
 * plain data. Anything but plain objects, arrays and primitives counts as different.
 */
function sameData(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  const proto = Object.getPrototypeOf(a);
  if ((proto !== PLAIN_OBJECT && proto !== PLAIN_ARRAY) || Object.getPrototypeOf(b) !== proto) return false;
  if (proto === PLAIN_ARRAY && (a as unknown[]).length !== (b as unknown[]).length) return false;
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  if (ka.length !== kb.length) return false;
  for (let i = 0; i < ka.length; i += 1) {
    const k = ka[i];
    if (k !== kb[i] || !sameData((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k])) return false;
  }
  return true;
}

/**
 * Writes one chunk: pulled rows merged into their local rows, owed rows left alone; answers how
 * many rows were taken. A row the store already holds exactly as it would be written is taken but
 * not written again: a pull that starts over brings mostly unchanged rows, and a put costs far more
 * than the comparison. Rows are merged a slice at a time between the slices of puts, so no long
 * stretch of merging holds the page.
 */
async function writeChunk(os: IDBObjectStore, rows: readonly LocalRow[]): Promise<{ accepted: number; written: string[] }> {
  const ids = rows.map((r) => String(r.id));
  const store = os.name as StoreName;
  const known = await chunkLookups(os, os.index('serverId'), ids);
  // What each key holds after the writes so far, so a later duplicate compares with that.
  const latest = new Map<string, LocalRow>();
  let accepted = 0;
  let slice: LocalRow[] = [];
  const flush = async () => {
    const writes = slice;
    slice = [];
    await inSlices(writes.length, (i) => os.put(writes[i]));
  };
  for (let i = 0; i < rows.length; i += 1) {
    const r = rows[i];
    const sid = ids[i];
    const linked = known.linked(i);
    let next: LocalRow;
    if (linked) {
      if (keepLocal(linked)) continue;
      next = { ...linked, ...r, id: linked.id, serverId: sid, _sync: 'synced', _error: null };
      stored(store, next);
      accepted += 1;
      if (sameData(next, latest.get(linked.id) ?? linked)) continue;
    } else {
      if (keepLocal(known.same(i))) continue;
      next = { ...r, id: sid, serverId: sid, _sync: 'synced', _error: null };
      stored(store, next);
      accepted += 1;
    }
    slice.push(next);
    latest.set(next.id, next);
    if (slice.length === SLICE) await flush();
  }
  await flush();
  return { accepted, written: [...latest.keys()] };
}

export async function applyServerRows(store: StoreName, rows: readonly LocalRow[]): Promise<number> {
  if (rows.length === 0) return 0;
  const db = await localDb();
  const wrapped = db.transaction(store, 'readwrite', PULLED);
  // Its own completion promise rejects when the chunk is rolled back; the failure is thrown below.
  wrapped.done.catch(() => undefined);
  const tx = unwrap(wrapped);
  const finished = new Promise<void>((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error ?? new DOMException('Transaction aborted', 'AbortError'));
  });
  finished.catch(() => undefined);
  const os = tx.objectStore(store);
  let result: { accepted: number; written: string[] };
  try {
    result = await writeChunk(os, rows);
  } catch (error) {
    // Nothing half-applied: the next pull brings the same rows again.
    try { tx.abort(); } catch { /* already finished */ }
    throw error;
  }
  await finished;
  // Rows taken but unchanged were not written: listeners hear only of the rows that were, and
  // of nothing when none was (the store is as it was).
  if (result.written.length > 0) bump(store, result.written);
  return result.accepted;
}

export async function putRows(store: StoreName, rows: readonly LocalRow[]): Promise<number> {
  if (rows.length === 0) return 0;
  const tx = (await localDb()).transaction(store, 'readwrite');
  await Promise.all([...rows.map((r) => tx.store.put(store === 'products' || store === 'contacts' ? stored(store, { ...r }) : r)), tx.done]);
  bump(store, rows.map((r) => r.id));
  return rows.length;
}

export async function dropSynced(store: StoreName): Promise<number> {
  const tx = (await localDb()).transaction(store, 'readwrite');
  let count = 0;
  for (let cursor = await tx.store.openCursor(); cursor; cursor = await cursor.continue()) {
    if ((cursor.value as LocalRow)._sync === 'synced') {
      await cursor.delete();
      count += 1;
    }
  }
  await tx.done;
  cachedLists.delete(store);
  cachedAt.delete(store);
  bump(store);
  return count;
}
