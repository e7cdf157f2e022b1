import { describe, expect, it } from 'vitest';
import {
  gstDueDate, gstPeriodLabel, indiaToday, localDate, periodRange, gstPeriodOf, gstPeriodRange, gstPeriodsOfYear, lastFiscalYearCode, parseGstPeriod,
  previousGstPeriod, previousMonthPeriod, previousQuarterPeriod,
} from './period';

// Noon India time of a calendar day, and an exact India wall-clock moment.
const day = (y: number, m: number, d: number) => new Date(Date.UTC(y, m - 1, d, 6, 30));
const india = (iso: string) => new Date(`${iso}+05:30`);
const utcDay = (d: Date | null) => d?.toISOString().slice(0, 10) ?? null;

describe('GST period codes', () => {
  it.each([
    ['032026', { quarterly: false, startMonth: 3, year: 2026, months: 1 }],
    ['Q42026', { quarterly: true, startMonth: 1, year: 2026, months: 3 }],
    ['Q12025', { quarterly: true, startMonth: 4, year: 2025, months: 3 }],
    ['13 2026', null], ['132026', null], ['002026', null], ['Q52026', null], ['q12026', null], ['Q1202', null], [' 032026', null],
  ])('%s parses to %j', (code, parsed) => {
    expect(parseGstPeriod(code)).toEqual(parsed);
  });

  it('labels months and quarters, and leaves a malformed code as it is', () => {
    expect(['042025', 'Q12025', 'Q42026', 'Q32025', 'q12026'].map(gstPeriodLabel)).toEqual(['Apr 2025', 'Apr–Jun 2025', 'Jan–Mar 2026', 'Oct–Dec 2025', 'q12026']);
  });
});

describe('the period of a date', () => {
  it.each([
    [day(2026, 2, 15), 'QUARTERLY', 'Q42026'],
    [day(2026, 4, 1), 'QUARTERLY', 'Q12026'],
    [day(2025, 12, 9), 'MONTHLY', '122025'],
    // The India business day decides, also before 05:30 on the 1st when UTC is still in the last month.
    [india('2026-04-01T00:10:00'), 'MONTHLY', '042026'],
    [india('2026-04-01T05:29:00'), 'QUARTERLY', 'Q12026'],
    [india('2026-03-31T23:59:00'), 'MONTHLY', '032026'],
  ] as const)('%s %s is %s', (date, freq, code) => {
    expect(gstPeriodOf(date, freq)).toBe(code);
  });

  it.each([
    [day(2026, 4, 10), 'MONTHLY', '032026'],
    [day(2026, 4, 10), 'QUARTERLY', 'Q42026'],
    [day(2026, 1, 5), 'QUARTERLY', 'Q32025'],
    [day(2026, 1, 5), 'MONTHLY', '122025'],
    [day(2026, 6, 30), 'QUARTERLY', 'Q42026'],
    [india('2026-05-01T01:00:00'), 'MONTHLY', '042026'],
  ] as const)('the period before %s %s is %s', (date, freq, code) => {
    expect(previousGstPeriod(date, freq)).toBe(code);
  });

  it.each([
    [day(2026, 6, 20), 'MONTHLY', ['062026', '052026', '042026']],
    [day(2026, 6, 20), 'QUARTERLY', ['Q12026']],
    [day(2026, 2, 10), 'QUARTERLY', ['Q42026', 'Q32025', 'Q22025', 'Q12025']],
    [india('2026-04-01T02:00:00'), 'MONTHLY', ['042026']],
  ] as const)('the year to %s %s is %j', (date, freq, codes) => {
    expect(gstPeriodsOfYear(date, freq)).toEqual(codes);
  });

  it('gives the whole year of months on the last day of March, newest first', () => {
    const year = gstPeriodsOfYear(day(2026, 3, 31));
    expect(year).toHaveLength(12);
    expect([year[0], year[9], year[11]]).toEqual(['032026', '062025', '042025']);
  });

  it('defaults the compliance screens to the month, quarter and year before, in India time', () => {
    const firstMorning = india('2026-07-01T03:00:00');
    expect([previousMonthPeriod(firstMorning), previousQuarterPeriod(firstMorning), lastFiscalYearCode(firstMorning)]).toEqual(['062026', 'Q12026', 'FY2025']);
    expect([previousMonthPeriod(day(2026, 1, 15)), previousQuarterPeriod(day(2026, 2, 15)), lastFiscalYearCode(day(2026, 3, 31))]).toEqual(['122025', 'Q32025', 'FY2024']);
    expect(lastFiscalYearCode(india('2026-04-01T00:30:00'))).toBe('FY2025');
  });
});

describe('due dates and ranges', () => {
  it.each([
    ['GSTR1', '122025', undefined, '2026-01-11'],
    ['GSTR3B', '032026', undefined, '2026-04-20'],
    ['GSTR3B', 'Q12026', '27', '2026-07-22'],
    ['GSTR3B', 'Q12026', '09', '2026-07-24'],
    ['GSTR3B', 'Q12026', undefined, '2026-07-22'],
    ['GSTR3B', 'Q32025', '24', '2026-01-22'],
    ['GSTR1', 'Q42026', '09', '2026-04-13'],
    ['GSTR3B', '13 2026', undefined, null],
  ] as const)('%s of %s (state %s) falls due on %s', (ret, code, state, due) => {
    const d = gstDueDate(ret, code, state);
    expect(utcDay(d)).toBe(due);
    if (d) expect(d.getUTCHours()).toBe(0);
  });

  it.each([
    ['022024', '2024-01-31T18:30:00.000Z', '2024-02-29T18:29:59.999Z'],
    ['Q42026', '2025-12-31T18:30:00.000Z', '2026-03-31T18:29:59.999Z'],
    ['Q32025', '2025-09-30T18:30:00.000Z', '2025-12-31T18:29:59.999Z'],
  ])('%s runs from India midnight %s to %s', (code, from, to) => {
    expect(gstPeriodRange(code)).toEqual({ from, to });
  });

  it('has no range for a malformed code', () => {
    expect(gstPeriodRange('Q52026')).toBeNull();
  });
});

describe('today in India', () => {
  it.each([
    ['2026-12-17T18:29:59Z', '2026-12-17'], // 23:59 in India
    ['2026-12-17T18:30:00Z', '2026-12-18'], // midnight in India, still the 17th in UTC
    ['2027-03-31T19:00:00Z', '2027-04-01'], // the financial year turns in India first
  ])('at %s the periods count from %s', (moment, day) => {
    expect(localDate(indiaToday(new Date(moment)))).toBe(day);
    expect(periodRange('fy', undefined, undefined, indiaToday(new Date(moment))).to).toBe(day);
  });
});

