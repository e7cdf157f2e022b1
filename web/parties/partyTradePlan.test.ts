import { describe, expect, it } from 'vitest';
import { fieldOnWith } from '../trades/tradePrefs';
import { tradeProfile } from '../trades/tradeProfile';
import type { PartySide } from '../trades/fieldLevels';
import { partyTradeFieldsToSave, partyTradePlan, partyTradeProblem } from './partyTradePlan';

function planOf(trade: string, sections: string[], type: PartySide, off: string[] = []) {
  const profile = tradeProfile(trade, sections);
  const fieldOn = (ref: string) => !off.includes(ref) && fieldOnWith(profile, {}, ref);
  return { profile, plan: partyTradePlan(profile, fieldOn, type) };
}
const keys = (p: { fields: readonly { key: string }[] }) => p.fields.map((f) => f.key);

describe('partyTradePlan', () => {
  it.each([
    // trade, sections, type, field keys, mechanic, mason, price level
    ['automobile', ['parts'], 'CUSTOMER', ['vehicleNos'], true, false, true],
    ['retail', ['building'], 'BOTH', [], false, true, true],
    ['transport', [], 'VENDOR', ['isVehicleOwner', 'ownerVehicleNos', 'ownsTenOrFewer', 'panDeclarationOn'], false, false, false],
    ['transport', [], 'CUSTOMER', ['lrRole'], false, false, true],
    ['pharmacy', [], 'VENDOR', ['drugLicenceNo', 'dlValidTill'], false, false, false],
  ] as const)('%s %j for a %s', (trade, sections, type, fields, mechanic, mason, priceLevel) => {
    const { plan } = planOf(trade, [...sections], type);
    expect(keys(plan)).toEqual(fields);
    expect([plan.mechanic, plan.mason, plan.priceLevel]).toEqual([mechanic, mason, priceLevel]);
    expect(plan.none).toBe(false);
  });

  it('leaves out the hidden history, fields switched off, and says none when nothing is left', () => {
    const optical = planOf('retail', ['optical'], 'CUSTOMER').plan;
    expect(keys(optical)).toContain('rxRightSph');
    expect(keys(optical)).not.toContain('rxHistory');
    const off = planOf('automobile', ['parts'], 'VENDOR').plan;
    expect(off.none).toBe(true);
    const switched = planOf('automobile', [], 'CUSTOMER', ['party.vehicleNos']).plan;
    expect(switched).toEqual({ fields: [], mechanic: false, mason: false, priceLevel: true, none: false });
    expect(planOf('kirana', [], 'CUSTOMER').plan.none).toBe(true);
  });
});

describe('saving a party\'s trade values', () => {
  const { profile, plan } = planOf('retail', ['optical'], 'CUSTOMER');

  it('keeps only the plan\'s keys, cleaned, and gives null when nothing is left', () => {
    expect(partyTradeFieldsToSave(plan, {
      rxRightSph: ' -1.25 ', rxBy: '', rxHistory: '[]', priceListId: 'pl1', isMason: true, village: 'Sanand', birthday: '2000-01-01', rxPd: 62,
    })).toEqual({ rxRightSph: '-1.25', rxPd: 62 });
    expect(partyTradeFieldsToSave(plan, { rxBy: '  ', priceListId: 'pl1' })).toBeNull();
    expect(partyTradeFieldsToSave(plan, null)).toBeNull();
  });

  it('reports the first problem of what is saved, and none when nothing is saved', () => {
    expect(partyTradeProblem(profile, plan, { rxRightAxis: 200 })).toBe('Right eye AXIS: must be at most 180');
    expect(partyTradeProblem(profile, plan, { rxRightAxis: 90, village: 12 })).toBeNull();
    expect(partyTradeProblem(profile, plan, {})).toBeNull();
  });
});
