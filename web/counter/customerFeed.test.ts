import { afterEach, describe, expect, it } from 'vitest';
import {
  closeCustomerChannel, customerChannelName, customerMessage, listenCustomerChannel, openCustomerChannel, postCustomerScreen, postPayCode,
  safeQr, upiScreenLines, type CustomerStateInput,
} from './customerFeed';

describe('the UPI code passed to the customer display', () => {
  it.each([
    [{ size: 25, path: 'M0 0h7v1H0zM2 2h3v3H2z' }, true],
    [{ size: 25, path: 'M0,0 L1,0 L1,1 Z m2 0 h1 v1 h-1 z' }, true],
    [{ size: 25, path: 'M0 0h7"/><script>alert(1)</script>' }, false],
    [{ size: 25, path: 'M0 0 C1 1 2 2 3 3' }, false],
    [{ size: 25, path: '' }, false],
    [{ size: 20, path: 'M0 0h1' }, false],
    [{ size: 25.5, path: 'M0 0h1' }, false],
    ['M0 0h1', false],
    [null, false],
  ])('%j is passed on: %s', (qr, ok) => {
    expect(safeQr(qr) !== null).toBe(ok);
  });
});

describe('the UPI box lines on the screen', () => {
  it('writes slip rupees with the currency sign and keeps other texts as they are', () => {
    expect(upiScreenLines(['Scan to pay Rs. 1,40.00', 'Rs.25.50 due', 'UPI ID: shop@bank', 'Mrs. Rao', 'Rs. only', 7], '₹'))
      .toEqual(['Scan to pay ₹1,40.00', '₹25.50 due', 'UPI ID: shop@bank', 'Mrs. Rao', 'Rs. only']);
    expect(upiScreenLines(undefined, '₹')).toEqual([]);
  });
});

describe('what the counter shows the customer', () => {
  const base: CustomerStateInput = {
    shop: 'Ganesh Kirana', idleLine: 'Fresh atta today', savedTotal: null, paying: false, total: null, dues: null,
    lines: [], hideLines: false,
  };
  const lines = [{ name: 'Assam tea 250 g', qty: '2', amount: '₹280.00' }];
  it.each([
    ['nothing on the counter', {}, { kind: 'idle', shop: 'Ganesh Kirana', line: 'Fresh atta today' }],
    ['a priced cart', { lines, total: '₹280.00', dues: '₹50.00' }, { kind: 'cart', shop: 'Ganesh Kirana', total: '₹280.00', dues: '₹50.00', lines }],
    ['a cart not yet priced', { lines }, { kind: 'idle', shop: 'Ganesh Kirana', line: 'Fresh atta today' }],
    ['a pharmacy cart', { lines, total: '₹280.00', hideLines: true }, { kind: 'cart', shop: 'Ganesh Kirana', total: '₹280.00', dues: null, lines: [] }],
    ['payment being taken', { lines, total: '₹280.00', paying: true }, { kind: 'pay', shop: 'Ganesh Kirana', total: '₹280.00', qr: null, dues: null }],
    ['a saved sale before all else', { lines, total: '₹280.00', paying: true, savedTotal: '₹280.00' }, { kind: 'thanks', shop: 'Ganesh Kirana', total: '₹280.00' }],
  ])('%s', (_, over, expected) => {
    expect(customerMessage({ ...base, ...over })).toEqual(expected);
  });
});

describe('the customer channel', () => {
  afterEach(() => closeCustomerChannel());
  const heard = (shop: string | null) => {
    const got: unknown[] = [];
    // Either carrier may bring a state; what counts is each change, in order.
    const stop = listenCustomerChannel(shop, (m) => { if (JSON.stringify(got.at(-1)) !== JSON.stringify(m)) got.push(m); });
    return { got, stop };
  };
  const settle = () => new Promise((r) => setTimeout(r, 30));

  it('is named after the shop', () => {
    expect(customerChannelName('b-1')).toBe('vq.pos.customer.b-1');
    expect(customerChannelName(null)).toBe('vq.pos.customer.-');
  });

  it('sends a display that opens mid-sale the last state at once, and the code once it is read', async () => {
    openCustomerChannel('b-1');
    postCustomerScreen({ kind: 'cart', shop: 'S', total: '₹10.00', dues: null, lines: [] });
    postCustomerScreen({ kind: 'pay', shop: 'S', total: '₹10.00', qr: null, dues: null });
    const late = heard('b-1');
    const other = heard('b-2');
    await settle();
    expect(late.got).toEqual([{ kind: 'pay', shop: 'S', total: '₹10.00', qr: null, dues: null }]);
    postPayCode({ size: 21, path: 'M0 0h7v7H0z' });
    postPayCode({ size: 21, path: '<script>' });
    await settle();
    expect(late.got.slice(1)).toEqual([
      { kind: 'pay', shop: 'S', total: '₹10.00', qr: { size: 21, path: 'M0 0h7v7H0z' }, dues: null },
      { kind: 'pay', shop: 'S', total: '₹10.00', qr: null, dues: null },
    ]);
    expect(other.got).toEqual([]);
    late.stop(); other.stop();
  });

  it('forgets the last state when the counter closes the channel', async () => {
    openCustomerChannel('b-1');
    postCustomerScreen({ kind: 'thanks', shop: 'S', total: '₹1.00' });
    closeCustomerChannel();
    openCustomerChannel('b-1');
    const late = heard('b-1');
    await settle();
    expect(late.got).toEqual([]);
    late.stop();
  });
});
