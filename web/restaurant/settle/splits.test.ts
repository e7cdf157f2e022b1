import { describe, expect, it } from 'vitest';
import {
  changeDue, checkDishSplit, checkEqualSplit, checkShareSplit, largestRemainderSplit, splitStep, type DishSplitBill,
} from './splits';

const line = (qtyMillis: number, unitPricePaise: number) => ({ qtyMillis, unitPricePaise });
const bill = (...lines: Array<[string, number]>): DishSplitBill => ({ lines: lines.map(([itemId, qtyMillis]) => ({ itemId, qtyMillis })) });

describe('largestRemainderSplit', () => {
  it.each([
    ['10 over three equal weights', 10, [1, 1, 1], [4, 3, 3]],
    ['a tie of fractions goes to the lower index', 5, [1, 1], [3, 2]],
    ['two left over on a three-way tie go to the first two', 5, [1, 1, 1], [2, 2, 1]],
    ['weights summing to 0 give all to the first', 9, [0, 0, 0], [9, 0, 0]],
    ['negative weights count as none', 4, [-1, 1], [4, 0]],
    ['the biggest fraction first', 10, [1, 2], [3, 7]],
    ['amounts past 2^53 when multiplied stay exact', 999_999, [900_000_000_00, 100_000_000_01], [899_999, 100_000]],
  ])('%s', (_what, units, weights, shares) => {
    const out = largestRemainderSplit(units, weights);
    expect(out).toEqual(shares);
    expect(out.reduce((a, b) => a + b, 0)).toBe(units);
  });
});

describe('splitStep', () => {
  it.each([
    ['a price in whole rupees: any thousandth', 6000, 25_000, 1],
    ['2501 paise: only whole pieces are whole paise', 1000, 2501, 1000],
    ['2501 paise on 2.5 pieces: the largest step that divides it', 2500, 2501, 500],
    ['2550 paise: steps of 0.02', 1000, 2550, 20],
    ['2550 paise on 0.03: 0.01 is the most that divides it', 30, 2550, 10],
    ['1250 paise: steps of 0.004', 3000, 1250, 4],
  ])('%s', (_what, qty, price, step) => {
    expect(splitStep(qty, price)).toBe(step);
    expect(qty % step).toBe(0);
  });
});

describe('equal and share splits', () => {
  it('a 6-thali line at Rs 250 splits into 4 bills of 1.5 each', () => {
    expect(checkEqualSplit([line(6000, 25_000)], 4)).toEqual([[1500], [1500], [1500], [1500]]);
  });

  it('shares each line in whole-paise steps and every bill has some dish', () => {
    // 3 naan at 2501 paise cannot be cut: 2 + 1 pieces; the dal goes 0.5 + 0.5.
    expect(checkEqualSplit([line(3000, 2501), line(1000, 18_000)], 2)).toEqual([[2000, 500], [1000, 500]]);
  });

  it.each([
    ['one dish priced 2501 paise into 2 bills', [line(1000, 2501)], 2, 'Too few dishes to split that many ways'],
    ['one bill only', [line(6000, 25_000)], 1, 'Split into 2 to 20 bills'],
    ['21 bills', [line(6000, 25_000)], 21, 'Split into 2 to 20 bills'],
    ['a count that is not whole', [line(6000, 25_000)], 2.5, 'Split into 2 to 20 bills'],
    ['nothing to share', [], 2, 'Too few dishes to split that many ways'],
  ])('%s fails', (_what, lines, count, message) => {
    expect(() => checkEqualSplit(lines, count)).toThrow(message);
  });

  it('shares by weight, and a weight of 0 or a fraction is refused', () => {
    expect(checkShareSplit([line(10_000, 10_000)], [300, 700])).toEqual([[3000], [7000]]);
    expect(() => checkShareSplit([line(10_000, 10_000)], [300, 0])).toThrow('Each bill needs an amount above zero');
    expect(() => checkShareSplit([line(10_000, 10_000)], [300, 1.5])).toThrow('Each bill needs an amount above zero');
  });
});

describe('checkDishSplit', () => {
  const dishes = [{ id: 'thali', qtyMillis: 6000 }, { id: 'lassi', qtyMillis: 2000 }];

  it('takes a line cut 3 + 3 with the rest on either bill', () => {
    expect(() => checkDishSplit(dishes, [bill(['thali', 3000], ['lassi', 2000]), bill(['thali', 3000])])).not.toThrow();
  });

  it.each([
    ['one bill', [bill(['thali', 6000], ['lassi', 2000])], 'Split into 2 to 20 bills'],
    ['a bill with nothing on it', [bill(['thali', 6000], ['lassi', 2000]), bill()], 'A bill in the split has no dishes'],
    ['a dish of another order', [bill(['thali', 6000], ['lassi', 2000]), bill(['naan', 1000])], 'A dish in the split is not on this order'],
    ['a part of a thousandth', [bill(['thali', 5999.5], ['lassi', 2000]), bill(['thali', 0.5])], 'Bad quantity in the split'],
    ['a negative quantity', [bill(['thali', 7000], ['lassi', 2000]), bill(['thali', -1000])], 'Bad quantity in the split'],
    ['a dish left off every bill', [bill(['thali', 3000]), bill(['thali', 3000])], 'Every dish must be on exactly one bill, in full'],
    ['more of a dish than was ordered', [bill(['thali', 6000], ['lassi', 2000]), bill(['thali', 1000])], 'Every dish must be on exactly one bill, in full'],
  ])('%s fails', (_what, bills, message) => {
    expect(() => checkDishSplit(dishes, bills)).toThrow(message);
  });
});

it.each([
  [50_000, 43_050, 6_950],
  [43_050, 43_050, 0],
  [40_000, 43_050, 0],
])('changeDue of %i handed over on %i is %i', (handed, total, change) => {
  expect(changeDue(handed, total)).toBe(change);
});
