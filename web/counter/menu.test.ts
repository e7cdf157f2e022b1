import { describe, expect, it } from 'vitest';
import { addOnsOf, bpsPercentText, brandDiscountText, foodMarkOf, menuCategories, menuDishes, notePresetsOf, parseBrandDiscount, toggleNote } from './menu';

describe('menu and brand-discount helpers', () => {
  it.each([
    ['7.5', 750], ['50', 5000], ['0', 0], ['5.05', 505], ['50.01', null], ['100', null], ['.5', null], ['5.555', null], [' 12 ', 1200], ['', null],
  ])('parseBrandDiscount(%j) = %j', (t, want) => expect(parseBrandDiscount(t)).toBe(want));

  it.each([[1000, '10'], [1005, '10.05'], [1050, '10.5'], [500, '5'], [550, '5.5']])('bpsPercentText(%d) = %s', (b, want) => {
    expect(bpsPercentText(b)).toBe(want);
  });

  it('toggles note presets and reads dish fields', () => {
    expect(toggleNote('Less spicy, No onion', 'Less spicy')).toBe('No onion');
    expect(toggleNote('', 'No onion')).toBe('No onion');
    expect(toggleNote('No onion,,', 'Less oil')).toBe('No onion, Less oil');
    const dish = { id: 'd1', serverId: 's1', name: 'Dosa', tradeFields: { addOnIds: ['d1', 's1', 'x', ' d2 ', 'd2'], foodMark: 'veg', notePresets: [' ', 'Crisp'] } };
    const chutney = { id: 'd2', name: 'Chutney' };
    expect(addOnsOf(dish, [dish, chutney]).map((d) => d.id)).toEqual(['d2']);
    expect(notePresetsOf(dish)).toEqual(['Crisp']);
    expect(notePresetsOf({ id: 'x' })).toEqual(['Less spicy', 'Extra spicy', 'No onion', 'Less oil']);
    expect(foodMarkOf(dish)).toBe('veg');
    expect(foodMarkOf({ id: 'x', tradeFields: { foodMark: 'fish' } })).toBeNull();
    expect(brandDiscountText('  Amul   Dairy ', [{ brandKey: 'amul dairy', discountBps: 750 }])).toBe('7.5');
  });

  it('menu dishes and categories: priced, no variant parents, natural order, top-level categories', () => {
    const items = [
      { id: 'a', name: 'Thali 10', sellingPricePaise: 1, categoryId: 'sub' },
      { id: 'b', name: 'thali 2', sellingPricePaise: 1, categoryId: 'top' },
      { id: 'c', name: 'Shirt', sellingPricePaise: 1 },
      { id: 'c1', name: 'Shirt M', sellingPricePaise: 1, parentProductId: 'c', categoryId: 'other' },
      { id: 'd', name: 'No price', categoryId: 'top' },
    ];
    const cats = [{ id: 'top', name: 'Meals' }, { id: 'sub', name: 'Big', parentId: 'top' }, { id: 'other', name: 'Clothes' }];
    expect(menuDishes(items, cats, '', null).map((d) => d.id)).toEqual(['c1', 'b', 'a']);
    expect(menuDishes(items, cats, 'THALI', 'top').map((d) => d.id)).toEqual(['b', 'a']);
    expect(menuCategories(items, cats).map((c) => c.id)).toEqual(['other', 'top']);
  });
});
