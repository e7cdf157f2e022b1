import { describe, expect, it } from 'vitest';
import {
  chargesProblem, chargesTotal, freightFromRate, freightTotals, isBranchCode, parseWeightGrams, readRupees, samePlace, stripCommas,
} from './freight';

const WEIGHT = 'Type the weight to work out the freight from a rate';
const PACKAGES = 'Type the number of packages to work out the freight from a rate per package';
const LARGE = 'The freight is too large - check the rate and the weight';

describe('freight from a rate', () => {
  it.each([
    ['per ton, 12.345 kg', { basis: 'TON', ratePaise: 250_000, weightKg: '12.345' }, { paise: 3_086 }],
    ['per ton, 12,345 kg', { basis: 'TON', ratePaise: 250_000, weightKg: '12345' }, { paise: 3_086_250 }],
    ['per quintal, 1234.5 kg at Rs 250', { basis: 'QUINTAL', ratePaise: 25_000, weightKg: '1234.5' }, { paise: 308_625 }],
    ['50 g at 1 paisa a quintal is nothing', { basis: 'QUINTAL', ratePaise: 1, weightKg: '0.05' }, { paise: 0 }],
    ['... or the least freight', { basis: 'QUINTAL', ratePaise: 1, weightKg: '0.05', minFreightPaise: 5_000 }, { paise: 5_000 }],
    ['a half paisa rounds up', { basis: 'KG', ratePaise: 1, weightKg: '0.5' }, { paise: 1 }],
    ['just under a half rounds down', { basis: 'KG', ratePaise: 1, weightKg: '0.499' }, { paise: 0 }],
    ['ten whole digits', { basis: 'KG', ratePaise: 100, weightKg: '1234567890' }, { problem: WEIGHT }],
    ['four decimals', { basis: 'KG', ratePaise: 100, weightKg: '1.2345' }, { problem: WEIGHT }],
    ['a weight of 0', { basis: 'KG', ratePaise: 100, weightKg: '0' }, { problem: WEIGHT }],
    ['no packages, weight typed', { basis: 'PACKAGE', ratePaise: 100, weightKg: '50' }, { problem: PACKAGES }],
    ['0 packages', { basis: 'PACKAGE', ratePaise: 100, packages: 0 }, { problem: PACKAGES }],
    ['per package', { basis: 'PACKAGE', ratePaise: 1_250, packages: 40 }, { paise: 50_000 }],
    ['per trip', { basis: 'TRIP', ratePaise: 1_200_000, weightKg: '' }, { paise: 1_200_000 }],
    ['rate of 0', { basis: 'TRIP', ratePaise: 0 }, { problem: 'The rate must be more than 0' }],
    ['rate in part paise', { basis: 'TRIP', ratePaise: 1.5 }, { problem: 'The rate must be more than 0' }],
    ['least above the worked freight', { basis: 'KG', ratePaise: 100, weightKg: '10', minFreightPaise: 5_000 }, { paise: 5_000 }],
    ['least above the limit', { basis: 'KG', ratePaise: 100, weightKg: '10', minFreightPaise: 2_000_000_001 }, { problem: LARGE }],
    // Past 2^53 on the way: a 64-bit float would lose the last paisa.
    ['largest rate, largest weight', { basis: 'KG', ratePaise: 2_000_000_000, weightKg: '999999999.999' }, { problem: LARGE }],
    ['exactly at the limit', { basis: 'KG', ratePaise: 2_000_000_000, weightKg: '1' }, { paise: 2_000_000_000 }],
  ] as const)('%s', (_name, a, want) => expect(freightFromRate(a)).toEqual(want));

  it('reads weights to exact grams', () => {
    expect(parseWeightGrams(' 12345.6 ')).toBe(12_345_600n);
    expect(parseWeightGrams('999999999.999')).toBe(999_999_999_999n);
    expect(parseWeightGrams('1.')).toBeNull();
    expect(parseWeightGrams('')).toBeNull();
  });
});

describe('totals and their checks', () => {
  it('adds the charges above zero and takes off a positive advance', () => {
    const charges = { loadingPaise: 50_000, unloadingPaise: 0, detentionPaise: null, otherChargePaise: 12_550 };
    expect(chargesTotal(charges)).toBe(62_550);
    expect(freightTotals(3_086_250, charges, 1_000_000)).toEqual({
      freightPaise: 3_086_250, chargesPaise: 62_550, totalPaise: 3_148_800, advancePaise: 1_000_000, balancePaise: 2_148_800,
    });
    expect(freightTotals(1_000, {}, -5).advancePaise).toBe(0);
  });

  it.each([
    ['a charge below 0', { freightPaise: 100, charges: { loadingPaise: -1 }, paymentBasis: 'TO_PAY' }, 'A charge must be an amount of 0 or more'],
    ['a charge in part paise', { freightPaise: 100, charges: { detentionPaise: 0.5 }, paymentBasis: 'TO_PAY' }, 'A charge must be an amount of 0 or more'],
    ['a charge past the limit', { freightPaise: 100, charges: { otherChargePaise: 2_000_000_001 }, paymentBasis: 'PAID' }, 'A charge must be an amount of 0 or more'],
    ['an advance below 0', { freightPaise: 100, charges: {}, advancePaise: -1, paymentBasis: 'TO_PAY' }, 'The advance must be an amount of 0 or more'],
    ['freight and charges too large', { freightPaise: 2_000_000_000, charges: { loadingPaise: 1 }, paymentBasis: 'TO_PAY' }, 'The freight and the charges together are too large'],
    ['advance above the total, to pay', { freightPaise: 10_000, charges: {}, advancePaise: 12_000, paymentBasis: 'TO_PAY', paidAtBookingMode: 'CASH' }, 'The advance cannot be more than the freight and charges together'],
    ['advance with no way paid', { freightPaise: 10_000, charges: {}, advancePaise: 2_000, paymentBasis: 'TO_BE_BILLED' }, 'Say how the advance was paid'],
    ['paid at booking passes the same amounts', { freightPaise: 10_000, charges: {}, advancePaise: 12_000, paymentBasis: 'PAID' }, null],
    ['fine', { freightPaise: 10_000, charges: { loadingPaise: 500 }, advancePaise: 10_500, paymentBasis: 'TO_PAY', paidAtBookingMode: 'UPI' }, null],
  ] as const)('%s', (_n, a, want) => expect(chargesProblem(a)).toBe(want));

  it('keeps a negative balance for paid at booking', () => {
    expect(freightTotals(10_000, {}, 12_000).balancePaise).toBe(-2_000);
  });
});

describe('typing helpers', () => {
  it.each([
    ['12,34,567.50', '1234567.50'], ['1,234,567.50', '1234567.50'], ['  12,345 ', '12345'], ['1234.5', '1234.5'],
    ['1,23,4567', '1,23,4567'], ['12,3456', '12,3456'], [' 5,00 ', '5,00'], ['123,45,678', '12345678'], ['1234,56,789', '1234,56,789'],
  ])('strips the group commas of %j', (text, want) => expect(stripCommas(text)).toBe(want));

  it('reads rupees after the commas, refusing what is left with one', () => {
    expect(readRupees('12,34,567.50')).toBe(123_456_750);
    expect(readRupees('1,23,4567')).toBeNull();
    expect(readRupees('')).toBeNull();
    expect(readRupees('12.345')).toBeNull();
  });

  it.each([
    ['Surat', ' surat ', true], ['New  Delhi', 'new delhi', true], ['', '', false], ['Surat', 'Vapi', false],
  ])('same place %j / %j', (a, b, want) => expect(samePlace(a, b)).toBe(want));

  it.each([['SUR', true], ['A1', true], ['ABCDEF1', false], ['S', false], ['sur', false], ['SU-R', false]])('branch code %j', (c, want) => expect(isBranchCode(c)).toBe(want));
});
