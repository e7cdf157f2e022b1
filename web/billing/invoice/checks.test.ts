import { describe, expect, it } from 'vitest';
import type { Product } from '../../items/product';
import { blankForm, blankHeader, blankRow, type InvoiceForm, type InvoiceFormRow, type Party } from './form';
import { canSave, compositionRefusal, hasRowErrors, invoiceChecks, NO_TRADE_BLOCKS, slabKeyOf, type CheckContext, type SaveGate, type TradeBlocks } from './checks';
import { estimateBill } from './details/estimate';

type Item = Product & { id: string };
const soap: Item = { id: 'p1', name: 'Soap', unit: 'PCS', sellingPricePaise: 10000, defaultGstRateBps: 500, hsnCode: '3401', isActive: true };
const kurta: Item = { id: 'p2', name: 'Kurta', unit: 'PCS', sellingPricePaise: 260000, hsnCode: '6204', isActive: true, defaultGstRateBps: 1800,
  gstRateSlabs: [{ upToPaise: 250000, rateBps: 500 }, { upToPaise: null, rateBps: 1800 }] } as Item;
const customer: Party = { id: 'ct_1', displayName: 'Mehta', stateCode: '24' };

const row = (p: Partial<InvoiceFormRow>): InvoiceFormRow => ({ ...blankRow(), product: soap, ...p });
const form = (rows: InvoiceFormRow[], patch: Partial<InvoiceForm> = {}): InvoiceForm => ({ ...blankForm('2026-12-01'), customer, rows, ...patch });

const CTX: CheckContext = {
  taxInvoice: true, billDay: '2026-12-01', inclusiveDefault: false, roundOn: false, online: true, docKindKnown: true, priceListChosen: false,
  estimate: null, previewTotal: null, previewRefusal: null, previewBelowMin: false, stock: [], role: 'owner', belowMinPriceBlockStaff: false,
  credit: { blocked: false, lifted: false }, gstQuestions: null, trade: NO_TRADE_BLOCKS,
};
const GATE: SaveGate = { dateBlocks: false, paidValid: true, blocking: null, composition: null, slabAckKey: '', saving: false, loaded: true, sections: [] };
// Soap's HSN 3401 has two rates here: the clerk must say which one the item is.
const SOAP_QUESTION = [{ kind: 'HSN' as const, prefix: '3401', except: [], options: [{ variant: 'bar', rateBps: 500 }, { variant: 'liquid', rateBps: 1800 }] }];
// Every trade refusal at once, in the order the clerk must meet them.
const ALL_TRADE: TradeBlocks = {
  liquor: 'liquor', fssai: 'fssai', tobacco: 'tobacco', medicineAtPrice: 'at price', jewellery: ['future', 'making cap'],
  expired: 'expired', schedule: 'schedule', offers: 'coupon',
};

describe('the blocking checks', () => {
  it.each<[string, InvoiceForm, Partial<CheckContext>, string | null]>([
    ['no GST rate', form([row({ product: { ...soap, defaultGstRateBps: undefined } })]), {}, 'Soap: no GST rate on the item. Set it under Inventory, then bill it.'],
    ['no GST rate on a bill of supply is fine', form([row({ product: { ...soap, defaultGstRateBps: undefined } })]), { taxInvoice: false }, null],
    ['a service without SAC', form([row({ product: null, service: { id: 's1', name: 'Repair', sellingPricePaise: 500 } })]), {},
      'Repair: no SAC code on the service. Set it under Services, then bill it.'],
    ['a service without a price', form([row({ product: null, service: { id: 's1', name: 'Repair', sacCode: '998729' } })]), {},
      'Repair: this service has no price — type the price on the line.'],
    ['…but not online with a price list', form([row({ product: null, service: { id: 's1', name: 'Repair', sacCode: '998729' } })]), { priceListChosen: true }, null],
    ['offline, garment without slabs', form([row({ product: { ...kurta, gstRateSlabs: undefined } as Item })]), { online: false },
      "Kurta: connect once to read this item's GST rate."],
    ['percent line discount over 100', form([row({ discountPct: '150' })]), {}, 'The discount on Soap is more than the line is worth.'],
    ['flat line discount over the line', form([row({ discountPct: '50', discount: '60' })]), {}, 'The discount on Soap is more than the line is worth.'],
    ['a flat discount equal to the line is allowed', form([row({ discount: '100' })]), {}, null],
    ['bill discount over the bill', form([row({})], { billDisc: '100.01' }), {}, 'The discount on the whole bill is more than the bill is worth.'],
    ['bill discount in percent over 100', form([row({})], { billDisc: '101', billDiscMode: '%' }), {}, 'The discount on the whole bill is more than the bill is worth.'],
    ['offline without the business record', form([row({})]), { online: false, docKindKnown: false },
      'Your business details have not loaded on this computer yet, so it cannot tell a tax invoice from a bill of supply. Connect once, then bill.'],
    ['online refusal', form([row({})]), { previewRefusal: 'Contact is archived' }, 'This bill cannot be totalled yet: Contact is archived'],
    ['a medicine refusal has its own place', form([row({})]), { previewRefusal: 'Schedule H1 medicine needs a prescription' }, null],
    ['a bill of ₹0 online', form([row({})]), { previewTotal: 0 }, 'This bill comes to ₹0. Check the prices and the discount.'],
    ['staff below the lowest price', form([row({ priceOverride: '80', product: { ...soap, minSellingPricePaise: 9000 } })]),
      { role: 'staff', belowMinPriceBlockStaff: true }, 'A price is below the lowest selling price. Ask the owner to bill it.'],
    ['the owner may bill below the lowest price', form([row({ priceOverride: '80', product: { ...soap, minSellingPricePaise: 9000 } })]),
      { belowMinPriceBlockStaff: true }, null],
    ['short stock that may not go below zero', form([row({})]), { stock: [{ productId: 'p1', short: true, policy: 'BLOCK', onHandQuantity: '0', reservedQuantity: '0', requiredQuantity: '1' }] },
      'Not enough stock for an item, and this shop does not sell past zero.'],
    ['credit block, owner', form([row({})]), { credit: { blocked: true, lifted: false } },
      'This party is past its credit limit or has overdue bills. Switch on "Bill anyway" and give a reason.'],
    ['credit block, staff', form([row({})]), { role: 'staff', credit: { blocked: true, lifted: false } },
      'This party is past its credit limit or has overdue bills. Only the owner can bill them now.'],
    ['credit block lifted', form([row({})]), { credit: { blocked: true, lifted: true } }, null],
    ['an open GST question', form([row({})]), { gstQuestions: SOAP_QUESTION },
      'Soap: answer the GST question on the line first — this HSN has more than one rate.'],
    ['an answered GST question', form([row({ product: { ...soap, gstVariant: 'bar' } })]), { gstQuestions: SOAP_QUESTION }, null],
    ['no GST question on a bill of supply', form([row({})]), { gstQuestions: SOAP_QUESTION, taxInvoice: false }, null],
    ['the GST question comes before the offline slabs', form([row({ product: { ...kurta, hsnCode: '3401', gstRateSlabs: undefined } as Item })]),
      { gstQuestions: SOAP_QUESTION, online: false }, 'Kurta: answer the GST question on the line first — this HSN has more than one rate.'],
    ['a ₹0 bill before the trade refusals', form([row({})]), { previewTotal: 0, trade: ALL_TRADE }, 'This bill comes to ₹0. Check the prices and the discount.'],
    ['the trade refusals before the lowest price', form([row({ priceOverride: '80', product: { ...soap, minSellingPricePaise: 9000 } })]),
      { role: 'staff', belowMinPriceBlockStaff: true, trade: { ...NO_TRADE_BLOCKS, offers: 'coupon' } }, 'coupon'],
    ['the trade refusals before the stock and the credit', form([row({})]),
      { trade: { ...NO_TRADE_BLOCKS, fssai: 'fssai' }, credit: { blocked: true, lifted: false },
        stock: [{ productId: 'p1', short: true, policy: 'BLOCK', onHandQuantity: '0', reservedQuantity: '0', requiredQuantity: '1' }] }, 'fssai'],
    ['a service without SAC before liquor', form([row({ product: null, service: { id: 's1', name: 'Repair', sellingPricePaise: 500 } })]),
      { trade: { ...NO_TRADE_BLOCKS, liquor: 'liquor' } }, 'Repair: no SAC code on the service. Set it under Services, then bill it.'],
  ])('%s', (_what, f, patch, want) => {
    expect(invoiceChecks(f, { ...CTX, ...patch })).toBe(want);
  });

  it('offline, a bill that costs nothing is stopped by the estimate', () => {
    const f = form([row({ priceOverride: '0' })], { charges: [] });
    const ctx = { ...CTX, online: false };
    expect(invoiceChecks(f, { ...ctx, estimate: estimateBill(f, ctx) })).toBe('This bill comes to ₹0. Check the prices and the discount.');
  });

  it('the trade refusals come in their order: each shows once those before it are mended', () => {
    const order: Array<[keyof TradeBlocks, string]> = [['liquor', 'liquor'], ['fssai', 'fssai'], ['tobacco', 'tobacco'], ['medicineAtPrice', 'at price'],
      ['jewellery', 'future'], ['expired', 'expired'], ['schedule', 'schedule'], ['offers', 'coupon']];
    let trade: TradeBlocks = ALL_TRADE;
    for (const [key, text] of order) {
      expect(invoiceChecks(form([row({})]), { ...CTX, trade })).toBe(text);
      trade = { ...trade, [key]: key === 'jewellery' ? [] : null };
    }
    expect(invoiceChecks(form([row({})]), { ...CTX, trade })).toBeNull();
  });

  it('only the first problem shows: a service without SAC before a bill discount too big', () => {
    const f = form([row({ product: null, service: { id: 's1', name: 'Repair', sellingPricePaise: 500 } })], { billDisc: '999' });
    expect(invoiceChecks(f, CTX)).toMatch(/^Repair: no SAC code/);
  });
});

describe('row errors and the save gate', () => {
  it.each<[string, Partial<InvoiceForm>]>([
    ['a quantity that does not read', { rows: [row({ quantity: '1.2.3' })] }],
    ['a price that does not read', { rows: [row({ priceOverride: 'abc' })] }],
    ['a free quantity with 4 decimals', { rows: [row({ free: '1.0001' })] }],
    ['a bill discount that does not read', { billDisc: '1,00' }],
    ['an e-way bill number of 11 digits', { header: { ...blankHeader(), ewayBillNumber: '12345678901' } }],
    ['a charge without a name', { charges: [{ key: 1, name: '', amount: '50', rateBps: 1800, sacCode: '' }] }],
  ])('%s stops pricing and saving', (_what, patch) => {
    const f = form([row({})], patch);
    expect(hasRowErrors(f, [])).toBe(true);
    expect(canSave(f, null, GATE)).toBe(false);
  });

  it('a clean bill saves; 12 e-way digits clear the stop', () => {
    const f = form([row({})], { header: { ...blankHeader(), ewayBillNumber: '123456789012' } });
    expect(canSave(f, null, GATE)).toBe(true);
    expect(canSave({ ...f, customer: null }, null, GATE)).toBe(false);
    expect(canSave(form([blankRow()]), null, GATE)).toBe(false);
    for (const g of [{ paidValid: false }, { blocking: 'x' }, { saving: true }, { loaded: false }, { dateBlocks: true }])
      expect(canSave(f, null, { ...GATE, ...g })).toBe(false);
  });

  it.each<[string, Parameters<typeof compositionRefusal>[0], string | null]>([
    ['to another state', { isNew: true, composition: true, sellerState: '24', place: '27' }, 'A composition shop cannot make a bill to another state. Ask your CA.'],
    ['an export', { isNew: true, composition: true, sellerState: '24', place: '96' }, 'A composition shop cannot make a bill to another state. Ask your CA.'],
    ['in its own state', { isNew: true, composition: true, sellerState: '24', place: '24' }, null],
    ['with the place not known', { isNew: true, composition: true, sellerState: '24', place: null }, null],
    ['with its own state not known', { isNew: true, composition: true, sellerState: null, place: '27' }, null],
    ['a regular shop', { isNew: true, composition: false, sellerState: '24', place: '27' }, null],
    ['a saved bill being corrected', { isNew: false, composition: true, sellerState: '24', place: '27' }, null],
  ])('the composition rule: %s', (_what, x, want) => {
    expect(compositionRefusal(x)).toBe(want);
    expect(canSave(form([row({})]), null, { ...GATE, composition: compositionRefusal(x) })).toBe(want === null);
  });

  it('a serial-tracked row needs exactly its serials', () => {
    const tracked = { ...soap, tracksSerials: true } as Item;
    expect(canSave(form([row({ product: tracked, quantity: '2', serials: ['A'] })]), null, GATE)).toBe(false);
    expect(canSave(form([row({ product: tracked, quantity: '2', serials: ['A', 'B'] })]), null, GATE)).toBe(true);
  });

  it('a bill discount that moves a garment across the price line saves only once acknowledged, and asks again for a new move', () => {
    const ctx = { ...CTX, online: false };
    const one = form([row({ product: kurta })], { billDisc: '200' });
    const est = estimateBill(one, ctx);
    expect(slabKeyOf(est)).toBe('0:1800>500');
    expect(canSave(one, est, GATE)).toBe(false);
    expect(canSave(one, est, { ...GATE, slabAckKey: '0:1800>500' })).toBe(true);
    const two = form([row({ product: kurta }), row({ product: kurta })], { billDisc: '400' });
    expect(canSave(two, estimateBill(two, ctx), { ...GATE, slabAckKey: '0:1800>500' })).toBe(false);
  });
});
