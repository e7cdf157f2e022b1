import { describe, expect, it } from 'vitest';
import { act, renderHook } from '@testing-library/react';
import { useState } from 'react';
import { mrpPrices } from '../trades/pharmacy/billChecks';
import { cartMrpRows, useCounterMrpDiscount } from './mrpCart';
import type { CartLine, CounterCart } from './cart';

const line = (key: string, item: Partial<CartLine['item']>, more: Partial<CartLine> = {}): CartLine =>
  ({ key, quantity: '1', item: { id: `i-${key}`, name: `Item ${key}`, sellingPricePaise: 9999, mrpPaise: 9999, ...item }, ...more });

describe('a regular customer\'s MRP discount at the counter', () => {
  it.each<[string, CartLine, string | null]>([
    ['a medicine at MRP ₹99.99 takes 10% off, rounded to the paisa', line('a', {}), '89.99'],
    ['a Schedule H1 medicine is not discounted', line('b', { drugSchedule: 'H1' }), null],
    ['a line whose price was changed keeps it', line('c', {}, { unitPricePaise: 9500 }), null],
    ['an item with no MRP', line('d', { mrpPaise: undefined }), null],
    ['a batch item whose batches were not read yet waits', line('e', { tracksBatches: true, serverId: 'srv-e' }), null],
  ])('%s', (_name, l, price) => {
    const got = mrpPrices(cartMrpRows([l]), 10, new Set());
    expect(got).toEqual(price === null ? [] : [{ key: l.key, price }]);
  });

  it('prices each line once, GST-inclusive, and a later change of the price stands', () => {
    const customer = { tradeFields: { mrpDiscountPct: '10' } };
    const { result } = renderHook(() => {
      const [cart, setCart] = useState<CounterCart>({ lines: [line('a', { priceIncludesTax: false })], customerId: 'c1' });
      const pct = useCounterMrpDiscount(true, customer, cart, setCart);
      return { cart, setCart, pct };
    });
    expect(result.current.pct).toBe(10);
    expect(result.current.cart.lines[0]).toMatchObject({ unitPricePaise: 8999, item: { priceIncludesTax: true } });
    act(() => result.current.setCart((c) => ({ ...c, lines: c.lines.map((l) => { const n = { ...l }; delete n.unitPricePaise; return n; }) })));
    expect(result.current.cart.lines[0].unitPricePaise).toBeUndefined();
    // A line added later takes it too.
    act(() => result.current.setCart((c) => ({ ...c, lines: [...c.lines, line('b', { mrpPaise: 5000 })] })));
    expect(result.current.cart.lines[1].unitPricePaise).toBe(4500);
  }, 20_000);

  it('not at a chemist\'s counter, or for a customer without the discount, nothing changes', () => {
    for (const [on, customer] of [[false, { tradeFields: { mrpDiscountPct: 10 } }], [true, { tradeFields: { mrpDiscountPct: 60 } }], [true, null]] as const) {
      const { result } = renderHook(() => {
        const [cart, setCart] = useState<CounterCart>({ lines: [line('a', {})], customerId: null });
        return { cart, pct: useCounterMrpDiscount(on, customer, cart, setCart) };
      });
      expect(result.current.pct).toBe(0);
      expect(result.current.cart.lines[0].unitPricePaise).toBeUndefined();
    }
  }, 20_000);
});
