// The fitments the item form makes are the ones a bill's vehicle is matched against: a key made
// from the form's choices fits (or not) the vehicle a bill's header names; the chips' words; the
// part numbers and warranty the form's boxes store; and the newer part picked from local items.
import { describe, expect, it } from 'vitest';
import { FITS_ALL, partFits, vehicleCatalogue, vehicleFromText } from '../../trades/vehicles';
import { autoPartCreate, autoPartPatch, cleanAutoPart, type Product } from '../product';
import { fitmentKey, fitmentLabel, fitYears, replacementChoices, replacementName, withFitment, withFitsAll } from './fitments';

const catalogue = vehicleCatalogue([]);
const bill = (make: string, model: string, year = '') => vehicleFromText(catalogue, make, model, year);

describe('a fitment chosen on the item form, matched on a bill', () => {
  it.each<[string, [string, string, string, string], [string, string, string], boolean]>([
    ['make and model, any year', ['maruti', 'swift', '', ''], ['Maruti Suzuki', 'Swift', '2020'], true],
    ['from 2018 on, a 2020 car', ['maruti', 'swift', '2018', ''], ['Maruti Suzuki', 'Swift', '2020'], true],
    ['from 2018 on, a 2015 car', ['maruti', 'swift', '2018', ''], ['Maruti Suzuki', 'Swift', '2015'], false],
    ['up to 2016, a 2016 car', ['maruti', 'swift', '', '2016'], ['Maruti', 'Swift', '2016'], true],
    ['2012 to 2016, a 2017 car', ['maruti', 'swift', '2012', '2016'], ['Maruti', 'Swift', '2017'], false],
    ['a span, the bill naming no year', ['maruti', 'swift', '2012', '2016'], ['Maruti', 'Swift', ''], true],
    ['another model of the make', ['maruti', 'swift', '', ''], ['Maruti Suzuki', 'Dzire', ''], false],
    ['the model named without its make', ['maruti', 'swift', '', ''], ['', 'Swift', '2019'], true],
  ])('%s', (_what, [make, model, from, to], [bm, bmo, by], fits) => {
    expect(partFits({ fits: [fitmentKey(make, model, from, to)] }, bill(bm, bmo, by))).toBe(fits);
  });

  it('keys a year span with an empty side for a missing year, and fits every vehicle with the switch on', () => {
    expect([fitmentKey('maruti', 'swift', '2018', ''), fitmentKey('maruti', 'swift', '', '2016'), fitmentKey('maruti', 'swift', '', '')])
      .toEqual(['maruti/swift@2018-', 'maruti/swift@-2016', 'maruti/swift']);
    const all = withFitsAll(['maruti/swift'], true);
    expect(all).toEqual([FITS_ALL, 'maruti/swift']);
    expect(partFits({ fits: all }, bill('Hyundai', 'Creta', '2021'))).toBe(true);
    expect(withFitsAll(all, false)).toEqual(['maruti/swift']);
    expect(withFitment(['maruti/swift@2018-'], 'maruti/swift@2018-')).toEqual(['maruti/swift@2018-']);
    expect(fitYears(2026)).toHaveLength(32);
    expect(fitYears(2026).slice(-1)).toEqual([1995]);
  });

  it.each([
    ['maruti/swift@2018-', 'Maruti Suzuki Swift (2018-)'],
    ['maruti/swift@2012-2016', 'Maruti Suzuki Swift (2012-2016)'],
    ['maruti/swift', 'Maruti Suzuki Swift'],
    ['acme/rocket@2019-', 'acme/rocket'],
    [FITS_ALL, 'All vehicles'],
  ])('the chip of %s reads %s', (key, words) => {
    expect(fitmentLabel(key, catalogue)).toBe(words);
  });
});

describe('the spare-part facts the form stores', () => {
  it.each<[string, Record<string, unknown>, unknown]>([
    ['other numbers distinct by exact text', { otherNos: 'A1, a1 , A1,B2' }, { otherNos: ['A1', 'a1', 'B2'] }],
    ['at most 20 other numbers', { otherNos: Array.from({ length: 25 }, (_, i) => `N${i}`).join(', ') },
      { otherNos: Array.from({ length: 20 }, (_, i) => `N${i}`) }],
    ['a warranty of 150 months', { partNo: 'BP1', warrantyMonths: '150' }, { partNo: 'BP1', warrantyMonths: 120 }],
    ['a warranty of 0', { partNo: 'BP1', warrantyMonths: '0' }, { partNo: 'BP1' }],
    ['a blank warranty', { partNo: 'BP1', warrantyMonths: '' }, { partNo: 'BP1' }],
    ['repeated fitments', { fits: ['maruti/swift', 'maruti/swift', ''] }, { fits: ['maruti/swift'] }],
  ])('%s', (_what, boxes, stored) => {
    expect(cleanAutoPart(boxes)).toEqual(stored);
  });

  it('an emptied block clears the part on an edit and sends nothing on a create', () => {
    const emptied = { partNo: ' ', oemNo: '', otherNos: '', fits: [], warrantyMonths: '' };
    expect(autoPartPatch(emptied, { partNo: 'BP1', fits: ['maruti/swift'] })).toEqual({ autoPart: null });
    expect(autoPartCreate(emptied)).toEqual({});
  });
});

describe('the newer part that replaces this one', () => {
  const rows = [
    { id: 'l1', serverId: 'pr_1', name: 'Brake pad front', autoPart: { partNo: 'BP-100' } },
    { id: 'l2', name: 'Brake pad front (new)', autoPart: { partNo: 'BP-200', otherNos: ['ZX9'] } },
    { id: 'l3', serverId: 'pr_3', name: 'Brake pad gone', deletedAt: '2026-01-01' },
    ...Array.from({ length: 8 }, (_, i) => ({ id: `m${i}`, name: `Brake shoe ${i}` })),
  ] as unknown as Product[];

  it('lists up to 6 live items by name or part number, never the item itself', () => {
    expect(replacementChoices(rows, 'zx9', []).map((p) => p.id)).toEqual(['l2']);
    expect(replacementChoices(rows, 'brake pad', ['pr_1']).map((p) => p.id)).toEqual(['l2']);
    expect(replacementChoices(rows, 'brake', [])).toHaveLength(6);
    expect(replacementChoices(rows, '  ', [])).toEqual([]);
  });

  it('reads the chosen part by its server or local id', () => {
    expect([replacementName(rows, 'pr_1'), replacementName(rows, 'l2'), replacementName(rows, 'pr_9'), replacementName(rows, '')])
      .toEqual(['Brake pad front', 'Brake pad front (new)', null, null]);
  });
});
