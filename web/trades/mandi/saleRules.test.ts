import { describe, expect, it } from 'vitest';
import { ratePaiseOf, saleBagsOf, saleFormProblems, salePayload, type SaleForm } from './saleRules';

const form = (over: Partial<SaleForm> = {}): SaleForm => ({ qty: '10.5', bags: '', rate: '2450', rateUnit: 'LOT', leftMillis: 10_500, ...over });

describe('the sale form', () => {
  it.each([
    // rate unit, bags, what is sent
    ['LOT', '', { ratePaise: 245000, bags: 0 }],
    ['QTL', '', { ratePaise: 245000, bags: 0, rateUnit: 'QTL' }],
    ['KG20', '6', { ratePaise: 245000, bags: 6, rateUnit: 'KG20' }],
    ['KG', '1,200', { ratePaise: 245000, bags: 1200, rateUnit: 'KG' }],
    ['BAG', '3', { ratePaise: 245000, bags: 3, rateUnit: 'BAG' }],
  ] as const)('per %s with bags %j sends the typed rate and the unit only when not LOT', (rateUnit, bags, want) => {
    const body = salePayload({ ...form({ rateUnit, bags, rate: '2,450' }), qty: '1,234.5', contactId: 'c1', saleDate: '2026-12-17' });
    expect(body).toEqual({ contactId: 'c1', quantity: '1234.5', saleDate: '2026-12-17', ...want });
    if (rateUnit === 'LOT') expect('rateUnit' in body).toBe(false);
  });
  it.each([
    [{}, null, null],
    [{ qty: '10.501' }, 'Only 10.5 of this lot is left to sell', null],
    [{ qty: '1.2345' }, 'Use up to 3 places after the point', null],
    [{ qty: '-2' }, 'The quantity sold must be more than 0', null],
    [{ bags: '4', bagsLeft: 3 }, 'Only 3 bags of this lot are left', null],
    [{ bags: '2.5' }, 'Bags must be a whole number', null],
    [{ rate: '0' }, null, 'Type the rate in rupees, like 2450'],
    [{ rate: '24.505' }, null, 'Type the rate in rupees, like 2450'],
    [{ rate: 'abc' }, null, 'Type the rate in rupees, like 2450'],
    [{ rateUnit: 'BAG' as const }, null, 'Type the number of bags: the rate is per bag'],
    [{ rateUnit: 'BAG' as const, bags: '0' }, null, 'Type the number of bags: the rate is per bag'],
    [{ rateUnit: 'BAG' as const, bags: '2' }, null, null],
  ])('%j: quantity %j, rate %j', (over, qty, rate) => expect(saleFormProblems(form(over))).toEqual({ qty, rate }));
  it('reads rates to the paisa and bags as whole numbers', () => {
    expect([ratePaiseOf('2450.5'), ratePaiseOf('0.01'), ratePaiseOf('0.001'), ratePaiseOf(''), ratePaiseOf('12,34')]).toEqual([245050, 1, null, null, null]);
    expect([saleBagsOf(''), saleBagsOf('12'), saleBagsOf('1,000'), saleBagsOf('-1')]).toEqual([0, 12, 1000, Number.NaN]);
  });
});
