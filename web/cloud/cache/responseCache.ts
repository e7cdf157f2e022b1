// The response cache: large replies (document page pictures, item thumbnails) kept per shop in
// their own IndexedDB database within 50 MiB, the least recently used out first, with freshness
// windows and renewal after a "not modified" answer. No operation fails its caller.
import { openDB, type IDBPDatabase } from 'idb';

export const CACHE_DB_NAME = 'quorvel-cache';
export const CACHE_LIMIT_BYTES = 50 * 1024 * 1024;
export const CACHE_MAX_VALUE_BYTES = CACHE_LIMIT_BYTES / 4;
export const CACHE_MAX_AGE_MS = 30 * 24 * 60 * 60 * 1000;

export interface ResponseCacheEntry {
  id: string;
  shop: string;
  bytes: number;
  storedAt: number;
  lastUsed: number;
  etag: string | null;
}

export interface CacheHit<T = unknown> {
  value: T;
  storedAt: number;
  etag: string | null;
  fresh: boolean;
}

export interface SwrRequest<T> {
  shop: string | null;
  key: string;
  freshMs?: number;
  maxAgeMs?: number;
  freshWithEtagMs?: number;
  onValue: (value: T, source: 'cache' | 'network') => void;
  fetcher: (etag: string | null) => Promise<{ value: T | null; bytes?: number; etag?: string | null }>;
  wanted?: () => boolean;
  sizeOf?: (value: T) => number;
}

export interface ResponseCache {
  get<T = unknown>(shop: string | null, key: string, opts?: { maxAgeMs?: number; freshMs?: number }): Promise<CacheHit<T> | null>;
  put(shop: string | null, key: string, value: unknown, opts?: { bytes?: number; etag?: string | null }): Promise<boolean>;
  renew(shop: string | null, key: string): Promise<void>;
  clearShop(shop: string): Promise<void>;
  clearAll(): Promise<void>;
  size(): Promise<number>;
  swr<T>(request: SwrRequest<T>): Promise<void>;
}

/** A blob's size, a text's length, else the length of its JSON text (0 when it has none). */
export function sizeOfValue(value: unknown): number {
  if (typeof Blob !== 'undefined' && value instanceof Blob) return value.size;
  if (typeof value === 'string') return value.length;
  try { return (JSON.stringify(value) ?? '').length; } catch { return 0; }
}

/** The two stores the cache needs: entries with their bookkeeping, and the values under the same id. */
export interface CacheBackend {
  entry(id: string): Promise<ResponseCacheEntry | undefined>;
  value(id: string): Promise<unknown>;
  entries(): Promise<ResponseCacheEntry[]>;
  /** Puts the entry and its value and removes the doomed entries, all together. */
  write(entry: ResponseCacheEntry, value: unknown, doomed: readonly string[]): Promise<void>;
  touch(entry: ResponseCacheEntry): Promise<void>;
  remove(ids: readonly string[]): Promise<void>;
}

const idOf = (shop: string, key: string) => `${shop}\u0000${key}`;

export function createResponseCache(backend: CacheBackend, now: () => number = Date.now): ResponseCache {
  let chain: Promise<unknown> = Promise.resolve();
  // Writes and clears run one after another; a failed step does not stop the next.
  const inChain = <T>(step: () => Promise<T>): Promise<T> => {
    const run = chain.then(step, step);
    chain = run.catch(() => undefined);
    return run;
  };

  const cache: ResponseCache = {
    async get<T>(shop: string | null, key: string, opts: { maxAgeMs?: number; freshMs?: number } = {}) {
      if (!shop) return null;
      try {
        const id = idOf(shop, key);
        const e = await backend.entry(id);
        if (!e) return null;
        const t = now();
        const age = t - e.storedAt;
        if (age > (opts.maxAgeMs ?? CACHE_MAX_AGE_MS)) {
          void inChain(() => backend.remove([id])).catch(() => undefined);
          return null;
        }
        const value = await backend.value(id);
        if (value === undefined) return null;
        void backend.touch({ ...e, lastUsed: t }).catch(() => undefined);
        return { value: value as T, storedAt: e.storedAt, etag: e.etag, fresh: age < (opts.freshMs ?? 0) };
      } catch {
        return null;
      }
    },

    put(shop, key, value, opts = {}) {
      const bytes = opts.bytes ?? sizeOfValue(value);
      if (!shop || bytes > CACHE_MAX_VALUE_BYTES) return Promise.resolve(false);
      const id = idOf(shop, key);
      return inChain(async () => {
        const others = (await backend.entries()).filter((e) => e.id !== id).sort((a, b) => a.lastUsed - b.lastUsed);
        let total = others.reduce((n, e) => n + e.bytes, 0);
        const doomed: string[] = [];
        for (const e of others) {
          if (total + bytes <= CACHE_LIMIT_BYTES) break;
          doomed.push(e.id);
          total -= e.bytes;
        }
        const t = now();
        await backend.write({ id, shop, bytes, storedAt: t, lastUsed: t, etag: opts.etag ?? null }, value, doomed);
        return true;
      }).catch(() => false);
    },

    async renew(shop, key) {
      if (!shop) return;
      try {
        const e = await backend.entry(idOf(shop, key));
        const t = now();
        if (e) await backend.touch({ ...e, storedAt: t, lastUsed: t });
      } catch { /* the entry simply stays stale */ }
    },

    clearShop(shop) {
      return inChain(async () => {
        await backend.remove((await backend.entries()).filter((e) => e.shop === shop).map((e) => e.id));
      }).catch(() => undefined);
    },

    clearAll() {
      return inChain(async () => { await backend.remove((await backend.entries()).map((e) => e.id)); }).catch(() => undefined);
    },

    async size() {
      try { return (await backend.entries()).reduce((n, e) => n + e.bytes, 0); } catch { return 0; }
    },

    async swr<T>(r: SwrRequest<T>) {
      const hit = await cache.get<T>(r.shop, r.key, { freshMs: r.freshMs, maxAgeMs: r.maxAgeMs });
      if (hit) {
        r.onValue(hit.value, 'cache');
        const window = hit.etag && r.freshWithEtagMs !== undefined ? r.freshWithEtagMs : (r.freshMs ?? 0);
        if (now() - hit.storedAt < window) return;
      }
      if (r.wanted && !r.wanted()) return;
      let answer: Awaited<ReturnType<SwrRequest<T>['fetcher']>>;
      try {
        answer = await r.fetcher(hit?.etag ?? null);
      } catch (error) {
        if (!hit) throw error;
        return;
      }
      if (answer.value === null) {
        await cache.renew(r.shop, r.key);
        return;
      }
      r.onValue(answer.value, 'network');
      const bytes = answer.bytes ?? (r.sizeOf ? r.sizeOf(answer.value) : sizeOfValue(answer.value));
      await cache.put(r.shop, r.key, answer.value, { bytes, etag: answer.etag ?? null });
    },
  };
  return cache;
}

// ---- backends ----------------------------------------------------------------------------------

export function memoryBackend(): CacheBackend {
  const entries = new Map<string, ResponseCacheEntry>();
  const values = new Map<string, unknown>();
  return {
    entry: async (id) => entries.get(id),
    value: async (id) => values.get(id),
    entries: async () => [...entries.values()],
    write: async (entry, value, doomed) => {
      for (const id of doomed) { entries.delete(id); values.delete(id); }
      entries.set(entry.id, entry);
      values.set(entry.id, value);
    },
    touch: async (entry) => { if (entries.has(entry.id)) entries.set(entry.id, entry); },
    remove: async (ids) => { for (const id of ids) { entries.delete(id); values.delete(id); } },
  };
}

export function indexedDbBackend(name: string = CACHE_DB_NAME): CacheBackend {
  let dbp: Promise<IDBPDatabase> | null = null;
  // Opened once per page; a failed open is forgotten so the next call tries again.
  const db = () => {
    if (!dbp) {
      dbp = openDB(name, 1, {
        upgrade(d) {
          if (!d.objectStoreNames.contains('meta')) d.createObjectStore('meta', { keyPath: 'id' });
          if (!d.objectStoreNames.contains('data')) d.createObjectStore('data');
        },
      });
      dbp.catch(() => { dbp = null; });
    }
    return dbp;
  };
  return {
    entry: async (id) => (await db()).get('meta', id) as Promise<ResponseCacheEntry | undefined>,
    value: async (id) => (await db()).get('data', id),
    entries: async () => (await db()).getAll('meta') as Promise<ResponseCacheEntry[]>,
    write: async (entry, value, doomed) => {
      const tx = (await db()).transaction(['meta', 'data'], 'readwrite');
      const ops: Promise<unknown>[] = [];
      for (const id of doomed) ops.push(tx.objectStore('meta').delete(id), tx.objectStore('data').delete(id));
      ops.push(tx.objectStore('meta').put(entry), tx.objectStore('data').put(value, entry.id));
      await Promise.all([...ops, tx.done]);
    },
    touch: async (entry) => {
      const tx = (await db()).transaction('meta', 'readwrite');
      // Only an entry still there is touched; one evicted meanwhile stays gone.
      if (await tx.store.get(entry.id)) await tx.store.put(entry);
      await tx.done;
    },
    remove: async (ids) => {
      const tx = (await db()).transaction(['meta', 'data'], 'readwrite');
      await Promise.all([...ids.flatMap((id) => [tx.objectStore('meta').delete(id), tx.objectStore('data').delete(id)]), tx.done]);
    },
  };
}

let shared: ResponseCache | null = null;

/** The one cache of the page, made on first use; in memory where IndexedDB is missing. */
export function responseCache(): ResponseCache {
  if (!shared) shared = createResponseCache(typeof indexedDB === 'undefined' ? memoryBackend() : indexedDbBackend());
  return shared;
}

export function clearResponseCache(): Promise<void> {
  return responseCache().clearAll();
}

/** Forgets the page's cache object; for tests. */
export function resetResponseCacheForTests(): void {
  shared = null;
}
