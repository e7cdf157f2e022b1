import { describe, expect, it } from 'vitest';
import { cachedKits, kitBodyOf, kitFormOf, kitParts, refreshKits, withKitItem, type KitForm, type SchoolKit } from './schoolKits';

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

describe('the school kit form', () => {
  const book = { productId: 'p1', name: 'Maths 5', quantity: '1' };
  const form = (over: Partial<KitForm>): KitForm => ({ name: 'Class 5 - CBSE', classLabel: '', price: '', lines: [book], ...over });

  it.each([
    ['no name', form({ name: '  ' }), null],
    ['a name over 120 characters', form({ name: 'x'.repeat(121) }), null],
    ['a class over 40 characters', form({ classLabel: 'c'.repeat(41) }), null],
    ['no line', form({ lines: [] }), null],
    ['a zero quantity', form({ lines: [{ ...book, quantity: '0' }] }), null],
    ['a seven-digit quantity', form({ lines: [{ ...book, quantity: '1234567' }] }), null],
    ['four decimals', form({ lines: [{ ...book, quantity: '1.0005' }] }), null],
    ['a price with three decimals', form({ price: '450.005' }), null],
    ['a negative price', form({ price: '-450' }), null],
    ['items at their own prices', form({ name: ' Class 5 ', lines: [{ ...book, quantity: ' 2.5 ' }] }),
      { name: 'Class 5', lines: [{ productId: 'p1', quantity: '2.5' }] }],
    ['a kit price and class', form({ classLabel: ' 5 ', price: '1200' }),
      { name: 'Class 5 - CBSE', classLabel: '5', kitPricePaise: 120000, lines: [{ productId: 'p1', quantity: '1' }] }],
    ['a price of 0.05', form({ price: '0.05' }), { name: 'Class 5 - CBSE', kitPricePaise: 5, lines: [{ productId: 'p1', quantity: '1' }] }],
  ])('%s', (_name, f, body) => {
    expect(kitBodyOf(f)).toEqual(body);
  });

  it('opens a kit with its price in rupees, and adds a searched item once at quantity 1', () => {
    const f = kitFormOf(kit);
    expect(f).toMatchObject({ name: 'Class 5 - CBSE', classLabel: '5', price: '500.00' });
    expect(f.lines.map((l) => l.name)).toEqual(['Maths 5', 'Atlas', '?', 'Notebook']);
    const once = withKitItem(kitFormOf(null), { id: 'p9', name: 'Geometry box' });
    expect(withKitItem(once, { id: 'p9', name: 'Geometry box' })).toBe(once);
    expect(once.lines).toEqual([{ productId: 'p9', name: 'Geometry box', quantity: '1' }]);
  });
});
