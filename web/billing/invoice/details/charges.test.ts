import { describe, expect, it } from 'vitest';
import { charge } from '../../../trades/listTypes';
import type { ChargeRow } from '../form';
import {
  chargeBlocks, chargeGstDefault, chargeRateChoices, pickChargeName, presetCharge, pureAgentProblem, setPureAgent,
} from './charges';

const row = (p: Partial<ChargeRow>): ChargeRow => ({ key: 1, name: 'Freight', sacCode: '996791', amount: '500', rateBps: 1800, ...p });
const VEHICLES = ['vehicles'];

describe('the GST a new charge starts at', () => {
  it.each([
    [[500, 500], { bps: 500, mixed: false }],
    [[500, 1800], { bps: 1800, mixed: true }],
    [[500, null], { bps: 1800, mixed: false }],
    [[1250.5], { bps: 1800, mixed: false }],
    [[-100], { bps: 1800, mixed: false }],
    [[], { bps: 1800, mixed: false }],
  ] as const)('rates %j give %j', (rates, want) => {
    expect(chargeGstDefault(rates)).toEqual(want);
  });

  it('a preset without its own rate takes the lines\' rate, else the trade\'s default', () => {
    expect(presetCharge(charge('Loading', '996719'), [1200, 1200], 500).rateBps).toBe(1200);
    expect(presetCharge(charge('Loading', '996719'), [1200, 500], 500).rateBps).toBe(500);
    expect(presetCharge(charge('Hallmarking charges', '999799', 300), [1200], 500).rateBps).toBe(300);
    expect(presetCharge(charge('RTO', '', undefined, true), [1800], 1800)).toMatchObject({ pureAgent: true, rateBps: 0, sacCode: '999799' });
  });

  it('the GST choices hold the row\'s own odd rate in order', () => {
    expect(chargeRateChoices(1200)).toEqual([0, 25, 150, 300, 500, 1200, 1800, 4000]);
    expect(chargeRateChoices(500)).toHaveLength(7);
  });
});

describe('a charge paid on the customer\'s behalf', () => {
  it('ticking keeps a SAC code already there, sets no GST and copies the amount into the receipt', () => {
    expect(setPureAgent(row({ amount: '500' }), true)).toMatchObject({ sacCode: '996791', rateBps: 0, receiptAmount: '500.00', pureAgent: true });
    expect(setPureAgent(row({ name: 'RTO fee', sacCode: '' }), true).sacCode).toBe('999799');
    expect(setPureAgent(row({ receiptAmount: '450' }), true).receiptAmount).toBe('450');
  });

  it('problems come in order: the trade, the receipt number, the receipt amount, the amount matching', () => {
    const ok = setPureAgent(row({}), true);
    const cases: Array<[Partial<ChargeRow>, readonly string[] | null, RegExp | null]> = [
      [{}, ['garments'], /vehicle dealer/],
      [{ receiptNo: 'ab' }, VEHICLES, /Type the receipt number/],
      [{ receiptNo: 'x'.repeat(41) }, VEHICLES, /Type the receipt number/],
      [{ receiptNo: 'R-1001', receiptAmount: '' }, VEHICLES, /amount on the receipt\.$/],
      [{ receiptNo: 'R-1001', receiptAmount: '499' }, ['agent'], /not the amount charged/],
      [{ receiptNo: 'R-1001' }, VEHICLES, null],
    ];
    for (const [patch, sections, want] of cases) {
      const p = pureAgentProblem({ ...ok, ...patch }, sections);
      if (want) expect(p).toMatch(want); else expect(p).toBeNull();
      expect(chargeBlocks({ ...ok, ...patch }, sections)).toBe(want !== null);
    }
  });

  it('changing the name drops the mark; "your own name" clears the name and SAC code', () => {
    const c = pickChargeName(setPureAgent(row({}), true), 'Packing');
    expect(c).toMatchObject({ name: 'Packing', sacCode: '998540', pureAgent: false });
    expect(pickChargeName(c, null)).toMatchObject({ name: '', sacCode: '' });
  });

  it('a charge blocks when its amount does not read or it has an amount and no name', () => {
    expect(chargeBlocks(row({ amount: '5.5.5' }), null)).toBe(true);
    expect(chargeBlocks(row({ name: ' ' }), null)).toBe(true);
    expect(chargeBlocks(row({ amount: '0' }), null)).toBe(false);
    expect(chargeBlocks(row({ name: '', amount: '' }), null)).toBe(false);
  });
});
