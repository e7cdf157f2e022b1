import { describe, expect, it } from 'vitest';
import { oldGoldValue, type RateBoard } from '../../trades/jewellery/ornamentPricing';
import { OLD_GOLD_UNVALUED, oldGoldAtCounter, oldGoldFieldsOf } from './oldGold';

const rate = (metal: string, purity: string, ratePerGramPaise: number) => ({ metal, purity, ratePerGramPaise, rateDay: '2026-12-15' });
const selling: RateBoard = { day: '2026-12-15', items: [rate('GOLD', '22K', 615_000), rate('SILVER', '925', 9_000)] };
const buying: RateBoard = { ...selling, buyingItems: [rate('GOLD', '916', 550_000)] };
const TOTAL = 7_123_457;

describe('old gold at the counter', () => {
  it.each([
    // typed fields, board, old gold's worth, due
    ['10 g of 22K at the buying rate less 8%', { oldPurity: '22K', oldWt: '10', oldDeduct: '8' }, buying, 5_060_000, TOTAL - 5_060_000],
    ['the same at the selling rate when no buying rate is set', { oldPurity: '22K', oldWt: '10', oldDeduct: '8' }, selling, 5_658_000, TOTAL - 5_658_000],
    ['fields with blanks round them and no deduction', { oldMetal: ' GOLD ', oldPurity: ' 916 ', oldWt: ' 2.345 ', oldDeduct: '' }, buying, 1_289_750, TOTAL - 1_289_750],
    ['old silver, rounded to the paisa', { oldMetal: 'SILVER', oldPurity: '925', oldWt: '12.345', oldDeduct: '2.5' }, selling, 108_327, TOTAL - 108_327],
    ['more old gold than the bill: nothing left to pay', { oldPurity: '22K', oldWt: '20', oldDeduct: '0' }, buying, 11_000_000, 0],
  ])('%s', (_name, typed, board, valuePaise, duePaise) => {
    const got = oldGoldAtCounter(typed, board, TOTAL);
    expect(got).toEqual({ valuePaise, duePaise, problem: null });
    // The invoice editor values the same header fields through the same code: one figure to the paisa.
    expect(got.duePaise).toBe(Math.max(0, TOTAL - oldGoldValue(oldGoldFieldsOf(typed), board)!.valuePaise));
  });

  it('takes nothing off when no old weight is typed, whatever else is', () => {
    expect(oldGoldAtCounter({ oldMetal: 'GOLD', oldPurity: '22K', oldWt: '  ', oldDeduct: '8' }, null, TOTAL)).toEqual({ valuePaise: 0, duePaise: TOTAL, problem: null });
    expect(oldGoldFieldsOf({ oldPurity: '22K', oldDeduct: '8' })).toEqual({});
  });

  it.each([
    ['a weight with 4 decimals', { oldPurity: '22K', oldWt: '10.1234' }, buying],
    ['a weight in words', { oldPurity: '22K', oldWt: 'ten' }, buying],
    ['a deduction above 100%', { oldPurity: '22K', oldWt: '10', oldDeduct: '100.01' }, buying],
    ['a purity with no rate', { oldPurity: '14K', oldWt: '10' }, selling],
    ['no rate board on this computer', { oldPurity: '22K', oldWt: '10' }, null],
  ])('refuses %s and takes nothing off', (_name, typed, board) => {
    expect(oldGoldAtCounter(typed, board, TOTAL)).toEqual({ valuePaise: 0, duePaise: TOTAL, problem: OLD_GOLD_UNVALUED });
  });
});
