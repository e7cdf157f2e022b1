import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { applyServerRows, createLocal, dropSynced, normalise, putRows, resetLocalDbForTests } from '../cloud/localdb';
import { resetSessionForTests, setSession } from '../cloud/session';
import { tokenWith } from '../cloud/fakeCloud.testkit';
import { matchProductCode } from '../items/codes';
import { followLocalRows } from '../shell/state/hooks';
import { followSaleItems, prepareRowCodes, saleLists, scanInRows, scanInStore, type SaleItems } from './saleCatalogue';
import { allRaw } from '../cloud/localdb';
import type { Product } from '../items/product';
import { holdSlices, pageSlicer } from '../shell/slices';
import { sellableItems } from './saleItems';

const product = (i: number, fields: Record<string, unknown> = {}) => normalise({
  id: `p${String(i).padStart(4, '0')}`, name: `Item ${(i * 37) % 100}`, barcode: String(8900000000000 + i), updatedAt: '2026-04-01T00:00:00.000Z', ...fields,
});
const settle = () => new Promise((r) => setTimeout(r, 30));
// The store is read in slices between other work, so a busy machine needs longer than a settle.
const until = (check: () => void) => vi.waitFor(check, { timeout: 5000, interval: 10 });
const LAYOUT = { hidden: ['p0007'], favourites: ['p0009'] };

beforeEach(async () => {
  await resetLocalDbForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'A', sub: 'U', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'A', vaulted: false });
});
afterEach(async () => { await resetLocalDbForTests(); });

// First in the file: lists once made are kept for the next following, and the map is made only before any.
describe('the map of the rows\' codes while a big shop\'s lists are not made yet', () => {
  it('follows a change that names its rows as a look-up in the store sees it', async () => {
    const scale = { prefix: null, itemLen: 5, kind: 'weight' } as const;
    await applyServerRows('products', Array.from({ length: 5200 }, (_, i) => product(i)));
    const seen: SaleItems[] = [];
    const off = followSaleItems((s) => seen.push(s));
    try {
      await until(() => expect(seen).toHaveLength(1));
      await until(() => expect(scanInRows(seen[0].rows, '8900000000003', LAYOUT, scale)).toBeDefined());
      // A pull changes a code, takes one item away and brings one that shares a code.
      await applyServerRows('products', [
        product(3, { barcode: '8909999999999' }),
        product(4, { deletedAt: '2026-04-02T00:00:00.000Z' }),
        product(6000, { name: 'Aaa first by name', barcode: String(8900000000000 + 12) }),
      ]);
      await until(() => expect(seen).toHaveLength(2));
      const rows = seen[1].rows;
      for (const text of ['8900000000003', '8909999999999', '8900000000004', '8900000000012', '8900000000013']) {
        const fromRows = scanInRows(rows, text, LAYOUT, scale);
        expect(fromRows).toBeDefined();
        const fromStore = await scanInStore(text, LAYOUT, scale);
        expect({ text, id: fromRows?.item.id ?? null }).toEqual({ text, id: fromStore?.item.id ?? null });
      }
      expect(scanInRows(rows, '8900000000012', LAYOUT, scale)?.item.id).toBe('p6000');
      expect(scanInRows(rows, '8909999999999', LAYOUT, scale)?.item.id).toBe('p0003');
    } finally {
      off();
    }
  }, 60000);

  it('a change that comes while the map is still being made is in it once made', async () => {
    const scale = { prefix: null, itemLen: 5, kind: 'weight' } as const;
    await applyServerRows('products', Array.from({ length: 5200 }, (_, i) => product(i)));
    const seen: SaleItems[] = [];
    let read = false;
    const offRows = followLocalRows('products', () => { read = true; });
    const off = followSaleItems((s) => seen.push(s));
    await until(() => expect(read).toBe(true));
    const release = holdSlices(60_000);
    try {
      // Past the quiet wait after the first read, so the map has begun and waits on the hold.
      await new Promise((r) => setTimeout(r, 600));
      await applyServerRows('products', [product(3, { barcode: '8909999999999' }), product(4, { deletedAt: '2026-04-02T00:00:00.000Z' })]);
      await settle();
      release();
      let rows: readonly Product[] = [];
      await until(() => {
        rows = seen[seen.length - 1]?.rows ?? [];
        expect([rows.length, scanInRows(rows, '8900000000005', LAYOUT, scale) !== undefined]).toEqual([5199, true]);
      });
      for (const text of ['8900000000003', '8909999999999', '8900000000004', '8900000000005']) {
        const fromStore = await scanInStore(text, LAYOUT, scale);
        expect({ text, id: scanInRows(rows, text, LAYOUT, scale)?.item.id ?? null }).toEqual({ text, id: fromStore?.item.id ?? null });
      }
    } finally {
      release();
      off();
      offRows();
    }
  }, 60000);
});

describe('the sale items kept in step with the store', () => {
  it('follows only the products store, and re-reads only the rows a write names', async () => {
    await applyServerRows('products', Array.from({ length: 60 }, (_, i) => product(i)));
    const seen: SaleItems[] = [];
    const off = followSaleItems((s) => seen.push(s));
    try {
      await until(() => expect(seen).toHaveLength(1));
      const first = seen[0];
      const lists = saleLists(first, LAYOUT, false);
      matchProductCode(lists.all, 'warm');
      // A sale and its sync touch bills and payments only: the items are not read again.
      await createLocal('invoices', { total: 100 });
      await applyServerRows('payments', [normalise({ id: 'pay1', amountPaise: 100 })]);
      await settle();
      expect(seen).toHaveLength(1);
      // A pulled chunk changing two items and adding one: those rows move, the others stay the same objects.
      await applyServerRows('products', [product(3, { name: 'Assam tea' }), product(4, { isActive: false }), product(80, { name: 'New item' }), product(5)]);
      await until(() => expect(seen).toHaveLength(2));
      const next = seen[1];
      expect(next.step?.from).toBe(first.ordered);
      expect(next.rows.find((r) => r.id === 'p0010')).toBe(first.rows.find((r) => r.id === 'p0010'));
      const nextLists = saleLists(next, LAYOUT, false);
      const whole = sellableItems(next.rows, LAYOUT, false);
      expect(nextLists.all.map((p) => p.id)).toEqual(whole.all.map((p) => p.id));
      expect(nextLists.shown.map((p) => p.id)).toEqual(whole.shown.map((p) => p.id));
      // The code index came over with the change: each code answers as a fresh index does.
      for (const code of ['8900000000003', '8900000000004', '8900000000080', '8900000000007', '8900000000012']) {
        expect(matchProductCode(nextLists.all, code)?.id ?? null).toBe(matchProductCode([...whole.all], code)?.id ?? null);
      }
    } finally { off(); }
  });

  it('chunks written one right after another are taken in together, in place, as a whole read orders them', async () => {
    await applyServerRows('products', Array.from({ length: 300 }, (_, i) => product(i)));
    const seen: SaleItems[] = [];
    const off = followSaleItems((s) => seen.push(s));
    try {
      await until(() => expect(seen).toHaveLength(1));
      const first = seen[0];
      // A pull's burst: new rows, renamed ones, one hidden, one changed twice, with no wait between.
      await Promise.all([
        applyServerRows('products', Array.from({ length: 40 }, (_, i) => product(1000 + i))),
        applyServerRows('products', [product(3, { name: 'Assam tea' }), product(4, { isActive: false }), product(9, { name: 'Zz last' })]),
        applyServerRows('products', [product(9, { name: 'Aa first' }), product(2000, { name: 'Item 5' })]),
      ]);
      await until(() => expect(seen.at(-1)!.rows).toHaveLength(340));
      // Fewer takings-in than chunks, each one a step from the one before (nothing sorted whole).
      expect(seen.length).toBeLessThan(4);
      const last = seen.at(-1)!;
      expect(last.step).not.toBeNull();
      expect(seen[1].step?.from).toBe(first.ordered);
      const whole = sellableItems(last.rows, LAYOUT, false);
      expect(saleLists(last, LAYOUT, false).all.map((p) => p.id)).toEqual(whole.all.map((p) => p.id));
      expect(last.ordered.find((p) => p.id === 'p0009')?.name).toBe('Aa first');
    } finally { off(); }
  });

  it('a write that names no rows reads the store whole', async () => {
    await putRows('products', [product(1)]);
    const seen: string[] = [];
    const off = followLocalRows('products', (rows, change) => seen.push(`${change ? 'named' : 'whole'} ${rows.length}`));
    try {
      await until(() => expect(seen).toHaveLength(1));
      await putRows('products', [product(2)]);
      await until(() => expect(seen).toHaveLength(2));
      await dropSynced('products');
      await until(() => expect(seen).toHaveLength(3));
    } finally { off(); }
    expect(seen).toEqual(['whole 1', 'named 2', 'whole 0']);
  });
});

describe('holding the sliced work', () => {
  // A job of slices that notes each slice it ran.
  const job = async (ran: number[], slices: number) => {
    for (let i = 0; i < slices; i += 1) { ran.push(i); await pageSlicer.pause(); }
  };

  it('waits at its next pause while held and goes on once released, or when the hold runs out', async () => {
    const ran: number[] = [];
    const release = holdSlices(5000);
    const done = job(ran, 3);
    await settle();
    expect(ran).toEqual([0]);
    release();
    await done;
    expect(ran).toEqual([0, 1, 2]);

    const late: number[] = [];
    holdSlices(50);
    const lateDone = job(late, 2);
    await settle();
    expect(late).toEqual([0]);
    await lateDone;
    expect(late).toEqual([0, 1]);
  });
});

describe('scans answered from the rows before the lists are made', () => {
  it('find what a look-up in the store finds, for every kind of code', async () => {
    const scale = { prefix: null, itemLen: 5, kind: 'weight' } as const;
    await applyServerRows('products', [
      ...Array.from({ length: 40 }, (_, i) => product(i, { sku: `SK${i}` })),
      // One code on two items: the first by name is sold, as in the lists.
      product(50, { name: 'Zeera 100 g', barcode: '8901111111111' }),
      product(51, { name: 'Ajwain 100 g', barcode: '8901111111111' }),
      // Weighed at the scale: its sticker carries the item code 12345.
      product(52, { name: 'Loose sugar', unit: 'KGS', barcode: '12345' }),
      product(53, { name: 'Gone', barcode: '8902222222222', deletedAt: '2026-04-02T00:00:00.000Z' }),
      product(54, { name: 'Not for sale', barcode: '8903333333333', notForSale: true }),
    ]);
    const rows = (await allRaw('products')).filter((r) => !r.deletedAt) as unknown as Product[];
    expect(scanInRows(rows, '8900000000003', LAYOUT, scale)).toBeUndefined();
    await prepareRowCodes(rows);
    const scans = ['8900000000003', ' 8900000000012 ', 'sk5', 'SK39', '8901111111111', '8900000000007', '8900000000009',
      '2012345012509', '8902222222222', '8903333333333', '404', ''];
    for (const text of scans) {
      const fromRows = scanInRows(rows, text, LAYOUT, scale);
      const fromStore = await scanInStore(text, LAYOUT, scale);
      expect({ text, hit: fromRows ? { id: fromRows.item.id, qty: 'qty' in fromRows ? fromRows.qty : null } : null })
        .toEqual({ text, hit: fromStore ? { id: fromStore.item.id, qty: 'qty' in fromStore ? fromStore.qty : null } : null });
    }
    expect(scanInRows(rows, '8901111111111', LAYOUT, scale)?.item.name).toBe('Ajwain 100 g');
    expect(scanInRows(rows, '8900000000007', LAYOUT, scale)).toBeNull();
    expect(scanInRows(rows, 'sk39', LAYOUT, scale)?.item.id).toBe('p0039');
    expect(scanInRows(rows, '2012345012509', LAYOUT, scale)).toMatchObject({ item: { id: 'p0052' }, qty: '1.25' });
    // Other rows (a later read of the store) have no map of their own yet.
    expect(scanInRows([...rows], '8900000000003', LAYOUT, scale)).toBeUndefined();
  });
});

