// The local database's shape: its stores, their indexes and the keys kept on rows for them, and
// opening it (each version creates what is missing and never moves data).
import { type IDBPDatabase, openDB, unwrap } from 'idb';
import { type CodedRow, storedCodeKeys } from '../keys/codeKeys';
import { partyKeyOf } from '../keys/partyKey';
import { type SaleKeyed, saleKeyOf } from '../keys/saleKeys';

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

export const HIDDEN_SINCE_EVER = '1970-01-01T00:00:00.000Z';

export const SYNC_INDEX = 'sync';

/** Indexes of the products store: sellable items by their name-order key, by every code a scan
 *  finds them under, and live variants by their parent. */
export const SALE_NAME_INDEX = 'saleName';
export const SALE_CODE_INDEX = 'saleCode';
export const PARENT_INDEX = 'parent';

/** A product row with the keys its indexes read, worked out from the row itself. */
function withSaleKeys(row: LocalRow): LocalRow {
  const p = row as CodedRow & SaleKeyed;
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
/** Up to this many kept contacts an upgrade makes the name order's index (about 70 ms); past it the store goes without. */
export const PARTY_INDEX_AT_UPGRADE = 2000;

/** A contact row with its name-order key, worked out from the row itself. */
function withPartyKey(row: LocalRow): LocalRow {
  const key = partyKeyOf(row);
  if (key === undefined) delete row._partyKey; else row._partyKey = key;
  return row;
}

/** The row as it is stored: a product or contact keeps its index keys in step with its fields. */
export function stored(store: StoreName, row: LocalRow): LocalRow {
  return store === 'products' ? withSaleKeys(row) : store === 'contacts' ? withPartyKey(row) : row;
}

// Contact rows kept before their name-order key existed get it a while after the database opens
// (the app's own first reads go first), a block of rows per transaction with a pause between, so
// the page keeps handling input; until every row has it the customer list reads the whole store.
export const PARTY_KEYS_OWED = 'party_keys_owed';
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
          if (_old === 0) contacts.createIndex(PARTY_NAME_INDEX, '_partyKey', { unique: false });
          else {
            void tx.objectStore(META).put({ key: PARTY_KEYS_OWED, value: true } satisfies MetaEntry);
            // Making an index reads every row the store holds before the open answers (a second
            // or more at a big shop's scale), so a big store goes without it and the list reads
            // the kept rows instead; their keys still come in slices after the open.
            // Keys read no further than the limit: a count would walk the whole store too.
            const store = unwrap(contacts);
            const keys = store.getAllKeys(null, PARTY_INDEX_AT_UPGRADE + 1);
            keys.onsuccess = () => {
              if (keys.result.length <= PARTY_INDEX_AT_UPGRADE) store.createIndex(PARTY_NAME_INDEX, '_partyKey', { unique: false });
            };
          }
        }
      },
    });
    dbp.catch(() => { dbp = null; });
    partyKeysFill = dbp.then(fillPartyKeys).catch(() => undefined);
  }
  return dbp;
}

/** Closes the database and waits for its background key fill; the fill of a database opened next starts at once. */
export async function closeForTests(): Promise<void> {
  if (dbp) {
    try { (await dbp).close(); } catch { /* never opened */ }
  }
  dbp = null;
  await partyKeysFill;
  partyKeysAfterMs = 0;
}
