import { describe, expect, it } from 'vitest';
import { productPatch, productPayload, touchesSizeWideFields, type ProductForm } from './payload';
import {
  autoPartPatch, cleanAutoPart, cleanCustomFields, cleanUnitRate, customValue, hasExpiry, isStockDelta, movementLabel, splitProductReply,
  stockBadge, type Product,
} from './product';

describe('product record pieces', () => {
  it('treats the far date as no expiry', () => {
    expect(hasExpiry('2099-12-31')).toBe(false);
    expect(hasExpiry('2099-12-31T00:00:00.000Z')).toBe(false);
    expect(hasExpiry('2027-02-28')).toBe(true);
    expect(hasExpiry(null)).toBe(false);
  });

  it('cleans auto-part facts', () => {
    expect(cleanAutoPart({ partNo: '  ', oemNo: '', otherNos: ' , ' })).toBeNull();
    expect(cleanAutoPart({ partNo: ' P1 ', otherNos: 'A, B ,A,, C', fits: ['maruti/swift', 'maruti/swift'], warrantyMonths: 200 }))
      .toEqual({ partNo: 'P1', otherNos: ['A', 'B', 'C'], fits: ['maruti/swift'], warrantyMonths: 120 });
    expect(cleanAutoPart({ partNo: 'P', warrantyMonths: 0.5 })).toEqual({ partNo: 'P' });
    expect(cleanAutoPart({ partNo: 'P', warrantyMonths: 12.9 })).toEqual({ partNo: 'P', warrantyMonths: 12 });
    expect(cleanAutoPart({ otherNos: Array.from({ length: 30 }, (_, i) => `N${i}`).join(',') })?.otherNos).toHaveLength(20);
    expect(autoPartPatch({ partNo: 'P1 ' }, { partNo: 'P1' })).toEqual({});
    expect(autoPartPatch({ partNo: '' }, { partNo: 'P1' })).toEqual({ autoPart: null });
  });

  it('cleans custom field values', () => {
    expect(cleanCustomFields({ a: '   ', b: 'x ', c: '' })).toEqual({ b: 'x' });
    expect(cleanCustomFields({ a: ' ', b: '' })).toBeNull();
    expect(customValue('NUMBER', '12a.5kg')).toBe('12.5');
    expect(customValue('DATE', '2026-01-05')).toBe('2026-01-05');
    expect(customValue('DATE', '5 Jan')).toBe('');
  });

  it('checks other units and stock changes', () => {
    expect(cleanUnitRate({ unit: ' box ', factor: '12', ratePaise: 12000, mrpPaise: 0 })).toEqual({ unit: 'BOX', factor: '12', ratePaise: 12000 });
    expect(cleanUnitRate({ unit: 'BOX', factor: '0', ratePaise: 1 })).toBeNull();
    expect(cleanUnitRate({ unit: 'BOX', factor: '1.1234567', ratePaise: 1 })).toBeNull();
    expect(cleanUnitRate({ unit: 'VERYLONGUNIT', factor: '1', ratePaise: 1 })).toBeNull();
    for (const bad of ['0', '-0.000', '1.2345', '', 'abc', '1234567890']) expect(isStockDelta(bad)).toBe(false);
    for (const good of ['-2', '5.125']) expect(isStockDelta(good)).toBe(true);
    expect(isStockDelta('-2', 'OPENING')).toBe(false);
  });

  it.each([
    [{ onHand: 'x' }, null],
    [{ onHand: '-1' }, { label: 'Negative', pill: 'overdue' }],
    [{ onHand: '0', reorderLevel: '5' }, { label: 'Out', pill: 'unpaid' }],
    [{ onHand: '2.5', reorderLevel: '5' }, { label: 'Low', pill: 'partial' }],
    [{ onHand: 5, reorderLevel: '5' }, { label: 'In Stock', pill: 'issued' }],
    [{ onHand: '3', reorderLevel: null }, { label: 'In Stock', pill: 'issued' }],
  ])('stockBadge(%j)', (level, want) => {
    expect(stockBadge(level)).toEqual(want);
  });

  it('splits the save reply and names movements', () => {
    expect(splitProductReply({ id: '1', name: 'A', gstRateCorrected: { kind: 'HSN', code: '1006', to: 500 }, caQuestionId: 'q' }))
      .toEqual({ row: { id: '1', name: 'A' }, corrected: { kind: 'HSN', code: '1006', to: 500 } });
    expect(splitProductReply({ id: '1' }).corrected).toBeNull();
    expect(movementLabel('RETURN_IN')).toBe('Customer returned');
    expect(movementLabel('TRANSFER')).toBe('TRANSFER');
  });
});

describe('create body', () => {
  const form: ProductForm = { name: '  Rice  ', sku: ' ', barcode: ' 890 ', gst: { exempt: false, rateBps: null }, tracksBatches: false };

  it('leaves out what is empty and keeps the GST part', () => {
    expect(productPayload(form, true)).toEqual({ name: 'Rice', barcode: '890', isGstExempt: false, tracksBatches: false });
    expect(productPayload({ ...form, gst: { exempt: true } }, true)).toMatchObject({ isGstExempt: true, defaultGstRateBps: 0 });
    expect(productPayload({ ...form, gst: { exempt: false, rateBps: 500 } }, true)).toMatchObject({ isGstExempt: false, defaultGstRateBps: 500 });
  });

  it('sends pricing keys only when set, and trade fields only when accepted', () => {
    const full = productPayload({
      ...form, sellingPricePaise: 5000, purchasePricePaise: 4000, mrpPaise: 6000, discount: { bps: 500 }, priceIncludesTax: true,
      unitRates: [], customFields: { c1: ' red ' }, tradeFields: { lotOnly: true }, brand: ' Acme ', autoPart: { partNo: 'X1' },
      askCa: { reason: 'Is rice 0 %?' }, notForSale: true, isLiquor: false, tracksSerials: true, defaultCessBps: 0,
    }, false);
    expect(full).toEqual({
      name: 'Rice', barcode: '890', sellingPricePaise: 5000, purchasePricePaise: 4000, isGstExempt: false, tracksBatches: false,
      tracksSerials: true, askCa: { reason: 'Is rice 0 %?' }, notForSale: true, customFields: { c1: 'red' }, brand: 'Acme',
      autoPart: { partNo: 'X1' }, defaultCessBps: 0, mrpPaise: 6000, defaultDiscountBps: 500, priceIncludesTax: true,
    });
    expect(productPayload({ ...form, tradeFields: { lotOnly: true } }, true).tradeFields).toEqual({ lotOnly: true });
  });
});

describe('edit patch', () => {
  const row: Product = {
    id: 'p1', name: 'Rice', sku: 'R1', barcode: '890', hsnCode: '1006', unit: 'KG', description: 'Long grain',
    sellingPricePaise: 5000, purchasePricePaise: 4000, isGstExempt: false, defaultGstRateBps: 500, mrpPaise: 6000,
    categoryId: 'c1', aliases: 'chawal', brand: 'Acme', tracksBatches: false,
  };
  const same: ProductForm = {
    name: 'Rice', sku: 'R1', barcode: '890', hsnCode: '1006', unit: 'KG', description: 'Long grain', sellingPricePaise: 5000,
    purchasePricePaise: 4000, gst: { exempt: false, rateBps: 500 }, tracksBatches: false, mrpPaise: 6000, categoryId: 'c1',
    aliases: 'chawal', brand: 'Acme',
  };

  it('is empty when nothing changed', () => {
    expect(productPatch(row, same, true)).toEqual({});
  });

  it('keeps stored codes and prices when they are cleared, and sends cleared extras as null', () => {
    const patch = productPatch(row, {
      ...same, sku: '', barcode: ' ', hsnCode: null, unit: '', sellingPricePaise: null, purchasePricePaise: null,
      description: '', mrpPaise: null, categoryId: '', aliases: ' ', brand: '',
    }, true);
    expect(patch).toEqual({ description: '', mrpPaise: null, categoryId: null, aliases: null, brand: null });
  });

  it('sends changed keys and notices size-wide fields', () => {
    const patch = productPatch(row, { ...same, sellingPricePaise: 5500, gst: { exempt: true }, notForSale: true }, false);
    expect(patch).toEqual({ sellingPricePaise: 5500, isGstExempt: true, defaultGstRateBps: 0, notForSale: true });
    expect(touchesSizeWideFields(patch)).toBe(true);
    expect(touchesSizeWideFields({ name: 'x' })).toBe(false);
  });

  it('trade fields are cleaned: the same values typed with blanks send nothing, emptied ones send null', () => {
    const kept = { ...row, tradeFields: { coverSqft: '15.5' } };
    expect(productPatch(kept, { ...same, tradeFields: { coverSqft: ' 15.5 ', tileShade: ' ' } }, true)).toEqual({});
    expect(productPatch(kept, { ...same, tradeFields: { coverSqft: '' } }, true)).toEqual({ tradeFields: null });
    expect(productPatch(kept, { ...same, tradeFields: { coverSqft: '16' } }, true)).toEqual({ tradeFields: { coverSqft: '16' } });
    expect(productPayload({ ...same, tradeFields: { isbn: ' 978-93-5300-000-0 ', rack: ' ' } }, true).tradeFields).toEqual({ isbn: '978-93-5300-000-0' });
  });
});
