import { describe, expect, it, vi } from 'vitest';
import type { Product } from '../../items/product';
import { blankRow } from './form';
import { applyLastPrice, lastPrices, localLastPrices } from './lastPrices';

const line = (patch: Record<string, unknown> = {}) => ({ productId: 'pr_1', quantity: '2', unit: 'KGS', unitPricePaise: 4000, priceIncludesTax: false, ...patch });
const bill = (n: number, day: string, patch: Record<string, unknown> = {}, lines: Record<string, unknown>[] = [line({ unitPricePaise: 4000 + n })]) =>
  ({ id: `b${n}`, contactId: 'ct_1', invoiceNumber: `INV-${n}`, invoiceDate: day, status: 'ISSUED', lines, ...patch });

describe('the customer\'s last prices from this computer', () => {
  it('newest bill first, one price per bill, at most 5; cancelled, deleted and other parties\' bills left out', () => {
    const bills = [
      bill(1, '2026-11-01'), bill(2, '2026-12-01'), bill(3, '2026-11-15', { status: 'CANCELLED' }), bill(4, '2026-11-20', { deletedAt: '2026-11-21' }),
      bill(5, '2026-12-10', { contactId: 'ct_2' }), bill(6, '2026-10-01'), bill(7, '2026-09-01'), bill(8, '2026-08-01'), bill(9, '2026-07-01'),
    ];
    expect(localLastPrices(bills, ['ct_1'], ['pr_1']).map((e) => e.invoiceNumber)).toEqual(['INV-2', 'INV-1', 'INV-6', 'INV-7', 'INV-8']);
  });

  it('an offline bill matches by local ids; a charge or a line without a price is passed over; inclusive lines give their inclusive price', () => {
    const offline = bill(1, '2026-12-01', { contactId: undefined, contactLocalId: 'local-c' }, [
      { isCharge: true, productId: 'pr_1', unitPricePaise: 100 },
      { productLocalId: 'local-p', quantity: '3', unitPricePaise: 9524, inclusivePricePaise: 10000, priceIncludesTax: true },
    ]);
    const noPrice = bill(2, '2026-12-05', { contactId: 'local-c' }, [{ productId: 'local-p', quantity: '1' }]);
    expect(localLastPrices([offline, noPrice], ['local-c', 'ct_1'], ['local-p', 'pr_1'])).toEqual([
      { invoiceNumber: 'INV-1', invoiceDate: '2026-12-01', quantity: '3', unit: null, ratePaise: 10000, priceIncludesTax: true },
    ]);
  });
});

describe('asking the cloud', () => {
  const party = { ids: ['ct_1'], cloudId: 'ct_1' };
  const item = { ids: ['pr_1'], cloudId: 'pr_1' };
  it('only when nothing is found here and the computer is online; a failed ask gives nothing', async () => {
    const ask = vi.fn(async () => ({ items: [{ invoiceNumber: 'INV-9', invoiceDate: '2026-12-02T00:00:00Z', quantity: '1', unit: 'KGS', ratePaise: 3900, priceIncludesTax: false }] }));
    expect((await lastPrices([bill(1, '2026-11-01')], party, item, true, ask))[0].invoiceNumber).toBe('INV-1');
    expect(await lastPrices([], party, item, false, ask)).toEqual([]);
    expect(ask).not.toHaveBeenCalled();
    expect(await lastPrices([], party, item, true, ask)).toEqual([{ invoiceNumber: 'INV-9', invoiceDate: '2026-12-02', quantity: '1', unit: 'KGS', ratePaise: 3900, priceIncludesTax: false }]);
    expect(ask).toHaveBeenCalledWith({ contactId: 'ct_1', productId: 'pr_1', limit: '5' });
    expect(await lastPrices([], party, item, true, async () => { throw new Error('down'); })).toEqual([]);
  });
});

describe('typing a last price into a row', () => {
  const rice = { id: 'pr_1', name: 'Rice', unit: 'KGS', sellingPricePaise: 4000, unitRates: [{ unit: 'BAG', factor: '25', ratePaise: 95000 }] } as Product & { id: string };
  it('takes the rate and price mode, and the unit only when the item sells in it', () => {
    const e = { invoiceNumber: null, invoiceDate: '2026-12-01', quantity: '1', ratePaise: 92000, priceIncludesTax: true };
    const row = { ...blankRow(), product: rice, unit: 'BAG' };
    expect(applyLastPrice(row, { ...e, unit: 'BAG' })).toMatchObject({ priceOverride: '920.00', inclusive: true, unit: 'BAG' });
    expect(applyLastPrice(row, { ...e, unit: 'KGS' }).unit).toBe('');
    expect(applyLastPrice(row, { ...e, unit: 'TIN' }).unit).toBe('BAG');
  });
});
