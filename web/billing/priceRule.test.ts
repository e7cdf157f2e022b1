import { describe, expect, it } from 'vitest';
import { itemRate, listForBill, readRulePriceList, type RulePriceList, type WhoAndWhen } from './priceRule';

const list = (id: string, over: Partial<RulePriceList> = {}): RulePriceList => ({
  id, isActive: true, festival: false, validFrom: null, validTo: null, defaultOffBps: null, brandOffs: [], items: [], ...over,
});

// Diwali week: 1 to 5 November, India time, stored as the cloud keeps moments (in UTC).
const diwali = list('pl_diwali', {
  festival: true, validFrom: '2026-10-31T18:30:00.000Z', validTo: '2026-11-05T18:29:59.999Z', defaultOffBps: 1000,
});
const holi = list('pl_holi', { festival: true, validFrom: '2026-11-03T00:00:00+05:30', validTo: '2026-11-04T23:59:59.999+05:30', defaultOffBps: 500 });
const wholesale = list('pl_whole', {
  defaultOffBps: 500, brandOffs: [{ brand: 'Tata  Salt', offBps: 1250 }],
  items: [
    { productId: 'pr_rice', pricePaise: 5000, minQuantity: 1 },
    { productId: 'pr_rice', pricePaise: 4500, minQuantity: 10 },
    { productId: 'pr_bulk', pricePaise: 900, minQuantity: 12 },
    { serviceItemId: 'sv_copy', pricePaise: 200, minQuantity: 1 },
    { serviceItemId: 'sv_copy', pricePaise: 150, minQuantity: 100 },
  ],
});
const archived = list('pl_old', { isActive: false, defaultOffBps: 9000 });
const all = [diwali, holi, wholesale, archived];

describe('the list that prices a bill', () => {
  const cases: [string, WhoAndWhen, string | null][] = [
    ['no list anywhere', { day: '2026-12-16' }, null],
    ['the customer\'s own list', { customerListId: 'pl_whole', day: '2026-12-16' }, 'pl_whole'],
    ['the list picked on the bill beats the customer\'s', { chosenListId: 'pl_diwali', customerListId: 'pl_whole', day: '2026-12-16' }, 'pl_diwali'],
    ['the customer\'s own list beats a running festival', { customerListId: 'pl_whole', day: '2026-11-02' }, 'pl_whole'],
    ['a festival on its first India day', { day: '2026-11-01' }, 'pl_diwali'],
    ['not the UTC day before it starts', { day: '2026-10-31' }, null],
    ['a festival on its last India day', { day: '2026-11-05' }, 'pl_diwali'],
    ['over the day after', { day: '2026-11-06' }, null],
    ['of two running festivals, the one that started last', { day: '2026-11-03' }, 'pl_holi'],
    ['an archived list of the customer counts as none', { customerListId: 'pl_old', day: '2026-11-02' }, 'pl_diwali'],
    ['an archived list picked on the bill prices nothing', { chosenListId: 'pl_old', day: '2026-11-02' }, null],
    ['an unknown customer list counts as none', { customerListId: 'pl_gone', day: '2026-12-01' }, null],
  ];
  it.each(cases)('%s', (_name, who, want) => {
    expect(listForBill(all, who)?.id ?? null).toBe(want);
  });

  it('a festival switched off, or without both days, never runs', () => {
    const off = list('pl_a', { festival: false, validFrom: diwali.validFrom, validTo: diwali.validTo });
    const open = list('pl_b', { festival: true, validFrom: diwali.validFrom, validTo: null });
    const gone = { ...diwali, id: 'pl_c', isActive: false };
    expect(listForBill([off, open, gone], { day: '2026-11-02' })).toBeNull();
  });
});

describe('an item\'s rate on the chosen list', () => {
  const rice = { id: 'pr_rice', sellingPricePaise: 6000 };
  const salt = { id: 'pr_salt', brand: ' tata salt ', sellingPricePaise: 2800 };
  const dal = { id: 'pr_dal', brand: 'Other', sellingPricePaise: 12345 };
  const bulk = { id: 'pr_bulk', sellingPricePaise: 1000 };
  const copy = { id: 'sv_copy', service: true, sellingPricePaise: 300 };
  const copyAsGoods = { id: 'sv_copy', sellingPricePaise: 300 };
  const unpriced = { id: 'pr_new', sellingPricePaise: null };
  const own = { customerListId: 'pl_whole', day: '2026-12-16' };
  const cases: [string, WhoAndWhen, { id: string }, string, number | null, string][] = [
    ['the item\'s own row on the list', own, rice, '1', 5000, 'list-item'],
    ['the bulk row from its quantity', own, rice, '10', 4500, 'list-item'],
    ['the bulk row reached by a part quantity', own, rice, '9.999', 5000, 'list-item'],
    ['a bulk row not reached falls to the all-items percent', own, bulk, '11', 950, 'all-items'],
    ['the brand percent, brand matched ignoring case and spaces', own, salt, '1', 2450, 'brand'],
    ['the all-items percent, rounded to the paisa', own, dal, '1', 11728, 'all-items'],
    ['a service row, by page slab', own, copy, '150', 150, 'list-item'],
    ['a product with a service\'s id takes no service row', own, copyAsGoods, '1', 285, 'all-items'],
    ['the festival\'s percent on its date', { day: '2026-11-01' }, rice, '1', 5400, 'all-items'],
    ['the item\'s own rate the day after', { day: '2026-11-06' }, rice, '1', 6000, 'own'],
    ['no list and no own price', { day: '2026-12-16' }, unpriced, '1', null, 'own'],
    ['a percent needs an own price', own, unpriced, '1', null, 'own'],
  ];
  it.each(cases)('%s', (_name, who, item, qty, price, source) => {
    expect(itemRate(all, who, item, qty)).toMatchObject({ pricePaise: price, source });
  });

  it('a list without a percent leaves unlisted items at their own rate and says no list priced them', () => {
    const plain = list('pl_plain', { items: [{ productId: 'pr_rice', pricePaise: 1, minQuantity: 1 }] });
    expect(itemRate([plain], { customerListId: 'pl_plain', day: '2026-12-16' }, dal, '1')).toEqual({ pricePaise: 12345, source: 'own', listId: null });
    expect(itemRate([plain], { customerListId: 'pl_plain', day: '2026-12-16' }, rice, '1')).toEqual({ pricePaise: 1, source: 'list-item', listId: 'pl_plain' });
  });
});

describe('reading a list as the cloud sends it', () => {
  it('keeps what prices and drops what cannot', () => {
    const l = readRulePriceList(
      { id: 'pl_1', festival: true, validFrom: '2026-11-01T00:00:00+05:30', validTo: '', defaultOffBps: null, brandOffs: [{ brand: 'A', offBps: 100 }, { brand: 'B' }] },
      [{ productId: 'pr_1', pricePaise: 100, minQuantity: 0 }, { productId: 'pr_2', pricePaise: 'x' }],
    );
    expect(l).toEqual({
      id: 'pl_1', isActive: true, festival: true, validFrom: '2026-11-01T00:00:00+05:30', validTo: null, defaultOffBps: null,
      brandOffs: [{ brand: 'A', offBps: 100 }], items: [{ productId: 'pr_1', serviceItemId: null, pricePaise: 100, minQuantity: 1 }],
    });
  });
});
