import { describe, expect, it } from 'vitest';
import {
  ADDRESS_NEEDED_TEXT, AT_PRICE_TEXT, EXPIRED_LICENCE_TEXT, H1_NEEDS_TEXT, H_NEEDS_TEXT, REG_NO_TEXT, atPriceProblem, customerMrpDiscount,
  drugLicenceOf, hasDiscount, isMedicineRefusal, mrpLess, needsConsultDoctor, priceGap, scheduleClass, scheduleHint, scheduleProblem,
} from './medicineRules';
import { drugWarningText, drugWarnings, saltsOf } from './drugWarnings';
import { fill } from '../../i18n/translate';

const full = { patientName: 'Asha', doctorName: 'Dr Rao', doctorRegNo: 'MMC-123456' };
const none = { patientName: '', doctorName: '', doctorRegNo: '' };

describe('the schedule rule', () => {
  it.each([
    ['one H line, H not asked, nothing typed', ['H'], false, none, '', 'none', null],
    ['one H line, H asked, nothing typed', ['H'], true, none, '', 'none', H_NEEDS_TEXT],
    ['H asked, everyone named but no address', ['H'], true, full, '', 'none', ADDRESS_NEEDED_TEXT],
    ['H asked, all filled', ['H'], true, full, 'Pune', 'none', null],
    ['H1 always asks', ['', 'H1'], false, none, '', 'none', H1_NEEDS_TEXT],
    ['NDPS counts as H1', ['NDPS'], false, { ...full, doctorRegNo: ' ' }, 'Pune', 'none', H1_NEEDS_TEXT],
    ['a licensed buyer needs nobody', ['H1'], false, none, '', 'ok', null],
    ['an expired licence says so', ['X'], false, none, '', 'expired', EXPIRED_LICENCE_TEXT],
    ['an expired licence with the patient named passes', ['X'], false, full, 'Pune', 'expired', null],
    ['a registration number without digits', ['H1'], false, { ...full, doctorRegNo: 'MMC' }, 'Pune', 'none', REG_NO_TEXT],
    ['a registration number with a wrong sign', ['H1'], false, { ...full, doctorRegNo: 'MMC#12' }, 'Pune', 'none', REG_NO_TEXT],
    ['no scheduled line', ['', null], true, none, '', 'none', null],
  ] as const)('%s', (_t, schedules, hRx, header, address, licence, want) => {
    expect(scheduleProblem(schedules, header, hRx, address, licence)).toBe(want);
  });

  it('asks no address when the screen has none to ask', () => {
    expect(scheduleProblem(['H1'], full, false, null, 'none')).toBeNull();
  });

  it('reads a licence valid till the day after the bill day as good, and the day after that as expired', () => {
    const buyer = { tradeFields: { drugLicenceNo: ' MH-PZ-1234 ', dlValidTill: '2026-03-11T00:00:00.000Z' } };
    expect(drugLicenceOf(buyer, '2026-03-10')).toEqual({ no: 'MH-PZ-1234', validTill: '2026-03-11', state: 'ok' });
    expect(drugLicenceOf(buyer, '2026-03-12')?.state).toBe('expired');
    expect(drugLicenceOf({ tradeFields: { drugLicenceNo: '  ' } }, '2026-03-12')).toBeNull();
    expect(scheduleHint('H1_X', EXPIRED_LICENCE_TEXT, 'expired')).toBe(EXPIRED_LICENCE_TEXT);
    expect(scheduleHint('H1_X', null, 'ok')).toBeNull();
  });

  it('knows the cloud\'s medicine refusals in any letter case', () => {
    expect(isMedicineRefusal('Schedule H1 / X MEDICINE NEEDS THE patient name')).toBe(true);
    expect(isMedicineRefusal('The drug licence ran out on 2026-01-01')).toBe(true);
    expect(isMedicineRefusal('Pick a customer')).toBe(false);
  });
});

describe('scheduled medicines at their price', () => {
  it.each([
    ['a 0% discount typed', [{ schedule: 'H', discountPct: '0' }], 0, false, false, null],
    ['one rupee off the line', [{ schedule: 'H', discount: '1' }], 0, false, false, AT_PRICE_TEXT],
    ['a discount on an unscheduled line only', [{ schedule: 'H' }, { schedule: null, discount: '5' }], 0, false, false, null],
    ['a bill discount', [{ schedule: 'X' }], 500, false, false, AT_PRICE_TEXT],
    ['a coupon typed', [{ schedule: 'H1' }], 0, true, false, AT_PRICE_TEXT],
    ['points used', [{ schedule: 'NDPS' }], 0, false, true, AT_PRICE_TEXT],
    ['no scheduled line with every offer', [{ schedule: '' , discount: '9' }], 500, true, true, null],
  ] as const)('%s', (_t, lines, bill, coupon, points, want) => {
    expect(atPriceProblem(lines, bill, coupon, points)).toBe(want);
  });

  it('reads discounts with commas and blanks, and nothing else', () => {
    expect(hasDiscount(' 1,000 ')).toBe(true);
    expect(hasDiscount('', '0', '0.00', 'abc', null, undefined, -3)).toBe(false);
  });
});

describe('the MRP discount of a regular customer', () => {
  it.each([
    [10000, 12, 8800], [10000, 50, 5000], [10000, 51, 10000], [9999, 10, 8999], [0, 10, 0], [10000, 0, 10000], [10000, 2.5, 10000],
  ])('MRP %i paise less %s%% gives %i', (mrp, pct, want) => { expect(mrpLess(mrp, pct)).toBe(want); });

  it.each([
    [10, 10], ['10', 10], [' 7 ', 7], ['100', 0], [51, 0], [12.5, 0], ['1.5', 0], [null, 0], [0, 0],
  ] as const)('the customer field %j reads as %i', (v, want) => { expect(customerMrpDiscount({ mrpDiscountPct: v })).toBe(want); });
});

describe('salts and drug warnings', () => {
  it.each([
    ['Paracetamol 500mg + Caffeine', ['paracetamol', 'caffeine']],
    ['Amoxycillin (250 mg) Capsules IP', ['amoxycillin']],
    ['Amlodipine 5 mg and Telmisartan 40 mg tablets', ['amlodipine', 'telmisartan']],
    ['Calamine 8% lotion', ['calamine lotion']],
    ['Vitamin D3 60000 IU', ['vitamin d']],
    ['', []],
  ])('%s', (text, want) => { expect(saltsOf(text)).toEqual(want); });

  const say = (t: string, ...v: unknown[]) => fill(t, v);

  it('warns once of warfarin with aspirin, high', () => {
    const w = drugWarnings([{ name: 'Warf 5', salt: 'Warfarin 5 mg' }, { name: 'Ecosprin 75', salt: 'Aspirin 75 mg' }]);
    expect(w).toEqual([{ kind: 'interaction', level: 'high', items: ['Warf 5', 'Ecosprin 75'], effect: 'raise the risk of bleeding' }]);
    expect(drugWarningText(w[0], say)).toBe('Warf 5 with Ecosprin 75 can raise the risk of bleeding. Ask the pharmacist before you sell both.');
  });

  it('calls two aspirin products the same salt, not also two pain-killers; two NSAIDs of other salts a pain-killer pair', () => {
    const same = drugWarnings([{ name: 'A', salt: 'Aspirin 75 mg' }, { name: 'B', salt: 'aspirin 150mg' }]);
    expect(same.map((w) => w.effect)).toEqual(['give the same salt twice']);
    const two = drugWarnings([{ name: 'Brufen', salt: 'Ibuprofen 400 mg' }, { name: 'Voveran', salt: 'Diclofenac 50 mg' }]);
    expect(two.map((w) => [w.kind, w.effect])).toEqual([['duplicate', 'give two pain-killers of the same kind']]);
  });

  it('flags allergies by class and by name, high before medium, and skips lines without a salt', () => {
    const lines = [
      { name: 'Clopitab', salt: 'Clopidogrel 75 mg' }, { name: 'Omez', salt: 'Omeprazole 20 mg' },
      { name: 'Mox 250', salt: 'Amoxycillin 250 mg' }, { name: 'Septran', salt: 'Cotrimoxazole' },
      { name: 'Dolo 650', salt: 'Paracetamol 650 mg' }, { name: 'Bandage', salt: '' },
    ];
    const w = drugWarnings(lines, 'Penicillin and sulfa; dolo, x');
    expect(w.map((x) => [x.kind, x.level, x.items])).toEqual([
      ['allergy', 'high', ['Mox 250', 'penicillin']], ['allergy', 'high', ['Septran', 'sulfa']], ['allergy', 'high', ['Dolo 650', 'dolo']],
      ['interaction', 'medium', ['Clopitab', 'Omez']],
    ]);
    expect(drugWarningText(w[0], say)).toBe('Allergy noted for this patient: penicillin. Mox 250 may not suit them. Ask the pharmacist before you sell it.');
  });
});

describe('the consultation fee and a substitute\'s price', () => {
  it('needs a doctor only for a 9993 service with none named', () => {
    expect(needsConsultDoctor(['999311', '3004'], '')).toBe(true);
    expect(needsConsultDoctor(['999311'], 'Dr Rao')).toBe(false);
    expect(needsConsultDoctor(['998599', null], '')).toBe(false);
  });

  it('reads the difference', () => {
    expect([priceGap(0), priceGap(-250), priceGap(300), priceGap(undefined)])
      .toEqual([{ kind: 'same' }, { kind: 'cheaper', paise: 250 }, { kind: 'dearer', paise: 300 }, null]);
    expect(scheduleClass(['H'], false)).toBeNull();
  });
});
