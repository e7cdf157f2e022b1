import { describe, expect, it } from 'vitest';
import { financialsPeriodRange, statementPeriodMoments } from './period';

const MAY_3 = new Date(2026, 4, 3, 10, 17, 42, 500);

describe('the financials period', () => {
  it.each([
    ['fy', '', '', {}],
    ['month', '', '', { from: '2026-05-01', to: '2026-05-03' }],
    ['lastMonth', '', '', { from: '2026-04-01', to: '2026-04-30' }],
    ['last7', '', '', { from: '2026-04-27', to: '2026-05-03' }],
    ['custom', '2026-01-05', '2026-02-10', { from: '2026-01-05', to: '2026-02-10' }],
    ['custom', '2026-01-05', '2026-01-05', { from: '2026-01-05', to: '2026-01-05' }],
    ['custom', '2026-02-10', '2026-01-05', {}],
    ['custom', '2026-02-31', '2026-03-05', {}],
    ['custom', '', '2026-03-05', {}],
  ])('%s %s..%s on 3 May 2026', (kind, from, to, want) => {
    expect(financialsPeriodRange(kind, from, to, MAY_3)).toEqual(want);
  });

  it('gives moments from local midnight to the last millisecond, the last seven days up to the minute', () => {
    const last = statementPeriodMoments('lastMonth', undefined, undefined, MAY_3);
    expect([new Date(last.from!).getTime(), new Date(last.to!).getTime()]).toEqual([new Date(2026, 3, 1).getTime(), new Date(2026, 4, 1).getTime() - 1]);
    const week = statementPeriodMoments('last7', undefined, undefined, MAY_3);
    expect([new Date(week.from!).getTime(), new Date(week.to!).getTime()]).toEqual([new Date(2026, 3, 27).getTime(), new Date(2026, 4, 3, 10, 17).getTime()]);
    const custom = statementPeriodMoments('custom', '2026-03-01', '2026-03-31', MAY_3);
    expect(new Date(custom.to!).getTime()).toBe(new Date(2026, 3, 1).getTime() - 1);
    expect(statementPeriodMoments('fy', undefined, undefined, MAY_3)).toEqual({});
  });
});
