import { describe, expect, it } from 'vitest';
import { normaliseQuantity, quantityText, scheduleText } from './rhythm';

describe('delivery rhythm texts', () => {
  it.each([
    [{ days: [2] }, 'Weekly, on Tue'], [{ days: [4, 1] }, 'Mon, Thu'], [{ days: [1, 2, 3, 4, 5, 6, 7] }, 'Every day'],
    [{ monthDay: 31, days: [1, 2, 3, 4, 5, 6, 7] }, 'Once a month, on day 31'],
  ])('%j reads %s', (s, text) => expect(scheduleText(s)).toBe(text));
  it('says a day for every day and each time otherwise', () => {
    expect(quantityText({ days: [1, 2, 3, 4, 5, 6, 7] }, '1.5', 'LTR')).toBe('1.5 LTR a day');
    expect(quantityText({ days: [1] }, '2', '')).toBe('2 each time');
  });
  it.each([['2.500', '2.5'], ['3.000', '3'], ['1.50', '1.5'], ['0', '0'], ['123456', null], ['1.2345', null], ['abc', null], ['', null]])(
    '%s gives %s', (t, q) => expect(normaliseQuantity(t)).toBe(q));
});
