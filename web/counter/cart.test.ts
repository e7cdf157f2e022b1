import { describe, expect, it } from 'vitest';
import { addToCart, appendLine, cartProblem, cleanCart, overDiscountCap, priceCart, priceCartLine, stepQty, itemProblem,
  type CartItem, type CartLine, type CounterPriceContext } from './cart';

const shop = { registrationType: 'regular', gstin: '24AAKFG5310M1ZE', stateCode: '24' };
const ctx: CounterPriceContext = { business: shop, gstBusiness: shop, customer: null, roundOff: false, online: true, day: '2026-12-15' };
const tea: CartItem = { id: 'tea', name: 'Tea', sellingPricePaise: 14000, defaultGstRateBps: 500, priceIncludesTax: true };
const oil: CartItem = { id: 'oil', name: 'Oil', sellingPricePaise: 10000, defaultGstRateBps: 500, priceIncludesTax: false };
const phone: CartItem = { id: 'ph', name: 'Phone', sellingPricePaise: 900000, defaultGstRateBps: 1800, tracksSerials: true };
const line = (item: CartItem, quantity: string, extra: Partial<CartLine> = {}): CartLine => ({ key: `${item.id}${quantity}`, item, quantity, ...extra });

describe('adding and stepping', () => {
  it('merges the same plain item, but not onto a line with a note, and never for serial items', () => {
    let lines = addToCart([], tea);
    lines = addToCart(lines, tea);
    lines = addToCart(lines, tea);
    expect(lines.map((l) => l.quantity)).toEqual(['3']);
    lines = [{ ...lines[0], note: 'gift' }];
    expect(addToCart(lines, tea).map((l) => l.quantity)).toEqual(['3', '1']);
    expect(addToCart(addToCart([], tea), tea, '0.5').map((l) => l.quantity)).toEqual(['1', '0.5']);
    const phones = addToCart(addToCart([], phone), phone);
    expect(phones.map((l) => [l.quantity, l.serials])).toEqual([['1', []], ['1', []]]);
    expect(appendLine(lines, tea, { detail: 'M' }).length).toBe(2);
    expect(new Set(addToCart(addToCart([], oil), tea).map((l) => l.key)).size).toBe(2);
  });

  it.each([
    ['2.5', -1, '1.5'], ['0.5', -1, '1'], ['1', -1, '1'], ['1', 1, '2'], ['x', 1, '2'], ['2.125', 1, '3.125'],
  ] as const)('stepQty(%s, %d) = %s', (q, d, want) => {
    expect(stepQty(q, d)).toBe(want);
  });
});

describe('pricing', () => {
  it('prices a cart exactly: tax-inclusive and exclusive lines, intra-state halves', () => {
    const bill = priceCart([line(tea, '2'), line(oil, '1.5')], ctx)!;
    // tea: 280.00 incl. 5 %, tax kept even for CGST = SGST → taxable 266.68, tax 13.32; oil: 150.00 + 7.50
    expect(bill.items.map((i) => [i.taxablePaise, i.taxPaise])).toEqual([[26668, 1332], [15000, 750]]);
    expect(bill.bill.totalPaise).toBe(43750);
  });

  it.each([['0'], ['1.2345'], ['-1'], ['']])('a quantity of %j makes the cart unpriced', (q) => {
    expect(priceCartLine(line(tea, q), ctx)).toBeNull();
    expect(priceCart([line(tea, '1'), line(tea, q)], ctx)).toBeNull();
  });

  it('item problems: no price, no GST rate, slabs offline; a bill of supply needs no rate', () => {
    expect(itemProblem({ id: 'a', name: 'A' }, ctx)).toBe('PRICE');
    expect(itemProblem({ id: 'a', name: 'A' }, ctx, 500)).toBe('GST');
    const shirt: CartItem = { id: 's', name: 'Shirt', hsnCode: '6205', sellingPricePaise: 90000, defaultGstRateBps: 500 };
    expect(itemProblem(shirt, { ...ctx, online: false })).toBe('SLABS');
    const bos = { ...ctx, business: { ...shop, registrationType: 'composition' }, gstBusiness: { ...shop, registrationType: 'composition' } };
    expect(itemProblem({ id: 'a', name: 'A', sellingPricePaise: 100 }, bos)).toBeNull();
    expect(priceCart([line({ id: 'a', name: 'A', sellingPricePaise: 10000 }, '1')], bos)!.bill).toMatchObject({ taxPaise: 0, totalPaise: 10000 });
    expect(priceCartLine(line({ id: 'a', name: 'A' }, '1', { unitPricePaise: 500 }), bos)!.unitPricePaise).toBe(500);
  });
});

describe('problems and the discount cap', () => {
  it.each([
    [[line(phone, '2', { serials: ['A'] })], 'SERIALS'],
    [[line(phone, '1.5', { serials: ['A'] })], 'SERIALS'],
    [[line(phone, '2', { serials: ['A', 'B'] })], null],
    [[line(tea, '1', { blocked: 'Expired' }), line(phone, '2')], 'BLOCKED'],
    [[line(tea, '1')], null],
  ] as const)('%# → %s', (lines, want) => {
    expect(cartProblem(lines as unknown as CartLine[])).toBe(want);
  });

  it('percent over the cap by bps; an amount over the cap when 10 % gives less', () => {
    const lines = [line(oil, '2')]; // base 200.00 → 10 % is 20.00
    expect(overDiscountCap(lines, ctx, { bps: 1000 }, 1000)).toBe(false);
    expect(overDiscountCap(lines, ctx, { bps: 1001 }, 1000)).toBe(true);
    expect(overDiscountCap(lines, ctx, { paise: 2000 }, 1000)).toBe(false);
    expect(overDiscountCap(lines, ctx, { paise: 2001 }, 1000)).toBe(true);
    expect(overDiscountCap([line(oil, '0')], ctx, { paise: 999999 }, 1000)).toBe(false);
    expect(overDiscountCap(lines, ctx, null, 1000)).toBe(false);
  });

  it('a stored cart without lines reads as empty; bad lines and discounts are dropped', () => {
    expect(cleanCart({ customerId: 'c' })).toEqual({ lines: [], customerId: 'c' });
    expect(cleanCart('junk')).toEqual({ lines: [], customerId: null });
    const c = cleanCart({ lines: [line(tea, '1'), { key: 1 }], discount: { bps: -4 } });
    expect([c.lines.length, c.discount]).toEqual([1, undefined]);
  });
});
