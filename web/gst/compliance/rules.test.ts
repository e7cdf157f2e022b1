import { describe, expect, it } from 'vitest';
import { addDays, calendarRange, defaultPeriodFor, isPeriodFor, lossMonths, monthRange, openingTab, visibleTabs, type TabRow } from './rules';

const TABLE: TabRow[] = [
  { id: 'calendar', label: 'Due dates', shownFor: 'all' }, { id: 'ims', label: 'IMS', shownFor: 'notComposition' },
  { id: 'annual', label: 'GSTR-9', compositionLabel: 'CMP-08 & GSTR-4', shownFor: 'all' }, { id: 'tcs', label: 'TCS', shownFor: 'tcsTrade' },
];

describe('the compliance rules', () => {
  it.each([
    [{ composition: false, tcsTrade: false }, ['calendar', 'ims', 'annual']],
    [{ composition: true, tcsTrade: false }, ['calendar', 'annual']],
    [{ composition: true, tcsTrade: true }, ['calendar', 'annual', 'tcs']],
  ])('a shop %o sees %o', (shop, ids) => expect(visibleTabs(TABLE, shop).map((t) => t.id)).toEqual(ids));

  it('opens the route\'s tab only when the shop sees it', () => {
    const composition = visibleTabs(TABLE, { composition: true, tcsTrade: false });
    expect(openingTab('annual', composition)).toBe('annual');
    expect(openingTab('ims', composition)).toBe('calendar');
    expect(openingTab(undefined, composition)).toBe('calendar');
  });

  it('takes India days and months, also just after India midnight when UTC is still on the day before', () => {
    const jan5 = Date.UTC(2026, 0, 5, 4, 30);
    const firstOfMonthIndia = Date.UTC(2026, 0, 31, 19, 0);  // 1 February 2026, 00:30 in India
    expect(lossMonths(jan5)).toEqual({ current: '2026-01', previous: '2025-12' });
    expect(lossMonths(firstOfMonthIndia)).toEqual({ current: '2026-02', previous: '2026-01' });
    expect(calendarRange(firstOfMonthIndia)).toEqual({ from: '2026-02-01', to: '2026-05-02' });
    expect(defaultPeriodFor('GSTR3B', firstOfMonthIndia)).toBe('012026');
    expect(defaultPeriodFor('CMP08', jan5)).toBe('Q32025');
    expect(defaultPeriodFor('GSTR9', jan5)).toBe('FY2024');
  });

  it.each([
    ['2024-02', { from: '2024-02-01', to: '2024-02-29' }], ['2026-12', { from: '2026-12-01', to: '2026-12-31' }],
    ['2026-13', null], ['2026-1', null], ['', null],
  ])('month %s runs %o', (m, want) => expect(monthRange(m)).toEqual(want));

  it('moves days across months and years and refuses what is not a day', () => {
    expect(addDays('2026-04-01', -1)).toBe('2026-03-31');
    expect(addDays('2026-01-01', -1)).toBe('2025-12-31');
    expect(addDays('2026-02-30', 0)).toBeNull();
    expect(addDays('1-4-2026', 0)).toBeNull();
  });

  it.each([
    ['GSTR3B', '082026', true], ['GSTR3B', 'Q22026', true], ['GSTR3B', 'FY2025', false], ['CMP08', '082026', false],
    ['CMP08', 'Q22026', true], ['GSTR9', 'FY2025', true], ['GSTR4', 'Q22026', false], ['GSTR1', 'q22026', false],
  ])('%s takes %s: %s', (form, code, ok) => expect(isPeriodFor(form, code)).toBe(ok));
});
