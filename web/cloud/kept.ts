// Small records that kept bills and payments depend on: this computer's install id, the cart being
// rung up and the bill already made for it. Browser local storage is written lazily and loses its
// last seconds in a crash, so these live in the local database's meta store, where a committed
// write survives; the start reads them in one batch and the screens read them synchronously after.
import { INSTALL_ID_KEY, newInstallId } from './ids';
import { localDb, META, type MetaEntry } from './localdb/schema';
import { onWipe } from './localdb/wipe';

/**
 * The records kept here, under the names they had in browser storage: a key, or every key
 * starting with a prefix. `json` says how an old browser-storage copy is read when it moves over.
 */
export const KEPT_RECORDS: ReadonlyArray<{ key: string; prefix?: true; json: boolean }> = [
  { key: INSTALL_ID_KEY, json: false },
  { key: 'vq.counter.issuedBill', json: true },
  { key: 'vq.pos.cart.', prefix: true, json: true },
  { key: 'vq.pos.held.', prefix: true, json: true },
  { key: 'vq.pos.shift.', prefix: true, json: true },
  { key: 'vq.pos.shiftIds', json: true },
  { key: 'vq.pos.approvalsOut.', prefix: true, json: true },
  { key: 'vq.held-bills.', prefix: true, json: true },
  { key: 'vq.parked-bill:', prefix: true, json: true },
];

const memory = new Map<string, unknown>();
let loaded = false;

// A wipe empties meta but for the install id; what was read of the rest is gone with it.
function forgetShopRecords(): void {
  for (const k of [...memory.keys()]) if (k !== INSTALL_ID_KEY) memory.delete(k);
}

/** The value read at start or kept since; nothing when there is none. */
export function keptValue(key: string): unknown {
  return memory.get(key);
}

/** The keys read or kept so far that start with prefix. */
export function keptKeys(prefix: string): string[] {
  return [...memory.keys()].filter((k) => k.startsWith(prefix));
}

/** Whether the start's read has answered. */
export function keptLoaded(): boolean {
  return loaded;
}

/** Sets the value for this page without writing it; the start's read keeps it when the database has none. */
export function rememberKept(key: string, value: unknown): void {
  memory.set(key, value);
}

/** Sets the value now and writes it; the answer settles once the write is committed. */
export async function keepValue(key: string, value: unknown): Promise<void> {
  memory.set(key, value);
  onWipe(forgetShopRecords);
  await (await localDb()).put(META, { key, value } satisfies MetaEntry);
}

export async function dropValue(key: string): Promise<void> {
  memory.delete(key);
  await (await localDb()).delete(META, key);
}

function keyRange(prefix: string): IDBKeyRange {
  return IDBKeyRange.bound(prefix, `${prefix}\uffff`);
}

function browserCopies(storage: Storage | null): Map<string, unknown> {
  const out = new Map<string, unknown>();
  if (!storage) return out;
  try {
    for (let i = 0; i < storage.length; i += 1) {
      const k = storage.key(i);
      const r = k === null ? undefined : KEPT_RECORDS.find((x) => (x.prefix ? k.startsWith(x.key) : k === x.key));
      if (!r || k === null) continue;
      const text = storage.getItem(k);
      if (text === null || text === '') continue;
      try { out.set(k, r.json ? JSON.parse(text) : text); } catch { /* unreadable: not moved */ }
    }
  } catch { /* storage unavailable */ }
  return out;
}

function localStorageOrNull(): Storage | null {
  try { return typeof localStorage === 'undefined' ? null : localStorage; } catch { return null; }
}

/**
 * The start's read: every kept record in one transaction. A record found only in browser storage
 * (an install from before) moves into the database; the database's value wins when both exist.
 * Without any install id yet, the one this page already uses (or a new one from `makeId`) is
 * written in the same transaction, so it is on disk before the first bill can name it.
 */
export async function loadKept(makeId: () => string, storage: Storage | null = localStorageOrNull()): Promise<void> {
  const db = await localDb();
  const tx = db.transaction(META, 'readwrite');
  const store = tx.objectStore(META);
  const answers = await Promise.all(KEPT_RECORDS.map((r) => (r.prefix
    ? store.getAll(keyRange(r.key)) : store.get(r.key).then((e) => (e ? [e] : [])))));
  const stored = new Map<string, unknown>();
  for (const list of answers) for (const e of list as MetaEntry[]) stored.set(e.key, e.value);
  const moved: string[] = [];
  const writes: Promise<unknown>[] = [];
  for (const [k, v] of browserCopies(storage)) {
    if (stored.has(k)) continue;
    stored.set(k, v);
    moved.push(k);
    writes.push(store.put({ key: k, value: v } satisfies MetaEntry));
  }
  if (typeof stored.get(INSTALL_ID_KEY) !== 'string' || !stored.get(INSTALL_ID_KEY)) {
    const early = memory.get(INSTALL_ID_KEY);
    const id = typeof early === 'string' && early ? early : makeId();
    stored.set(INSTALL_ID_KEY, id);
    writes.push(store.put({ key: INSTALL_ID_KEY, value: id } satisfies MetaEntry));
  }
  await Promise.all([...writes, tx.done]);
  for (const [k, v] of stored) memory.set(k, v);
  loaded = true;
  onWipe(forgetShopRecords);
  // The moved copies would come back after the record is cleared here; the install id's copy is
  // left, harmless, since the database's value wins.
  for (const k of moved) {
    if (k === INSTALL_ID_KEY) continue;
    try { storage?.removeItem(k); } catch { /* blocked */ }
  }
}

/** Forgets what this page read, as a restart of the window does; for tests. */
export function forgetKeptForTests(): void {
  memory.clear();
  loaded = false;
}

/**
 * "desk-" and a UUID, made once and kept in the local database (read at start). Asked before that
 * read, the page takes the old browser copy or a new id, which the read then keeps.
 */
export function installId(): string {
  const kept = keptValue(INSTALL_ID_KEY);
  if (typeof kept === 'string' && kept) return kept;
  let id: string | null = null;
  try { id = localStorage.getItem(INSTALL_ID_KEY); } catch { /* storage unavailable */ }
  if (!id) id = newInstallId();
  rememberKept(INSTALL_ID_KEY, id);
  return id;
}
