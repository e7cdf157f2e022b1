import { describe, expect, it } from 'vitest';
import { isSubsidisedFertiliser, isTobacco, shopRules } from './shopRules';

describe('shop-wide rules on a bill', () => {
  it.each([
    ['2402', true], ['2403 10 10', true], ['21069020', true], ['2106', false], ['24', false], ['8402', false],
  ])('tobacco HSN %j → %s', (hsn, want) => expect(isTobacco(hsn)).toBe(want));
  it.each([['31010000', true], ['3105', true], ['3106', false], ['3100', false]])('fertiliser HSN %j → %s', (hsn, want) => expect(isSubsidisedFertiliser(hsn)).toBe(want));

  it('a food shop without its FSSAI number is refused offline only, unless the rule is lifted', () => {
    const kirana = { industryType: 'kirana', fssaiNo: '1234' };
    expect(shopRules(kirana, [], false, false).blocks).toEqual(['A food shop must print its 14-digit FSSAI number on every bill. Add it in Business profile, then issue the bill.']);
    expect(shopRules(kirana, [], true, false).blocks).toEqual([]);
    expect(shopRules({ ...kirana, ruleOverrides: ['FSSAI_MISSING'] }, [], false, false).blocks).toEqual([]);
    expect(shopRules({ ...kirana, fssaiNo: '10720021000123' }, [], false, false).blocks).toEqual([]);
    expect(shopRules({ industryType: 'garments' }, [], false, true).blocks).toHaveLength(1);
    expect(shopRules({ industryType: 'garments' }, [], false, false).blocks).toEqual([]);
  });

  it('refuses liquor without bar mode and names the first tobacco line; notes fertiliser', () => {
    const lines = [{ name: 'Rum 750 ml', isLiquor: true }, { name: 'Gutka', hsn: '2403' }, { name: 'Pan masala', hsn: '21069020' }, { name: 'Urea', hsn: '3102' }];
    expect(shopRules({ industryType: 'restaurant', fssaiNo: '10720021000123' }, lines, true, false)).toEqual({
      blocks: ['Liquor can be billed only when bar mode is on. Remove the liquor lines or switch bar mode on.', 'Tobacco and pan masala cannot be billed in Quorvel yet. Remove Gutka.'],
      notes: ['Fertiliser sold under the government subsidy goes through the government POS device (Aadhaar). This bill is not the subsidy record and does not replace that step.'],
      liquor: 'Liquor can be billed only when bar mode is on. Remove the liquor lines or switch bar mode on.',
      fssai: null,
      tobacco: 'Tobacco and pan masala cannot be billed in Quorvel yet. Remove Gutka.',
    });
    expect(shopRules({ barMode: true }, lines.slice(0, 1), true, false).blocks).toEqual([]);
  });
});
