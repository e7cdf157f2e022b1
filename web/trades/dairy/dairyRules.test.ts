import { describe, expect, it } from 'vitest';
import {
  defaultShift, dueBody, dueMore, lastCycleRange, litresText, milkBody, parseLitres, parsePrice, parseTenths, pricesBody, rateShown,
  statementFileName, tenthsText, voidReason, type MilkForm,
} from './dairyRules';

describe('litres, fat and SNF', () => {
  it.each([
    ['2000', 2_000_000], ['2000.001', null], ['0', null], ['0.001', 1], ['12.5', 12_500], ['1.2345', null], ['12345', null], [' 3 ', 3000], ['1,2', null], ['', null],
  ] as const)('litres %j → %j ml', (text, ml) => expect(parseLitres(text)).toBe(ml));
  it.each([
    ['15', 150], ['15.1', null], ['0', null], ['4.55', null], ['4.5', 45], ['8', 80], ['0.1', 1], ['100', null],
  ] as const)('fat or SNF %j → %j tenths', (text, t) => expect(parseTenths(text)).toBe(t));
  it('shows litres without needless zeros and fat with one decimal', () => {
    expect([12_500, 250, 3000, 1, 2_000_000].map(litresText)).toEqual(['12.5', '0.25', '3', '0.001', '2000']);
    expect([45, 80, 150, 1].map(tenthsText)).toEqual(['4.5', '8.0', '15.0', '0.1']);
  });
});

describe('the default period and shift', () => {
  it.each([
    ['2026-03-05', '2026-02-21', '2026-02-28'], ['2024-03-05', '2024-02-21', '2024-02-29'], ['2026-03-20', '2026-03-01', '2026-03-10'],
    ['2026-03-21', '2026-03-11', '2026-03-20'], ['2026-01-10', '2025-12-21', '2025-12-31'], ['2026-03-11', '2026-03-01', '2026-03-10'],
    ['2026-04-01', '2026-03-21', '2026-03-31'],
  ])('on %s the last finished cycle is %s to %s', (day, from, to) => expect(lastCycleRange(day)).toEqual({ from, to }));
  it('is morning before 14:00 on the computer\'s clock', () => {
    expect(defaultShift(new Date(2026, 2, 5, 13, 59))).toBe('AM');
    expect(defaultShift(new Date(2026, 2, 5, 14, 0))).toBe('PM');
  });
});

describe('what "Keep this milk" sends', () => {
  const form: MilkForm = { farmerId: 'ct_1', day: '2026-03-05', shift: 'AM', milkType: 'BUFFALO', litres: '12.5', fat: '6.5', snf: '9', rate: '', note: ' ' };
  const priced = { priced: true, ratePaise: 7000, amountPaise: 87500 };
  const unpriced = { priced: false, ratePaise: null, amountPaise: null };
  const base = { farmerContactId: 'ct_1', collectedOn: '2026-03-05', shift: 'AM', milkType: 'BUFFALO', litresMl: 12_500, fatTenths: 65, snfTenths: 90 };

  it('sends the numbers alone when the chart prices the milk, even with a rate typed', () => {
    expect(milkBody(form, priced, true)).toEqual(base);
    expect(milkBody({ ...form, rate: '70' }, priced, true)).toEqual(base);
  });
  it('needs a typed rate for unpriced milk online, and sends it', () => {
    expect(rateShown(unpriced, true)).toBe(true);
    expect(milkBody(form, unpriced, true)).toBeNull();
    expect(milkBody({ ...form, rate: '72.50' }, unpriced, true)).toEqual({ ...base, ratePaise: 7250 });
  });
  it('offline keeps the milk with or without a typed rate, which goes with it', () => {
    expect(rateShown(null, false)).toBe(true);
    expect(milkBody(form, null, false)).toEqual(base);
    expect(milkBody({ ...form, rate: '70', note: ' late ' }, null, false)).toEqual({ ...base, ratePaise: 7000, note: 'late' });
  });
  it.each([
    ['no farmer', { farmerId: null }], ['2000.001 litres', { litres: '2000.001' }], ['fat 4.55', { fat: '4.55' }], ['SNF 0', { snf: '0' }],
    ['a rate that is not money', { rate: '7.555' }], ['a note of 121 characters', { note: 'a'.repeat(121) }],
  ])('refuses %s', (_what, change) => expect(milkBody({ ...form, ...change }, priced, true)).toBeNull());
});

describe('feed and dues', () => {
  const due = { farmerId: 'ct_1', kind: 'FEED' as const, item: ' Pashu aahar ', quantity: '2', billRef: ' B/7 ', amount: '1,250.50', note: '' };
  it('sends the trimmed item, paise and the filled extras', () => {
    expect(dueBody(due)).toEqual({ farmerContactId: 'ct_1', kind: 'FEED', itemName: 'Pashu aahar', amountPaise: 125_050, quantity: '2', billRef: 'B/7' });
    expect(dueBody({ ...due, kind: 'DEDUCT', item: 'Can repair' })).toEqual({ farmerContactId: 'ct_1', kind: 'DEDUCT', itemName: 'Can repair', amountPaise: 125_050 });
  });
  it.each([
    ['an amount of 0', { amount: '0' }], ['no reason', { item: '  ' }], ['a quantity with 4 decimals', { quantity: '1.2345' }],
    ['a reason of 81 characters', { item: 'a'.repeat(81) }], ['a bill no. of 41', { billRef: 'b'.repeat(41) }],
  ])('refuses %s', (_what, change) => expect(dueBody({ ...due, ...change })).toBeNull());
  it('joins the more column', () => {
    expect(dueMore({ quantity: '2', unit: 'bags', billRef: 'B/7', note: null })).toBe('2 bags · B/7');
    expect(dueMore({ quantity: null, unit: null, billRef: null, note: 'late' })).toBe('late');
  });
});

describe('prices, reasons and file names', () => {
  it('reads each price as rupees, blank as 0, at most Rs 20,000', () => {
    expect(['', '650', '1,250.5', '20000', '20000.01', '12.345', '-5'].map(parsePrice)).toEqual([0, 65_000, 125_050, 2_000_000, null, null, null]);
    expect(pricesBody({ cowFatPaise: '650', cowSnfPaise: '430', buffaloFatPaise: '', buffaloSnfPaise: '0' }))
      .toEqual({ cowFatPaise: 65_000, cowSnfPaise: 43_000, buffaloFatPaise: 0, buffaloSnfPaise: 0 });
    expect(pricesBody({ cowFatPaise: 'x', cowSnfPaise: '430', buffaloFatPaise: '', buffaloSnfPaise: '' })).toBeNull();
  });
  it('sends a void only for a reason of 3 characters or more', () => {
    expect([null, '', ' ab ', ' abc '].map(voidReason)).toEqual([null, null, null, 'abc']);
  });
  it('makes a statement file name of the cycle number', () => {
    expect(statementFileName('MC/12')).toBe('MC-12.pdf');
    expect(statementFileName('DC 2026/03-1')).toBe('DC-2026-03-1.pdf');
  });
});
