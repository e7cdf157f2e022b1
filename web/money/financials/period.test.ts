import { describe, expect, it } from 'vitest';
import { financialsPeriodRange, statementPeriodMoments } from '../period';

// The computer's own clock: 3 May 2026, mid-morning.
const MAY_3 = new Date(2026, 4, 3, 10, 17, 42, 500);

describe('the periods of the financial statements', () => {
  it.each([
    ['fy', '', '', {}],
    ['month', '', '', { from: '2026-05-01', to: '2026-05-03' }],
    ['lastMonth', '', '', { from: '2026-04-01', to: '2026-04-30' }],
    ['last7', '', '', { from: '2026-04-27', to: '2026-05-03' }],
    ['custom', '2026-04-10', '2026-04-20', { from: '2026-04-10', to: '2026-04-20' }],
    ['custom', '2026-04-20', '2026-04-20', { from: '2026-04-20', to: '2026-04-20' }],
    ['custom', '2026-04-20', '2026-04-10', {}],  // the last day before the first: the financial year
    ['custom', '2026-02-30', '2026-03-10', {}],
    ['custom', '2026-04-10', '', {}],
    ['quarter', '', '', {}],
  ])('%s %s..%s on 3 May 2026', (kind, from, to, want) => {
    expect(financialsPeriodRange(kind, from, to, MAY_3)).toEqual(want);
  });

  it('last month in January is the December before', () => {
    expect(financialsPeriodRange('lastMonth', '', '', new Date(2027, 0, 15))).toEqual({ from: '2026-12-01', to: '2026-12-31' });
  });

  it('turns periods into moments from local midnight, the last 7 days ending at the whole minute', () => {
    const last7 = statementPeriodMoments('last7', '', '', MAY_3);
    expect(new Date(last7.from!).getTime()).toBe(new Date(2026, 3, 27).getTime());
    expect(new Date(last7.to!).getTime()).toBe(new Date(2026, 4, 3, 10, 17).getTime());
    const month = statementPeriodMoments('lastMonth', '', '', MAY_3);
    expect(new Date(month.to!).getTime()).toBe(new Date(2026, 4, 1).getTime() - 1);
    const custom = statementPeriodMoments('custom', '2026-04-10', '2026-04-11', MAY_3);
    expect(new Date(custom.to!).getTime()).toBe(new Date(2026, 3, 12).getTime() - 1);
    expect(statementPeriodMoments('fy', '', '', MAY_3)).toEqual({});
  });
});
