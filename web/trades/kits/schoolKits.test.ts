import { describe, expect, it } from 'vitest';
import { cachedKits, kitParts, refreshKits, type SchoolKit } from './schoolKits';

const kit: SchoolKit = { id: 'k1', name: 'Class 5 - CBSE', classLabel: '5', kitPricePaise: 50000, lines: [
  { productId: 'p1', name: 'Maths 5', quantity: '1', available: true },
  { productId: 'p2', name: 'Atlas', quantity: '1', available: false },
  { productId: 'p3', name: '', quantity: '2', available: false },
  { productId: 'p4', name: 'Notebook', quantity: '6' },
] };

function memoryStorage(): Storage {
  const m = new Map<string, string>();
  return { getItem: (k) => m.get(k) ?? null, setItem: (k, v) => { m.set(k, v); }, removeItem: (k) => { m.delete(k); }, clear: () => m.clear(),
    key: (i) => [...m.keys()][i] ?? null, get length() { return m.size; } };
}

describe('school kits kept on this computer', () => {
  it('a kit\'s lines the cloud cannot sell now are named, a nameless one as "?"', () => {
    expect(kitParts(kit)).toEqual({ ready: [kit.lines[0], kit.lines[3]], missing: ['Atlas', '?'] });
  });

  it('keeps what it read for the shop still signed in, and falls back to the kept list when the read fails', async () => {
    const s = memoryStorage();
    expect(cachedKits('shop-a', s)).toBeNull();
    expect(await refreshKits('shop-a', () => 'shop-a', async () => ({ items: [kit] }), s)).toEqual([kit]);
    expect(cachedKits('shop-a', s)).toEqual([kit]);
    expect(cachedKits('shop-b', s)).toBeNull();
    expect(await refreshKits('shop-a', () => 'shop-a', async () => { throw new Error('offline'); }, s)).toEqual([kit]);
    expect(await refreshKits('shop-a', () => 'shop-a', async () => ({ nothing: true }), s)).toEqual([kit]);
    // An answer that comes after the shop changed is shown but not kept for the old shop.
    const other = { ...kit, id: 'k2' };
    expect(await refreshKits('shop-a', () => 'shop-b', async () => ({ items: [other] }), s)).toEqual([other]);
    expect(cachedKits('shop-a', s)).toEqual([kit]);
  });
});
