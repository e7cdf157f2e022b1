import { describe, expect, it } from 'vitest';
import { filterItems, gridColumns, initialsOf, isLoose, isLooseQty, itemColour, keepsStock, looseUnitWord, nameKey, nameOrdered, nameOrderedAfter, nameOrderedAfterSteps, nameOrderedInSlices, safeThumb, sellableItems, stockText } from './saleItems';
import type { Product } from '../items/product';
import { stored } from '../cloud/localdb/schema';
import { ODD_NAME } from '../cloud/keys/saleKeys';

const p = (id: string, name: string, extra: Partial<Product> = {}): Product => ({ id, name, ...extra } as Product);

describe('what the sale screen offers', () => {
  it('keeps active, for-sale, shown items; favourites first in their order, the rest by name; variants or parents by grouping', () => {
    const items = [
      p('z', 'Zeera'), p('a', 'apple'), p('off', 'Old', { isActive: false }), p('nfs', 'Bag', { notForSale: true }),
      p('h', 'Hidden'), p('f2', 'Fav two'), p('f1', 'Fav one'), p('shirt', 'Shirt'), p('sm', 'Shirt M', { parentProductId: 'shirt' }),
      p('del', 'Gone', { deletedAt: '2026-01-01' }),
    ];
    const layout = { hidden: ['h'], favourites: ['f2', 'f1'] };
    const flat = sellableItems(items, layout, false);
    expect(flat.shown.map((x) => x.id)).toEqual(['f2', 'f1', 'a', 'sm', 'z']);
    expect(flat.all.map((x) => x.id)).toEqual(['f2', 'f1', 'a', 'shirt', 'sm', 'z']);
    expect(sellableItems(items, layout, true).shown.map((x) => x.id)).toEqual(['f2', 'f1', 'a', 'shirt', 'z']);
    expect(filterItems(items, 'shirt m').map((x) => x.id)).toEqual(['sm']);
  });

  it.each([
    ['Assam tea', 'AT'], ['sugar', 'SU'], ['Cow-ghee/tin', 'CG'], ['123 456', '?'], ['', '?'], ['5 kg atta', 'KA'], ['चाय पत्ती', 'चप'],
  ])('initials of %j are %j', (name, want) => expect(initialsOf(name)).toBe(want));

  it('item colour is stable and one of c1..c8; grid columns stay between 2 and 10', () => {
    expect(itemColour('pr_tea')).toBe(itemColour('pr_tea'));
    expect(new Set(['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'].map(itemColour)).size).toBeGreaterThan(3);
    expect(itemColour('')).toBe('c1');
    expect([gridColumns(0, 'm'), gridColumns(200, 'm'), gridColumns(1000, 'm'), gridColumns(5000, 's'), gridColumns(600, 'l')]).toEqual([2, 2, 6, 10, 3]);
  });

  it.each([
    [{ onHand: 12, reorderLevel: 5 }, { kind: 'ok', qty: '12' }],
    [{ onHand: '5.500', reorderLevel: 10 }, { kind: 'low', qty: '5.5' }],
    [{ onHand: 0 }, { kind: 'out' }],
    [{ onHand: -2 }, { kind: 'out' }],
    [{ onHand: 'x' }, null],
    [undefined, null],
  ])('stock %o reads as %o', (entry, want) => {
    const s = stockText(entry as never);
    expect(s === null ? null : { kind: s.kind, ...(s.kind === 'out' ? {} : { qty: s.qty }) }).toEqual(want);
  });

  it.each([
    ['a made-to-order dish', 'restaurant', { hsnCode: '996331', tradeFields: { foodMark: 'veg' } }, false],
    ['a restaurant\'s packed water marked as stocked', 'restaurant', { hsnCode: '2201', tradeFields: { tracksStock: true } }, true],
    ['a restaurant item with a goods code but not marked', 'restaurant', { hsnCode: '2201' }, false],
    ['a garage\'s labour (a SAC code)', 'automobile', { hsnCode: '998714' }, false],
    ['a garage\'s part', 'automobile', { hsnCode: '8708' }, true],
    ['a kirana item without a code yet', 'kirana', { hsnCode: '' }, true],
  ])('stock is kept of %s: %s', (_what, trade, item, want) => {
    expect(keepsStock(item as never, trade)).toBe(want);
  });

  it.each([
    ['data:image/png;base64,iVBORw0KGgo=', true],
    ['data:image/jpeg;base64,/9j/4AAQ', true],
    ['data:image/webp;base64,UklGRg==', true],
    ['data:image/svg+xml;base64,PHN2Zz4=', false],
    ['javascript:alert(1)', false],
    ['https://example.com/a.png', false],
    ['data:image/png;base64,iVBOR"onerror="x', false],
    [42, false],
  ])('a picture source %j is drawn: %s', (src, ok) => {
    expect(safeThumb(src) !== null).toBe(ok);
  });

  it('loose units and loose quantities', () => {
    expect(['kgs', ' GMS ', 'LTR', 'MLT'].every(isLoose)).toBe(true);
    expect(isLoose('PCS')).toBe(false);
    expect([isLooseQty('0.5'), isLooseQty('0'), isLooseQty('0.000'), isLooseQty('1.2345'), isLooseQty('2')]).toEqual([true, false, false, false, true]);
  });

  it('a loose unit is asked for by its word, not its tax code', () => {
    expect(['KGS', ' kgs ', 'GMS', 'LTR', 'MLT', 'PCS', '', null].map(looseUnitWord)).toEqual(['kg', 'kg', 'gram', 'litre', 'ml', 'PCS', '', '']);
  });
});

describe('name order without sorting by the collator', () => {
  const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });
  let seed = 11;
  const rand = (n: number) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  const pieces = ['a', 'B', 'tea', 'Tea', ' ', '-', '(', ')', '.', '/', '&', '0', '00', '7', '10', '007', '250', 'g', 'kg', 'Z', '_', '+', 'é', 'चाय', '$', "'"];
  const name = () => Array.from({ length: 1 + rand(5) }, () => pieces[rand(pieces.length)]).join('');

  it('orders any mix of plain and other names exactly as the collator does, equal names by key', () => {
    const items = Array.from({ length: 3000 }, (_, i) => p(`k${String(i).padStart(5, '0')}`, name()));
    const want = [...items].sort((a, b) => collator.compare(a.name, b.name)).map((x) => x.id);
    expect(nameOrdered(items).map((x) => x.id)).toEqual(want);
    for (let i = 0; i < 2000; i += 1) {
      const a = name();
      const b = name();
      const ka = nameKey(a);
      const kb = nameKey(b);
      if (ka === null || kb === null) continue;
      expect([a, b, Math.sign(ka < kb ? -1 : ka > kb ? 1 : 0)]).toEqual([a, b, Math.sign(collator.compare(a, b))]);
    }
  });

  it('rows as the store keeps them (with their name key) come in the same order as rows without it', async () => {
    const plain = Array.from({ length: 1500 }, (_, i) => p(`k${String(i).padStart(5, '0')}`, i % 11 === 0 ? 'Same name' : name(), i % 40 === 0 ? { isActive: false } : {}));
    const kept = plain.map((x) => stored('products', { ...x } as never) as unknown as Product);
    expect(kept.some((x) => String((x as { _saleKey?: string })._saleKey).startsWith(ODD_NAME))).toBe(true);
    const want = nameOrdered(plain).map((x) => x.id);
    expect(nameOrdered(kept).map((x) => x.id)).toEqual(want);
    expect((await nameOrderedInSlices(kept, { due: () => false, pause: async () => {} })).map((x) => x.id)).toEqual(want);
    // Mixed in one list, as a pull of new rows next to rows read before them.
    const mixed = kept.map((x, i) => (i % 2 ? plain[i] : x));
    expect(nameOrdered(mixed).map((x) => x.id)).toEqual(want);
  });

  it('worked out in slices, answers what one sort answers, pausing when a slice has run its time', async () => {
    // Over two sorted runs and an odd tail, with duplicate names (ties by key) and unsellable rows.
    const items = Array.from({ length: 2600 }, (_, i) => p(`k${String((i * 7919) % 2600).padStart(5, '0')}`, i % 9 === 0 ? 'Same name' : name(),
      i % 50 === 0 ? { isActive: false } : i % 77 === 0 ? { notForSale: true } : {}));
    let checks = 0;
    let pauses = 0;
    const slicer = { due: () => (checks += 1) % 3 === 0, pause: async () => { pauses += 1; } };
    expect((await nameOrderedInSlices(items, slicer)).map((x) => x.id)).toEqual(nameOrdered(items).map((x) => x.id));
    expect(pauses).toBeGreaterThan(5);
    expect(await nameOrderedInSlices([], slicer)).toEqual([]);
  });

  it('after some rows change, leaves the same list a full sort gives', () => {
    const items = Array.from({ length: 400 }, (_, i) => p(`k${String(i).padStart(4, '0')}`, name()));
    const before = nameOrdered(items);
    const changed = [p('k0003', 'Tea 250 g'), p('k0100', 'gone', { isActive: false }), p('k9999', 'Brand new'), p('k0200', before[5].name)];
    const ids = new Set(changed.map((x) => x.id as string));
    const after = [...items.filter((x) => !ids.has(x.id as string)), ...changed].sort((a, b) => (String(a.id) < String(b.id) ? -1 : 1));
    expect(nameOrderedAfter(before, ids, changed).map((x) => x.id)).toEqual(nameOrdered(after).map((x) => x.id));
  });

  it('in steps, with many rows changed at once, leaves what a full sort gives and names the old versions that left', () => {
    const items = Array.from({ length: 3000 }, (_, i) => p(`k${String(i).padStart(5, '0')}`, i % 7 === 0 ? 'Same name' : name()));
    const before = nameOrdered(items);
    // Every third row renamed, hidden or made unsellable, and new rows before, among and after the old ones.
    const changed = [
      ...items.filter((_, i) => i % 3 === 0).map((x, i) => p(String(x.id), i % 10 === 0 ? 'gone' : i % 5 === 0 ? 'Same name' : name(), i % 10 === 0 ? { isActive: false } : {})),
      p('a0000', '0 first'), p('k01500x', 'Same name'), p('z9999', '\u{10FFFF} last'),
    ];
    const ids = new Set(changed.map((x) => x.id as string));
    const after = [...items.filter((x) => !ids.has(x.id as string)), ...changed].sort((a, b) => (String(a.id) < String(b.id) ? -1 : 1));
    // The old versions found by a look at every row, or by a search from the rows they were.
    const byId = new Map(items.map((x) => [String(x.id), x]));
    for (const oldOf of [undefined, (id: string) => byId.get(id)]) {
      const removed: Product[] = [];
      let pauses = 0;
      const steps = nameOrderedAfterSteps(before, ids, changed, removed, oldOf);
      let r = steps.next();
      for (; !r.done; r = steps.next()) pauses += 1;
      expect(r.value.map((x) => x.id)).toEqual(nameOrdered(after).map((x) => x.id));
      expect(pauses).toBeGreaterThan(0);
      expect(removed.map((x) => x.id).sort()).toEqual(before.filter((x) => ids.has(String(x.id))).map((x) => x.id).sort());
    }
  });
});

describe('the searched text kept with each row', () => {
  it('finds rows by any code, frozen rows too, and never shows in a copy of the row or what is stored', () => {
    const loose = { id: 'a', name: 'Basmati Rice', sku: 'BR-5', barcode: '8901234567890', aliases: 'chawal' } as unknown as Product;
    const frozen = Object.freeze({ id: 'b', name: 'Toor Dal', sku: 'TD-1' }) as unknown as Product;
    const rows = [loose, frozen];
    expect(filterItems(rows, 'chawal').map((p) => p.id)).toEqual(['a']);
    expect(filterItems(rows, 'td-1').map((p) => p.id)).toEqual(['b']);
    // Searched again from the kept text.
    expect(filterItems(rows, 'rice 890').map((p) => p.id)).toEqual(['a']);
    const before = { id: 'a', name: 'Basmati Rice', sku: 'BR-5', barcode: '8901234567890', aliases: 'chawal' };
    expect([Object.keys(loose), JSON.parse(JSON.stringify(loose)), { ...loose }, structuredClone(loose)])
      .toEqual([Object.keys(before), before, before, before]);
    expect(Object.getOwnPropertySymbols({ ...loose })).toEqual([]);
  });
});
