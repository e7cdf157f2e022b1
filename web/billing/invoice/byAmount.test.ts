import { describe, expect, it } from 'vitest';
import type { Product } from '../../items/product';
import { blankRow, type InvoiceFormRow } from './form';
import { amountPaise, offersByAmount, quantityForAmount, rowLineBase } from './byAmount';

const rice = { id: 'p1', name: 'Rice', unit: 'KGS', sellingPricePaise: 4000, defaultGstRateBps: 500, priceIncludesTax: false } as Product & { id: string };
const row = (patch: Partial<InvoiceFormRow> = {}): InvoiceFormRow => ({ ...blankRow(), product: rice, ...patch });
const DAY = '2026-11-28';

describe('sell by amount', () => {
  it('Rs 50 of an item at Rs 40 a kg with 5 % GST on top gives 1.190 kg for Rs 49.98', () => {
    expect(quantityForAmount(rowLineBase(row(), DAY, true, false), 5000)).toEqual({ qtyMillis: 1190, totalPaise: 4998 });
  });

  it('an inclusive price, a discount and a typed price are all counted', () => {
    // Rs 100 at Rs 60 a kg, GST inside the price: 1.667 kg.
    expect(quantityForAmount(rowLineBase(row({ priceOverride: '60', inclusive: true }), DAY, true, false), 10000)?.qtyMillis).toBe(1667);
    // 10 % off Rs 40 a kg on a bill of supply (no GST): Rs 36 buys exactly 1 kg.
    expect(quantityForAmount(rowLineBase(row({ discountPct: '10' }), DAY, false, false), 3600)).toEqual({ qtyMillis: 1000, totalPaise: 3600 });
  });

  it('gives nothing without a price, with an unreadable price or discount, or for an amount no quantity reaches', () => {
    expect(quantityForAmount(rowLineBase(row({ product: { ...rice, sellingPricePaise: null } }), DAY, true, false), 5000)).toBeNull();
    expect(rowLineBase(row({ priceOverride: '4o' }), DAY, true, false)).toBeNull();
    expect(rowLineBase(row({ discount: 'x' }), DAY, true, false)).toBeNull();
    expect(quantityForAmount(rowLineBase(row({ priceOverride: '0' }), DAY, true, false), 5000)).toBeNull();
    // An item dearer than Rs 30 a gram cannot be cut to within a few paise of 1 paisa.
    expect(quantityForAmount(rowLineBase(row({ priceOverride: '30000' }), DAY, false, false), 1)).toBeNull();
  });

  it('is offered on loose units only, and reads the rupee box strictly', () => {
    expect([offersByAmount(row()), offersByAmount(row({ product: { ...rice, unit: 'PCS' } })), offersByAmount(row(), true),
      offersByAmount(row({ product: { ...rice, unit: 'PCS' }, unit: 'ltr' }))]).toEqual([true, false, false, true]);
    expect(['50', '49.5', '0', '1.234', '1234567890', 'abc', ' 20 '].map(amountPaise)).toEqual([5000, 4950, null, null, null, null, 2000]);
  });
});
