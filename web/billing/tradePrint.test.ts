import { describe, expect, it } from 'vitest';
import { formatMoney } from '../shell/format';
import { tradeField } from '../trades/fieldSchema';
import { tradeContextOf } from '../trades/useTrade';
import {
  areaLineText, dayMonthYear, fieldValueText, headerFieldPrintLines, headerFieldPrintPairs, jewelBreakdownText,
  jewelPriceText, licenceLines, lineFieldPrintLines, oldGoldText,
} from './tradePrint';

const ctx = (trade: string, sections: string[] | null = null) =>
  tradeContextOf({ ready: true, trade: trade as never, sections, prefs: {} });

describe('fieldValueText', () => {
  const names = (id: string) => (id === 'c1' ? 'Raju Mistry' : null);
  it.each([
    ['yes/no set', 'line', 'warrantyAuto', true, 'Yes'],
    ['yes/no off', 'line', 'warrantyAuto', false, ''],
    ['choice by its English label', 'header', 'fuelType', 'diesel', 'Diesel'],
    ['choice not in the list, as stored', 'header', 'fuelType', 'hydrogen', 'hydrogen'],
    ['date day-month-year', 'header', 'nextServiceDate', '2026-12-05', '05/12/2026'],
    ['contact by its name', 'header', 'mechanicContactId', 'c1', 'Raju Mistry'],
    ['contact without a known name is left out', 'header', 'mechanicContactId', 'c9', ''],
    ['list joined, blanks dropped', 'item', 'notePresets', ['Less spicy', ' ', 'No onion'], 'Less spicy, No onion'],
    ['number as text', 'header', 'kmReading', 45210, '45210'],
    ['blank text', 'header', 'vehicleMake', '   ', ''],
  ])('%s', (_why, level, key, value, want) => {
    expect(fieldValueText(tradeField(level, key)!, value, dayMonthYear, names)).toBe(want);
  });
});

describe('header print lines', () => {
  it('prints set printed fields with English labels; a column field is read from the bill itself', () => {
    const bill = { patientName: 'Ravi Patel', doctorName: '' };
    const fields = {
      patientName: 'not this one', doctorName: 'Dr Shah', prescriptionNo: 'RX-44', prescriptionDate: '2026-12-01',
      patientPhone: '9800000000', // not a printed field
    };
    expect(headerFieldPrintLines(ctx('pharmacy'), fields, bill, dayMonthYear)).toEqual([
      { label: 'Patient name', value: 'Ravi Patel' },
      { label: 'Prescription no.', value: 'RX-44' },
      { label: 'Prescription date', value: '01/12/2026' },
    ]);
  });

  it('leaves the old-gold fields to their own line: metal, purity, weight and the deduction', () => {
    const fields = { oldMetal: 'GOLD', oldPurity: '22K', oldWt: '12.5', oldDeduct: '2', oldValuePaise: 7_000_000 };
    expect(headerFieldPrintLines(ctx('jewellery'), fields, {}, dayMonthYear)).toEqual([]);
    expect(headerFieldPrintPairs(ctx('jewellery'), fields, {}, dayMonthYear)).toEqual([
      { label: 'Old gold taken', value: 'Gold 22K, 12.5 g, less 2%' },
    ]);
  });

  it('old gold: no weight prints nothing; a zero deduction is left out; the metal defaults to gold', () => {
    expect(oldGoldText({ oldMetal: 'GOLD', oldPurity: '22K' })).toBeNull();
    expect(oldGoldText({ oldMetal: 'SILVER', oldPurity: '925', oldWt: '100', oldDeduct: '0' })?.value).toBe('Silver 925, 100 g');
    expect(oldGoldText({ oldWt: '3.2' })?.value).toBe('Gold, 3.2 g');
  });
});

describe('line print lines', () => {
  it('jewellery text first, then the printed fields, then the tiles coverage', () => {
    const values = {
      metal: 'GOLD', purity: '22K', grossWt: '10.5', stoneWt: '0.5', netWt: '10', huid: 'AB12CD', making: '500',
      shadeCode: 'S-12', areaSqft: '100', coverSqft: '15.5', boxCount: 7,
    };
    // The shop's sections are not read from this computer yet: the building fields still print.
    expect(lineFieldPrintLines(ctx('retail'), values, dayMonthYear, 'invoice',
      { quantity: '7', unit: 'BOX', rate: 62_000, money: formatMoney })).toEqual([
      'Gold 22K · Gross 10.5 g · Stones 0.5 g · Net 10 g · HUID AB12CD',
      'Shade / colour code S-12',
      'Area (sq ft) 100',
      '7 boxes x 15.5 sq ft = 108.5 sq ft @ ₹40.00 / sq ft',
    ]);
    expect(lineFieldPrintLines(ctx('retail', ['building']), null, dayMonthYear)).toEqual([]);
  });

  it.each([
    ['one box, no rate', '1', '', null, '1 box x 15.5 sq ft = 15.5 sq ft'],
    ['a unit of its own', '2', 'PKT', 0, '2 pkt x 10 sq ft = 20 sq ft'],
    ['area units have no coverage line', '20', 'SQF', 5000, null],
    ['no quantity', '0', 'BOX', 5000, null],
  ])('coverage: %s', (_why, qty, unit, rate, want) => {
    const per = unit === 'PKT' ? '10' : '15.5';
    expect(areaLineText(qty, unit, per, rate, formatMoney)).toBe(want);
  });
});

describe('jewellery price', () => {
  it('prints the parts that are set; wastage, making, discount and stones only above zero', () => {
    const parts = {
      ratePaise: 700_000, metalPaise: 7_000_000, wastage: '2', wastagePaise: 140_000, makingMode: 'PER_GRAM', making: '500',
      makingPaise: 500_000, makingDisc: '10', makingDiscPaise: 50_000, stonePaise: 0,
    };
    expect(jewelPriceText(parts, formatMoney)).toBe(
      'Rate ₹7,000.00/g · Metal ₹70,000.00 · Wastage (2%) ₹1,400.00 · Making (₹500.00/g) ₹5,000.00 · Less making discount (10%) ₹500.00');
    expect(jewelPriceText({ metalPaise: 100_000, makingMode: 'PERCENT', making: '12', makingPaise: 12_000, stonePaise: 2_500 }, formatMoney))
      .toBe('Metal ₹1,000.00 · Making (12%) ₹120.00 · Stones ₹25.00');
    expect(jewelPriceText({ metal: 'GOLD', wastagePaise: 0 }, formatMoney)).toBeNull();
  });

  it('the breakdown prints only while the line price is still the metal-rate price', () => {
    const line = { metal: 'GOLD', purity: '22K', netWt: '10', ratePaise: 700_000, makingMode: 'PER_GRAM', making: '500', wastage: '2', makingDisc: '10' };
    // 70,000 metal + 1,400 wastage + 5,000 making - 500 discount
    expect(jewelBreakdownText(line, 'PCS', 7_590_000, formatMoney)).toContain('Metal ₹70,000.00 · Wastage (2%) ₹1,400.00');
    expect(jewelBreakdownText(line, 'PCS', 7_500_000, formatMoney)).toBeNull();
    // Sold by the gram without a net weight: priced for one gram.
    expect(jewelBreakdownText({ metal: 'SILVER', purity: '999', ratePaise: 9_500 }, 'GMS', 9_500, formatMoney))
      .toBe('Rate ₹95.00/g · Metal ₹95.00');
    // Each part rounds half up on its own: 1.5 g at 1 paisa is 2 paise of metal.
    expect(jewelBreakdownText({ metal: 'GOLD', netWt: '1.5', ratePaise: 1 }, 'PCS', 2, formatMoney)).toBe('Rate ₹0.01/g · Metal ₹0.02');
    expect(jewelBreakdownText({ metal: 'GOLD', netWt: '10', ratePaise: 700_000, makingMode: 'ODD' }, 'PCS', 7_000_000, formatMoney)).toBeNull();
    expect(jewelBreakdownText({ netWt: '10', ratePaise: 700_000 }, 'PCS', 7_000_000, formatMoney)).toBeNull();
  });
});

describe('licence lines', () => {
  it('prints the numbers the shop filled in, in order, and never the GSTIN', () => {
    expect(licenceLines({ gstin: '24AAAAA0000A1Z5', udyamNumber: 'UDYAM-GJ-01-0012345', drugLicenceNo: ' GJ-20B-1 ', fssaiNo: '' }))
      .toEqual([['Drug Lic. No.', 'GJ-20B-1'], ['Udyam Reg. No.', 'UDYAM-GJ-01-0012345']]);
    expect(licenceLines(null)).toEqual([]);
  });
});
