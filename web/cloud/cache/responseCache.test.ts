import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  createResponseCache, indexedDbBackend, memoryBackend, sizeOfValue, type CacheBackend,
} from './responseCache';
import { bumpLookStamp, isLookChanging, lookStamp } from './lookStamp';
import { apiRequest, installLookStamp } from '../api';
import { envelope, fakeFetch } from '../fakeCloud.testkit';
import { freshShop } from '../sync/sync.testkit';

const MB = 1024 * 1024;
const DAY = 24 * 60 * 60 * 1000;
let t = 1_000_000;
const now = () => t;

let dbs = 0;

beforeEach(() => {
  t = 1_000_000;
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe.each([
  ['in IndexedDB', () => indexedDbBackend(`cache-test-${(dbs += 1)}`)],
  ['in memory', memoryBackend],
])('the response cache %s', (_name, backend: () => CacheBackend) => {
  it('refuses a value above a quarter of the limit and evicts the least recently used until a new one fits', async () => {
    const cache = createResponseCache(backend(), now);
    expect(await cache.put('b1', 'huge', 'x', { bytes: 20 * MB })).toBe(false);
    expect(await cache.size()).toBe(0);
    for (const [key, bytes] of [['a', 10], ['b', 10], ['c', 10], ['d', 10], ['e', 5]] as const) {
      t += 1;
      expect(await cache.put('b1', key, key, { bytes: bytes * MB })).toBe(true);
    }
    t += 1;
    await cache.get('b1', 'a');
    t += 1;
    expect(await cache.put('b2', 'f', 'f', { bytes: 10 * MB })).toBe(true);
    await vi.waitFor(async () => expect(await cache.get('b1', 'b')).toBeNull());
    expect((await cache.get('b1', 'a'))?.value).toBe('a');
    expect((await cache.get('b1', 'c'))?.value).toBe('c');
    expect(await cache.size()).toBe(45 * MB);
    await cache.clearShop('b1');
    expect(await cache.size()).toBe(10 * MB);
    await cache.clearAll();
    expect(await cache.size()).toBe(0);
  });

  it('removes an entry older than its maximum age, answers freshness, and keeps nothing without a shop', async () => {
    const cache = createResponseCache(backend(), now);
    await cache.put('b1', 'k', { v: 1 }, { etag: '"e1"' });
    expect(await cache.put(null, 'k', 1)).toBe(false);
    expect(await cache.get(null, 'k')).toBeNull();
    t += 5 * 60_000;
    expect(await cache.get('b1', 'k', { freshMs: 10 * 60_000 })).toMatchObject({ value: { v: 1 }, etag: '"e1"', fresh: true });
    expect(await cache.get('b2', 'k')).toBeNull();
    t += 31 * DAY;
    expect(await cache.get('b1', 'k')).toBeNull();
    await vi.waitFor(async () => expect(await cache.size()).toBe(0));
  });

  it('serves a fresh hit without fetching, and renews a stale one the cloud says is unchanged', async () => {
    const cache = createResponseCache(backend(), now);
    await cache.put('b1', 'pages', 'P1', { etag: '"v1"' });
    const seen: Array<[unknown, string]> = [];
    const fetcher = vi.fn(async (etag: string | null) => (etag === '"v1"' ? { value: null } : { value: 'P2', etag: '"v2"' }));
    const onValue = (v: unknown, source: string) => { seen.push([v, source]); };
    t += 5 * 60_000;
    await cache.swr({ shop: 'b1', key: 'pages', freshMs: 12 * 3_600_000, onValue, fetcher });
    expect([seen, fetcher.mock.calls.length]).toEqual([[['P1', 'cache']], 0]);
    t += 13 * 3_600_000;
    await cache.swr({ shop: 'b1', key: 'pages', freshMs: 12 * 3_600_000, freshWithEtagMs: 10 * 60_000, onValue, fetcher });
    expect(fetcher).toHaveBeenCalledWith('"v1"');
    expect(seen).toEqual([['P1', 'cache'], ['P1', 'cache']]);
    expect((await cache.get('b1', 'pages'))?.storedAt).toBe(t);
    const fails = () => Promise.reject(new Error('down'));
    await expect(cache.swr({ shop: 'b1', key: 'none', onValue, fetcher: fails })).rejects.toThrow('down');
    t += 13 * 3_600_000;
    await expect(cache.swr({ shop: 'b1', key: 'pages', onValue, fetcher: fails })).resolves.toBeUndefined();
    await cache.swr({ shop: 'b1', key: 'new', onValue, fetcher: async () => ({ value: { a: 'xyz' } }) });
    expect(await cache.size()).toBe(sizeOfValue('P1') + sizeOfValue({ a: 'xyz' }));
  });
});

describe('sizes and the look stamp', () => {
  it('measures blobs, texts and JSON, and 0 for what is not JSON', () => {
    const loop: Record<string, unknown> = {};
    loop.self = loop;
    expect([sizeOfValue(new Blob(['abcd'])), sizeOfValue('abc'), sizeOfValue({ a: 1 }), sizeOfValue(loop)]).toEqual([4, 3, 7, 0]);
  });

  it('moves the shop\'s stamp after a print-settings save, so keys built with it miss', async () => {
    await freshShop('b1');
    installLookStamp({ isLookChanging, raise: (shop) => bumpLookStamp(shop) });
    fakeFetch(() => envelope({ ok: true }));
    const before = lookStamp('b1');
    await apiRequest('/businesses/print-settings', { method: 'PATCH', body: '{}' });
    const after = lookStamp('b1');
    expect(after).not.toBe(before);
    await apiRequest('/businesses/print-settings', { method: 'PATCH', body: '{}' });
    expect(Number(lookStamp('b1'))).toBeGreaterThan(Number(after));
    await apiRequest('/invoices', { method: 'POST', body: '{}' });
    await apiRequest('/businesses');
    expect([lookStamp('b2'), isLookChanging('/bank-accounts/1'), isLookChanging('/contacts')]).toEqual(['0', true, false]);
    installLookStamp(null);
  });
});
