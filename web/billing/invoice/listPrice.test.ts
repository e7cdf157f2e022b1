import { describe, expect, it } from 'vitest';
import { blankRow, type InvoiceFormRow } from './form';
import { listPriceOfRow } from './listPrice';
import type { RulePriceList } from '../priceRule';

const list = (over: Partial<RulePriceList> = {}): RulePriceList => ({
  id: 'pl_cat', isActive: true, festival: false, validFrom: null, validTo: null, defaultOffBps: null, brandOffs: [],
  items: [{ productId: 'pr_tea', pricePaise: 13000, minQuantity: 1 }], ...over,
});
const tea = { id: 'local-tea', serverId: 'pr_tea', name: 'Tea', unit: 'PCS', sellingPricePaise: 15000, brand: 'Wagh' };
const row = (over: Partial<InvoiceFormRow> = {}): InvoiceFormRow => ({ ...blankRow(), product: tea as InvoiceFormRow['product'], quantity: '1', ...over });
const mehta = { chosenListId: 'pl_cat', customerListId: null, day: '2026-12-17' };

describe('the rate the bill\'s list gives a row', () => {
  it.each([
    ['the list\'s own row for the item (by its cloud id)', [list()], true, mehta, row(), 13000],
    ['the brand\'s percent off', [list({ items: [], brandOffs: [{ brand: ' wagh ', offBps: 1000 }] })], true, mehta, row(), 13500],
    ['the all-items percent off', [list({ items: [], defaultOffBps: 500 })], true, mehta, row(), 14250],
    ['no rate for the item on the list', [list({ items: [] })], true, mehta, row(), null],
    ['no list on the bill nor the customer', [list()], true, { ...mehta, chosenListId: null }, row(), null],
    ['the customer\'s own list when none is picked', [list()], true, { ...mehta, chosenListId: null, customerListId: 'pl_cat' }, row(), 13000],
    ['a row sold in another unit', [list()], true, mehta, row({ unit: 'BOX' }), null],
    ['lists still being read online: wait', null, true, mehta, row(), undefined],
    ['lists never read offline: none known', null, false, mehta, row(), null],
  ])('%s', (_name, lists, online, who, r, want) => {
    expect(listPriceOfRow(lists, online, who, r)).toBe(want);
  });
});
