import { describe, expect, it } from 'vitest';
import {
  actualLines, bomPayload, bomProblem, bomRowsOf, bpsText, costEntry, differenceText, entryProblem, ewayProblem, isQty, planRows,
  wastageBps, type Bom, type BomRow, type Plan,
} from './factoryRules';
import { postedText } from './Production';

const made = { id: 'p_namkeen', name: 'Namkeen' };
const besan = { id: 'p_besan', name: 'Besan' };
const oil = { id: 'p_oil', name: 'Oil' };
const row = (item: typeof besan | null, quantity: string, wastage = ''): BomRow => ({ item, quantity, wastage });

describe('factory quantities and wastage', () => {
  it.each([
    ['1', true], ['0.001', true], ['9999999999.999', true], ['10', true],
    ['0', false], ['0.0', false], ['0.000', false], ['1.2345', false], ['12345678901', false], ['.5', false], ['5.', false], ['-1', false], ['', false],
  ])('%j is a quantity: %j', (text, want) => expect(isQty(text)).toBe(want));

  it.each([
    ['', 0], ['  ', 0], ['2.5', 250], ['2.05', 205], ['100', 10_000], ['0', 0],
    ['100.01', null], ['101', null], ['2.555', null], ['-1', null], ['1000', null], ['abc', null],
  ])('wastage %j reads as %j basis points', (text, want) => expect(wastageBps(text)).toBe(want));

  it.each([[250, '2.5'], [205, '2.05'], [1000, '10'], [10_000, '100'], [1, '0.01'], [0, '0']])('%j points show as %j', (bps, want) => {
    expect(bpsText(bps)).toBe(want);
  });
});

describe('the recipe check', () => {
  it.each([
    [null, '1', [row(besan, '1')], 'Pick the item this recipe makes'],
    [made, '0', [row(besan, '1')], 'Say how much one batch makes (a number above zero)'],
    [made, '4', [row(null, ''), row(null, '')], 'Add at least one raw material'],
    [made, '4', [row(null, '2')], 'Pick the material on every line'],
    [made, '4', [row(made, '1')], 'An item cannot be made from itself'],
    [made, '4', [row(besan, '1'), row(besan, '2')], 'A material is listed twice'],
    [made, '4', [row(besan, '0')], 'Give every material a quantity above zero'],
    [made, '4', [row(besan, '1', '100.01')], 'Wastage is a percent from 0 to 100'],
    [made, '4', [row(besan, '1', '100'), row(null, '')], null],
  ] as const)('%#: %j', (item, batch, rows, want) => {
    expect(bomProblem(item, batch, rows as unknown as BomRow[])).toBe(want);
  });

  it('sends blank wastage as 0 and leaves untouched rows out', () => {
    expect(bomPayload(made, ' 4 ', '  ', [row(besan, '2.5', '2.5'), row(oil, '1'), row(null, '')])).toEqual({
      productId: 'p_namkeen', outputQty: '4',
      lines: [{ productId: 'p_besan', quantity: '2.5', wastageBps: 250 }, { productId: 'p_oil', quantity: '1', wastageBps: 0 }],
    });
  });

  it('opens a saved recipe without trailing zeros: a batch of 10 shows as 10', () => {
    const bom: Bom = { id: 'b1', productId: 'p_namkeen', productName: 'Namkeen', outputQty: '10.000', lines: [
      { productId: 'p_besan', name: 'Besan', quantity: '2.500', wastageBps: 205 }, { productId: 'p_oil', name: 'Oil', quantity: '1.000', wastageBps: 0 }] };
    expect(bomRowsOf(bom)).toEqual([row(besan, '2.5', '2.05'), row(oil, '1', '')]);
  });
});

describe('what was really used', () => {
  const plan: Plan = {
    lines: [
      { kind: 'CONSUME', productId: 'p_besan', name: 'Besan', quantity: '62.500' }, { kind: 'WASTAGE', productId: 'p_besan', name: 'Besan', quantity: '1.563' },
      { kind: 'CONSUME', productId: 'p_oil', name: 'Oil', quantity: '25' },
    ],
    shortages: [],
  };
  const rows = planRows(plan);

  it('presets each material to the plan, with 0 wastage where the plan has none', () => {
    expect(rows.map((r) => [r.productId, r.use, r.wastage])).toEqual([['p_besan', '62.5', '1.563'], ['p_oil', '25', '0']]);
  });

  it.each([
    ['unchanged', {}, null],
    ['retyped with trailing zeros', { p_besan: { use: '62.50' }, p_oil: { wastage: '0.000' } }, null],
    ['a wastage cleared', { p_besan: { wastage: '' } }, [
      { kind: 'CONSUME', productId: 'p_besan', quantity: '62.5' }, { kind: 'CONSUME', productId: 'p_oil', quantity: '25' }]],
    ['a wastage set to 0', { p_besan: { wastage: '0' } }, [
      { kind: 'CONSUME', productId: 'p_besan', quantity: '62.5' }, { kind: 'CONSUME', productId: 'p_oil', quantity: '25' }]],
    ['a new wastage', { p_oil: { wastage: '0.5' } }, [
      { kind: 'CONSUME', productId: 'p_besan', quantity: '62.5' }, { kind: 'WASTAGE', productId: 'p_besan', quantity: '1.563' },
      { kind: 'CONSUME', productId: 'p_oil', quantity: '25' }, { kind: 'WASTAGE', productId: 'p_oil', quantity: '0.5' }]],
  ] as const)('%s', (_, typed, want) => {
    expect(actualLines(rows, typed as never)).toEqual({ lines: want, problem: null });
  });

  it.each([['abc'], ['1.2345'], ['-2']])('refuses a box that does not read: %j', (bad) => {
    expect(actualLines(rows, { p_oil: { use: bad } }).problem).toBe('Give every material and wastage a number up to 3 decimals, or clear the wastage box');
  });
});

describe('posting and the work order checks', () => {
  const f = { item: made, quantity: '100', hasRecipe: true, scrapItem: null, scrapQty: '' };
  it.each([
    [{ item: null }, 'Pick the item you made'],
    [{ quantity: '0' }, 'Give the quantity made as a number above zero, up to 3 decimals'],
    [{ hasRecipe: false }, 'This item has no recipe yet. Add one in Recipes first.'],
    [{ scrapItem: oil, scrapQty: '' }, 'Give the scrap quantity as a number above zero, up to 3 decimals'],
    [{ scrapQty: '2' }, 'Pick the scrap item'],
    [{ scrapItem: oil, scrapQty: '2' }, null],
  ] as const)('%j', (change, want) => expect(entryProblem({ ...f, ...change })).toBe(want));

  it('says what was posted, and a queued entry as saved here', () => {
    expect(postedText({ number: 'PRD/2026-27/0004', quantity: '100', unit: 'KGS', warnings: { shortages: [] } }, '100')).toBe('PRD/2026-27/0004: 100 KGS made.');
    expect(postedText({ number: 'PRD/1', quantity: '5', unit: null, warnings: { shortages: [{}, {}] } }, '5')).toBe('PRD/1: 5 made. Material was short: 2.');
    expect(postedText({ queued: true }, '5')).toBe('Saved on this computer. It is numbered and the stock moves when the connection returns.');
  });

  it.each([
    ['0', 'x y', 'Give the amount in rupees'], ['abc', 'Gas', 'Give the amount in rupees'], ['12.345', 'Gas', 'Give the amount in rupees'],
    ['150', ' x ', 'Say what the cost is for'],
  ])('a cost of %j for %j', (amount, what, want) => expect(costEntry(amount, what)).toEqual({ problem: want }));

  it('reads a cost in rupees and checks the e-way bill number', () => {
    expect(costEntry('1500', 'Two karigars')).toEqual({ paise: 150_000 });
    expect(costEntry('12.5', 'Gas')).toEqual({ paise: 1250 });
    expect(ewayProblem('')).toBeNull();
    expect(ewayProblem('123456789012')).toBeNull();
    expect(ewayProblem('12345678901')).toBe('An e-way bill number has 12 digits');
    expect(ewayProblem('12345678901a')).toBe('An e-way bill number has 12 digits');
  });

  it('shows the difference with the size of its percent', () => {
    expect(differenceText({ difference: '-0.5', differenceBps: -1000 })).toBe('-0.5 (10%)');
    expect(differenceText({ difference: '+2', differenceBps: null })).toBe('+2');
    expect(differenceText({ difference: null })).toBe('—');
  });
});
