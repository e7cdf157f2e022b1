import { describe, expect, it } from 'vitest';
import { billVehicle, parseFitment, partFits, vehicleSuggestions } from './vehicleCatalogue';
import type { VehicleListEntry } from './vehicleList';

const shop: VehicleListEntry[] = [
  { id: 'v1', level: 'MAKE', name: 'Kinetic Green', kind: '3W' },
  { id: 'v2', level: 'MODEL', name: 'Safar Smart', make: 'Kinetic Green' },
  { id: 'v3', level: 'MODEL', name: 'Super Splendor', parent: 'hero' },
  { id: 'v4', level: 'VARIANT', name: 'Disc', make: 'Hero', model: 'Super Splendor' },
  { id: 'v5', level: 'COLOUR', name: 'Matt Teal' },
  { id: 'v6', level: 'COLOUR', name: 'black' },
];

describe('vehicle suggestions', () => {
  it('joins the shop list with the built-in one, without repeats in any case', () => {
    const s = vehicleSuggestions('hero', shop, 'super splendor');
    expect(s.makes).toContain('Kinetic Green');
    expect(s.models).toEqual(expect.arrayContaining(['Splendor Plus', 'Super Splendor']));
    expect(s.models).not.toContain('Swift');
    expect(s.variants).toEqual(['Disc']);
    expect(s.colours.filter((c) => c.toLowerCase() === 'black')).toHaveLength(1);
    expect(s.colours).toContain('Matt Teal');
    // A make not in the catalogue offers every make's models.
    expect(vehicleSuggestions('Unheard', shop, '').models).toEqual(expect.arrayContaining(['Swift', 'Safar Smart']));
  });
});

describe('the bill vehicle and part fitment', () => {
  it('reads the header make, model and year as catalogue ids', () => {
    expect(billVehicle({ vehicleMake: 'Maruti Suzuki', vehicleModel: 'Wagon R', vehicleYear: 2019 }, shop))
      .toEqual({ makes: ['maruti-suzuki'], model: 'wagon-r', year: 2019 });
    expect(billVehicle({ vehicleModel: 'Swift' }, shop)).toBeNull();
    expect(parseFitment('hero/splendor-plus@2018-')).toEqual({ make: 'hero', model: 'splendor-plus', from: 2018, to: null });
    expect(parseFitment('nonsense')).toBeNull();
  });

  const swift2019 = billVehicle({ vehicleMake: 'maruti suzuki', vehicleModel: 'swift', vehicleYear: '2019' }, shop);
  const anySwift = billVehicle({ vehicleMake: 'Maruti Suzuki', vehicleModel: 'Swift' }, shop);
  const anyMaruti = billVehicle({ vehicleMake: 'Maruti Suzuki' }, shop);
  it.each([
    ['fits every vehicle', ['*'], swift2019, true],
    ['the same make and model, no years', ['maruti-suzuki/swift'], swift2019, true],
    ['from 2018 on', ['maruti-suzuki/swift@2018-'], swift2019, true],
    ['up to 2017 only', ['maruti-suzuki/swift@-2017'], swift2019, false],
    ['within 2015-2020', ['hero/glamour', 'maruti-suzuki/swift@2015-2020'], swift2019, true],
    ['another model of the make', ['maruti-suzuki/dzire'], swift2019, false],
    ['another model, no model on the bill', ['maruti-suzuki/dzire'], anyMaruti, true],
    ['a year span, no year on the bill', ['maruti-suzuki/swift@2010-2012'], anySwift, true],
    ['no fitments', [], swift2019, false],
    ['no vehicle on the bill', ['*'], null, false],
  ] as const)('%s', (_name, fits, vehicle, want) => {
    expect(partFits({ fits: [...fits] }, vehicle)).toBe(want);
  });
});
