import { describe, expect, it } from 'vitest';
import { jewelBillState, type JewelBillInput } from './billRules';
import type { RateBoard } from './ornamentPricing';

const board: RateBoard = { day: '2026-12-15', items: [{ metal: 'GOLD', purity: '22K', ratePerGramPaise: 600_000, rateDay: '2026-12-15' }] };
const ring = { metal: 'GOLD', purity: '22K', netWt: '2', making: '1000', huid: 'AB12CD' };
const money = (p: number) => `₹${(p / 100).toFixed(2)}`;

function state(over: Partial<JewelBillInput> = {}, lines: JewelBillInput['lines'] = [{ key: 'a', productFields: ring, lineFields: null, unit: 'PCS', qty: '1' }]) {
  return jewelBillState({
    lines, billDay: '2026-12-15', today: '2026-12-15', board, boardReadAt: 1, online: true, isStaff: false, capBps: null,
    money, moment: () => '15 Dec, 10:00', day: (d) => d, ...over,
  });
}

describe('jewellery on a bill', () => {
  it('prices an ornament with its break-up and the time the board was read', () => {
    const s = state();
    expect(s.refusals).toEqual([]);
    expect(s.lines.get('a')).toMatchObject({ unitPricePaise: 1_300_000, warn: false });
    expect(s.lines.get('a')?.note).toBe('Rate ₹6000.00/g · Metal ₹12000.00 · Making ₹1000.00 = ₹13000.00 (rate as of 15 Dec, 10:00)');
  });

  it('leaves lines without a metal alone', () => {
    expect(state({}, [{ key: 's', productFields: { colour: 'red' }, lineFields: null }]).lines.size).toBe(0);
  });

  it.each([
    ['a future date', { billDay: '2026-12-16' }, 'This bill is dated in the future, so the ornament cannot be priced yet. Date it today or earlier.',
      ['A jeweller\'s bill cannot be dated in the future: the rate for that day is not known yet. Date it today or earlier.']],
    ['no board read yet', { board: null }, 'Rate board not read yet — connect once to price this ornament.', []],
    ['no board, offline', { board: null, online: false }, 'Rate board not read yet — connect once to price this ornament.',
      ['An ornament cannot be priced yet: set the day\'s rate for its metal and purity on the Rate board, and its net weight.']],
    ['no rate today', { board: { ...board, items: [] } }, 'No Gold 22K rate on the board — set today\'s rate first.',
      ['An ornament cannot be priced yet: set the day\'s rate for its metal and purity on the Rate board, and its net weight.']],
    ['no rate on an earlier day', { billDay: '2026-12-01', board: { ...board, day: '2026-12-01', items: [] } },
      'No Gold 22K rate on the board on or before 2026-12-01. Set the rate for that day on the Rate board, then come back.',
      ['An ornament cannot be priced yet: set the day\'s rate for its metal and purity on the Rate board, and its net weight.']],
    ['a staff discount over the cap', { isStaff: true, capBps: 500 }, 'You may give at most 5% off the making charge.',
      ['You may give at most 5% off the making charge. Ask the owner, an admin or an accountant.']],
  ])('%s', (_name, over, note, refusals) => {
    const lines = [{ key: 'a', productFields: ring, lineFields: { makingDisc: '6' }, unit: 'PCS', qty: '1' }];
    const s = state(over as Partial<JewelBillInput>, lines);
    expect(s.lines.get('a')?.note).toBe(note);
    expect(s.lines.get('a')?.warn).toBe(true);
    expect(s.refusals).toEqual(refusals);
  });

  it('an earlier rate says so, and a held rate says it is the issued one', () => {
    const older = { ...board, items: [{ ...board.items[0], rateDay: '2026-12-10' }] };
    expect(state({ board: older }).lines.get('a')?.note).toMatch(/\(rate of 2026-12-10, the latest set before this date\)$/);
    const held = state({ heldKeys: new Set(['GOLD|22K|590000']) }, [{ key: 'a', productFields: ring, lineFields: { ratePaise: 590_000 }, unit: 'PCS', qty: '1' }]);
    expect(held.lines.get('a')).toMatchObject({ unitPricePaise: 1_280_000 });
    expect(held.lines.get('a')?.note).toMatch(/\(the rate this bill was issued at\)$/);
  });

  it('marks a HUID on two lines and the field the pricing blames, and refuses the bill', () => {
    const s = state({}, [
      { key: 'a', productFields: ring, lineFields: null, qty: '1' },
      { key: 'b', productFields: ring, lineFields: { huid: 'ab12cd' }, qty: '1' },
      { key: 'c', productFields: { metal: 'GOLD', purity: '22K' }, lineFields: { netWt: '1', making: 'x' }, qty: '1' },
      { key: 'd', productFields: { metal: 'GOLD' }, lineFields: null, qty: '1' },
    ]);
    expect(s.lines.get('a')).toMatchObject({ field: 'huid', note: 'HUID AB12CD is on two lines - one HUID is one piece. Bill each piece on its own line.' });
    expect(s.lines.get('b')?.field).toBe('huid');
    expect(s.lines.get('c')).toMatchObject({ field: 'making', note: 'The making charge must be a number with up to 2 decimals', unitPricePaise: null });
    expect(s.lines.get('d')).toMatchObject({ field: 'purity', note: 'Say the purity of this ornament (22K, 18K, 925…)' });
    expect(s.refusals).toEqual([
      'An ornament cannot be priced yet: set the day\'s rate for its metal and purity on the Rate board, and its net weight.',
      'One HUID is one piece: it can be on only one line, with quantity 1. Fix the line marked red.',
    ]);
  });
});
