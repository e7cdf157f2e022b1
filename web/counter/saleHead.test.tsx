import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { all, applyServerRows, normalise, resetLocalDbForTests, updateLocal } from '../cloud/localdb';
import { resetSessionForTests, setSession } from '../cloud/session';
import { tokenWith } from '../cloud/fakeCloud.testkit';
import { ean13CheckDigit, matchScaleCode, type ScaleHit } from '../items/codes';
import type { Product } from '../items/product';
import { nextSaleItems, prepareSaleHead, saleHead, scanInStore, useFilteredItems, useSaleHead, useSaleScan } from './saleCatalogue';
import { sellableItems } from './saleItems';
import { pageSlicer } from '../shell/slices';

const item = (id: string, name: string, fields: Record<string, unknown> = {}) => normalise({ id, name, updatedAt: '2026-04-01T00:00:00.000Z', ...fields });
const sticker = (itemCode: string, grams: number) => { const t = `20${itemCode}${String(grams).padStart(5, '0')}`; return t + ean13CheckDigit(t); };

// Names in and out of the plain order, equal names, a favourite, a hidden
// item, a parent with a live variant and one whose only variant is deleted, and rows not for sale.
const ROWS = [
  item('a01', 'tea 10', { barcode: '8901030865279', sku: 'TEA10' }),
  item('a02', 'Tea 9', { barcode: '0008901030865286', sku: 'tea9' }),
  item('a03', 'चाय पत्ती', { barcode: '8901030865293' }),
  item('a04', 'Ácido', { sku: 'ACID' }),
  item('a05', 'Atta 5 kg', { barcode: '8901030865309' }),
  item('a06', 'Atta 5 kg', { barcode: '8901030865309' }),
  item('a07', 'Zinc', { barcode: '8901030865316' }),
  item('a08', 'Biscuit', { barcode: '8901030865323' }),
  item('a09', 'Shirt'),
  item('a10', 'Shirt M', { parentProductId: 'a09', barcode: '8901030865330' }),
  item('a11', 'Cap'),
  item('a12', 'Cap red', { parentProductId: 'a11', deletedAt: '2026-04-02T00:00:00.000Z' }),
  item('a13', 'Bread', { notForSale: true, barcode: '8901030865347' }),
  item('a14', 'Butter', { isActive: false, barcode: '8901030865354' }),
  item('a15', 'Sugar loose', { barcode: '10001', unit: 'KGS' }),
  item('a16', 'Dal', { barcode: '8901030865361' }),
  ...Array.from({ length: 24 }, (_, i) => item(`b${String(i).padStart(2, '0')}`, `Item ${(i * 7) % 24}`, { sku: `S${i}` })),
];
const LAYOUT = { hidden: ['a16'], favourites: ['a07'] };

beforeEach(async () => {
  await resetLocalDbForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'A', sub: 'U', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'A', vaulted: false });
  await applyServerRows('products', ROWS);
});
afterEach(async () => { await resetLocalDbForTests(); });

const whole = async () => sellableItems((await all('products')) as unknown as Product[], LAYOUT, false);
const ids = (list: readonly Product[]) => list.map((p) => String(p.id));

describe('the first screenful from the store', () => {
  it.each([1, 3, 8, 40])('reads %i tiles exactly as the whole lists start', async (size) => {
    const head = await saleHead(LAYOUT, size, 0);
    const full = await whole();
    expect(head).not.toBeNull();
    expect(head!.shown.length).toBeGreaterThanOrEqual(Math.min(size, full.shown.length));
    expect(ids(head!.shown)).toEqual(ids(full.shown).slice(0, head!.shown.length));
    expect(ids(head!.all)).toEqual(ids(full.all).slice(0, head!.all.length));
  });

  it('follows writes: an item taken off sale leaves, a renamed one moves; a small shop waits for the whole lists', async () => {
    await updateLocal('products', 'a01', { notForSale: true });
    await updateLocal('products', 'b05', { name: 'Aaa first' });
    const head = await saleHead(LAYOUT, 40, 0);
    const full = await whole();
    expect(ids(head!.shown)).toEqual(ids(full.shown));
    expect(ids(head!.shown)).not.toContain('a01');
    expect(ids(head!.shown).slice(0, 2)).toEqual(['a07', 'b05']);
    expect(await saleHead(LAYOUT)).toBeNull();
  });
});

describe('the first screenful read while the counter is locked', () => {
  it('is on the first render of the sale screen, and a write to the items has it read again', async () => {
    const ahead = await prepareSaleHead(LAYOUT, 0);
    expect(ahead).not.toBeNull();
    const first = renderHook(() => useSaleHead(true, LAYOUT));
    expect(first.result.current).toBe(ahead);
    first.unmount();
    await updateLocal('products', 'b05', { name: 'Aaa first' });
    const again = await prepareSaleHead(LAYOUT, 0);
    expect(again).not.toBe(ahead);
    expect(ids(again!.shown).slice(0, 2)).toEqual(['a07', 'b05']);
  }, 20_000);
});

describe('a scan asked of the store', () => {
  const scale = { prefix: null, itemLen: 5, kind: 'weight' } as const;
  it.each([
    ['a barcode', '8901030865279'],
    ['an item code in any case', 'TEA9'],
    ['a barcode without its leading zeros', '8901030865286'],
    ['a barcode typed with more leading zeros', '008901030865279'],
    ['a code two items share (the first listed wins)', '8901030865309'],
    ['the favourite by its code', '8901030865316'],
    ['a scale sticker', sticker('10001', 1250)],
    ['a variant', '8901030865330'],
    ['an item not for sale', '8901030865347'],
    ['an inactive item', '8901030865354'],
    ['a hidden item', '8901030865361'],
    ['an unknown code', '8909999999999'],
  ])('%s answers what the whole lists answer', async (_, code) => {
    const full = await whole();
    const want = matchScaleCode(full.all, code, scale);
    const got = await scanInStore(code, LAYOUT, scale);
    expect(got ? { ...got, item: got.item.id } : null).toEqual(want ? { ...want, item: want.item.id } : null);
  });
});

describe('scans before the lists are made', () => {
  it('finish in order through the store, and a name waits for the whole lists', async () => {
    const done: string[] = [];
    const took = (label: string) => (hit: ScaleHit | null) => { done.push(`${label}:${hit?.item.id ?? 'none'}`); };
    const empty = { all: [], shown: [] };
    const { result, rerender } = renderHook(({ whole, lists }) => useSaleScan(whole, lists, LAYOUT),
      { initialProps: { whole: false, lists: empty as { all: Product[]; shown: Product[] } } });
    expect(result.current('8901030865279', took('tea'))).toBe(false);
    expect(result.current('Biscuit', took('name'))).toBe(false);
    expect(result.current('8901030865323', took('biscuit'))).toBe(false);
    await vi.waitFor(() => expect(done).toEqual(['tea:a01']));
    await new Promise((r) => setTimeout(r, 30));
    expect(done).toEqual(['tea:a01']);
    const lists = sellableItems(nextSaleItems(null, await all('products'), null).rows, LAYOUT, false);
    act(() => rerender({ whole: true, lists }));
    await vi.waitFor(() => expect(done).toEqual(['tea:a01', 'name:none', 'biscuit:a08']));
    // With the small shop's whole lists in hand a scan finishes at once.
    expect(result.current('8901030865316', took('zinc'))).toBe(true);
    expect(done.at(-1)).toBe('zinc:a07');
  });
});

describe('sliced work while a scan is asked of the store', () => {
  // A job of slices that notes each slice it ran.
  const job = async (ran: number[], slices: number) => {
    for (let i = 0; i < slices; i += 1) { ran.push(i); await pageSlicer.pause(); }
  };

  it('waits until the scan is done and painted; a name, which waits for the lists, lets it go on', async () => {
    const empty = { all: [], shown: [] };
    const { result } = renderHook(() => useSaleScan(false, empty, LAYOUT));
    const done: string[] = [];
    const ran: number[] = [];
    expect(result.current('8901030865279', (hit) => { done.push(`${hit?.item.id}:${ran.length}`); })).toBe(false);
    const running = job(ran, 3);
    await vi.waitFor(() => expect(done).toEqual(['a01:1']));
    await running;
    expect(ran).toEqual([0, 1, 2]);

    const named: number[] = [];
    expect(result.current('Biscuit', () => {})).toBe(false);
    await job(named, 3);
    expect(named).toEqual([0, 1, 2]);
  });
});

describe('a search among a big shop’s items', () => {
  const many = Array.from({ length: 6000 }, (_, i) => ({ id: `m${i}`, name: i % 1000 === 7 ? `Kesar pista ${i}` : `Item ${i}` }) as unknown as Product);
  // Pauses at every check, so the pass really is in slices.
  const everyTime = { due: () => true, pause: () => new Promise<void>((r) => setTimeout(r, 0)) };

  it('is worked out in slices: the last answer shows meanwhile, and a newer text wins over an older one', async () => {
    const { result, rerender } = renderHook(({ text }) => useFilteredItems(many, text, everyTime), { initialProps: { text: '' } });
    expect(result.current).toBe(many);
    rerender({ text: 'kesar' });
    expect(result.current).toBe(many);
    rerender({ text: 'kesar 300' });
    await vi.waitFor(() => expect(ids(result.current)).toEqual(['m3007']));
    rerender({ text: 'kesar' });
    expect(ids(result.current)).toEqual(['m3007']);
    await vi.waitFor(() => expect(ids(result.current)).toEqual(['m7', 'm1007', 'm2007', 'm3007', 'm4007', 'm5007']));
    rerender({ text: ' ' });
    expect(result.current).toBe(many);
  }, 20_000);

  it('is at once for a small shop', () => {
    const { result } = renderHook(() => useFilteredItems(many.slice(0, 50), 'item 4', everyTime));
    expect(ids(result.current)).toEqual(['m4', 'm14', 'm24', 'm34', 'm40', 'm41', 'm42', 'm43', 'm44', 'm45', 'm46', 'm47', 'm48', 'm49']);
  });
});
