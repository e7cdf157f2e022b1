import { describe, expect, it } from 'vitest';
import {
  damageMarkText, damageMarksBody, emptyVehicle, insuranceProblem, packageLines, packageSummary, parseKm, vehicleBody, vehicleDraftFromJob,
  warrantyProblem, warrantyText, withPackageLines, withPackageNextService, type ServicePackage, type VehicleDraft,
} from './intake';

const vehicle = (over: Partial<VehicleDraft> = {}): VehicleDraft => ({ ...emptyVehicle(), ...over });

describe('km reading', () => {
  it.each([
    ['45,210', 45210], [' 45 210 ', 45210], ['', null], ['  ', null], ['0', 0], ['9999999', 9999999],
    ['45210.5', 'bad'], ['12345678', 'bad'], ['-5', 'bad'], ['45k', 'bad'],
  ] as const)('%j reads as %j', (text, want) => expect(parseKm(text)).toBe(want));
});

describe('insurance and pick-up', () => {
  it('sends texts only when written and nulls for blank choices', () => {
    expect(insuranceProblem(vehicle({ insurerName: '  New India  ', vehicleYear: '2019', insurerShare: '25,000.50', claimType: 'CASHLESS' }))).toEqual({
      body: { insurerName: 'New India', vehicleYear: 2019, claimType: 'CASHLESS', insurerSharePaise: 2_500_050, pickupDrop: null },
      problem: null,
    });
  });
  it.each([
    ['1949', '', 'Type the year as four digits, like 2019'],
    ['19', '', 'Type the year as four digits, like 2019'],
    ['2101', 'abc', 'Type the year as four digits, like 2019'],
    ['', '25000.555', 'Type what the insurer pays in rupees, like 25000'],
    ['2100', '', null],
    ['1950', '0', null],
  ])('year %j and share %j: %j', (year, share, problem) => {
    expect(insuranceProblem(vehicle({ vehicleYear: year, insurerShare: share })).problem).toBe(problem);
  });
});

describe('warranty and next service', () => {
  it('reads each box, blank as null, the first failing box giving the problem', () => {
    expect(warrantyProblem({ days: '30', km: '', nextKm: '5000', nextMonths: '6' })).toEqual({
      body: { warrantyDays: 30, warrantyKm: null, nextAfterKm: 5000, nextAfterMonths: 6 }, problem: null });
    expect(warrantyProblem({ days: '3651', km: 'x', nextKm: '', nextMonths: '' }).problem).toBe('Labour warranty: a whole number of days, up to 3650');
    expect(warrantyProblem({ days: '', km: '100001', nextKm: '', nextMonths: '61' }).problem).toBe('Labour warranty: a whole number of km, up to 100000');
    expect(warrantyProblem({ days: '', km: '', nextKm: '200001', nextMonths: '' }).problem).toBe('Next service after: a whole number of km, up to 200000');
    expect(warrantyProblem({ days: '', km: '', nextKm: '', nextMonths: '6.5' }).problem).toBe('Next service after: a whole number of months, up to 60');
    expect(warrantyProblem({ days: '3650', km: '100000', nextKm: '200000', nextMonths: '60' }).problem).toBeNull();
  });
  it.each([
    [0, 0, null, ''],
    [null, null, '2026-05-01', ''],
    [30, 0, null, '30 days, from the day it is handed back'],
    [0, 1000, '2026-05-01', '1000 km, from the day it is handed back (till 2026-05-01)'],
    [30, 1000, '2026-05-01', '30 days or 1000 km, whichever comes first, from the day it is handed back (till 2026-05-01)'],
  ] as const)('days %j and km %j: %j', (days, km, end, want) => expect(warrantyText(days, km, end)).toBe(want));
});

describe('damage marks', () => {
  it('reads area and kind with the note in brackets, and sends the note only when written', () => {
    expect(damageMarkText({ area: 'LEFT_SIDE', kind: 'DENT', note: ' near the fuel lid ' })).toBe('Left side / doors - Dent (near the fuel lid)');
    expect(damageMarkText({ area: 'GLASS', kind: 'CRACK' })).toBe('Windscreen / glass - Crack / broken');
    expect(damageMarksBody([{ area: 'ROOF', kind: 'PAINT', note: '  ' }, { area: 'OTHER', kind: 'MISSING', note: ' wiper ' }]))
      .toEqual([{ area: 'ROOF', kind: 'PAINT' }, { area: 'OTHER', kind: 'MISSING', note: 'wiper' }]);
  });
});

describe('the vehicle block', () => {
  it('makes the save body and fills the same draft back from the saved job', () => {
    const draft = vehicle({
      kmReading: '45,210', fuelLevel: 'HALF', insurerName: 'New India', insuranceClaimNo: ' CL-9 ', vehicleMake: 'Maruti', vehicleYear: '2019',
      claimType: 'REIMBURSEMENT', policyNo: 'P-1', surveyorName: 'R. Shah', insurerShare: '25000', pickupDrop: 'BOTH', pickupAddress: 'Athwa',
      warranty: { days: '30', km: '1000', nextKm: '5000', nextMonths: '6' }, damageMarks: [{ area: 'FRONT_BUMPER', kind: 'SCRATCH', note: 'small' }],
    });
    const { body, problem } = vehicleBody(draft);
    expect(problem).toBeNull();
    expect(body).toEqual({
      kmReading: 45210, fuelLevel: 'HALF', insurerName: 'New India', insuranceClaimNo: 'CL-9', vehicleMake: 'Maruti', policyNo: 'P-1',
      surveyorName: 'R. Shah', pickupAddress: 'Athwa', vehicleYear: 2019, claimType: 'REIMBURSEMENT', insurerSharePaise: 2_500_000, pickupDrop: 'BOTH',
      warrantyDays: 30, warrantyKm: 1000, nextAfterKm: 5000, nextAfterMonths: 6, damageMarks: [{ area: 'FRONT_BUMPER', kind: 'SCRATCH', note: 'small' }],
    });
    const back = vehicleDraftFromJob({ ...body, repairWarrantyTill: '2026-05-01' });
    expect(back).toEqual({ ...draft, kmReading: '45210', insuranceClaimNo: 'CL-9' });
    expect(vehicleDraftFromJob({ insurerSharePaise: 2_500_050, fuelLevel: 'NEARLY', damageMarks: [{ area: 'MOON', kind: 'DENT' }] }))
      .toMatchObject({ insurerShare: '25000.5', fuelLevel: '', damageMarks: [] });
  });
  it('gives the km problem first and keeps its own line for the box', () => {
    const r = vehicleBody(vehicle({ kmReading: '45210.5', vehicleYear: '19' }));
    expect(r.kmProblem).toBe('Type the km as a whole number, like 45210');
    expect(r.problem).toBe(r.kmProblem);
    expect(r.body.kmReading).toBeNull();
    const blank = vehicleBody(emptyVehicle());
    expect(blank.problem).toBeNull();
    expect(blank.body).toEqual({ kmReading: null, fuelLevel: null, vehicleYear: null, claimType: null, insurerSharePaise: null, pickupDrop: null,
      warrantyDays: null, warrantyKm: null, nextAfterKm: null, nextAfterMonths: null, damageMarks: [] });
  });
});

describe('service packages', () => {
  const pkg: ServicePackage = { id: 'p1', name: '10,000 km service', afterKm: 10000, afterMonths: 6,
    lines: [{ description: 'Engine oil', quantity: '3.5' }, { description: 'Labour', quantity: '1' }] };
  it('puts the lines after the rows holding an item, drops empty rows and ends with one blank row', () => {
    const rows = [{ key: 'a', description: 'Brake pads', quantity: '1' }, { key: 'b', description: ' ', quantity: '' }];
    let n = 0;
    const out = withPackageLines(rows, pkg, (l) => ({ ...l, key: `p${++n}` }), () => ({ key: 'blank', description: '', quantity: '' }));
    expect(out.map((l) => l.key)).toEqual(['a', 'p1', 'p2', 'blank']);
  });
  it('fills next service only where it is empty', () => {
    expect(withPackageNextService({ days: '', km: '', nextKm: '', nextMonths: '3' }, pkg)).toEqual({ days: '', km: '', nextKm: '10000', nextMonths: '3' });
    expect(withPackageNextService({ days: '', km: '', nextKm: '', nextMonths: '' }, { ...pkg, afterKm: null, afterMonths: 0 }).nextKm).toBe('');
  });
  it('saves only the lines holding an item with a quantity, without their trade fields', () => {
    expect(packageLines([{ key: 'a', description: 'Oil', quantity: '2', tradeFields: { x: 1 } }, { description: 'Filter', quantity: '0' }, { quantity: '1' }]))
      .toEqual([{ description: 'Oil', quantity: '2' }]);
  });
  it('sums a package up', () => {
    expect(packageSummary(pkg)).toBe('2 lines · next service after 10000 km · next service after 6 months');
    expect(packageSummary({ ...pkg, afterKm: null, afterMonths: null })).toBe('2 lines');
  });
});
