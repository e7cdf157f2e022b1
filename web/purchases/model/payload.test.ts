// The save conditions and the body sent: a form is either held back with its reasons or sent as
// exactly the body the cloud expects.
import { describe, expect, it } from 'vitest';
import { blankPurchaseForm, newPurchaseLine, type PurchaseForm } from './lineForm';
import { purchaseBillPayload } from './payload';
import { workOutBill, type PurchaseCatalogItem, type PurchaseContext } from './work';

const RICE: PurchaseCatalogItem = { id: 'loc-1', serverId: 'p_rice', name: 'Rice 25 kg', hsnCode: '1006', defaultGstRateBps: 500, unit: 'BAG' };
const SYRUP: PurchaseCatalogItem = { id: 'p_syrup', name: 'Cough syrup', defaultGstRateBps: 1200, tracksBatches: true };
const NO_RATE: PurchaseCatalogItem = { id: 'p_new', name: 'New item' };
const ITEMS = [RICE, SYRUP, NO_RATE];

const ctx = (over: Partial<PurchaseContext> = {}): PurchaseContext => ({
  itemOf: (id) => ITEMS.find((i) => i.id === id || i.serverId === id) ?? null,
  tradeFields: true, freeQtyOn: true, pharmacy: false, today: '2026-12-10', defaultFreightBps: 1800, ...over,
});
const form = (over: Partial<PurchaseForm> = {}): PurchaseForm => ({
  ...blankPurchaseForm('2026-12-10'), vendorName: 'Shree Traders',
  lines: [newPurchaseLine({ description: 'Sugar', quantity: '2', unitCost: '50', gstRate: '5' })], ...over,
});
const problems = (f: PurchaseForm, c = ctx()) => workOutBill(f, c).problems;

describe('the conditions before a bill is sent', () => {
  it('a plain bill meets them all', () => {
    expect(problems(form())).toEqual([]);
  });

  it.each([
    ['no supplier name', { vendorName: '  ' }, 'supplier'],
    ['a GSTIN that fails its check', { vendorGstin: '24AAACS1234F1Z4' }, 'gstin'],
    ['no bill date', { billDate: '' }, 'billDate'],
    ['only an untouched line', { lines: [newPurchaseLine()] }, 'noLines'],
    ['a line with neither description nor item', { lines: [newPurchaseLine({ unitCost: '5' })] }, 'description'],
    ['an item no longer in the list', { lines: [newPurchaseLine({ productId: 'gone', unitCost: '5', gstRate: '5' })] }, 'description'],
    ['an HSN of 3 digits', { lines: [newPurchaseLine({ description: 'x', hsnCode: '100', unitCost: '5' })] }, 'hsn'],
    ['a buying unit without a factor', { lines: [newPurchaseLine({ description: 'x', unitCost: '5', buyUnit: { unit: 'BOX', factor: '' } })] }, 'buyUnit'],
    ['an MRP that does not read', { lines: [newPurchaseLine({ description: 'x', unitCost: '5', mrp: '1,20' })] }, 'prices'],
    ['letters in the GST box', { lines: [newPurchaseLine({ description: 'x', unitCost: '5', gstRate: 'five' })] }, 'gstRate'],
    ['an item without a rate and a blank box', { lines: [newPurchaseLine({ productId: 'p_new', unitCost: '5' })] }, 'estimate'],
    ['a unit cost that does not read', { lines: [newPurchaseLine({ description: 'x', unitCost: '5.5.5' })] }, 'estimate'],
    ['a paid amount that does not read', { paidNow: 'all' }, 'paid'],
    ['TCS that does not read', { tcs: '1.234' }, 'tcs'],
    ['freight that does not read', { freight: 'x' }, 'freight'],
    ['a round-off of a rupee', { roundOff: '1' }, 'roundOff'],
    ['reverse charge without a category', { reverseCharge: true }, 'rcmCategory'],
  ] as const)('%s holds it back', (_w, over, problem) => {
    expect(problems(form(over as Partial<PurchaseForm>))).toEqual([problem]);
  });

  it('a paid amount equal to the estimate saves; one paisa more is refused', () => {
    // 2 × 50 at 5 % = 105.00
    expect(problems(form({ paidNow: '105' }))).toEqual([]);
    expect(problems(form({ paidNow: '105.01' }))).toEqual(['paidAbove']);
  });

  it('typing any rate, 0 included, releases an item without a rate', () => {
    expect(problems(form({ lines: [newPurchaseLine({ productId: 'p_new', unitCost: '5', gstRate: '0' })] }))).toEqual([]);
  });

  it('checks the cash discount only where the pharmacy shows it', () => {
    expect(problems(form({ cashDiscount: '25' }))).toEqual([]);
    expect(problems(form({ cashDiscount: '25' }), ctx({ pharmacy: true }))).toEqual(['cashDiscount']);
  });

  it('an untouched line beside filled ones is not part of the bill', () => {
    const f = form();
    expect(workOutBill({ ...f, lines: [...f.lines, newPurchaseLine()] }, ctx()).lines).toHaveLength(1);
  });
});

describe('the body sent', () => {
  it('a three-line bill with a supplier, a payment, freight and reverse charge off', () => {
    const f = form({
      contactId: 'ct_9', vendorGstin: ' 24aaacs1234f1zy ', billNumber: ' ST/118 ', dueDate: '2026-12-25', notes: '  Rack 3 ', paidNow: '1000',
      paymentMode: 'UPI', bankAccountId: 'ba_1', tcs: '1.50', freight: '200', roundOff: '-0.40', itcChoice: 'BLOCK', itcClause: '17(5)(g)',
      tradeFields: { lrNumber: 'LR-77', transporterName: '' },
      lines: [
        newPurchaseLine({ productId: 'p_rice', itemName: 'Rice 25 kg', hsnCode: '1006', quantity: '10', unitCost: '1200', discountPct: '2', free: '1',
          buyUnit: { unit: 'TON', factor: '40' } }),
        newPurchaseLine({ productId: 'p_syrup', description: ' Syrup 100 ml ', quantity: '24', unitCost: '45.50', gstRate: '12', batchNo: ' B12 ',
          batchExpDate: '2027-06-30', batchMfgDate: '2026-06-01', mrp: '85', ptr: '60.70', scheme: '10+1', tradeFields: { partNo: '' } }),
        newPurchaseLine({ description: 'Loading charges', quantity: '1', unitCost: '150', gstRate: '18', discountRs: '0' }),
        newPurchaseLine(),
      ],
    });
    const work = workOutBill(f, ctx());
    // 10 × 1200 less 2 % = 11760 + 5 % 588; 24 × 45.50 = 1092 + 12 % 131.04; 150 + 27; freight 200 + 36; TCS 1.50; round-off −0.40
    expect(work.totalPaise).toBe(1176000 + 58800 + 109200 + 13104 + 15000 + 2700 + 20000 + 3600 + 150 - 40);
    expect(purchaseBillPayload(f, work, ctx())).toEqual({
      billDate: '2026-12-10', vendorName: 'Shree Traders', contactId: 'ct_9', vendorGstin: '24AAACS1234F1ZY', billNumber: 'ST/118', dueDate: '2026-12-25',
      lines: [
        { productId: 'p_rice', description: 'Rice 25 kg', hsnCode: '1006', quantity: '10', unit: 'TON', unitFactor: '40', unitCostPaise: 120000,
          gstRateBps: 500, discountBps: 200, freeQuantity: '1' },
        { productId: 'p_syrup', description: 'Syrup 100 ml', quantity: '24', unitCostPaise: 4550, gstRateBps: 1200, batchNo: 'B12',
          batchExpDate: '2027-06-30T00:00:00.000Z', mrpPaise: 8500, ptrPaise: 6070, schemeText: '10+1', batchMfgDate: '2026-06-01T00:00:00.000Z' },
        { description: 'Loading charges', quantity: '1', unitCostPaise: 15000, gstRateBps: 1800 },
      ],
      paidPaise: 100000, paymentMode: 'UPI', paymentBankAccountId: 'ba_1', notes: 'Rack 3', tcsPaise: 150,
      itcDecision: 'BLOCK', itcClause: '17(5)(g)', freightPaise: 20000, freightGstRateBps: 1800, roundOffPaise: -40, tradeFields: { lrNumber: 'LR-77', transporterName: '' },
    });
  });

  it('under reverse charge sends the category and no credit choice', () => {
    const f = form({ reverseCharge: true, rcmCategory: 'METAL_SCRAP', rcmPriceIncludesGst: true, itcChoice: 'ALLOW' });
    expect(purchaseBillPayload(f, workOutBill(f, ctx()), ctx())).toMatchObject({ reverseCharge: true, rcmCategory: 'METAL_SCRAP', rcmPriceIncludesGst: true });
    expect(purchaseBillPayload(f, workOutBill(f, ctx()), ctx())).not.toHaveProperty('itcDecision');
  });

  it('from an order with no project chosen clears the project; a chosen one is sent', () => {
    const f = form({ purchaseOrderId: 'po_4' });
    expect(purchaseBillPayload(f, workOutBill(f, ctx()), ctx())).toMatchObject({ purchaseOrderId: 'po_4', contractProjectId: null });
    const g = form({ projectId: 'prj_2' });
    expect(purchaseBillPayload(g, workOutBill(g, ctx()), ctx())).toMatchObject({ contractProjectId: 'prj_2' });
    expect(purchaseBillPayload(form(), workOutBill(form(), ctx()), ctx())).not.toHaveProperty('contractProjectId');
  });

  it('sends no trade extras, freight or round-off while the cloud does not take trade fields', () => {
    const off = ctx({ tradeFields: false });
    const f = form({ freight: '100', roundOff: '0.5', tradeFields: { lrNumber: '9' },
      lines: [newPurchaseLine({ description: 'x', unitCost: '10', gstRate: '0', discountPct: '10', mrp: 'bad', free: '3' })] });
    const work = workOutBill(f, off);
    expect(work.totalPaise).toBe(1000);
    expect(purchaseBillPayload(f, work, off)).toEqual({ billDate: '2026-12-10', vendorName: 'Shree Traders',
      lines: [{ description: 'x', quantity: '1', unitCostPaise: 1000, gstRateBps: 0 }] });
  });

  it('sends no free quantity with the preference off, even when the line holds one', () => {
    const c = ctx({ freeQtyOn: false });
    const f = form({ lines: [newPurchaseLine({ description: 'x', unitCost: '10', gstRate: '0', free: '3' })] });
    expect(purchaseBillPayload(f, workOutBill(f, c), c)?.lines[0]).not.toHaveProperty('freeQuantity');
  });

  it('sends the cash discount only for the pharmacy, when it is not 0', () => {
    const c = ctx({ pharmacy: true });
    const f = form({ cashDiscount: '2' });
    expect(purchaseBillPayload(f, workOutBill(f, c), c)).toMatchObject({ cashDiscountBps: 200 });
    expect(purchaseBillPayload(f, workOutBill(f, ctx()), ctx())).not.toHaveProperty('cashDiscountBps');
  });

  it('is not built while a condition fails', () => {
    const f = form({ lines: [newPurchaseLine({ description: 'x', unitCost: '5', gstRate: 'abc' })] });
    expect(purchaseBillPayload(f, workOutBill(f, ctx()), ctx())).toBeNull();
  });
});
