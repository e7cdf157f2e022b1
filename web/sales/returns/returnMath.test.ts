import { describe, expect, it } from 'vitest';
import {
  billedQuantity, creditAmountProblem, isServiceLine, isServiceOnlyBill, oldGoldFromReturn, overBilledNames, quantityForAmount, shareOf, taxCutDeadline,
  type BillLine,
} from './returnMath';

describe('the returned share of a bill', () => {
  it.each([
    // [paise, part, whole, share]: a third of an odd tax rounds to the nearest paisa, halves up
    [3429, 1, 3, 1143],
    [1000, 1, 3, 333],
    [2000, 1, 3, 667],
    [5, 1, 2, 3],
    [3429, 3, 3, 3429],
    [3429, 0, 3, 0],
    [3429, 1, 0, 0],
    [9_007_199_254_740, 1_000, 3_000, 3_002_399_751_580],
  ])('%i × %i / %i is %i', (paise, part, whole, want) => {
    expect(shareOf(paise, part, whole)).toBe(want);
  });
});

describe('what a line billed', () => {
  it.each([
    [{ id: 'a', quantity: '10', freeQuantity: '2' }, '12'],
    [{ id: 'a', quantity: '1.5' }, '1.5'],
    [{ id: 'a', quantity: 'two' }, 'two'],
  ])('%o billed %s', (line, want) => expect(billedQuantity(line)).toBe(want));

  it('lets a line billed as 10 with 2 free take back 12 but not 12.001', () => {
    const lines = [{ id: 'a', name: 'Soap', quantity: '10', freeQuantity: '2' }, { id: 'b', name: 'Tea', quantity: '1' }];
    expect(overBilledNames(lines, { a: '12', b: '1' })).toEqual([]);
    expect(overBilledNames(lines, { a: '12.001', b: '2', c: '9' })).toEqual(['Soap', 'Tea']);
    expect(overBilledNames(lines, { a: 'x', b: '' })).toEqual([]);
  });

  it('tells service lines and service-only bills', () => {
    expect(isServiceLine({ id: 's', serviceItemId: 'sv_1' })).toBe(true);
    expect(isServiceLine({ id: 's', serviceItemId: 'sv_1', isCharge: true })).toBe(false);
    expect(isServiceLine({ id: 'g', productId: 'pr_1' })).toBe(false);
    expect(isServiceOnlyBill([{ id: 'a', sacCode: '9968' }, { id: 'b', hsnCode: '998311' }])).toBe(true);
    expect(isServiceOnlyBill([{ id: 'a', sacCode: '9968' }, { id: 'b', hsnCode: '1905' }])).toBe(false);
    expect(isServiceOnlyBill([])).toBe(false);
  });
});

describe('crediting a service by an amount', () => {
  const line = { id: 's', serviceItemId: 'sv_1', quantity: '3', lineTotalPaise: 100_000 };
  it.each([
    ['500', '1.5'],
    ['₹ 1,000', '3'],
    ['0.10', '0.001'],
    ['2000', '3'],
    ['0', null],
    ['abc', null],
  ])('₹%s of ₹1,000 for 3 is %s', (amount, want) => expect(quantityForAmount(line, amount)).toBe(want));

  it('needs a line total and a billed quantity above zero', () => {
    expect(quantityForAmount({ ...line, lineTotalPaise: 0 }, '5')).toBeNull();
    expect(quantityForAmount({ ...line, quantity: 'x' }, '5')).toBeNull();
  });

  it.each([
    ['5460.50', null],
    ['5,460', null],
    ['54.605', 'Type the amount as a number, like 5460 or 5460.50'],
    ['-5', 'Type the amount as a number, like 5460 or 5460.50'],
    ['0', 'The amount must be more than zero'],
    ['6000.01', 'You cannot credit more than the line holds'],
  ])('against a ₹6,000 line the amount %s: %s', (text, want) => expect(creditAmountProblem(text, 600_000)).toBe(want));
});

describe('the last day a note cuts the tax', () => {
  it.each([
    ['2025-05-10', null, '2026-11-30'],
    ['2025-05-10', { '2025-26': '2026-10-15' }, '2026-10-15'],
    ['2025-05-10', { '2025-26': '2026-12-20' }, '2026-11-30'],
    ['2025-05-10', { '2024-25': '2025-06-01' }, '2026-11-30'],
    ['2026-03-31', null, '2026-11-30'],
    ['2026-04-01', null, '2027-11-30'],
  ])('a bill of %s with filings %o: %s', (day, filed, want) => expect(taxCutDeadline(day, filed)).toBe(want));
});

describe('a jewellery return weighed as old gold', () => {
  const ring = (id: string, metal: string, purity: string, netWt: string | null, unit = 'PCS'): BillLine =>
    ({ id, name: id, unit, quantity: '5', tradeFields: { metal, purity, ...(netWt !== null ? { netWt } : {}) } });
  const lines = [ring('r22', 'GOLD', '22K', '10.000'), ring('r916', 'gold', '916', '5.5'), ring('chain', 'SILVER', '925', '20'),
    ring('loose', 'GOLD', '22K', null, 'GMS'), ring('bare', 'GOLD', '', '3'), ring('odd', 'GOLD', '22K', '0.3335')];
  it.each([
    ['22K and 916 count as one gold', { r22: '2', r916: '1' }, { ok: true, metal: 'GOLD', purity: '22K', weight: '25.500' }],
    ['a line sold in grams weighs its quantity', { loose: '3.25', r22: '1' }, { ok: true, weight: '13.250' }],
    ['a zero line is skipped', { r22: '1', chain: '0' }, { ok: true, weight: '10.000' }],
    ['a net weight finer than a milligram is not read', { odd: '3' }, { ok: false, problem: 'unweighable' }],
    ['a silver line with gold', { r22: '2', chain: '1' }, { ok: false, problem: 'mixed' }],
    ['no purity', { bare: '1' }, { ok: false, problem: 'unweighable' }],
    ['nothing typed', { r22: '', chain: '0' }, { ok: false, problem: 'nothing' }],
  ])('%s', (_name, typed, want) => expect(oldGoldFromReturn(lines, typed)).toMatchObject(want));
  it('rounds net weight times quantity to the milligram, halves up', () => {
    const l: BillLine = { id: 'a', quantity: '3', tradeFields: { metal: 'GOLD', purity: '18K', netWt: '0.5' } };
    expect(oldGoldFromReturn([l], { a: '0.001' })).toMatchObject({ ok: true, weightMg: 1, weight: '0.001' });
    expect(oldGoldFromReturn([l], { a: '0.003' })).toMatchObject({ ok: true, weightMg: 2 });
  });
});
