import { afterEach, describe, expect, it, onTestFinished, vi } from 'vitest';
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

describe('the changed line brought into view', () => {
  // An observer that answers, for each line watched, how much of it the list shows.
  function fakeObserver(shown: (key: string) => number) {
    const watched: Array<{ el: HTMLElement; cb: IntersectionObserverCallback; io: IntersectionObserver }> = [];
    class IO {
      cb: IntersectionObserverCallback;
      constructor(cb: IntersectionObserverCallback) { this.cb = cb; }
      observe(el: HTMLElement) { watched.push({ el, cb: this.cb, io: this as unknown as IntersectionObserver }); }
      unobserve() {}
      disconnect() {}
    }
    vi.stubGlobal('IntersectionObserver', IO);
    // What the browser reports once the frame is laid out.
    const frame = () => {
      for (const w of watched.splice(0)) w.cb([{ target: w.el, intersectionRatio: shown(w.el.dataset.key!) } as unknown as IntersectionObserverEntry], w.io);
    };
    return frame;
  }
  afterEach(() => vi.unstubAllGlobals());

  const redraw = (lines: CounterCart['lines'], rerender: (ui: React.ReactElement) => void) => {
    const rules = defaultCounterConfig('restaurant')!.rules;
    rerender(
      <CartPanel cart={{ customerId: null, lines } as CounterCart} setCart={vi.fn()} priced={null} rules={rules} trade="restaurant" guard={(_a, run) => run()} customerName={null}
        ctx={{ business: null, gstBusiness: null, customer: null, roundOff: false, online: false }}
        onPickCustomer={vi.fn()} onAddCustomer={vi.fn()} onPay={vi.fn()} heldCount={0} items={[dosa, biryani, coffee] as never} onPickItem={vi.fn()} />,
    );
  };

  it('scrolls only a line not wholly shown, after the frame and never from the render; without an observer at once', () => {
    const scrolled: string[] = [];
    const was = HTMLElement.prototype.scrollIntoView;
    onTestFinished(() => { HTMLElement.prototype.scrollIntoView = was; });
    HTMLElement.prototype.scrollIntoView = function (this: HTMLElement) { scrolled.push(this.dataset.key!); };
    const frame = fakeObserver((key) => (key === 'c' ? 0.4 : 1));
    const { rerender } = render(<div />);
    redraw([{ key: 'a', item: dosa, quantity: '1' }], rerender);
    redraw([{ key: 'a', item: dosa, quantity: '1' }, { key: 'b', item: biryani, quantity: '1' }], rerender);
    redraw([{ key: 'a', item: dosa, quantity: '1' }, { key: 'b', item: biryani, quantity: '1' }, { key: 'c', item: coffee, quantity: '1' }], rerender);
    expect(scrolled).toEqual([]);
    frame();
    // a and b were in view; c, half shown, is scrolled to.
    expect(scrolled).toEqual(['c']);
    // A quantity changed on a line in view moves nothing.
    redraw([{ key: 'a', item: dosa, quantity: '2' }, { key: 'b', item: biryani, quantity: '1' }, { key: 'c', item: coffee, quantity: '1' }], rerender);
    frame();
    expect(scrolled).toEqual(['c']);
    cleanup();

    vi.unstubAllGlobals();
    vi.stubGlobal('IntersectionObserver', undefined);
    scrolled.length = 0;
    const again = render(<div />);
    redraw([{ key: 'a', item: dosa, quantity: '1' }], again.rerender);
    expect(scrolled).toEqual(['a']);
  });
});
