import { describe, expect, it } from 'vitest';
import {
  billableStageId, checkStages, newUnitDraft, parseAmount, parseArea, stageBody, stagesTotal, templateRows, unitBody, unitName, unitSaveable,
  STAGE_TEMPLATES, type StageDraft,
} from './realtyRules';

const rows = (...percents: string[]): StageDraft[] => percents.map((p, i) => ({ label: `Stage ${i + 1}`, percent: p, dueOn: '' }));

describe('the schedule check', () => {
  it.each([
    ['33.33 + 33.33 + 33.34', rows('33.33', '33.33', '33.34'), null, 10_000],
    ['10 / 30 / 30 / 30', rows('10', '30', '30', '30'), null, 10_000],
    ['one payment', rows('100'), null, 10_000],
    ['10 + 20 + 69.99', rows('10', '20', '69.99'), 'The stages must add up to 100%', 9_999],
    ['more than 100', rows('60', '50'), 'The stages must add up to 100%', 11_000],
    ['a 0 % stage', rows('100', '0'), 'Type the percent of every stage (above 0, at most 100)', 10_000],
    ['a stage of 100.5', rows('100.5'), 'Type the percent of every stage (above 0, at most 100)', null],
    ['three decimals', rows('33.333', '66.667'), 'Type the percent of every stage (above 0, at most 100)', null],
    ['a blank percent', rows('50', ''), 'Type the percent of every stage (above 0, at most 100)', null],
    ['no row', [], 'Add at least one stage', 0],
  ] as const)('%s', (_name, r, problem, total) => {
    expect(checkStages(r)).toBe(problem);
    expect(stagesTotal(r)).toBe(total);
  });

  it('the first problem wins: a blank name before a bad percent, a bad due day before the total', () => {
    expect(checkStages([{ label: ' ', percent: 'x', dueOn: '' }])).toBe('Every stage needs a name');
    expect(checkStages([{ label: 'Booking', percent: '10', dueOn: '2026-02-30' }])).toBe('A due date is not a date');
    expect(checkStages([{ label: 'Booking', percent: '100', dueOn: '2026-02-28' }])).toBeNull();
  });

  it('each template adds up to 100 and passes; rows are sent as basis points, a due day only when given', () => {
    for (const name of Object.keys(STAGE_TEMPLATES) as (keyof typeof STAGE_TEMPLATES)[]) {
      expect(checkStages(templateRows(name))).toBeNull();
      expect(templateRows(name).every((r) => r.dueOn === '')).toBe(true);
    }
    expect(stageBody([{ label: ' On agreement ', percent: '33.34', dueOn: '' }, { label: 'Slab', percent: '12.5', dueOn: '2026-08-01' }]))
      .toEqual([{ label: 'On agreement', shareBps: 3334 }, { label: 'Slab', shareBps: 1250, dueOn: '2026-08-01' }]);
  });
});

describe('numbers typed', () => {
  it.each([
    ['48,00,000', 480_000_000], ['12.5', 1250], ['0.01', 1], ['999999999999.99', 99_999_999_999_999],
    ['0', null], ['1.234', null], ['1000000000000', null], ['-5', null], ['', null],
  ] as const)('amount %s', (text, want) => expect(parseAmount(text)).toBe(want));

  it.each([['950', 95_000], ['645.5', 64_550], ['0.01', 1], ['1000000', 100_000_000], ['0', null], ['10000000', null], ['9,50', null]] as const)(
    'area %s', (text, want) => expect(parseArea(text)).toBe(want));
});

describe('the unit', () => {
  const draft = { ...newUnitDraft(), projectName: 'Sunrise Heights', unitNo: 'A-101', amount: '48,00,000' };

  it('is named by project, block and number', () => {
    expect(unitName({ projectName: 'Sunrise Heights', block: 'A', unitNo: '101' })).toBe('Sunrise Heights A · 101');
    expect(unitName({ projectName: 'Green Plots', block: null, unitNo: 'P-7' })).toBe('Green Plots · P-7');
  });

  it('a plot never sends affordable true, even with the switch left on from a flat', () => {
    const body = unitBody({ ...draft, kind: 'PLOT', affordable: true, metro: true, affordableReason: 'x' });
    expect(body).toMatchObject({ affordable: false, metro: false });
    expect(body).not.toHaveProperty('affordableReason');
    expect(unitBody({ ...draft, affordable: true, affordableReason: ' Balcony ' })).toMatchObject({ affordable: true, affordableReason: 'Balcony' });
  });

  it('sends what is given and leaves the rest out', () => {
    expect(unitBody({ ...draft, area: '950', rate: '5052.63', siteStateCode: '27' })).toEqual({
      projectName: 'Sunrise Heights', unitNo: 'A-101', kind: 'FLAT', agreementPaise: 480_000_000, affordable: false, metro: false,
      carpetSqftX100: 95_000, ratePerSqftPaise: 505_263, siteStateCode: '27',
    });
  });

  it.each([
    ['all needed given', {}, true], ['no project', { projectName: ' ' }, false], ['no amount', { amount: '' }, false],
    ['a bad area', { area: '0' }, false], ['a bad rate', { rate: '1.234' }, false], ['a one-digit state code', { siteStateCode: '7' }, false],
  ] as const)('may be saved: %s', (_n, patch, want) => expect(unitSaveable({ ...draft, ...patch })).toBe(want));

  it('only the first pending stage of a booked unit is billed', () => {
    const stages = [{ id: 's1', status: 'BILLED' }, { id: 's2', status: 'PENDING' }, { id: 's3', status: 'PENDING' }] as never;
    expect(billableStageId({ status: 'BOOKED', stages })).toBe('s2');
    expect(billableStageId({ status: 'POSSESSED', stages })).toBeNull();
    expect(billableStageId({ status: 'BOOKED', stages: [{ id: 's1', status: 'BILLED' }] as never })).toBeNull();
  });
});
