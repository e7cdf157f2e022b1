import { describe, expect, it } from 'vitest';
import { periodRange, localDate } from './period';
import { toCsv } from './csv';
import { rupeesShort, isWeightText, changePercent, signedPercentText, trendOf } from './numbers';
import { notSentReason, reminderStatus } from './delivery';

describe('periodRange', () => {
  const at = (y: number, m: number, d: number) => new Date(y, m - 1, d, 15, 0, 0);
  it.each([
    ['last7 across a month end', 'last7', at(2025, 3, 3), { from: '2025-02-25', to: '2025-03-03' }],
    ['last30 across a year end', 'last30', at(2025, 1, 10), { from: '2024-12-12', to: '2025-01-10' }],
    ['fy before April', 'fy', at(2025, 3, 15), { from: '2024-04-01', to: '2025-03-15' }],
    ['fy on 1 April', 'fy', at(2025, 4, 1), { from: '2025-04-01', to: '2025-04-01' }],
    ['last month in January', 'lastMonth', at(2025, 1, 20), { from: '2024-12-01', to: '2024-12-31' }],
    ['last month of a leap March', 'lastMonth', at(2024, 3, 31), { from: '2024-02-01', to: '2024-02-29' }],
    ['this month', 'month', at(2025, 3, 3), {}],
  ])('%s', (_n, kind, today, want) => {
    expect(periodRange(kind, undefined, undefined, today)).toEqual(want);
  });
  it('custom needs two dates in order', () => {
    const t = at(2025, 5, 5);
    expect(periodRange('custom', '2025-05-02', '2025-05-01', t)).toEqual({});
    expect(periodRange('custom', '2025-05-01', '2025-05-01', t)).toEqual({ from: '2025-05-01', to: '2025-05-01' });
    expect(periodRange('custom', '2025-5-1', '2025-05-09', t)).toEqual({});
  });
  it('localDate pads', () => expect(localDate(new Date(2025, 3, 7))).toBe('2025-04-07'));
});

describe('toCsv', () => {
  it('quotes, doubles quotes, defuses formulas but keeps negative numbers', () => {
    const text = toCsv([
      ['=SUM(A1)', '+91 98250', '-12.50', '-x', '@me', '\tTab', 'say "hi"', null, 7],
      ['a'],
    ]);
    expect(text).toBe(`"'=SUM(A1)","'+91 98250","-12.50","'-x","'@me","'\tTab","say ""hi""","","7"\r\n"a"`);
  });
  it('has no trailing line break and no header', () => expect(toCsv([['x'], ['y']])).toBe('"x"\r\n"y"'));
});

describe('small helpers', () => {
  it('rupeesShort', () => {
    expect(rupeesShort(1200)).toBe('12');
    expect(rupeesShort(1205)).toBe('12.05');
    expect(rupeesShort(0)).toBe('0');
    expect(rupeesShort(900719925474099312n)).toBe('9007199254740993.12');
  });
  it('isWeightText', () => {
    expect(['0', ' 1.5 ', '123456789.123'].map(isWeightText)).toEqual([true, true, true]);
    expect(['', '1.', '1.2345', '1234567890', '-1', 'a'].map(isWeightText)).toEqual([false, false, false, false, false, false]);
  });
  it('changePercent, trendOf and signedPercentText', () => {
    expect(changePercent({ current: 5, prior: 0 })).toBeNull();
    expect(changePercent({ current: 50, prior: -100 })).toBe(150);
    expect(trendOf({ current: 1, prior: 1 })).toBe('flat');
    expect(signedPercentText(-1205)).toBe('-12.05%');
    expect(signedPercentText(750)).toBe('7.50%');
    expect(signedPercentText(null)).toBe('—');
  });
  it('delivery outcome texts', () => {
    expect(notSentReason('opted_out')).toBe('Skipped — this customer opted out');
    expect(notSentReason('provider_down_now')).toBe('Not sent — provider down now');
    expect(notSentReason('constructor')).toBe('Not sent — constructor');
    expect(reminderStatus({ status: 'QUEUED', skipReason: 'x' })).toEqual({ label: 'Not sent', tone: 'overdue' });
    expect(reminderStatus({ status: 'QUEUED' })).toEqual({ label: 'Waiting', tone: 'partial' });
  });
});
