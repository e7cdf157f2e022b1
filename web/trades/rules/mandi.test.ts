import { describe, expect, it } from 'vitest';
import {
  findDuplicateLot, indianQtyText, isFarmProduceHsn, kgToQuintalText, lotTotals, lotWeightProblem, millisText, parseMandiWeight,
  plainNumberText, quantityTextProblem, rateText, rateUnitLabel, rateUnitsFor, saleQtyProblem, stripGrouping, type MandiLot,
} from './mandi';
import { fill } from '../../i18n/translate';

describe('farm produce and weights', () => {
  it.each([
    ['1001', true], ['5201', true], ['52010010', true], ['8471', false], ['', true], ['7', true], ['0713', true], ['1401', true],
    ['1501', false], ['2302', true], ['2401', true], ['2402', false], ['1701', true], ['1702', false], ['53.03', true], ['5204', false],
  ])('HSN %j is farm produce: %s', (hsn, want) => {
    expect(isFarmProduceHsn(hsn)).toBe(want);
  });

  it('reads mandi weights as thousandths and writes them back', () => {
    expect(['12.5', '12345678.999', '123456789', '1.2345', ' 0 ', 'x'].map(parseMandiWeight)).toEqual([12500, 12345678999, null, null, 0, null]);
    expect([2400000, -1500, 1].map(millisText)).toEqual(['2400', '-1.5', '0.001']);
  });

  it.each([
    [['x'], 'Type the net weight (up to 3 places)'],
    [['123456789'], 'Type the net weight (up to 3 places)'],
    [['10', '123456789'], 'Type the gross weight (up to 3 places)'],
    [['0.000'], 'The net weight must be more than 0'],
    [['10', '9.999'], 'The gross weight cannot be less than the net weight'],
    [['10', '10.0001'], 'Type the gross weight (up to 3 places)'],
    [['10', '', 100001], 'Bags must be a whole number'],
    [['10', null, '2.5'], 'Bags must be a whole number'],
    [['10', '10', 100000], null],
    [['10', ' ', 0], null],
  ] as const)('lot %j: %s', (args, want) => {
    expect(lotWeightProblem(...(args as unknown as [string, string?, number?]))).toBe(want);
  });
});

describe('quantity texts', () => {
  it.each([
    ['1,23,456.5', '123456.5'], ['123,456', '123456'], ['12,345,678.25', '12345678.25'], ['12,34', '12,34'], ['1,2345', '1,2345'],
    [' 2,450 ', '2450'], ['abc', 'abc'], ['12,34,56', '12,34,56'],
  ])('stripGrouping %j is %j', (text, want) => {
    expect(stripGrouping(text)).toBe(want);
  });

  it.each([
    ['', 'Type the weight'], ['-5', 'The weight must be more than 0'], ['1.2345', 'Use up to 3 places after the point'],
    ['123456789', 'The weight can have at most 8 digits before the point'], ['1,23,45,678.5', null], ['twelve', 'Type the weight as a number, like 12.5'],
  ])('quantityTextProblem %j', (text, want) => {
    expect(quantityTextProblem(text, 'weight')).toBe(want);
  });

  it.each([
    [['2,450', 2400000], 'Only 2400 of this lot is left to sell'],
    [['2,400', 2400000], null],
    [['0', 2400000], 'The quantity sold must be more than 0'],
    [['', 1000], 'Type the quantity sold'],
    [['12.', 100000], 'Type the quantity sold as a number, like 12.5'],
    [['ten', 100000], 'Type the quantity sold as a number, like 12.5'],
    [['10', 100000, '1.5'], 'Bags must be a whole number'],
    [['10', 100000, 6, 5], 'Only 5 bags of this lot are left'],
    [['10', 100000, 5, 5], null],
    [['10', 100000, 6, null], null],
  ] as const)('sale %j: %s', (args, want) => {
    expect(saleQtyProblem(...(args as unknown as [string, number, number?, number?]))).toBe(want);
  });

  it.each([
    ['007.50', '7.5'], ['0.0', '0'], ['12.', '12'], ['000', '0'], ['0.250', '0.25'], ['abc', 'abc'], ['-1.0', '-1.0'],
  ])('plainNumberText %j is %j', (text, want) => {
    expect(plainNumberText(text)).toBe(want);
  });

  it.each([
    ['1234567.5', '12,34,567.500'], ['0012', '12'], ['123', '123'], ['1000.000', '1,000'], ['99999.12345', '99,999.123'], ['12.05', '12.050'], ['x1', 'x1'],
  ])('indianQtyText %j is %j', (text, want) => {
    expect(indianQtyText(text)).toBe(want);
  });

  it.each([['2450', '24.5'], ['50', '0.5'], ['100', '1'], ['5', '0.05'], ['1234.5', '12.345'], ['0', '0'], ['kg', 'kg']])('kgToQuintalText %j is %j', (kg, want) => {
    expect(kgToQuintalText(kg)).toBe(want);
  });
});

describe('lots', () => {
  const lots: MandiLot[] = [
    { id: 'a', status: 'OPEN', contactId: 'f1', productId: 'wheat', bags: 10, netQty: '500.50', unit: 'KG' },
    { id: 'b', status: 'CANCELLED', contactId: 'f1', productId: 'wheat', bags: 10, netQty: '500.5', unit: 'KG' },
    { id: 'c', status: 'OPEN', contactId: 'f2', productId: 'cotton', bags: 4, netQty: '2.2509', unit: 'QTL' },
    { id: 'd', status: 'OPEN', contactId: 'f3', productId: 'wheat', bags: 1, netQty: '0.5', unit: 'KG' },
  ];
  it('finds a duplicate of the same farmer, produce, bags and weight, never itself or a cancelled lot', () => {
    expect(findDuplicateLot(lots, { contactId: 'f1', productId: 'wheat', bags: 10, netQty: '0500.5' }, null)?.id).toBe('a');
    expect(findDuplicateLot(lots, { contactId: 'f1', productId: 'wheat', bags: 10, netQty: '500.5' }, 'a')).toBeNull();
    expect(findDuplicateLot(lots, { contactId: 'f1', productId: 'wheat', bags: 9, netQty: '500.5' }, null)).toBeNull();
  });

  it('adds lots up by unit in thousandths', () => {
    expect(lotTotals(lots)).toEqual({ lots: 3, bags: 15, byUnit: [{ unit: 'KG', netQty: '501.000' }, { unit: 'QTL', netQty: '2.250' }] });
    expect(lotTotals(lots, true).byUnit[0]).toEqual({ unit: 'KG', netQty: '1001.500' });
    expect(lotTotals([])).toEqual({ lots: 0, bags: 0, byUnit: [] });
  });

  it('offers rate units by the lot unit and words them', () => {
    expect(rateUnitsFor(' kgs ')).toEqual(['LOT', 'KG', 'KG20', 'QTL', 'BAG']);
    expect(rateUnitsFor('MTS')).toEqual(['LOT', 'KG', 'KG20', 'QTL', 'BAG']);
    expect(rateUnitsFor('NOS')).toEqual(['LOT', 'BAG']);
    const tw = (t: string, ...v: unknown[]) => fill(t, v);
    expect(['LOT', 'KG', 'KG20', 'QTL', 'BAG', 'ODD'].map((u) => rateUnitLabel(u, 'KG', tw)))
      .toEqual(['Per KG', 'Per kg', 'Per 20 kg (mann)', 'Per quintal (100 kg)', 'Per bag', 'Per bag']);
    const money = (p: number) => `₹${(p / 100).toFixed(2)}`;
    expect(rateText({ rateUnit: 'QTL', rateTypedPaise: 245000, ratePaise: 2450, unit: 'KG' }, money, tw))
      .toEqual({ main: '₹2450.00 per quintal (100 kg)', sub: '₹24.50 / KG' });
    expect(rateText({ rateUnit: 'LOT', rateTypedPaise: 245000, ratePaise: 2450, unit: 'KG' }, money, tw)).toEqual({ main: '₹24.50', sub: null });
    expect(rateText({ rateUnit: 'QTL', rateTypedPaise: null, ratePaise: 2450, unit: 'KG' }, money, tw)).toEqual({ main: '₹24.50', sub: null });
  });
});
