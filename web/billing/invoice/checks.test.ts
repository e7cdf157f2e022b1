import { describe, expect, it } from 'vitest';
import type { Product } from '../../items/product';
import { blankForm, blankHeader, blankRow, type InvoiceForm, type InvoiceFormRow, type Party } from './form';
import { canSave, hasRowErrors, invoiceChecks, slabKeyOf, type CheckContext, type SaveGate } from './checks';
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
  credit: { blocked: false, lifted: false },
};
const GATE: SaveGate = { dateBlocks: false, paidValid: true, blocking: null, slabAckKey: '', saving: false, loaded: true, sections: [] };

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
  ])('%s', (_what, f, patch, want) => {
    expect(invoiceChecks(f, { ...CTX, ...patch })).toBe(want);
  });

  it('offline, a bill that costs nothing is stopped by the estimate', () => {
    const f = form([row({ priceOverride: '0' })], { charges: [] });
    const ctx = { ...CTX, online: false };
    expect(invoiceChecks(f, { ...ctx, estimate: estimateBill(f, ctx) })).toBe('This bill comes to ₹0. Check the prices and the discount.');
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
