import { describe, expect, it } from 'vitest';
import {
  addMonths, checkDocTradeFields, cleanTradeFields, hasEndDate, isRealDate, lineTradeFieldsProblem, problemText, tradeFieldsProblem,
  validateTradeFields, warrantyMonthsOf,
} from './fieldValues';
import { fullTradeProfile, tradeProfile } from './tradeProfile';
import { headerTradeFieldsBody, itemTradeFieldsBody, lineTradeFieldsBody } from './fieldSending';
import { partyFieldsOf, tradeFieldsFor } from './fieldLevels';
import { LIVE_DICT, setLang } from '../i18n/translate';

const auto = fullTradeProfile('automobile');
const inv = (trade: string, value: unknown, level: 'header' | 'line' = 'header', kind = 'invoice') => checkDocTradeFields(trade, null, level, kind, value);

describe('checking trade field values', () => {
  it.each([
    ['a blank value is cleaned away first', 'kirana', { vehicleRegNo: '  ' }, null],
    ['a key of another level is unknown', 'automobile', { metal: 'GOLD' }, 'Unknown field metal'],
    ['a field kept on the bill itself is unknown inside tradeFields', 'pharmacy', { patientName: 'Asha' }, 'Unknown field patientName'],
    ['a field of another trade', 'kirana', { vehicleRegNo: 'GJ01AB1234' }, 'Vehicle no. is not used by your trade'],
    ['a km reading as text', 'automobile', { kmReading: '5000' }, 'Km reading: must be a whole number'],
    ['a km reading below zero', 'automobile', { kmReading: -5 }, 'Km reading: must be at least 0'],
    ['a km reading past the most', 'automobile', { kmReading: 10000000 }, 'Km reading: must be at most 9999999'],
    ['a fraction of a km', 'automobile', { kmReading: 12.5 }, 'Km reading: must be a whole number'],
    ['a good garage bill', 'automobile', { vehicleRegNo: 'gj01ab1234', kmReading: 45210 }, null],
    ['a vehicle number in another form is kept (not strict)', 'automobile', { vehicleRegNo: 'MY OWN 12345' }, null],
    ['axis past 180', 'retail', { rxRightAxis: 181 }, 'Right eye AXIS: must be at most 180'],
    ['five Aadhaar digits', 'automobile', { aadhaarLast4: '12345' }, 'Aadhaar (last 4 digits): too long (max 4)'],
    ['a letter in the Aadhaar digits', 'automobile', { aadhaarLast4: '12a4' },
      'Aadhaar (last 4 digits): not in the right form (Only the last four digits are kept; the full number is not stored here)'],
    ['an IMEI with a wrong last digit', 'retail', { oldImei: '490154203237519' }, 'Old phone IMEI: not a valid number - check the last digit'],
    ['a right IMEI', 'retail', { oldImei: '490154203237518' }, null],
    ['not an object', 'automobile', ['x'], 'Trade fields must be an object'],
    ['a select value that is not an option', 'automobile', { fuelType: 'steam' }, 'Fuel: not one of the options'],
  ])('%s', (_, trade, value, want) => {
    expect(inv(trade, value)).toBe(want);
  });

  it('a document kind the field is not for', () => {
    expect(inv('automobile', { kmReading: 5000 }, 'header', 'challan')).toBe('Km reading is not used on this document');
    expect(inv('automobile', { partNo: 'BP-1' }, 'line', 'quotation')).toBeNull();
    expect(inv('automobile', { warrantyTill: '2027-01-01' }, 'line', 'challan')).toBe('Warranty till is not used on this document');
  });

  it('dates: real days only, 29 February in leap years', () => {
    const p = fullTradeProfile('pharmacy');
    expect(validateTradeFields(p, 'header', 'invoice', { prescriptionDate: '2025-02-29' })).toBe('Prescription date: not a valid date');
    expect(validateTradeFields(p, 'header', 'invoice', { prescriptionDate: '2024-02-29' })).toBeNull();
    expect([isRealDate('2025-04-31'), isRealDate('2025-4-01'), isRealDate('2025-12-31'), isRealDate(20250101)]).toEqual([false, false, true, false]);
  });

  it('lists of notes: at most 8, each at most 30 characters', () => {
    const p = fullTradeProfile('restaurant');
    expect(validateTradeFields(p, 'item', null, { notePresets: ['x'.repeat(31)] })).toBe('Quick notes for the kitchen: an entry is too long (max 30)');
    expect(validateTradeFields(p, 'item', null, { notePresets: Array.from({ length: 9 }, (_, i) => `n${i}`) })).toBe('Quick notes for the kitchen: too many (max 8)');
    expect(validateTradeFields(p, 'item', null, { notePresets: 'no onion' })).toBe('Quick notes for the kitchen: must be a list');
  });

  it('tiles, HUID and party fields by their patterns and limits', () => {
    const tiles = fullTradeProfile('retail');
    expect(validateTradeFields(tiles, 'line', 'invoice', { areaSqft: '0.00' })).toBe('Area (sq ft): not in the right form');
    expect(validateTradeFields(tiles, 'line', 'invoice', { areaSqft: '1200.5' })).toBeNull();
    const gold = fullTradeProfile('jewellery');
    expect(validateTradeFields(gold, 'line', 'invoice', { huid: 'ab12c3' })).toBeNull();
    expect(validateTradeFields(gold, 'line', 'invoice', { huid: 'AB12C' })).toBe('HUID: not in the right form (6 letters / digits of the BIS hallmark)');
    const chemist = fullTradeProfile('pharmacy');
    expect(validateTradeFields(chemist, 'party', null, { mrpDiscountPct: 51 })).toBe('Discount on MRP (%): must be at most 50');
    expect(validateTradeFields(chemist, 'party', null, { patientAge: 131 })).toBe('Age: must be at most 130');
    expect(validateTradeFields(chemist, 'party', null, { priceListId: 'pl1' })).toBe('Unknown field priceListId');
  });

  it('the first problem of the lines names its row and key; services and blank rows are skipped', () => {
    const rows = [
      { productId: null, tradeFields: { areaSqft: '0' } },
      { productId: 's1', service: true, tradeFields: { areaSqft: '0' } },
      { productId: 'p1', tradeFields: { areaSqft: '120' } },
      { productId: 'p2', tradeFields: { areaSqft: '0' } },
    ];
    expect(lineTradeFieldsProblem('retail', null, 'invoice', rows)).toBe('Area (sq ft): not in the right form');
    expect(tradeFieldsProblem(fullTradeProfile('retail'), 'line', 'invoice', rows[3].tradeFields)?.key).toBe('areaSqft');
    expect(lineTradeFieldsProblem('retail', null, 'invoice', rows.slice(0, 3))).toBeNull();
  });

  it('says the problem in the current language with the label in that language', () => {
    LIVE_DICT.hi.set('{0}: must be at least {1}', '{0}: कम से कम {1} होना चाहिए');
    LIVE_DICT.hi.set('Km reading', 'किमी रीडिंग');
    const p = tradeFieldsProblem(auto, 'header', 'invoice', { kmReading: -1 })!;
    setLang('hi');
    try {
      expect(problemText(p)).toBe('किमी रीडिंग: कम से कम 0 होना चाहिए');
      expect(p.message).toBe('Km reading: must be at least 0');
    } finally { setLang('en'); }
  });
});

describe('cleaning', () => {
  it('trims, upper-cases upper fields, keeps numbers and booleans, drops the rest', () => {
    expect(cleanTradeFields('line', { huid: ' ab12c3 ', partNo: 'x', areaSqft: ' 12 ', a: '  ', b: null, c: [' x ', '', 3], d: [' '], e: 0, f: false, g: {} }))
      .toEqual({ huid: 'AB12C3', partNo: 'X', areaSqft: '12', c: ['x'], e: 0, f: false });
    expect(cleanTradeFields('line', { a: ' ' })).toBeNull();
    expect(cleanTradeFields('line', ['a'])).toBeNull();
    expect(cleanTradeFields('line', new Date())).toBeNull();
  });
});

describe('dates', () => {
  it.each([
    ['2025-01-31', 1, '2025-02-28'],
    ['2024-01-31', 1, '2024-02-29'],
    ['2025-05-15', 12, '2026-05-15'],
    ['2024-02-29', 12, '2025-02-28'],
    ['2025-08-31', 1, '2025-09-30'],
    ['2025-12-31', 2, '2026-02-28'],
    ['2025-11-30', 3, '2026-02-28'],
    ['2023-12-31', 2, '2024-02-29'],
    ['2025-03-10', 36, '2028-03-10'],
  ])('%s plus %i months is %s', (day, months, want) => {
    expect(addMonths(day, months)).toBe(want);
  });

  it('no months, or a date without its parts, gives none', () => {
    expect([addMonths('2025-01-31', 0), addMonths('2025-01-31', -1), addMonths('2025-01-31', NaN), addMonths('', 1), addMonths(null, 1)])
      .toEqual([null, null, null, null, null]);
  });

  it('the open end and warranty months', () => {
    expect([hasEndDate('2099-12-31'), hasEndDate('2099-12-31T00:00:00Z'), hasEndDate(''), hasEndDate('2027-03-31')]).toEqual([false, false, false, true]);
    expect(warrantyMonthsOf({ tradeFields: { warrantyMonths: 12 }, autoPart: { warrantyMonths: 6 } })).toBe(12);
    expect(warrantyMonthsOf({ tradeFields: { warrantyMonths: 0 }, autoPart: { warrantyMonths: 6 } })).toBe(6);
    expect(warrantyMonthsOf({ tradeFields: { warrantyMonths: '12' } })).toBeNull();
  });
});

describe('fields by level', () => {
  it('a trade with its sections, a document kind, and the side of a party', () => {
    const keys = (fs: { key: string }[]) => fs.map((f) => f.key);
    expect(keys(tradeFieldsFor('retail', [], 'line'))).toEqual([]);
    expect(keys(tradeFieldsFor('retail', ['building'], 'line', 'invoice'))).toEqual(expect.arrayContaining(['areaSqft', 'wastagePct', 'coverSqft']));
    expect(keys(tradeFieldsFor('retail', ['building'], 'item'))).toEqual(['packSize', 'coverSqft', 'lotOnly']);
    expect(keys(tradeFieldsFor('automobile', [], 'header', 'challan'))).toEqual(['vehicleRegNo']);
    const p = fullTradeProfile('transport');
    const party = (side: 'CUSTOMER' | 'VENDOR' | 'BOTH') => keys(partyFieldsOf(p, side));
    expect(party('VENDOR')).toContain('isVehicleOwner');
    expect(party('CUSTOMER')).not.toContain('isVehicleOwner');
    expect(party('BOTH')).toEqual(expect.arrayContaining(['isVehicleOwner', ...party('CUSTOMER')]));
    expect(keys(partyFieldsOf(fullTradeProfile('mandi'), 'VENDOR'))).not.toContain('village');
    expect(tradeProfile('other').enrolment).toEqual([]);
  });
});

describe('sending', () => {
  it('header values go only when the cloud takes them and one is set; an emptied edit clears them', () => {
    expect(headerTradeFieldsBody({ kmReading: 1 }, { accepted: false })).toEqual({});
    expect(headerTradeFieldsBody({ kmReading: 1 }, { accepted: true })).toEqual({ tradeFields: { kmReading: 1 } });
    expect(headerTradeFieldsBody({ a: '' }, { accepted: true })).toEqual({});
    expect(headerTradeFieldsBody(null, { accepted: true, editing: true, hadValues: true })).toEqual({ tradeFields: null });
    expect(headerTradeFieldsBody(null, { accepted: true, editing: true, hadValues: false })).toEqual({});
    expect(lineTradeFieldsBody({ areaSqft: '12' }, true)).toEqual({ tradeFields: { areaSqft: '12' } });
    expect([lineTradeFieldsBody({}, true), lineTradeFieldsBody({ a: 1 }, false)]).toEqual([{}, {}]);
  });

  it('item values are cleaned; an edit sends them only when they changed, null when emptied', () => {
    expect(itemTradeFieldsBody({ coverSqft: ' 15.5 ' }, { accepted: true, isNew: true })).toEqual({ tradeFields: { coverSqft: '15.5' } });
    expect(itemTradeFieldsBody({ coverSqft: ' ' }, { accepted: true, isNew: true })).toEqual({});
    expect(itemTradeFieldsBody({ coverSqft: '15.5 ' }, { accepted: true, isNew: false, original: { coverSqft: '15.5' } })).toEqual({});
    expect(itemTradeFieldsBody({ coverSqft: '' }, { accepted: true, isNew: false, original: { coverSqft: '15.5' } })).toEqual({ tradeFields: null });
    expect(itemTradeFieldsBody({ coverSqft: '16' }, { accepted: false, isNew: false, original: { coverSqft: '15.5' } })).toEqual({});
  });
});
