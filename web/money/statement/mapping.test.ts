import { describe, expect, it } from 'vitest';
import { columnLabels, emptyMapping, headerRowFrom, mappingGap, sourceNotice, startingMapping, withShape } from './mapping';
import type { StatementMapping, StatementPreview } from './types';

const preview = (over: Partial<StatementPreview> = {}): StatementPreview => ({
  fileName: 'may.csv', rowCount: 42, headers: ['Date', '', 'Debit', 'Credit', 'Amount', 'Dr/Cr'], sampleRows: [], headerRow: 3, ...over,
});

describe('the typed header row', () => {
  it.each([
    ['', 0], ['0', 0], ['1', 0], ['2.7', 1], ['-3', 0], ['3', 2], ['  4 ', 3], ['0.5', 0],
  ])('%j is sent as row %i', (typed, row) => {
    expect(headerRowFrom(typed)).toBe(row);
  });
});

describe('the gaps of a mapping', () => {
  const full: StatementMapping = { ...emptyMapping(0), date: 0, narration: 1, debit: 2 };

  it('names the first gap only, in the order date, narration, money', () => {
    expect(mappingGap(emptyMapping(0), 'split')).toBe('Pick the Date column.');
    expect(mappingGap({ ...emptyMapping(0), narration: 1, debit: 2 }, 'split')).toBe('Pick the Date column.');
    expect(mappingGap({ ...emptyMapping(0), date: 0, debit: 2 }, 'split')).toBe('Pick the Narration column.');
    expect(mappingGap({ ...emptyMapping(0), date: 0, narration: 1 }, 'split'))
      .toBe('Pick the Withdrawal / Deposit columns, or the one Amount column.');
  });

  it('takes one of debit and credit in two columns, and needs the amount (not Dr / Cr) in one', () => {
    expect(mappingGap(full, 'split')).toBeNull();
    expect(mappingGap({ ...full, debit: null, credit: 3 }, 'split')).toBeNull();
    const single = withShape(full, 'single');
    expect(mappingGap({ ...single, drCr: 5 }, 'single')).toBe('Pick the Withdrawal / Deposit columns, or the one Amount column.');
    expect(mappingGap({ ...single, amount: 4 }, 'single')).toBeNull();
    // Column 0 is a column like any other.
    expect(mappingGap({ ...full, date: 0, narration: 0, debit: 0 }, 'split')).toBeNull();
  });
});

describe('the money-column shapes', () => {
  it('switching to single and back to split leaves no money column, and nothing else changes', () => {
    const m: StatementMapping = { ...emptyMapping(2), date: 0, narration: 1, debit: 2, credit: 3, reference: 6, balance: 7, dateFormat: 'YMD' };
    const single = withShape(m, 'single');
    expect(single).toEqual({ ...m, debit: null, credit: null });
    const back = withShape({ ...single, amount: 4, drCr: 5 }, 'split');
    expect(back).toEqual({ ...m, debit: null, credit: null, amount: null, drCr: null });
  });
});

describe('the starting mapping', () => {
  it('without one from the server: nothing chosen, the found header row, DMY, two columns', () => {
    expect(startingMapping(preview())).toEqual({ mapping: emptyMapping(3), shape: 'split' });
  });

  it('takes a saved mapping, in one-amount shape when it has an amount column, held to that shape', () => {
    const saved = { ...emptyMapping(1), date: 0, narration: 1, amount: 4, drCr: 5, debit: 2, dateFormat: 'MDY' as const };
    const start = startingMapping(preview({ mapping: saved, mappingSource: 'saved' }));
    expect(start.shape).toBe('single');
    expect(start.mapping).toEqual({ ...saved, debit: null });
    const split = startingMapping(preview({ mapping: { ...emptyMapping(0), date: 0, narration: 1, credit: 3 } }));
    expect(split.shape).toBe('split');
    expect(split.mapping.credit).toBe(3);
  });
});

describe('what the editor shows', () => {
  it('lists columns by position, an empty title as "Column n" counted from 1', () => {
    expect(columnLabels(['Date', '', '  ', 'Balance'])).toEqual(['Date', 'Column 2', 'Column 3', 'Balance']);
  });

  it.each([
    [{ mappingSource: 'saved' }, 'Saved for this account · 42 rows in may.csv'],
    [{ mappingSource: 'detected', detectedBank: 'HDFC Bank' }, 'Detected: HDFC Bank · 42 rows in may.csv'],
    [{ mappingSource: 'detected' }, 'Detected: bank format · 42 rows in may.csv'],
    [{ mappingSource: 'guess' }, 'Pick which column holds what. · 42 rows in may.csv'],
    [{}, 'Pick which column holds what. · 42 rows in may.csv'],
  ])('says where the mapping came from: %j', (over, text) => {
    expect(sourceNotice(preview(over as Partial<StatementPreview>))).toBe(text);
  });
});
