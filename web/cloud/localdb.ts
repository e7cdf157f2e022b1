// The computer's copy of the shop records needed to bill offline, and the place where records
// made or changed offline wait to be sent. One IndexedDB database, a store per record kind.
import { openDB, deleteDB, unwrap, type IDBPDatabase } from 'idb';
import { translate } from '../i18n/translate';
import { INSTALL_ID_KEY, randomUuid } from './ids';
import { ensureTenant } from './owner';
import { currentBusinessId, currentUserId } from './session';
import { storedCodeKeys } from '../items/codes';
import type { Product } from '../items/product';
import { saleKeyOf } from '../items/saleKeys';
import { partyKeyOf } from '../parties/list/partyKey';

export const DB_NAME = 'quorvel-local';
export const DB_VERSION = 10;

export const STORES = [
  'contacts', 'products', 'invoices', 'payments', 'itemCategories', 'customFields',
  'restaurantAreas', 'restaurantTables', 'restaurantStations', 'restaurantOrders',
] as const;
export type StoreName = (typeof STORES)[number];
export const META = 'meta';
/** The offline keep's kept replies, queued writes and refused writes, keyed by `id`, each row with its `shop`. */
export const KEEP_STORES = ['keptReads', 'queuedWrites', 'refusedWrites'] as const;
export type KeepStoreName = (typeof KEEP_STORES)[number];
/** Figures typed on a stock count that the count has not taken yet, one row per count `id`. */
export const COUNT_FIGURES = 'countFigures';

export type SyncState = 'pending' | 'synced' | 'error';

export interface LocalRow {
  id: string;
  serverId: string | null;
  _sync: SyncState;
  _error: string | null;
  updatedAt: string;
  deletedAt?: string | null;
  _patch?: Record<string, unknown> | null;
  _base?: string | null;
  _delete?: boolean | null;
  imageDataUrl?: string;
  _imagePending?: boolean;
  tenantId?: string;
  [field: string]: unknown;
}

export interface MetaEntry {
  key: string;
  value: unknown;
}

export interface UnsyncedCounts {
  bills: number;
  other: number;
}

export interface CurrentOwner {
  userId: string | null;
  businessId: string | null;
  name: string | null;
  userName: string | null;
}

export const SHOP_STORAGE_PREFIXES: readonly string[] = [
  'vq-unsent-invoice', 'morvanta.billingPrefs', 'morvanta.invoiceRoundOff', 'morvanta.counterShift', 'vq.w5h.offers',
  'vq.w5f.count.', 'vq.guide.queue', 'vq.recentSearches', 'morvanta.godown.', 'morvanta.hsnDigits', 'vq.snap.',
  'vq.services.', 'vq.kits.', 'vq.tds.payer.', 'morvanta.gstRateNotices.v1', 'morvanta.partyRules',
  'morvanta.tradePrefs', 'morvanta.suggestedTerms.', 'morvanta.barcodeAnswer', 'morvanta.vehicleList.v1', 'vq.pos.',
  'vq.floor.', 'vq.cash-open.', 'vq.held-bills.', 'vq.rest.course.',
];
export const SHOP_SESSION_PREFIXES: readonly string[] = ['vq.parked-bill:'];

export const HIDDEN_SINCE_EVER = '1970-01-01T00:00:00.000Z';

const SYNC_INDEX = 'sync';

/** Indexes of the products store: sellable items by their name-order key, by every code a scan
 *  finds them under, and live variants by their parent. */
export const SALE_NAME_INDEX = 'saleName';
export const SALE_CODE_INDEX = 'saleCode';
export const PARENT_INDEX = 'parent';

/** A product row with the keys its indexes read, worked out from the row itself. */
function withSaleKeys(row: LocalRow): LocalRow {
  const p = row as unknown as Product;
  const key = saleKeyOf(p);
  if (key === undefined) delete row._saleKey; else row._saleKey = key;
  const codes = key === undefined ? [] : storedCodeKeys(p);
  if (codes.length) row._codes = codes; else delete row._codes;
  if (!row.deletedAt && typeof row.parentProductId === 'string' && row.parentProductId) row._parent = row.parentProductId;
  else delete row._parent;
  return row;
}

/** Index of the contacts store: listed customers by their name-order key. */
export const PARTY_NAME_INDEX = 'partyName';

/** A contact row with its name-order key, worked out from the row itself. */
function withPartyKey(row: LocalRow): LocalRow {
  const key = partyKeyOf(row);
  if (key === undefined) delete row._partyKey; else row._partyKey = key;
  return row;
}

/** The row as it is stored: a product or contact keeps its index keys in step with its fields. */
function stored(store: StoreName, row: LocalRow): LocalRow {
  return store === 'products' ? withSaleKeys(row) : store === 'contacts' ? withPartyKey(row) : row;
}

// Contact rows kept before their name-order key existed get it a while after the database opens
// (the app's own first reads go first), a block of rows per transaction with a pause between, so
// the page keeps handling input; until every row has it the customer list reads the whole store.
const PARTY_KEYS_OWED = 'party_keys_owed';
const KEY_BLOCK = 500;
let partyKeysAfterMs = 5000;
let partyKeysFill: Promise<void> = Promise.resolve();

async function fillPartyKeys(db: IDBPDatabase): Promise<void> {
  if ((await db.get(META, PARTY_KEYS_OWED) as MetaEntry | undefined)?.value !== true) return;
  await new Promise((resolve) => setTimeout(resolve, partyKeysAfterMs));
  let after: string | null = null;
  for (;;) {
    const tx = db.transaction('contacts', 'readwrite');
    const rows = (await tx.store.getAll(after === null ? null : IDBKeyRange.lowerBound(after, true), KEY_BLOCK)) as LocalRow[];
    for (const r of rows) {
      const had = r._partyKey;
      if (withPartyKey(r)._partyKey !== had) void tx.store.put(r);
    }
    await tx.done;
    if (rows.length < KEY_BLOCK) break;
    after = rows[rows.length - 1].id;
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  await db.put(META, { key: PARTY_KEYS_OWED, value: false } satisfies MetaEntry);
}

/** Settles once the contact rows kept before the customers' name order existed all have its key. */
export function partyKeysFilled(): Promise<void> {
  return partyKeysFill;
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

// ---- opening -----------------------------------------------------------------------------------

let dbp: Promise<IDBPDatabase> | null = null;

export function localDb(): Promise<IDBPDatabase> {
  if (!dbp) {
    dbp = openDB(DB_NAME, DB_VERSION, {
      // Creates what is missing; never moves data.
      upgrade(db, _old, _new, tx) {
        for (const name of STORES) {
          const store = db.objectStoreNames.contains(name)
            ? tx.objectStore(name)
            : db.createObjectStore(name, { keyPath: 'id' });
          if (!store.indexNames.contains('serverId')) store.createIndex('serverId', 'serverId', { unique: false });
          // Rows by sync state, so the rows still to send are read without the synced ones.
          if (!store.indexNames.contains(SYNC_INDEX)) store.createIndex(SYNC_INDEX, '_sync', { unique: false });
        }
        if (!db.objectStoreNames.contains(META)) db.createObjectStore(META, { keyPath: 'key' });
        for (const name of KEEP_STORES) if (!db.objectStoreNames.contains(name)) db.createObjectStore(name, { keyPath: 'id' });
        // Version 9: a stock count's typed figures.
        if (!db.objectStoreNames.contains(COUNT_FIGURES)) db.createObjectStore(COUNT_FIGURES, { keyPath: 'id' });
        // Version 8: the sale screen's name order, scan codes and variants, kept on every product row.
        if (_old < 8) {
          const products = tx.objectStore('products');
          if (!products.indexNames.contains(SALE_NAME_INDEX)) products.createIndex(SALE_NAME_INDEX, '_saleKey', { unique: false });
          if (!products.indexNames.contains(SALE_CODE_INDEX)) products.createIndex(SALE_CODE_INDEX, '_codes', { unique: false, multiEntry: true });
          if (!products.indexNames.contains(PARENT_INDEX)) products.createIndex(PARENT_INDEX, '_parent', { unique: false });
          const cursor = unwrap(products).openCursor();
          cursor.onsuccess = () => {
            const c = cursor.result;
            if (!c) return;
            c.update(withSaleKeys(c.value as LocalRow));
            c.continue();
          };
        }
        // Version 10: the customer list's name order, kept on every contact row.
        const contacts = tx.objectStore('contacts');
        if (!contacts.indexNames.contains(PARTY_NAME_INDEX)) {
          contacts.createIndex(PARTY_NAME_INDEX, '_partyKey', { unique: false });
          if (_old > 0) void tx.objectStore(META).put({ key: PARTY_KEYS_OWED, value: true } satisfies MetaEntry);
        }
      },
    });
    dbp.catch(() => { dbp = null; });
    partyKeysFill = dbp.then(fillPartyKeys).catch(() => undefined);
  }
  return dbp;
}

// ---- change counters ---------------------------------------------------------------------------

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
const cachedLists = new Map<StoreName, LocalRow[]>();
// The store's version up to which its cached list holds every write, where known.
const cachedAt = new Map<StoreName, number>();
// Rows written since a store's cached list was read, so currentRows can bring it up to date.
const staleRows = new Map<StoreName, Set<string> | 'all'>();
const wipeListeners = new Set<() => void>();
const businessNames = new Map<string, string>();
const userNames = new Map<string, string>();
let responseCacheEmptier: (() => Promise<void> | void) | null = null;

function bump(store: StoreName, ids?: readonly string[]): void {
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

// ---- row checks --------------------------------------------------------------------------------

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

// ---- reading -----------------------------------------------------------------------------------

// A whole store is read a slice of rows at a time, each slice its own request answered in its own
// task, so a store of 100,000 items never holds the page for the whole read; a slice of a thousand
// items was itself a task long enough to delay a keystroke.
const READ_SLICE = 250;

export async function allRaw(store: StoreName): Promise<LocalRow[]> {
  const os = unwrap((await localDb()).transaction(store, 'readonly')).objectStore(store);
  const out: LocalRow[] = [];
  let range: IDBKeyRange | undefined;
  for (;;) {
    const part = (await done(os.getAll(range, READ_SLICE))) as LocalRow[];
    for (const r of part) out.push(r);
    if (part.length < READ_SLICE) return out;
    range = IDBKeyRange.lowerBound(part[part.length - 1].id, true);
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

// ---- local writes ------------------------------------------------------------------------------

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

// ---- sync bookkeeping --------------------------------------------------------------------------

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

// ---- server rows -------------------------------------------------------------------------------

/** Server rows as stored: inactive items and parties and cancelled bills are hidden. */
export function normalise(serverRow: Record<string, unknown>): LocalRow {
  const hidden = Boolean(serverRow.deletedAt) || serverRow.isActive === false || serverRow.status === 'CANCELLED';
  const deletedAt = hidden ? (serverRow.deletedAt ? String(serverRow.deletedAt) : HIDDEN_SINCE_EVER) : null;
  return { ...serverRow, id: String(serverRow.id), _sync: 'synced', deletedAt } as LocalRow;
}

// Rows from the server can always be pulled again, so their transactions need not wait for the
// disk; writes of rows made here keep the default durability.
const PULLED: IDBTransactionOptions = { durability: 'relaxed' };

// A pull hands over thousands of rows at once. Requests go out in slices, the next slice from the
// answer of the last one, so the page stays responsive while the transaction stays busy. (Keeping
// two slices queued gains nothing: the page's own work per request is as large as the database's.)
const SLICE = 200;

function done<T>(r: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

/** Issues count requests slice by slice; out[i], when given, gets the answer of the i-th. */
async function inSlices<T>(count: number, issue: (i: number) => IDBRequest<T>, out?: T[]): Promise<void> {
  for (let start = 0; start < count; start += SLICE) {
    const end = Math.min(start + SLICE, count);
    let last: IDBRequest<T> | undefined;
    // A request refused on the spot throws here; the caller aborts the transaction.
    for (let i = start; i < end; i += 1) {
      const r = issue(i);
      if (out) r.onsuccess = () => { out[i] = r.result; };
      last = r;
    }
    // Requests of a transaction are answered in order, so a slice is through when its last request
    // is; a failure before it aborts the transaction, which fails the last one too. One promise per
    // slice instead of one per request.
    const value = await done(last!);
    if (out) out[end - 1] = value;
  }
}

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
  if (added.length > 0) {
    // One merge of the new rows, in key order, into the kept ones.
    added.sort((a, b) => (a.id < b.id ? -1 : 1));
    const merged: LocalRow[] = new Array(next.length + added.length);
    let a = 0;
    let b = 0;
    for (let k = 0; k < merged.length; k += 1) {
      merged[k] = b >= added.length || (a < next.length && next[a].id < added[b].id) ? next[a++] : added[b++];
    }
    next = merged;
  }
  if (follows && cachedLists.get(store) === before) cachedAt.set(store, Math.max(at!, change.version!));
  else cachedAt.delete(store);
  cachedLists.set(store, next);
  return next;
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

// ---- meta --------------------------------------------------------------------------------------

export async function meta<T = unknown>(key: string): Promise<T | undefined> {
  const entry = (await (await localDb()).get(META, key)) as MetaEntry | undefined;
  return entry?.value as T | undefined;
}

export async function setMeta(key: string, value: unknown): Promise<void> {
  await (await localDb()).put(META, { key, value } satisfies MetaEntry);
}

// ---- owner -------------------------------------------------------------------------------------

export function rememberBusinessNames(list: ReadonlyArray<{ id?: unknown; name?: unknown }>): void {
  for (const b of list) {
    if (b && b.id !== undefined && b.id !== null && typeof b.name === 'string' && b.name !== '') {
      businessNames.set(String(b.id), b.name);
    }
  }
}

export function rememberUserName(userId: string | null | undefined, name: string | null | undefined): void {
  if (!userId || !name) return;
  userNames.set(userId, name);
}

export function currentOwner(): CurrentOwner {
  const userId = currentUserId();
  const businessId = currentBusinessId();
  return {
    userId,
    businessId,
    name: businessId ? businessNames.get(businessId) ?? null : null,
    userName: userId ? userNames.get(userId) ?? null : null,
  };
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

// ---- wipe --------------------------------------------------------------------------------------

export function onWipe(listener: () => void): void {
  wipeListeners.add(listener);
}

/** The response cache registers how to empty itself on a wipe. */
export function setResponseCacheEmptier(fn: (() => Promise<void> | void) | null): void {
  responseCacheEmptier = fn;
}

export function forgetShopStorage(storage: Storage = localStorage, prefixes: readonly string[] = SHOP_STORAGE_PREFIXES): void {
  try {
    const doomed: string[] = [];
    for (let i = 0; i < storage.length; i += 1) {
      const k = storage.key(i);
      if (k !== null && prefixes.some((p) => k.startsWith(p))) doomed.push(k);
    }
    for (const k of doomed) {
      try { storage.removeItem(k); } catch { /* blocked */ }
    }
  } catch {
    /* storage unavailable */
  }
}

export async function wipe(): Promise<void> {
  const db = await localDb();
  const tx = db.transaction([...STORES, ...KEEP_STORES, COUNT_FIGURES, META], 'readwrite');
  const metaStore = tx.objectStore(META);
  // The install id names this computer, not the shop: it outlives every wipe.
  const id = (await metaStore.get(INSTALL_ID_KEY)) as MetaEntry | undefined;
  await Promise.all([...[...STORES, ...KEEP_STORES, COUNT_FIGURES].map((s) => tx.objectStore(s).clear()), metaStore.clear(),
    ...(id ? [metaStore.put(id)] : []), tx.done]);
  cachedLists.clear();
  cachedAt.clear();
  for (const l of [...wipeListeners]) l();
  forgetShopStorage(localStorage, SHOP_STORAGE_PREFIXES);
  try { forgetShopStorage(sessionStorage, SHOP_SESSION_PREFIXES); } catch { /* unavailable */ }
  if (responseCacheEmptier) {
    try { await responseCacheEmptier(); } catch { /* the cache is only a cache */ }
  }
  for (const s of STORES) bump(s);
}

/** Closes and deletes the database and forgets page state; for unit tests. */
export async function resetLocalDbForTests(): Promise<void> {
  if (dbp) {
    try { (await dbp).close(); } catch { /* never opened */ }
  }
  dbp = null;
  await partyKeysFill;
  partyKeysAfterMs = 0;
  await deleteDB(DB_NAME);
  versions.clear();
  listeners.clear();
  cachedLists.clear();
  cachedAt.clear();
  staleRows.clear();
  wholeReads.clear();
  wipeListeners.clear();
  businessNames.clear();
  userNames.clear();
  responseCacheEmptier = null;
}
