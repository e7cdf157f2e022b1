import { describe, expect, it } from 'vitest';
import { comingBackPaise, exchangeRequest, exchangeSettlement, goingOutEstimate, goodsLines, isInterState, type ExchangeBill, type OutItem } from './exchange';

const bill: ExchangeBill = {
  id: 'in_1', status: 'ISSUED', documentType: 'TAX_INVOICE', placeOfSupplyStateCode: '24', contactId: 'ct_1', balanceDuePaise: 0,
  lines: [
    { id: 'ln_1', sourceName: 'Shirt M', quantity: '3', lineTotalPaise: 100000 },
    { id: 'ln_2', sourceName: 'Alteration', quantity: '1', lineTotalPaise: 5000, serviceItemId: 'sv_1' },
    { id: 'ln_3', sourceName: 'Carry bag', quantity: '1', lineTotalPaise: 1000, isCharge: true },
    { id: 'ln_4', sourceName: 'Jeans', quantity: '1.5', lineTotalPaise: 90000 },
  ],
};
const shirtL: OutItem = { id: 'pr_l', name: 'Shirt L', sellingPricePaise: 100000, defaultGstRateBps: 500 };

describe('settling an exchange', () => {
  it.each([
    // old bill unpaid: nothing of the return was paid, so nothing moves and the new goods are paid in full
    ['unpaid old bill', 120000, 100000, 100000, { newBill: 120000, credit: 0, moved: 0, payNow: 120000, giveBack: 0 }],
    // old bill paid: the paid return covers the new bill and the rest is given back
    ['paid old bill', 80000, 100000, 0, { newBill: 80000, credit: 100000, moved: 80000, payNow: 0, giveBack: 20000 }],
    ['part paid', 50000, 100000, 30000, { newBill: 50000, credit: 70000, moved: 50000, payNow: 0, giveBack: 20000 }],
    ['even', 100000, 100000, 0, { newBill: 100000, credit: 100000, moved: 100000, payNow: 0, giveBack: 0 }],
    ['fractions and negatives cut', -5.7, 1000.9, -20, { newBill: 0, credit: 1000, moved: 0, payNow: 0, giveBack: 1000 }],
  ])('%s', (_t, out, back, due, want) => { expect(exchangeSettlement(out, back, due)).toEqual(want); });
});

describe('the estimates', () => {
  it('counts back only goods lines with a valid quantity, in their share and never beyond what was sold', () => {
    expect(goodsLines(bill).map((l) => l.id)).toEqual(['ln_1', 'ln_4']);
    expect(comingBackPaise(goodsLines(bill), { ln_1: '1', ln_4: '0.5' })).toBe(33333 + 30000);
    expect(comingBackPaise(goodsLines(bill), { ln_1: '9', ln_4: 'x' })).toBe(100000);
    expect(comingBackPaise(goodsLines(bill), { ln_1: '0', ln_4: '-1' })).toBe(0);
  });

  it('prices the new goods as a bill would and blocks items without a GST rate', () => {
    const opts = { interState: false, priceIncludesTax: false, roundOn: true, day: '2026-12-18' };
    expect(goingOutEstimate([{ item: shirtL, quantity: '2' }], opts)).toEqual({ paise: 210000, noRate: [] });
    expect(goingOutEstimate([{ item: shirtL, quantity: '1' }], { ...opts, priceIncludesTax: true }).paise).toBe(100000);
    const bare = { id: 'pr_x', name: 'Scarf', sellingPricePaise: 30000 };
    expect(goingOutEstimate([{ item: shirtL, quantity: '1' }, { item: bare, quantity: '1' }], opts)).toEqual({ paise: 0, noRate: ['Scarf'] });
  });

  it('is inter-state only for a tax invoice to another state', () => {
    expect(isInterState(bill, '24')).toBe(false);
    expect(isInterState({ ...bill, placeOfSupplyStateCode: '27' }, '24')).toBe(true);
    expect(isInterState({ ...bill, placeOfSupplyStateCode: '27', documentType: 'BILL_OF_SUPPLY' }, '24')).toBe(false);
  });
});

describe('the exchange request', () => {
  it('sends the lines with valid quantities, and nothing without a line each way', () => {
    const out = [{ item: shirtL, quantity: '1.50' }, { item: { ...shirtL, id: 'pr_s' }, quantity: '' }];
    expect(exchangeRequest(bill, { ln_1: '1', ln_4: '' }, out, '  Size issue ')).toEqual({
      originalInvoiceId: 'in_1', returnLines: [{ originalInvoiceLineId: 'ln_1', quantity: '1' }],
      newBill: { contactId: 'ct_1', lines: [{ productId: 'pr_l', quantity: '1.5' }] }, reason: 'Size issue',
    });
    expect(exchangeRequest(bill, { ln_2: '1' }, out, 'x')).toBeNull();
    expect(exchangeRequest(bill, { ln_1: '1' }, [], 'x')).toBeNull();
    expect(exchangeRequest({ ...bill, contactId: null }, { ln_1: '1' }, out, 'x')?.newBill.contactId).toBe('');
  });
});
