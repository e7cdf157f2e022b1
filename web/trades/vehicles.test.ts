import { describe, expect, it } from 'vitest';
import {
  VEHICLE_MAKES, billVehicle, findMakeModel, fitmentText, fitsExactly, fittingFirst, matchesPartNo, parseFitment, partFits, samePartNo,
  splitList, vehicleCatalogue, vehicleColours, vehicleFromText, vehicleSuggestions, vehicleVariants, warrantyEnd,
} from './vehicles';
import type { VehicleListEntry } from '../billing/editor/vehicleList';

const shop: VehicleListEntry[] = [
  { id: 'v1', level: 'MAKE', slug: 'kinetic-green', name: 'Kinetic Green', kind: '3W' },
  { id: 'v2', level: 'MODEL', slug: 'safar-smart', name: 'Safar Smart', parent: 'kinetic-green' },
  { id: 'v3', level: 'MODEL', slug: 'glamour-xtec', name: 'Glamour Xtec', parent: 'hero' },
  { id: 'v3b', level: 'MODEL', slug: 'glamour', name: 'Glamour again', parent: 'hero' },
  { id: 'v3c', level: 'MODEL', slug: 'ghost', name: 'Ghost', parent: 'nowhere' },
  { id: 'v3d', level: 'MAKE', slug: 'hero', name: 'Hero again' },
  { id: 'v4', level: 'VARIANT', slug: 'disc', name: 'Disc', parent: 'hero/super-splendor' },
  { id: 'v4b', level: 'VARIANT', name: 'Drum', make: 'Hero', model: 'Super Splendor' },
  { id: 'v5', level: 'COLOUR', slug: 'matt-teal', name: 'Matt Teal' },
  { id: 'v6', level: 'COLOUR', slug: 'black', name: 'black' },
  { id: 'v7', level: 'MAKE', slug: 'atul', name: 'Atul', kind: undefined },
];

describe('the catalogue joined with the shop list', () => {
  it('appends new makes and models to a copy, never changing the built-in data', () => {
    const before = JSON.stringify(VEHICLE_MAKES);
    const cat = vehicleCatalogue(shop);
    expect(cat.map((x) => x.id)).toEqual([...VEHICLE_MAKES.map((x) => x.id), 'kinetic-green', 'atul']);
    expect(cat.find((x) => x.id === 'atul')).toEqual({ id: 'atul', name: 'Atul', kind: '2W', models: [] });
    expect(cat.find((x) => x.id === 'kinetic-green')?.models).toEqual([['safar-smart', 'Safar Smart']]);
    const hero = cat.find((x) => x.id === 'hero')!;
    expect(hero.name).toBe('Hero');
    expect(hero.models.filter(([id]) => id.startsWith('glamour'))).toEqual([['glamour', 'Glamour'], ['glamour-xtec', 'Glamour Xtec']]);
    expect(cat.flatMap((x) => x.models).some(([id]) => id === 'ghost')).toBe(false);
    expect(JSON.stringify(VEHICLE_MAKES)).toBe(before);
    expect(VEHICLE_MAKES).toHaveLength(18);
    expect(VEHICLE_MAKES.find((x) => x.id === 'bajaj-3w')?.models).toEqual([['re', 'RE auto rickshaw'], ['maxima', 'Maxima']]);
    expect(VEHICLE_MAKES.find((x) => x.id === 'honda-2w')?.models.at(-1)).toEqual(['hornet-2', 'Hornet 2.0']);
  });

  it('gives variants, colours and suggestions', () => {
    expect(vehicleVariants(shop, 'hero', 'super-splendor')).toEqual(['Disc', 'Drum']);
    const colours = vehicleColours(shop);
    expect(colours.slice(0, 12)).toEqual(['White', 'Black', 'Silver', 'Grey', 'Red', 'Blue', 'Green', 'Yellow', 'Orange', 'Brown', 'Maroon', 'Gold']);
    expect(colours.slice(12)).toEqual(['Matt Teal']);
    const s = vehicleSuggestions('HERO', shop, 'super splendor');
    expect(s.makes).toContain('Kinetic Green');
    expect(s.models).toEqual(expect.arrayContaining(['Splendor Plus', 'Glamour Xtec']));
    expect(s.models).not.toContain('Swift');
    expect(s.variants).toEqual(['Disc', 'Drum']);
    expect(vehicleSuggestions('Unheard', shop, '').models).toEqual(expect.arrayContaining(['Swift', 'Safar Smart']));
  });

  it('finds a make and model by name or id, ignoring case and punctuation', () => {
    const cat = vehicleCatalogue([]);
    expect(findMakeModel(cat, 'maruti suzuki', 'WAGON-R')).toMatchObject({ make: { id: 'maruti' }, model: ['wagon-r', 'Wagon R'] });
    expect(findMakeModel(cat, 'honda2w', '')).toMatchObject({ make: { id: 'honda-2w' }, model: null });
    expect(findMakeModel(cat, 'Honda', 'City')).toBeNull();
    expect(findMakeModel(cat, 'tata', 'Nano')).toMatchObject({ make: { id: 'tata' }, model: null });
  });
});

describe('the vehicle a bill names', () => {
  const cat = vehicleCatalogue([]);
  it.each([
    ['Honda', 'Activa 6G', '', { makes: ['honda-2w'], model: 'activa', year: null }],
    ['', 'Innova Crysta', '2019', { makes: ['toyota'], model: 'innova-crysta', year: 2019 }],
    ['Maruti Suzuki', 'Swift', '2020', { makes: ['maruti'], model: 'swift', year: 2020 }],
    ['Honda', '', '', { makes: ['honda-2w', 'honda-4w'], model: null, year: null }],
    ['Hyundai', 'Creta', '1949', { makes: ['hyundai'], model: 'creta', year: null }],
    ['Tata', 'Nexon', '20.5', { makes: ['tata'], model: 'nexon', year: null }],
    ['Unknown', 'Thing', '2020', null],
    ['', '', '', null],
  ])('%j %j %j', (make, model, year, want) => {
    expect(vehicleFromText(cat, make, model, year)).toEqual(want);
  });

  it('reads the header of a bill', () => {
    expect(billVehicle({ vehicleMake: 'Maruti Suzuki', vehicleModel: 'Wagon R', vehicleYear: 2019 }, [])).toEqual({ makes: ['maruti'], model: 'wagon-r', year: 2019 });
    expect(billVehicle({ vehicleMake: 'Kinetic Green', vehicleModel: 'Safar Smart' }, shop)).toEqual({ makes: ['kinetic-green'], model: 'safar-smart', year: null });
    expect(billVehicle(null, shop)).toBeNull();
  });
});

describe('part fitment', () => {
  it.each([
    ['maruti/swift@2018-', { make: 'maruti', model: 'swift', from: 2018, to: null }],
    ['maruti/swift@-2019', { make: 'maruti', model: 'swift', from: null, to: 2019 }],
    ['maruti/swift@2011-2017', { make: 'maruti', model: 'swift', from: 2011, to: 2017 }],
    ['honda-2w/sp-125', { make: 'honda-2w', model: 'sp-125', from: null, to: null }],
    ['MARUTI/SWIFT@2018-', null], ['maruti/swift@18-', null], ['*', null], ['Maruti Swift', null], ['maruti/swift/x', null],
  ])('parseFitment %j', (text, want) => {
    expect(parseFitment(text)).toEqual(want);
  });

  it('writes a fitment', () => {
    expect([fitmentText('maruti', 'swift'), fitmentText('maruti', 'swift', 2018, null), fitmentText('maruti', 'swift', null, 2019), fitmentText('maruti', 'swift', 2011, 2017)])
      .toEqual(['maruti/swift', 'maruti/swift@2018-', 'maruti/swift@-2019', 'maruti/swift@2011-2017']);
  });

  const swift = { fits: ['maruti/swift@2011-2017'] };
  it.each([
    [swift, { makes: ['maruti'], model: 'swift', year: 2015 }, true],
    [swift, { makes: ['maruti'], model: 'swift', year: 2018 }, false],
    [swift, { makes: ['maruti'], model: null, year: null }, true],
    [swift, { makes: ['maruti'], model: 'dzire', year: null }, false],
    [swift, { makes: ['honda-2w', 'maruti'], model: 'swift', year: 2011 }, true],
    [{ fits: ['*'] }, { makes: ['tata'], model: 'ace', year: 1990 }, true],
    [{ fits: ['maruti/swift@2018-', 'hyundai/i20@-2019'] }, { makes: ['hyundai'], model: 'i20', year: 2019 }, true],
    [{ fits: [] }, { makes: ['maruti'], model: null, year: null }, false],
    [{ fits: ['*'] }, null, false],
  ] as const)('%j fits %j: %s', (part, vehicle, want) => {
    expect(partFits({ fits: [...part.fits] }, vehicle ? { ...vehicle, makes: [...vehicle.makes] } : null)).toBe(want);
  });

  it('fits exactly and puts the fitting parts first', () => {
    expect(fitsExactly(swift, 'maruti', 'swift', 2017)).toBe(true);
    expect(fitsExactly(swift, 'maruti', 'swift', null)).toBe(true);
    expect(fitsExactly(swift, 'maruti', 'dzire', null)).toBe(false);
    expect(fitsExactly({ fits: ['*'] }, 'x', 'y', 1)).toBe(true);
    const parts = [{ n: 'a', autoPart: { fits: ['tata/ace'] } }, { n: 'b', autoPart: swift }, { n: 'c', autoPart: null }, { n: 'd', autoPart: { fits: ['*'] } }];
    const vehicle = { makes: ['maruti'], model: 'swift', year: 2012 };
    expect(fittingFirst(parts, vehicle).map((p) => p.n)).toEqual(['b', 'd', 'a', 'c']);
    expect(fittingFirst(parts, null).map((p) => p.n)).toEqual(['a', 'b', 'c', 'd']);
  });
});

describe('part numbers, lists and warranty', () => {
  const part = { partNo: '0012345', oemNo: 'ab-99x', otherNos: ['', 'OF 1020/A'] };
  it.each([
    ['1234', true], ['00-12', false], ['AB99X', true], ['b99', true], ['of1020a', true], ['9999', false], ['', false],
  ])('matchesPartNo %j', (text, want) => {
    expect(matchesPartNo(text, part)).toBe(want);
  });

  it('matches a scanned code only when it is a whole number of the part', () => {
    expect([samePartNo('12345', part), samePartNo('1234', part), samePartNo('of-1020-a', part)]).toEqual([true, false, true]);
  });

  it('splits a list', () => {
    expect(splitList(' a, b ,, a ,c ')).toEqual(['a', 'b', 'c']);
    expect(splitList(Array.from({ length: 25 }, (_, i) => `n${i}`).join(','))).toHaveLength(20);
    expect(splitList('')).toEqual([]);
  });

  it.each([
    ['2026-01-31', 1, '2026-03-01', { endsOn: '2026-02-28', daysLeft: -1 }],
    ['2024-01-31', 1, '2024-02-01', { endsOn: '2024-02-29', daysLeft: 28 }],
    ['2026-03-15', 36, '2026-03-15', { endsOn: '2029-03-15', daysLeft: 1096 }],
    ['2026-11-30', 3, '2026-12-01', { endsOn: '2027-02-28', daysLeft: 89 }],
    ['2026-03-15', 0, '2026-03-15', null],
    ['2026-03-15', null, '2026-03-15', null],
  ])('warranty from %s for %s months', (sold, months, today, want) => {
    expect(warrantyEnd(sold, months, today)).toEqual(want);
  });
});
