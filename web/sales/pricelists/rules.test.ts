import { describe, expect, it } from 'vitest';
import { bpsPercentInput, festivalState, festivalWindow, indiaDateOf, parsePercentBps, rateCardFromInputs,
  FIRST_DAY_TEXT, LAST_DAY_TEXT, ORDER_TEXT } from './rules';

describe('percents typed on the rate card', () => {
  it.each([
    ['12,5', 1250], ['12.5', 1250], ['12.05', 1205], ['100', 10000], ['0', 0], [' 7 ', 700],
    ['100.01', null], ['101', null], ['1234', null], ['12.345', null], ['-1', null], ['', null], ['12.', null], ['.5', null],
  ] as const)('%j is %j', (text, bps) => {
    expect(parsePercentBps(text)).toBe(bps);
  });

  it.each([[1250, '12.5'], [1205, '12.05'], [1000, '10'], [0, '0'], [10000, '100'], [1, '0.01']] as const)('%d shows as %s', (bps, text) => {
    expect(bpsPercentInput(bps)).toBe(text);
    expect(parsePercentBps(text)).toBe(bps);
  });
});

describe('the rate card as typed', () => {
  it('sends brands trimmed with single spaces and skips blank rows', () => {
    expect(rateCardFromInputs('', [{ brand: '  Tata   Salt ', percent: '5' }, { brand: ' ', percent: '' }])).toEqual({
      body: { defaultOffBps: null, brandOffs: [{ brand: 'Tata Salt', offBps: 500 }] }, allBad: false, badRows: [],
    });
  });
  it.each([
    ['a brand repeated in other letters', '', [{ brand: 'Amul', percent: '5' }, { brand: 'AMUL', percent: '6' }], false, [1]],
    ['a percent without a brand', '', [{ brand: '', percent: '5' }], false, [0]],
    ['a brand without a percent', '', [{ brand: 'Amul', percent: '' }], false, [0]],
    ['a brand past 60 letters', '', [{ brand: 'b'.repeat(61), percent: '5' }], false, [0]],
    ['an all-items percent past 100', '100.5', [], true, []],
  ])('refuses %s', (_n, all, rows, allBad, badRows) => {
    expect(rateCardFromInputs(all, rows)).toEqual({ body: null, allBad, badRows });
  });
});

describe('festival days', () => {
  it('off with both days blank sends festival false and no days', () => {
    expect(festivalWindow(false, '', '').body).toEqual({ festival: false, validFrom: null, validTo: null });
  });
  it('sends the first day from India midnight to the last day\'s end', () => {
    expect(festivalWindow(true, '2026-11-01', '2026-11-05').body)
      .toEqual({ festival: true, validFrom: '2026-11-01T00:00:00+05:30', validTo: '2026-11-05T23:59:59.999+05:30' });
  });
  it.each([
    ['on with blank days', true, '', '', FIRST_DAY_TEXT, true, true],
    ['a day that is not on the calendar', false, '2026-02-30', '', FIRST_DAY_TEXT, true, false],
    ['a last day typed badly with the switch off', false, '', '5 Nov', LAST_DAY_TEXT, false, true],
    ['the last day before the first', true, '2026-11-05', '2026-11-01', ORDER_TEXT, false, true],
  ] as const)('refuses %s', (_n, on, from, to, problem, badFrom, badTo) => {
    expect(festivalWindow(on, from, to)).toEqual({ body: null, problem, badFrom, badTo });
  });
  it('reads the list\'s moments back as India dates', () => {
    expect([indiaDateOf('2026-10-31T18:30:00.000Z'), indiaDateOf('2026-11-05T18:29:59.999Z'), indiaDateOf(null), indiaDateOf('x')])
      .toEqual(['2026-11-01', '2026-11-05', '', '']);
  });
  it.each([
    [true, '2026-10-31', { kind: 'before', day: '2026-11-01' }],
    [true, '2026-11-01', { kind: 'running', day: '2026-11-05' }],
    [true, '2026-11-05', { kind: 'running', day: '2026-11-05' }],
    [true, '2026-11-06', { kind: 'over', day: '2026-11-05' }],
    [false, '2026-11-02', null],
  ] as const)('switched %s, on %s: %j', (on, today, state) => {
    expect(festivalState(on, '2026-11-01', '2026-11-05', today)).toEqual(state);
  });
});
