import { afterEach, describe, expect, it } from 'vitest';
import { setLang } from '../i18n/translate';
import {
  dateText, dateTimeText, fiscalYearLabel, formatDate, formatDateTime, formatMoney, formatTime,
  isoDateText, isQuantity, istDay, istParts, monthName, percentChange, percentText, rupeesText,
  toBps, toPaise, toQtyMillis,
} from './format';

describe('formatMoney', () => {
  it.each([
    [12345678, '₹1,23,456.78'],
    [-1250, '-₹12.50'],
    [5, '₹0.05'],
    [0, '₹0.00'],
    [-0, '₹0.00'],
    [100, '₹1.00'],
    [99999, '₹999.99'],
    [100000, '₹1,000.00'],
    [10000000, '₹1,00,000.00'],
    [100000000000, '₹1,00,00,00,000.00'],
    [-100000000000, '-₹1,00,00,00,000.00'],
    [Number.MAX_SAFE_INTEGER, '₹9,00,71,99,25,47,409.91'],
  ])('%s paise → %s', (paise, text) => {
    expect(formatMoney(paise)).toBe(text);
  });

  it('keeps every paisa of amounts past 2^53', () => {
    expect(formatMoney(123456789012345678901n)).toBe('₹12,34,56,78,90,12,34,56,789.01');
    expect(formatMoney(-1n)).toBe('-₹0.01');
  });

  it('agrees with the browser formatter for Indian rupees', () => {
    const nf = new Intl.NumberFormat('en-IN', { style: 'currency', currency: 'INR', minimumFractionDigits: 2 });
    for (const p of [1, 7, 99, 101, 123456, 9876543210, -42, -123456789]) {
      expect(formatMoney(p)).toBe(nf.format(p / 100));
    }
  });

  it('answers no amount with a dash', () => {
    expect(formatMoney(null)).toBe('—');
    expect(formatMoney(Number.NaN)).toBe('—');
  });
});

describe('rupeesText and percentText', () => {
  it.each([
    [1205, '12.05'], [5, '0.05'], [-1205, '-12.05'], [-5, '-0.05'], [0, '0.00'], [100000, '1000.00'],
    [12.5, ''], [null, ''], [undefined, ''], [Number.NaN, ''],
  ])('rupeesText(%s) → %j', (paise, text) => {
    expect(rupeesText(paise as number | null)).toBe(text);
  });

  it.each([
    [1800, '18%'], [1250, '12.50%'], [25, '0.25%'], [0, '0%'], [10000, '100%'], [5, '0.05%'], [null, '—'],
  ])('percentText(%s) → %s', (bps, text) => {
    expect(percentText(bps)).toBe(text);
  });
});

describe('typed amounts, rates and quantities', () => {
  it.each([
    ['12.5', 1250], ['12.05', 1205], ['0', 0], ['  42 ', 4200], ['999999999.99', 99999999999], ['1.2', 120],
    [' 1,000 ', null], ['1234567890', null], ['-5', null], ['+5', null], ['.5', null], ['5.', null],
    ['1.234', null], ['', null], ['abc', null], ['1e3', null], ['١٢', null],
  ])('toPaise(%j) → %s', (text, paise) => {
    expect(toPaise(text)).toBe(paise);
  });

  it.each([
    ['18', 1800], ['0.5', 50], ['100', 10000], ['12.5', 1250], ['0', 0], [' 5.25 ', 525],
    ['100.01', null], ['101', null], ['1000', null], ['-1', null], ['18%', null], ['1.234', null],
  ])('toBps(%j) → %s', (text, bps) => {
    expect(toBps(text)).toBe(bps);
  });

  it.each([
    ['1', true, 1000], ['0.001', true, 1], ['1.5', true, 1500], ['999999999.999', true, 999999999999],
    ['0', false, null], ['0.000', false, null], ['1.2345', false, null], ['1234567890', false, null],
    ['-1', false, null], ['', false, null], ['1,5', false, null],
  ])('quantity %j: %s, %s thousandths', (text, ok, millis) => {
    expect(isQuantity(text)).toBe(ok);
    expect(toQtyMillis(text)).toBe(millis);
  });

  it('percentChange follows the sign of the prior figure and refuses a zero prior', () => {
    expect(percentChange(150, 100)).toBe(50);
    expect(percentChange(50, 100)).toBe(-50);
    expect(percentChange(-50, -100)).toBe(-50);
    expect(percentChange(10, 0)).toBeNull();
    expect(percentChange(1, 3)).toBeCloseTo(-66.6667, 3);
  });
});

describe('India time', () => {
  it('puts 19:00 UTC on 31 March into 1 April and the next financial year', () => {
    const m = '2025-03-31T19:00:00Z';
    expect(istDay(m)).toBe('2025-04-01');
    expect(fiscalYearLabel(m)).toBe('2025-26');
  });

  it.each([
    ['2025-03-31T18:29:59.999Z', '2024-25'], // 23:59:59.999 on 31 March in India
    ['2025-03-31T18:30:00Z', '2025-26'], // midnight of 1 April in India
    ['2026-12-01T00:00:00Z', '2026-27'],
    ['2000-01-15T00:00:00Z', '1999-00'],
    ['2099-06-01T00:00:00Z', '2099-00'],
  ])('fiscalYearLabel(%s) → %s', (m, label) => {
    expect(fiscalYearLabel(m)).toBe(label);
  });

  it('istParts reads the India calendar and counts India days', () => {
    expect(istParts('2025-03-31T19:00:00Z')).toEqual({ year: 2025, month: 3, day: 1, hour: 0, minute: 30, dayNumber: 20179 });
    expect(istParts(0)?.dayNumber).toBe(0);
    expect(istParts(-19_800_001)?.dayNumber).toBe(-1); // just before midnight, 1 January 1970 in India
    for (const bad of [null, undefined, '', 'not a date', Number.NaN, new Date('x')]) expect(istParts(bad)).toBeNull();
  });

  it('istDay throws only on a value that is not a time', () => {
    expect(istDay(new Date('2025-01-04T20:00:00Z'))).toBe('2025-01-05');
    expect(istDay(Date.UTC(2025, 0, 4, 18, 29))).toBe('2025-01-04');
    expect(() => istDay('garbage')).toThrow();
  });

  it('formats times on a 12-hour clock', () => {
    expect(formatTime('2025-01-04T19:00:00Z')).toBe('12:30 am');
    expect(formatTime('2025-01-05T09:35:00Z')).toBe('3:05 pm');
    expect(formatTime('2025-01-05T06:30:00Z')).toBe('12:00 pm');
    expect(formatTime('2025-01-05T09:35:00Z', true)).toBe('3:05 PM');
    expect(formatTime(null)).toBe('—');
  });

  it('formats dates in each language', () => {
    const m = '2025-01-05T09:35:00Z';
    expect(formatDate(m, 'en')).toBe('5 Jan 2025');
    expect(formatDate(m, 'en', { pad: true })).toBe('05 Jan 2025');
    expect(formatDate(m, 'en', { yy: true })).toBe('5 Jan 25');
    expect(formatDate('2005-01-05T09:35:00Z', 'en', { yy: true })).toBe('5 Jan 05');
    expect(formatDate(m, 'en', { year: false })).toBe('5 Jan');
    expect(formatDate(m, 'hi')).toBe('5 जन॰ 2025');
    expect(formatDate('2025-10-05T09:35:00Z', 'gu')).toBe('5 ઑક્ટો 2025');
    expect(formatDate(m, 'fr')).toBe('5 Jan 2025');
    expect(formatDate(null, 'hi')).toBe('—');
    expect(monthName('2025-08-10T00:00:00Z', 'hi')).toBe('अग॰');
    expect(monthName(undefined, 'en')).toBe('—');
    expect(formatDateTime(m, 'en', { year: false, upper: true })).toBe('5 Jan, 3:05 PM');
    expect(formatDateTime('', 'en')).toBe('—');
  });

  it.each([
    ['2025-01-05', '5 Jan 2025'], ['2025-12-31', '31 Dec 2025'], ['2025-13-01', '2025-13-01'],
    ['2025-00-10', '2025-00-10'], ['2025-01-00', '2025-01-00'], ['hello', 'hello'], ['', ''],
  ])('isoDateText(%j) → %j', (text, out) => {
    expect(isoDateText(text)).toBe(out);
  });
});

describe('texts in the current language', () => {
  afterEach(() => setLang('en'));

  it('dateText pads the day and follows the chosen language', () => {
    const m = '2025-01-05T09:35:00Z';
    expect(dateText(m)).toBe('05 Jan 2025');
    expect(dateTimeText(m)).toBe('05 Jan 2025, 3:05 pm');
    setLang('gu');
    expect(dateText(m)).toBe('05 જાન્યુ 2025');
    expect(dateText(null)).toBe('—');
  });
});
