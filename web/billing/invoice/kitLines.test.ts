import { describe, expect, it } from 'vitest';
import { priceLine } from '../arithmetic';
import { toPaise, toQtyMillis } from '../../shell/format';
import { blankRow, type InvoiceFormRow } from './form';
import { kitOnBill } from './kitLines';
import type { Product } from '../../items/product';
import type { SchoolKit } from '../../trades/kits/schoolKits';

const book = (id: string, price: number | undefined, gst: number | null = 0): Product =>
  ({ id, serverId: `s-${id}`, name: `Book ${id}`, unit: 'PCS', sellingPricePaise: price, defaultGstRateBps: gst, priceIncludesTax: true }) as unknown as Product;
const products = [book('a', 30000), book('b', 20000, 1200), book('c', 10000), book('nogst', 5000, null)];
const kit = (lines: SchoolKit['lines'], kitPricePaise: number | null): SchoolKit => ({ id: 'k', name: 'Class 5', lines, kitPricePaise });
const opts = { inclusiveDefault: true, taxInvoice: true, day: '2026-12-15' };
const rowTotal = (r: InvoiceFormRow) => priceLine({ qtyMillis: toQtyMillis(r.quantity)!, unitPricePaise: r.product!.sellingPricePaise!,
  gstRateBps: r.product!.defaultGstRateBps ?? 0, priceIncludesTax: true, discountPaise: toPaise(r.discount) ?? 0 }).totalPaise;

describe('a school kit on the bill', () => {
  it('its books take the first empty row, and a kit price is met to the paisa by flat discounts', () => {
    const first = { ...blankRow(), product: products[2], quantity: '1' } as InvoiceFormRow;
    const got = kitOnBill(kit([{ productId: 's-a', quantity: '1' }, { productId: 'b', quantity: '2' }], 60000), products, [first, blankRow()], opts);
    expect(got.rows.map((r) => [r.product?.id ?? null, r.quantity])).toEqual([['c', '1'], ['a', '1'], ['b', '2'], [null, '1']]);
    const books = got.rows.slice(1, 3);
    expect(books.reduce((s, r) => s + rowTotal(r), 0)).toBe(60000);
    expect(got.note).toBe('Kit price ₹600.00: the books are billed at their own prices, less ₹100.00 spread over them.');
  });

  it.each<[string, SchoolKit, string, (string | null)[]]>([
    ['a kit price at or above the books\' total gives no discount and says so', kit([{ productId: 'a', quantity: '1' }], 40000),
      'The books come to ₹300.00, not more than the kit price ₹400.00: no discount given.', ['a', null]],
    ['a book with no GST rate stops the sharing', kit([{ productId: 'a', quantity: '1' }, { productId: 'nogst', quantity: '1' }], 20000),
      'Some books have no price or GST rate, so the kit price could not be shared over them. Set those first.', ['a', 'nogst', null]],
    ['an unavailable book and one not on this computer are left out and named', kit([{ productId: 'a', quantity: '1' },
      { productId: 'b', name: 'Atlas', quantity: '1', available: false }, { productId: 'zz', name: 'Dictionary', quantity: '1' }], null),
      'Left out (not found): Atlas, Dictionary.', ['a', null]],
  ])('%s', (_name, k, note, ids) => {
    const got = kitOnBill(k, products, [blankRow()], opts);
    expect(got.note).toBe(note);
    expect(got.rows.map((r) => r.product?.id ?? null)).toEqual(ids);
    expect(got.rows.every((r) => r.discount === '')).toBe(true);
  });
});
