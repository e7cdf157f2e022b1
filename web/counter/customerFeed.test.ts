import { describe, expect, it } from 'vitest';
import { safeQr, upiScreenLines } from './customerFeed';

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
