// The item list's first page read by index must be the page the whole read gives: every active
// item in name order, not-for-sale ones and names the index cannot place among them.
import { beforeEach, describe, expect, it } from 'vitest';
import { all, putRows, type LocalRow } from '../localdb';
import { freshShop } from '../sync/sync.testkit';
import { byListName, firstByName } from '../../items/list/itemListRules';
import { readItemHead } from './itemHead';

const row = (id: string, name: string, more: Record<string, unknown> = {}) =>
  ({ id, serverId: id, name, _sync: 'synced', isActive: true, ...more }) as unknown as LocalRow;

// Plain names in mixed case and with numbers, names in other scripts and with accents, equal
// names, and rows the sale order leaves out: inactive, not for sale, deleted.
const FIXTURE = [
  row('p01', 'tea 10 g'), row('p02', 'Tea 2 g'), row('p03', 'TEA 2 g'), row('p04', 'आटा 1 kg'), row('p05', 'Éclair'),
  row('p06', 'apple'), row('p07', 'Apple'), row('p08', 'banana', { notForSale: true }), row('p09', 'aardvark', { isActive: false }),
  row('p10', 'Aaloo', { deletedAt: '2026-01-01T00:00:00Z' }), row('p11', 'basil'), row('p12', 'ચા'), row('p13', 'cumin 100 g'),
  row('p14', 'Ab', { notForSale: true }), row('p15', 'zeera'), row('p16', 'Eclair'),
  ...Array.from({ length: 24 }, (_, i) => row(`q${String(i).padStart(2, '0')}`, `Salt ${i + 1} kg`)),
];

const names = (rows: readonly LocalRow[]) => rows.map((r) => (r as { name?: string }).name);

beforeEach(async () => {
  await freshShop('b1');
  await putRows('products', FIXTURE);
});

describe('the item list read by index', () => {
  it.each([1, 5, 12, 20, 60])('gives the same first %i rows and count as the whole read', async (n) => {
    const whole = (await all('products')) as Array<LocalRow & { name?: string; isActive?: boolean }>;
    const head = await readItemHead(n, byListName, { from: 10 });
    expect(head).not.toBeNull();
    expect(names(head!.rows)).toEqual(names(firstByName(whole, n)));
    expect(head!.count).toBe(whole.filter((r) => r.isActive !== false).length);
  });

  it('gives way to the whole read for a small shop or too many rows outside the sale order', async () => {
    expect(await readItemHead(5, byListName, { from: FIXTURE.length + 1 })).toBeNull();
    // Four rows lie outside the sale order, and three names it cannot place.
    expect(await readItemHead(5, byListName, { from: 10, outsideLimit: 3 })).toBeNull();
    expect(await readItemHead(5, byListName, { from: 10, outsideLimit: 4 })).not.toBeNull();
  });
});
