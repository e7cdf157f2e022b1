import { describe, expect, it } from 'vitest';
import { dateYearProblem, daysBetween, fiscalYearRange, indiaDate, isDayText, nightsBetween } from './days';

describe('days between, nights and India days', () => {
  it.each([
    ['2026-03-01', '2026-03-01', 0, 1],
    ['2026-03-01', '2026-03-04', 3, 3],
    ['2026-03-02', '2026-03-01', -1, null],
    ['2024-02-28', '2024-03-01', 2, 2],
    ['2026-02-30', '2026-03-01', null, null],
    ['2026-3-1', '2026-03-02', null, null],
    ['', '2026-03-02', null, null],
  ])('%s to %s: %s days, %s nights', (from, to, days, nights) => {
    expect(daysBetween(from, to)).toBe(days);
    expect(nightsBetween(from, to)).toBe(nights);
  });

  it('reads a real day strictly and takes the India date of a moment', () => {
    expect([isDayText('2024-02-29'), isDayText('2026-02-29'), isDayText('2026-13-01'), isDayText(20260101)]).toEqual([true, false, false, false]);
    expect(indiaDate('2026-03-31T18:29:59Z')).toBe('2026-03-31');
    expect(indiaDate('2026-03-31T18:30:00Z')).toBe('2026-04-01');
    expect(indiaDate(Date.UTC(2026, 0, 1, 0, 0))).toBe('2026-01-01');
    expect(indiaDate('not a time')).toBeNull();
  });
});

describe('the year check of a typed date', () => {
  const today = '2026-03-01';
  it.each([
    ['', null],
    ['2027-03-02', null], // 366 days ahead
    ['2027-03-03', 'The bill date (2027-03-03) is more than a year from today - check the year'],
    ['2025-02-28', null], // 366 days back
    ['2025-02-27', 'The bill date (2025-02-27) is more than a year from today - check the year'],
    ['2025-02-29', 'The bill date is not a real date'],
    ['01/03/2026', 'The bill date is not a real date'],
  ])('%s', (typed, want) => {
    expect(dateYearProblem(typed, today, 'The bill date')).toBe(want);
  });
});

describe('the financial year of a day', () => {
  it.each([
    ['2026-03-31', 0, { from: '2025-04-01', to: '2026-03-31' }],
    ['2026-04-01', 0, { from: '2026-04-01', to: '2027-03-31' }],
    ['2026-04-01', 1, { from: '2025-04-01', to: '2026-03-31' }],
    ['2026-01-15', 2, { from: '2023-04-01', to: '2024-03-31' }],
    ['nonsense', 0, null],
  ])('%s, %s back', (day, back, want) => {
    expect(fiscalYearRange(day, back)).toEqual(want);
  });
});
