import { describe, expect, it } from 'vitest';
import { formToZones, zonesToForm, type CourierZone, type ZoneForm } from './zones';

const zone = (name: string, more: Partial<ZoneForm> = {}): ZoneForm => ({ name, slabs: [{ upToKg: '0.5', price: '40' }], extraKg: '', extraPrice: '', ...more });

describe('rate chart zones', () => {
  it('reads a typed chart into grams and paise, and shows it back without needless zeros', () => {
    const zones: CourierZone[] = [
      { name: 'Local', slabs: [{ upToGrams: 500, ratePaise: 4000 }, { upToGrams: 1250, ratePaise: 6050 }], extraStepGrams: 500, extraStepPaise: 2500 },
      { name: 'Mumbai', slabs: [{ upToGrams: 2000, ratePaise: 15005 }], extraStepGrams: null, extraStepPaise: null },
    ];
    const form = zonesToForm(zones);
    expect(form[0]).toEqual({ name: 'Local', slabs: [{ upToKg: '0.5', price: '40' }, { upToKg: '1.25', price: '60.5' }], extraKg: '0.5', extraPrice: '25' });
    expect(form[1]).toEqual({ name: 'Mumbai', slabs: [{ upToKg: '2', price: '150.05' }], extraKg: '', extraPrice: '' });
    expect(formToZones(form)).toEqual({ zones });
    expect(formToZones([zone(' Pune ', { slabs: [{ upToKg: '1', price: '1,200' }] })])).toEqual({
      zones: [{ name: 'Pune', slabs: [{ upToGrams: 1000, ratePaise: 120000 }], extraStepGrams: null, extraStepPaise: null }] });
  });

  it.each([
    ['no name', [zone('  ')], 'Every zone needs a name'],
    ['no slab', [zone('East', { slabs: [] })], 'The zone East needs at least one weight slab'],
    ['a weight of 0', [zone('East', { slabs: [{ upToKg: '0', price: '40' }] })], "Zone East: type each slab's weight in kg, like 0.5"],
    ['a weight of 4 decimals', [zone('East', { slabs: [{ upToKg: '0.0005', price: '40' }] })], "Zone East: type each slab's weight in kg, like 0.5"],
    ['a price in words', [zone('East', { slabs: [{ upToKg: '1', price: 'forty' }] })], "Zone East: type each slab's price in rupees"],
    ['a step without its price', [zone('East', { extraKg: '0.5' })], 'Zone East: give both the extra weight step and its price, or neither'],
    ['a price without its step', [zone('East', { extraPrice: '25' })], 'Zone East: give both the extra weight step and its price, or neither'],
    ['a step that does not read', [zone('East', { extraKg: '0.5', extraPrice: '2.555' })], 'Zone East: check the extra weight step and its price'],
    ['North and north', [zone('North'), zone('north')], 'The zone north is listed twice'],
  ])('refuses %s', (_what, form, problem) => {
    expect(formToZones(form)).toEqual({ problem });
  });

  it('ends at the first problem, zone by zone in order', () => {
    expect(formToZones([zone('A', { slabs: [] }), zone('')])).toEqual({ problem: 'The zone A needs at least one weight slab' });
  });
});
