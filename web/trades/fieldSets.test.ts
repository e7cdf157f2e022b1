// What a bill shows of each trade's fields before the shop changes any toggle: the fields its profile
// names at the level, for an invoice, with the toggles that gate them at their defaults. A field no
// profile of the trade names never shows.
import { describe, expect, it } from 'vitest';
import { TRADES } from './trades';
import { TRADE_PROFILES, tradeFieldsOf, tradeProfile } from './tradeProfile';
import { fieldOnWith } from './tradePrefs';
import type { TradePrefs } from './tradePrefs';

function shown(trade: string, sections: string[], level: 'header' | 'line', prefs: TradePrefs = {}): string[] {
  const p = tradeProfile(trade, sections);
  return tradeFieldsOf(p, level, 'invoice').filter((f) => fieldOnWith(p, prefs, `${level}.${f.key}`)).map((f) => f.key);
}

const VEHICLE = ['vehicleRegNo', 'vehicleMake', 'vehicleModel', 'vehicleVariant', 'vehicleYear', 'chassisNo', 'engineNo', 'kmReading'];
const PATIENT = ['patientName', 'patientAge', 'doctorName', 'doctorRegNo', 'patientPhone', 'patientAddress', 'prescriptionNo', 'prescriptionDate'];
const JEWEL_LINE = ['metal', 'purity', 'grossWt', 'stoneWt', 'netWt', 'makingMode', 'making', 'makingDisc', 'tagNo', 'stoneValue', 'wastage', 'huid',
  'ratePaise', 'metalPaise', 'makingPaise', 'stonePaise', 'wastagePaise', 'makingDiscPaise'];
const EXCHANGE = ['oldModel', 'oldImei', 'oldItemRs', 'oldItemPaise'];

// Trade → [header fields, line fields] of a new invoice.
const BASE: Record<(typeof TRADES)[number], [string[], string[]]> = {
  kirana: [[], []],
  retail: [[], []],
  pharmacy: [[...PATIENT, 'pharmacistName'], []],
  restaurant: [['tableName', 'orderType', 'covers', 'kotNumbers'], []],
  garments: [['agentName', 'baleCount'], []],
  automobile: [VEHICLE, []],
  services: [[], ['staff']],
  transport: [[], []],
  jewellery: [['buyerIdProof', 'oldMetal', 'oldPurity', 'oldWt', 'oldDeduct', 'oldValuePaise'], JEWEL_LINE],
  contractor: [[], []],
  mandi: [[], []],
  clinic: [['patientName', 'patientAge', 'uhid', 'visitType', 'doctorName', 'doctorRegNo', 'referredBy', 'followUpOn', 'patientPhone', 'patientAddress'], []],
  manufacturing: [[], []],
  realty: [[], []],
  other: [[], []],
};

describe('the trade fields a new bill shows', () => {
  it.each(TRADES.map((t) => [t]))('%s, before any section', (trade) => {
    expect([shown(trade, [], 'header'), shown(trade, [], 'line')]).toEqual(BASE[trade]);
  });

  it.each([
    ['retail', ['electronics'], ['emiFinancer', 'emiLoanNo', 'emiMonths', ...EXCHANGE], ['warrantyTill', 'warrantyMonths', 'warrantyAuto', 'uMarginCostRs', 'uMarginItc', 'uMarginWhy']],
    ['automobile', ['parts'], [...VEHICLE, 'mechanicContactId'], ['partNo', 'warrantyTill', 'warrantyMonths', 'warrantyAuto']],
    ['automobile', ['workshop'], [...VEHICLE, 'mechanicContactId', 'fuelType', 'jobCardNo', 'nextServiceDate', 'nextServiceKm'],
      ['partNo', 'warrantyTill', 'warrantyMonths', 'warrantyAuto', 'staff']],
  ])('%s with %j', (trade, sections, header, line) => {
    expect(new Set(shown(trade, sections, 'header'))).toEqual(new Set(header));
    expect(new Set(shown(trade, sections, 'line'))).toEqual(new Set(line));
  });

  it('the old-phone exchange shows only where a phone shop is: electronics by default, a vehicle shop once it switches it on', () => {
    for (const trade of TRADES) {
      for (const section of ['', ...Object.keys(TRADE_PROFILES[trade].sections)]) {
        const has = shown(trade, section ? [section] : [], 'header').some((k) => EXCHANGE.includes(k));
        expect([trade, section, has]).toEqual([trade, section, trade === 'retail' && section === 'electronics']);
      }
    }
    expect(shown('automobile', ['workshop'], 'header', { 'bill.exchange': true })).toEqual(expect.arrayContaining(['oldModel', 'oldItemRs']));
  });
});
