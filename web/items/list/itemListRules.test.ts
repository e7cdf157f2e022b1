import { describe, expect, it } from 'vitest';
import { filterCount, gatherSizes, groupByHsn, isMedicineHsn, packBreakdown } from './itemListRules';
import { presetSac, presetSplit, tailoringSplit, COPY_SHOP_SERVICES } from '../services/presets';
import { serviceBody, serviceFormValid, type ServiceForm } from '../services/ServiceList';

describe('pack breakdown', () => {
  const box = [{ unit: 'box', factor: '12' }];
  it.each([
    ['25', 'PCS', box, '2 BOX + 1 PCS'],
    ['11', 'PCS', box, null],
    ['24', 'PCS', [...box, { unit: 'CASE', factor: '24' }], '1 CASE'],
    ['1200000', 'PCS', box, '1,00,000 BOX'],
    ['12.5', 'PCS', box, '1 BOX + 0.5 PCS'],
    ['0', 'PCS', box, null],
    ['-5', 'PCS', box, null],
    ['24', 'BOX', box, null],
    ['24', 'PCS', [{ unit: 'PAIR', factor: '1' }], null],
  ])('%s %s → %s', (on, unit, rates, want) => expect(packBreakdown(on, unit, rates)).toBe(want));
});

it('sizes of one main item gather at the place of the first, in size order', () => {
  const rows = [{ id: 'm', parentProductId: 'shirt', variantSize: 'M' }, { id: 'x' }, { id: 's', parentProductId: 'shirt', variantSize: 'S' }];
  expect(gatherSizes(rows).map((r) => r.id)).toEqual(['s', 'm', 'x']);
});

it('groups by HSN digits in first-seen order and knows medicines', () => {
  const g = groupByHsn([{ item: { hsnCode: '3004.90' } }, { item: { hsnCode: '0902' } }, { item: { hsnCode: '300490' } }]);
  expect(g.map((x) => [x.hsn, x.rows.length])).toEqual([['300490', 2], ['0902', 1]]);
  expect([isMedicineHsn('3003'), isMedicineHsn('30049099'), isMedicineHsn('3005')]).toEqual([true, true, false]);
});

it('filter counts come from the stock value reply', () => {
  const v = { productCount: 9, lowCount: 2, outCount: 1, itemsNegative: 0, nearExpiryCount: 3, expiredCount: 1 };
  expect((['all', 'low', 'out', 'negative', 'near-expiry'] as const).map((k) => filterCount(k, v))).toEqual([9, 2, 1, 0, 4]);
  expect(filterCount('low', null)).toBeNull();
});

describe('services', () => {
  it('an existing Shirt alteration hides the alteration preset but not stitching', () => {
    const { saved, offer } = tailoringSplit([{ name: 'Shirt alteration' }]);
    expect(saved.map((s) => s.name)).toEqual(['Shirt alteration']);
    expect(offer.map((p) => p.sacCode)).toEqual(['998822']);
  });
  it('copy-shop names match their presets, print out with any one character between', () => {
    expect(presetSplit([{ name: 'XEROX A4' }, { name: 'Print-out colour' }], COPY_SHOP_SERVICES).offer.map((p) => p.name))
      .toEqual(['Lamination', 'Spiral binding']);
  });
  it('a new service started as Photocopy (per page) gets SAC 9983', () => expect(presetSac('Photocopy (per page)')).toBe('9983'));

  const form = (over: Partial<ServiceForm> = {}): ServiceForm => ({ name: 'Repair', sac: '998719', sku: '', unit: '', price: '', rate: '18', exempt: false, description: '', ...over });
  it.each([
    ['SAC 99871', { sac: '99871' }, false], ['SAC 9987', { sac: '9987' }, true], ['SAC 998719', {}, true],
    ['a rate of 12', { rate: '12' }, false], ['a rate of 5', { rate: '5' }, true], ['exempt with no rate', { exempt: true, rate: '' }, true],
    ['no name', { name: '  ' }, false], ['a price of 10.555', { price: '10.555' }, false],
  ] as const)('%s valid: %s', (_w, over, ok) => expect(serviceFormValid(form(over))).toBe(ok));
  it('clearing the description of a service that had one sends it empty', () => {
    expect(serviceBody(form({ description: '' }), { id: 's', name: 'Repair', description: 'Old' }).description).toBe('');
    expect('description' in serviceBody(form({ description: '' }), null)).toBe(false);
  });
});

it('the first rows of a big list come in the same order the full filter gives', async () => {
  const { filterItems } = await import('../../cloud/filters/listFilters');
  const { firstByName } = await import('./itemListRules');
  const names = ['tea 10', 'Tea 9', 'atta', 'Zeera', 'basmati', 'Atta 2', 'ghee', 'Tea 100', 'dal', 'Rice'];
  const rows = names.map((name, i) => ({ id: `p${i}`, name, isActive: i !== 4 }));
  expect(firstByName(rows, 4).map((r) => r.name)).toEqual(filterItems(rows, '')!.slice(0, 4).map((r) => r.name));
  expect(firstByName(rows, 20)).toHaveLength(9);
});
