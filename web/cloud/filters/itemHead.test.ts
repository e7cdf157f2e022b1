// The item list's first page read by index must be the page the whole read gives of the sellable
// items: name order with mixed case, numbers, equal names and names the index cannot place.
import { beforeEach, describe, expect, it } from 'vitest';
import { all, keptRows, putRows, type LocalRow } from '../localdb';
import { saleOk } from '../keys/saleKeys';
import { freshShop } from '../sync/sync.testkit';
import { byListName, firstByName } from '../../items/list/itemListRules';
import { keptItemHead, readItemHead, readItemHeadEarly } from './itemHead';

const row = (id: string, name: string, more: Record<string, unknown> = {}) =>
  ({ id, serverId: id, name, _sync: 'synced', isActive: true, ...more }) as unknown as LocalRow;

// Plain names in mixed case and with numbers, names in other scripts and with accents, equal
// names, and rows the sale order leaves out: inactive, not for sale, deleted.
const FIXTURE = [
  row('p01', 'tea 10 g'), row('p02', 'Tea 2 g'), row('p03', 'TEA 2 g'), row('p04', 'आटा 1 kg'), row('p05', 'Éclair'),
  row('p06', 'apple'), row('p07', 'Apple'), row('p08', 'banana', { notForSale: true }), row('p09', 'aardvark', { isActive: false }),
  row('p10', 'Aaloo', { deletedAt: '2026-01-01T00:00:00Z' }), row('p11', 'basil'), row('p12', 'ચા'), row('p13', 'cumin 100 g'),
  row('p14', 'Ab'), row('p15', 'zeera'), row('p16', 'Eclair'),
  ...Array.from({ length: 24 }, (_, i) => row(`q${String(i).padStart(2, '0')}`, `Salt ${i + 1} kg`)),
];
const SELLABLE = FIXTURE.filter((r) => saleOk(r as never)).length;

const names = (rows: readonly LocalRow[] | null) => (rows ?? []).map((r) => (r as { name?: string }).name);

beforeEach(async () => {
  await freshShop('b1');
  await putRows('products', FIXTURE);
});

describe('the item list read by index', () => {
  it.each([1, 5, 12, 20, 60])('gives the first %i sellable rows as the whole read orders them', async (n) => {
    const whole = (await all('products')).filter((r) => saleOk(r as never)) as Array<LocalRow & { name?: string }>;
    expect(names(await readItemHead(n, byListName, { from: 10 }))).toEqual(names(firstByName(whole, n)));
  });

  it('a read begun as the list is asked for is taken up, unless the items were written since', async () => {
    const sellable = FIXTURE.filter((r) => saleOk(r as never) && !r.deletedAt) as Array<LocalRow & { name?: string }>;
    // With the items in memory there is nothing to begin early.
    expect(keptRows('products')).toBeUndefined();
    readItemHeadEarly(5, { from: 10 });
    expect(names(await readItemHead(5, byListName, { from: 10 }))).toEqual(names(firstByName(sellable, 5)));
    readItemHeadEarly(5, { from: 10 });
    await putRows('products', [row('p00', 'Aaa first')]);
    expect(names(await readItemHead(5, byListName, { from: 10 }))[0]).toBe('Aaa first');
  });

  it('keeps the page it read for the next opening, until the items are written', async () => {
    const read = names(await readItemHead(5, byListName, { from: 10 }));
    expect(names(keptItemHead(5, byListName, { from: 10 }))).toEqual(read);
    expect(keptItemHead(6, byListName, { from: 10 })).toBeNull();
    await putRows('products', [row('p00', 'Aaa first')]);
    expect(keptItemHead(5, byListName, { from: 10 })).toBeNull();
  });

  it('gives way to the whole read for a small shop or too many names the index cannot place', async () => {
    expect(await readItemHead(5, byListName, { from: SELLABLE + 1 })).toBeNull();
    expect(await readItemHead(5, byListName, { from: SELLABLE })).not.toBeNull();
    // Three names are in other scripts or carry accents.
    expect(await readItemHead(5, byListName, { from: 10, oddLimit: 2 })).toBeNull();
    expect(await readItemHead(5, byListName, { from: 10, oddLimit: 3 })).not.toBeNull();
  });
});
