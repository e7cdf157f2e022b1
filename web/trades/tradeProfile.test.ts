import { describe, expect, it } from 'vitest';
import {
  challanReasonOf, challanReasons, fullTradeProfile, mergeTradeSections, stockOutReasonLabel, stockOutReasons,
  supplierReturnReasons, templateAllowed, tradeFieldsOf, tradeProfile,
} from './tradeProfile';
import { BASE_PROFILES } from './baseProfiles';
import { EMPTY_PROFILE, type SectionProfile } from './profileTypes';
import { tri } from './langTriple';

const en = (list: readonly (readonly string[])[]) => list.map((t) => t[0]);

describe('choosing the profile', () => {
  it('no trade, an unknown one and "general" give the base profile of other', () => {
    expect(tradeProfile(null, null)).toBe(BASE_PROFILES.other);
    expect(tradeProfile('general')).toBe(BASE_PROFILES.other);
    expect(tradeProfile('bakery', ['general'])).toBe(BASE_PROFILES.other);
  });

  it('codes the trade lacks are ignored; none that match give the base unchanged', () => {
    expect(tradeProfile('pharmacy', ['salon', 'vehicles'])).toBe(BASE_PROFILES.pharmacy);
    expect(tradeProfile('retail', ['agri', 'unknown'])).toEqual(tradeProfile('retail', ['agri']));
  });

  it('always-on and default sections are not added by themselves', () => {
    expect(tradeProfile('retail', []).templates.defaults['*']).toBe('RETAIL');
    expect(tradeProfile('retail', []).prefs['item.serial']).toBeUndefined();
  });

  it('a merged profile never carries the sections map', () => {
    expect(Object.hasOwn(tradeProfile('retail', ['agri']), 'sections')).toBe(false);
    expect(Object.hasOwn(fullTradeProfile('clinic'), 'sections')).toBe(false);
  });
});

describe('merging sections over a trade', () => {
  it('retail with agri: units by union, batch toggle on, lists appended once', () => {
    const p = tradeProfile('retail', ['agri']);
    expect(p.units).toEqual(['PCS', 'BOX', 'PKT', 'DOZ', 'KGS', 'LTR', 'SET', 'PAIR', 'BAG', 'QTL', 'MLT']);
    expect(p.prefs['item.batch']).toBe(true);
    expect(BASE_PROFILES.retail.prefs['item.batch']).toBe(false);
    expect(p.labelFields).toEqual(['mrp', 'batch', 'expiry']);
    expect(p.party).toEqual(['birthday', 'priceListId', 'village', 'landAcres', 'crop', 'harvestOn']);
    expect(p.gstSlabsBps).toBe(BASE_PROFILES.retail.gstSlabsBps);
    expect(p.expenseCategories.slice(-2).map((t) => t[0])).toEqual(['Transport & unloading', 'Licence renewal']);
    expect(p.terms.invoice[0]).toMatch(/^Pesticides, fertilisers and seeds/);
    expect(p.terms.quotation).toBe(BASE_PROFILES.retail.terms.quotation);
  });

  it('electronics and agri: the retail reasons, then only the new agri ones', () => {
    expect(en(tradeProfile('retail', ['electronics', 'agri']).returnReasons)).toEqual([
      'Damaged in transit', 'Wrong item', 'Quality rejected', 'Excess quantity', 'Rate difference', 'Order cancelled',
      'Expired', 'Near expiry', 'Damaged bag',
    ]);
  });

  it('parts and workshop: workshop template defaults win, composition replaced, shared lists once', () => {
    const p = tradeProfile('automobile', ['parts', 'workshop']);
    expect(p.templates.defaults).toEqual({ '*': 'AUTO_PARTS', invoice: 'AUTO_WORKSHOP', estimate: 'AUTO_WORKSHOP' });
    expect(p.templates.allowed).toEqual(['AUTO_PARTS', 'WHOLESALE', 'TRANSPORT', 'AUTO_WORKSHOP', 'SERVICES']);
    expect(p.compositionRateBps).toBe(600);
    expect(BASE_PROFILES.automobile.compositionRateBps).toBe(100);
    expect(en(p.returnReasons)).toEqual(['Wrong fit', 'Warranty claim', 'Defective on arrival', 'Exchange', 'Wrong part ordered']);
    expect(p.challanReasons.map(([c]) => c)).toEqual(['SUPPLY_ON_APPROVAL', 'JOB_WORK', 'OWN_USE', 'OTHER']);
    expect(p.header.filter((k) => k === 'mechanicContactId')).toHaveLength(1);
    expect(p.prefs).toMatchObject({ 'bill.mechanic': true, 'line.partNo': true, 'bill.vehicleMore': true, 'job.lateUntilDelivered': false });
  });

  it('the order of the chosen sections decides ties', () => {
    expect(tradeProfile('retail', ['electronics', 'building']).templates.defaults['*']).toBe('BOLD_HEADER');
    expect(tradeProfile('retail', ['building', 'electronics']).templates.defaults['*']).toBe('ELECTRONICS');
  });

  it('a section that names a toggle off overrides the trade default it lays over', () => {
    const base: typeof EMPTY_PROFILE = { ...EMPTY_PROFILE, prefs: { 'x.a': true, 'x.b': true } };
    const merged = mergeTradeSections(base, [{ prefs: { 'x.a': false } }, { prefs: { 'x.c': true } }]);
    expect(merged.prefs).toEqual({ 'x.a': false, 'x.b': true, 'x.c': true });
    expect(base.prefs).toEqual({ 'x.a': true, 'x.b': true });
  });

  it('variant axes and composition are replaced only when given; slabs, default rate and paper never', () => {
    const base = { ...EMPTY_PROFILE, variantAxes: ['Size', 'Colour'] as const, gstSlabsBps: [500], defaultGstBps: 500, paper: 'A5' as const };
    const s: SectionProfile = { variantAxes: ['Portion', null], gstSlabsBps: [1800], defaultGstBps: 1800, paper: 'A4' };
    const m = mergeTradeSections(base, [s, { units: ['PCS'] }]);
    expect(m.variantAxes).toEqual(['Portion', null]);
    expect([m.gstSlabsBps, m.defaultGstBps, m.paper]).toEqual([[500], 500, 'A5']);
    expect(mergeTradeSections(base, [{ units: ['PCS'] }]).variantAxes).toEqual(['Size', 'Colour']);
  });

  it('a text shared between lists is one entry, so it is not repeated', () => {
    const base = { ...EMPTY_PROFILE, expenseCategories: [tri('Rent'), tri('Hamali / loading')] };
    const m = mergeTradeSections(base, [{ expenseCategories: [tri('Hamali / loading'), tri('Tyres')] }]);
    expect(en(m.expenseCategories)).toEqual(['Rent', 'Hamali / loading', 'Tyres']);
  });

  it('the full profile of a trade merges every section, so any section field is accepted', () => {
    const full = fullTradeProfile('retail');
    expect(full.line).toEqual(expect.arrayContaining(['areaSqft', 'lensType', 'uMarginCostRs', 'ratings']));
    expect(full.header).toEqual(expect.arrayContaining(['rxRightSph', 'emiFinancer', 'subsidyScheme']));
  });
});

describe('lookups on a profile', () => {
  it('a restaurant names no stock-out reasons, so the common seven apply', () => {
    expect(stockOutReasons(tradeProfile('restaurant')).map(([c]) => c))
      .toEqual(['DAMAGED', 'EXPIRED', 'THEFT', 'WASTAGE', 'OWN_USE', 'SAMPLE', 'OTHER']);
  });

  it('a code unknown to the profile is still named from the full table', () => {
    expect(stockOutReasonLabel(tradeProfile('restaurant'), 'KARIGAR')?.[0]).toBe('Given to karigar');
    expect(stockOutReasonLabel(tradeProfile('jewellery'), 'HALLMARK')?.[0]).toBe('Sent for hallmarking');
    expect(stockOutReasonLabel(tradeProfile('retail'), 'NOPE')).toBeNull();
  });

  it('a contractor own-use challan prints its own text and note; retail the common one without a note', () => {
    const c = challanReasonOf(tradeProfile('contractor'), 'OWN_USE');
    expect(c?.[1][0]).toBe('Material to site / project');
    expect(c?.[2]?.[0]).toBe('Material sent to the project site. Not a sale.');
    const r = challanReasonOf(tradeProfile('retail'), 'OWN_USE');
    expect(r?.[1][0]).toBe('Own use');
    expect(r?.[2]).toBeNull();
  });

  it('a challan code outside the profile list falls back to the common reasons and vehicle delivery', () => {
    expect(challanReasonOf(tradeProfile('contractor'), 'EXHIBITION')?.[1][0]).toBe('Exhibition');
    expect(challanReasonOf(tradeProfile('kirana'), 'VEHICLE_DELIVERY')?.[1][0]).toBe('Delivery of a sold vehicle');
    expect(challanReasons(tradeProfile('kirana')).map(([c]) => c)).not.toContain('VEHICLE_DELIVERY');
    expect(challanReasonOf(tradeProfile('kirana'), 'NOPE')).toBeNull();
  });

  it('supplier returns fall back to the common six', () => {
    expect(en(supplierReturnReasons(tradeProfile('kirana')))).toEqual(
      ['Damaged in transit', 'Wrong item', 'Quality rejected', 'Excess quantity', 'Rate difference', 'Order cancelled']);
    expect(en(supplierReturnReasons(tradeProfile('pharmacy')))[0]).toBe('Expired');
  });

  it('templates: a general one always, a trade one only when allowed', () => {
    expect(templateAllowed(tradeProfile('automobile'), 'AUTO_PARTS')).toBe(false);
    expect(templateAllowed(tradeProfile('automobile', ['parts']), 'AUTO_PARTS')).toBe(true);
    expect(templateAllowed(tradeProfile('automobile', ['workshop']), 'AUTO_PARTS')).toBe(true);
    expect(templateAllowed(tradeProfile('kirana'), 'MINIMAL')).toBe(true);
    expect(templateAllowed(tradeProfile('other'), 'ELECTRONICS')).toBe(true);
    expect(templateAllowed(tradeProfile('other'), 'NOT_A_TEMPLATE')).toBe(false);
  });

  it('trade fields of a level follow the profile order and the document kind', () => {
    const auto = tradeProfile('automobile', ['parts']);
    expect(tradeFieldsOf(auto, 'line', 'quotation').map((f) => f.key)).toEqual(['partNo']);
    expect(tradeFieldsOf(auto, 'line', 'challan').map((f) => f.key)).toEqual(['partNo']);
    expect(tradeFieldsOf(auto, 'line', 'invoice').map((f) => f.key)).toEqual(['partNo', 'warrantyTill', 'warrantyMonths', 'warrantyAuto']);
    expect(tradeFieldsOf(auto, 'line').map((f) => f.key)).toEqual(['partNo', 'warrantyTill', 'warrantyMonths', 'warrantyAuto']);
    // product columns and markers are not trade fields
    expect(tradeFieldsOf(auto, 'item').map((f) => f.key)).toEqual(['lotOnly']);
  });
});
