import { describe, expect, it } from 'vitest';
import { dispatchQtyProblem, qtyThousandths } from './mfgJobs';
import { istToday, qtyWithUnit } from './factoryBits';

describe('factory quantities', () => {
  it.each([
    ['1', 1000], ['12.5', 12500], ['0.001', 1], ['9999999999.999', 9999999999999], [' 3 ', 3000],
    ['0', null], ['0.000', null], ['1.2345', null], ['12345678901', null], ['-1', null], ['1e3', null], ['', null], ['.5', null],
  ])('%j reads as %j thousandths', (text, want) => {
    expect(qtyThousandths(text)).toBe(want);
  });

  it.each([
    ['10', '10', null],
    ['10', '10.001', 'More than is left to send on this order'],
    ['', '1', 'More than is left to send on this order'],
    ['5', 'abc', 'Give the quantity sent as a number above zero, up to 3 decimals'],
    ['5', '0', 'Give the quantity sent as a number above zero, up to 3 decimals'],
  ])('left %j, typed %j', (left, typed, want) => {
    expect(dispatchQtyProblem(left, typed)).toBe(want);
  });

  it('takes today in India time and writes a quantity with its unit', () => {
    expect(istToday(Date.parse('2026-12-17T18:29:00Z'))).toBe('2026-12-17');
    expect(istToday(Date.parse('2026-12-17T18:30:00Z'))).toBe('2026-12-18');
    expect(qtyWithUnit('12.5', 'KG')).toBe('12.5 KG');
    expect(qtyWithUnit('3', '')).toBe('3');
  });
});
