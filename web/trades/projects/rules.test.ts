import { describe, expect, it } from 'vitest';
import {
  addMonths, allowedQty, boqDuplicates, boqUnitOf, bpsText, measurementRowQty, millisText, projectCodeOk, qtyToDateProblem, rateBookLine,
  retentionStagesProblem, rowQtyProblem, escalationProblem, escalationPayload, orderLineOk, type EscalationFormula, type OrderLineForm,
} from './rules';
import { toPaise } from '../../shell/format';

describe('retention stages', () => {
  const st = (...rows: [string, string][]) => retentionStagesProblem(rows.map(([upto, rate]) => ({ upto, rate })));
  it.each([
    [[['50', '10'], ['40', '5']], 'Stage 2: each stage must end after the one before it'],
    [[['10', '5'], ['20', '5'], ['30', '5'], ['40', '5'], ['50', '5']], 'Up to 4 stages of retention'],
    [[['0.01', '10']], null],
    [[['100', '10']], 'Stage 1: the work done must be between 1% and 99.99% of the contract value'],
    [[['50', '20.01']], 'Stage 1: retention can be up to 20%'],
    [[['50', '']], 'Stage 1: retention can be up to 20%'],
  ] as [[string, string][], string | null][])('%j gives %s', (rows, want) => expect(st(...rows).problem).toBe(want));
  it('skips an empty middle row, which neither counts nor numbers', () => {
    const r = st(['10', '5'], ['', ''], ['20', '5'], ['30', '5'], ['40', '7.5']);
    expect(r.problem).toBeNull();
    expect(r.stages).toEqual([{ uptoBps: 1000, retentionBps: 500 }, { uptoBps: 2000, retentionBps: 500 }, { uptoBps: 3000, retentionBps: 500 }, { uptoBps: 4000, retentionBps: 750 }]);
    expect(bpsText(750)).toBe('7.5');
    expect(bpsText(1)).toBe('0.01');
  });
});

describe('days, codes, units and rate books', () => {
  it.each([
    ['2024-01-31', 1, '2024-02-29'], ['2023-01-31', 1, '2023-02-28'], ['2024-01-31', 241, null], ['2024-11-15', 14, '2026-01-15'],
    ['2024-02-30', 1, null], ['2024-05-10', 0, '2024-05-10'],
  ] as [string, number, string | null][])('addMonths(%s, %d) is %s', (d, n, want) => expect(addMonths(d, n)).toBe(want));
  it('codes start with a letter or digit', () => {
    expect(projectCodeOk('P/01')).toBe(true);
    expect(projectCodeOk('-P01')).toBe(false);
    expect(projectCodeOk('A'.repeat(21))).toBe(false);
  });
  it('reads rate-book units and makes a line, with the notice for an unknown unit', () => {
    expect(boqUnitOf('Cubic Metre')).toBe('CUM');
    expect(boqUnitOf('sq. ft.')).toBe('SQFT');
    expect(boqUnitOf('bag')).toBeNull();
    expect(rateBookLine({ code: ' 4.1 ', description: 'Brick work ', unit: 'Cubic Metre', ratePaise: 540000 }))
      .toEqual({ description: '4.1 - Brick work', unit: 'CUM', rate: '5400', qty: '', notice: null });
    const bag = rateBookLine({ code: '9', description: 'Cement', unit: 'bag', ratePaise: 39050 });
    expect(bag.unit).toBe('SQM');
    expect(bag.rate).toBe('390.50');
    expect(bag.notice).toBe('The book gives the unit "bag", which this form does not have. Check the unit on the new line.');
  });
  it('finds repeated BOQ lines by work, unit and rate only', () => {
    const rows = [
      { description: 'Earth work  in  excavation', unit: 'CUM', ratePaise: 540000 },
      { description: 'earth work in excavation', unit: 'CUM', ratePaise: 540000 },
      { description: 'Earth work in excavation', unit: 'CUM', ratePaise: 550000 },
      { description: '', unit: 'CUM', ratePaise: 540000 },
    ];
    expect(boqDuplicates(rows)).toEqual([{ line: 2, sameAs: 1 }]);
  });
});

describe('measurement rows', () => {
  it.each([
    [{ nos: '2', length: '3.5', breadth: '0.23' }, '1.61'],
    [{ length: '1.333', breadth: '1.333' }, '1.777'],
    [{ length: '-1.333', breadth: '1.333' }, '-1.777'],
    [{ nos: '-2' }, '-2'],
    [{ nos: '-0', length: '5' }, '0'],
    [{ nos: '99999999', length: '99999999', breadth: '99999999', height: '0.001' }, null],
  ] as [Record<string, string>, string | null][])('%j comes to %s', (row, want) => {
    const q = measurementRowQty(row);
    expect(q === null ? null : millisText(q)).toBe(want);
  });
  it.each([
    [{ nos: '0' }, 'The row comes to 0: check the numbers'],
    [{ nos: '1.2345' }, 'Fill Nos, length, breadth or height with numbers of up to 8 digits and 3 places'],
    [{ nos: '123456789' }, 'Fill Nos, length, breadth or height with numbers of up to 8 digits and 3 places'],
    [{ nos: '99999999', length: '99999999' }, 'Fill Nos, length, breadth or height with numbers of up to 8 digits and 3 places'],
    [{ nos: ' ', length: '' }, 'Fill Nos, length, breadth or height with numbers of up to 8 digits and 3 places'],
    [{ nos: '2', height: '3' }, null],
  ] as [Record<string, string>, string | null][])('%j: %s', (row, want) => expect(rowQtyProblem(row)).toBe(want));
});

describe('quantity to date on an RA bill', () => {
  it.each([
    ['110', '0', '100', 1000, null],
    ['110.001', '0', '100', 1000, 'More than the contract quantity 100 allows'],
    ['150', '0', '100', 6000, null],
    ['150.001', '0', '100', 6000, 'More than the contract quantity 100 allows'],
    ['39.999', '40', '100', 0, 'Cannot be less than the 40 already billed'],
    ['4.5678', '0', '100', 0, 'Type the quantity to date as a number (up to 3 decimals)'],
    ['-1', '0', '100', 0, 'Type the quantity to date as a number (up to 3 decimals)'],
  ] as [string, string, string, number, string | null][])('%s (billed %s, contract %s, allowance %d): %s', (q, billed, contract, a, want) =>
    expect(qtyToDateProblem(q, billed, contract, a)).toBe(want));
  it('cuts the allowance to whole basis points within 0..5000', () => {
    expect(allowedQty(100_000, -5)).toBe(100_000);
    expect(allowedQty(100_000, 1000.9)).toBe(110_000);
    expect(allowedQty(33_333, 1000)).toBe(36_666);
  });
});

describe('escalation formula and order lines', () => {
  const index = (fixed: number, ...shares: [string, number][]) => ({ kind: 'INDEX', fixedBps: fixed, parts: shares.map(([name, s]) => ({ name, shareBps: s, baseIndex: '100' })) });
  it.each([
    [index(1500, ['Labour', 5000], ['Steel', 3500]), null],
    [index(1500, ['Labour', 5000], ['Steel', 3000]), 'The fixed part and the shares must add up to 100% (they add up to 95%)'],
    [index(1500, ['Steel', 5000], ['steel', 3500]), 'Part 2: "steel" is listed twice'],
    [index(9001, ['Labour', 999]), 'The part that does not move must be between 0 and 90%'],
    [index(9000, ['Labour', 1000]), null],
    [{ kind: 'MATERIAL', parts: [{ name: 'Cement', baseRatePaise: 0 }] }, 'Part 1: the base rate must be more than 0'],
    [{ kind: '', parts: [] }, 'Pick a formula kind'],
  ] as [EscalationFormula, string | null][])('%j: %s', (f, want) => expect(escalationProblem(f)).toBe(want));
  it('refuses a zero change and takes a minus', () => {
    const line = (qty: string): OrderLineForm => ({ kind: 'CHANGE', boqLineId: 'b1', description: '', unit: 'NOS', qty, rate: '' });
    const paise = (t: string) => (/^\d+(\.\d{1,2})?$/.test(t) ? Math.round(Number(t) * 100) : null);
    expect(orderLineOk(line('-0'), paise)).toBe(false);
    expect(orderLineOk(line('0'), paise)).toBe(false);
    expect(orderLineOk(line('-5.5'), paise)).toBe(true);
    expect(orderLineOk({ ...line('2'), kind: 'ADD', description: 'Railing', rate: '0' }, paise)).toBe(false);
    expect(orderLineOk({ ...line('-2'), kind: 'ADD', description: 'Railing', rate: '10' }, paise)).toBe(false);
  });
});

describe('escalation sent on an RA bill', () => {
  const index: EscalationFormula = { kind: 'INDEX', fixedBps: 1500, parts: [{ name: 'Labour', shareBps: 5000, baseIndex: '120.5' }, { name: 'Steel', shareBps: 3500, baseIndex: '98' }] };
  const material: EscalationFormula = { kind: 'MATERIAL', parts: [{ name: 'Steel', baseRatePaise: 5_200_000 }, { name: 'Cement', baseRatePaise: 38_000 }] };
  it.each([
    [index, {}, null],
    [index, { Labour: { index: ' 132.55 ' } }, [{ name: 'Labour', currentIndex: '132.55' }]],
    [index, { Labour: { index: '' }, Steel: { index: '95' } }, [{ name: 'Steel', currentIndex: '95' }]],
    [material, { Steel: { qty: '2.5', rate: '55600.50' } }, [{ name: 'Steel', qty: '2.5', currentRatePaise: 5_560_050 }]],
    [material, { Steel: { qty: '2.5', rate: '0' }, Cement: { qty: '', rate: '400' } }, null],
    [null, { Labour: { index: '1' } }, null],
  ] as const)('%#', (f, typed, want) => expect(escalationPayload(f, typed, toPaise)).toEqual(want));
});
