import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';

vi.mock('../cloud/session', () => ({ currentBusinessId: () => 'shop-1', onSessionChange: () => () => undefined }));

import { CartPanel } from './CartPanel';
import { defaultCounterConfig } from './config';
import type { CounterCart } from './cart';

afterEach(() => cleanup());

const dish = (id: string, name: string, tradeFields: Record<string, unknown>) => ({
  id, name, unit: 'PLT', hsnCode: '996331', sellingPricePaise: 9000, defaultGstRateBps: 500, priceIncludesTax: true, tradeFields,
});
const dosa = dish('pr_dosa', 'Masala dosa', { foodMark: 'veg', notePresets: ['Less oil', 'Extra chutney'] });
const biryani = dish('pr_biryani', 'Chicken biryani', { foodMark: 'nonveg', notePresets: ['Less spicy'] });
const coffee = dish('pr_coffee', 'Filter coffee', { foodMark: 'veg' });

function drawCart(cart: CounterCart, setCart = vi.fn()) {
  const rules = defaultCounterConfig('restaurant')!.rules;
  render(
    <CartPanel cart={cart} setCart={setCart} priced={null} rules={rules} trade="restaurant" guard={(_a, run) => run()} customerName={null}
      ctx={{ business: null, gstBusiness: null, customer: null, roundOff: false, online: false }}
      onPickCustomer={vi.fn()} onAddCustomer={vi.fn()} onPay={vi.fn()} heldCount={0} items={[dosa, biryani, coffee] as never} onPickItem={vi.fn()} />,
  );
  return setCart;
}

describe('the cart of a restaurant', () => {
  it('offers each dish its own kitchen notes only, and none on a dish that has none', () => {
    drawCart({ customerId: null, lines: [
      { key: 'a', item: dosa, quantity: '1' }, { key: 'b', item: biryani, quantity: '1' }, { key: 'c', item: coffee, quantity: '1' },
    ] } as CounterCart);
    const lineOf = (key: string) => document.querySelector<HTMLElement>(`.pos-line[data-key="${key}"]`)!;
    const notes = (key: string) => within(lineOf(key)).queryAllByRole('button', { pressed: false }).map((b) => b.textContent);
    expect(notes('a')).toEqual(['Less oil', 'Extra chutney']);
    expect(notes('b')).toEqual(['Less spicy']);
    expect(notes('c')).toEqual([]);
    expect(lineOf('c').textContent).not.toMatch(/spicy|onion|oil/i);
  });

  it('a pressed note goes on the line', () => {
    const setCart = drawCart({ customerId: null, lines: [{ key: 'a', item: dosa, quantity: '1', note: 'Less oil' }] } as CounterCart);
    const line = document.querySelector<HTMLElement>('.pos-line[data-key="a"]')!;
    expect(within(line).getByRole('button', { name: 'Less oil' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(within(line).getByRole('button', { name: 'Extra chutney' }));
    const next = setCart.mock.calls[0][0]({ customerId: null, lines: [{ key: 'a', item: dosa, quantity: '1', note: 'Less oil' }] });
    expect(next.lines[0].note).toBe('Less oil, Extra chutney');
  });
});
