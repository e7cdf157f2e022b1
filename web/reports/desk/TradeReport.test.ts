import { describe, expect, it } from 'vitest';
import { incentiveBps, tradeCellText, tradeReportQuery } from './TradeReport';
import { insightFileName } from '../../cloud/endpoints/reports';
import { changeOf, marginText } from '../insightText';

const base = { day: '2026-05-03', search: '', range: {}, view: 'sales', party: null };

describe('trade report inputs', () => {
  it.each([
    ['dailyKhata', base, { date: '2026-05-03' }],
    ['lrStatement', base, null],
    ['lrStatement', { ...base, range: { from: '2026-05-01', to: '2026-05-31' }, party: { id: 'ct_9', name: 'Shah' } }, { from: '2026-05-01', to: '2026-05-31', q: 'ct_9' }],
    ['variantSales', { ...base, view: 'out', range: { from: '2026-05-01', to: '2026-05-31' } }, { view: 'out' }],
    ['waiterSales', base, {}],
    ['lensDue', { ...base, range: { from: '2026-05-01', to: '2026-05-31' } }, {}],
    ['warrantyRegister', { ...base, search: 'IMEI9' }, { q: 'IMEI9' }],
  ] as const)('%s asks with %o → %o', (id, inputs, want) => expect(tradeReportQuery(id, inputs)).toEqual(want));

  it('writes cells by kind: "-" for nothing, quantities without trailing zeros', () => {
    expect(tradeCellText('12.500', 'qty')).toBe('12.5');
    expect(tradeCellText(null, 'paise')).toBe('-');
    expect(tradeCellText('', 'text')).toBe('-');
    expect(tradeCellText(12345, 'paise')).toBe('₹123.45');
  });

  it.each([['0.5', 50], ['20', 2000], ['', null], ['20.01', 'bad'], ['0', 'bad'], ['abc', 'bad']] as const)('the incentive %s reads as %s', (text, want) => {
    expect(incentiveBps(text)).toBe(want);
  });
});

describe('insight rules', () => {
  it('writes margins with two decimals and a dash for none', () => {
    expect([marginText(1234), marginText(-50), marginText(null)]).toEqual(['12.34%', '-0.50%', '—']);
  });
  it('marks a change good or bad by which way is good', () => {
    expect(changeOf(5, 0, false)).toEqual({ trend: 'up', percent: null, good: true });
    expect(changeOf(150, 100, true)).toEqual({ trend: 'up', percent: 50, good: false });
    expect(changeOf(7, 7, false)).toEqual({ trend: 'flat', percent: 0, good: null });
  });
  it('names export files from report, by and kind only', () => {
    expect(insightFileName({ report: 'top', kind: 'items', n: 25 }, '2026-05-03', 'csv')).toBe('top-items-2026-05-03.csv');
    expect(insightFileName({ report: 'customers', days: 90, status: 'inactive' }, '2026-05-03', 'pdf')).toBe('customers-2026-05-03.pdf');
  });
});
