// The kitchen stock rules: which quantities and forms are valid, which items a line may name, and
// the texts made from the cloud's replies.
import { describe, expect, it } from 'vitest';
import { foodCostLine } from './FoodCostList';
import {
  challanReceivedText, movedText, stockFormValid, stockItemChoices, stockQuantityValid, wastageRecordedText, type StockLine,
} from './kitchenStock';

describe('stock quantities', () => {
  it.each([
    ['0.500', true], [' 2 ', true], ['1234567.125', true], ['0.001', true],
    ['0', false], ['0.000', false], ['00.0', false], ['12345678', false], ['1.2345', false], ['-1', false], ['1.', false], ['', false], ['1e3', false],
  ])('%j valid: %s', (text, ok) => expect(stockQuantityValid(text)).toBe(ok));

  const line = (productId: string, quantity: string): StockLine => ({ key: productId + quantity, productId, quantity });
  it.each([
    [[], false],
    [[line('p1', '1')], true],
    [[line('p1', '1'), line('', '2')], false],
    [[line('p1', '1'), line('p2', '0')], false],
  ])('form %j valid: %s', (rows, ok) => expect(stockFormValid(rows)).toBe(ok));
});

describe('item choices', () => {
  const rows = [
    { id: 'l1', serverId: 'pr_tikka', name: 'Paneer tikka', unit: 'PLT' },
    { id: 'l2', serverId: 'pr_paneer', name: 'Paneer', unit: 'KGS', notForSale: true },
    { id: 'l3', serverId: 'pr_water', name: 'Water', unit: 'NOS', tradeFields: { tracksStock: true } },
    { id: 'l4', serverId: null, name: 'Butter (not synced)', unit: 'KGS', notForSale: true },
    { id: 'l5', serverId: 'pr_oil', name: 'Oil', unit: 'LTR', notForSale: true, deletedAt: '2026-01-01' },
    { id: 'l6', serverId: 'pr_besan', name: 'Besan', unit: 'KGS', notForSale: true },
  ];
  it('wastage offers every synced live item, dishes too; a challan only stock kept apart from the menu; by name', () => {
    expect(stockItemChoices(rows, true).map((c) => c.id)).toEqual(['pr_besan', 'pr_paneer', 'pr_tikka', 'pr_water']);
    expect(stockItemChoices(rows, false)).toEqual([
      { id: 'pr_besan', name: 'Besan', unit: 'KGS' }, { id: 'pr_paneer', name: 'Paneer', unit: 'KGS' }, { id: 'pr_water', name: 'Water', unit: 'NOS' },
    ]);
  });
});

describe('reply texts', () => {
  it('name what moved, each with its quantity', () => {
    const items = [{ name: 'Paneer', quantity: '0.4' }, { name: 'Butter', quantity: '0.04' }];
    expect(movedText(items)).toBe('Paneer 0.4, Butter 0.04');
    expect(wastageRecordedText(items)).toBe('Wastage recorded: Paneer 0.4, Butter 0.04');
    expect(challanReceivedText('DC-7', items)).toBe('Challan DC-7 received: 2 items in stock.');
    expect(movedText(undefined)).toBe('');
  });

  it('a food cost line: cost, menu price and percent; an incomplete dish names what has no price', () => {
    expect(foodCostLine({ productId: 'd', name: 'Paneer tikka', costPaise: 6325, pricePaise: 20000, foodCostBps: 3163, complete: true, missing: [] }))
      .toEqual({ name: 'Paneer tikka', figures: '₹63.25 / ₹200.00 / 31.6%' });
    expect(foodCostLine({ productId: 'd', name: 'Thali', costPaise: null, pricePaise: null, foodCostBps: null, complete: false, missing: ['Ghee', 'Saffron'] }))
      .toEqual({ name: 'Thali · no price for Ghee, Saffron', figures: '— / — / —' });
  });
});
