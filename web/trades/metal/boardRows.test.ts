import { describe, expect, it } from 'vitest';
import { boardRows, purityLabel, rateCardHtml, rateCardText, ratePaise, ratesToSend, rowMarked, rowProblems, saveBody, type FormRow } from './boardRows';
import type { RateBoard } from '../jewellery/ornamentPricing';

const board: RateBoard = {
  day: '2026-12-17',
  items: [
    { metal: 'SILVER', purity: '925', ratePerGramPaise: 9200, rateDay: '2026-12-16' },
    { metal: 'GOLD', purity: '916', ratePerGramPaise: 715000, rateDay: '2026-12-17' },
  ],
  buyingItems: [{ metal: 'GOLD', purity: '916', ratePerGramPaise: 695000, rateDay: '2026-12-17' }],
  bullionItems: [],
};

const row = (over: Partial<FormRow>): FormRow => ({ key: 'k', metal: 'GOLD', purity: '22K', added: false, sell: '', buy: '', bullion: '', setOn: null, ...over });

describe('the rows of the board form', () => {
  it("keeps the board's order, then offers each default purity it lacks; 916 does not stand for an empty 22K row", () => {
    const rows = boardRows(board);
    expect(rows.map((r) => `${r.metal} ${r.purity}`)).toEqual([
      'SILVER 925', 'GOLD 916', 'GOLD 24K', 'GOLD 22K', 'GOLD 18K', 'GOLD 14K', 'SILVER 999', 'PLATINUM 950',
    ]);
    expect(rows[1]).toMatchObject({ sell: '7150.00', buy: '6950.00', bullion: '', setOn: '2026-12-17' });
    expect(purityLabel('GOLD', '916')).toBe('916 · 22K');
    expect(purityLabel('SILVER', '925')).toBe('925');
    // The empty default rows send nothing.
    expect(ratesToSend(rows)).toEqual([
      { metal: 'SILVER', purity: '925', ratePerGramPaise: 9200, kind: 'SELL' },
      { metal: 'GOLD', purity: '916', ratePerGramPaise: 715000, kind: 'SELL' },
      { metal: 'GOLD', purity: '916', ratePerGramPaise: 695000, kind: 'BUY' },
    ]);
  });

  it.each([
    ['12,145', 1214500], ['6850.50', 685050], ['12145', 1214500], ['0', null], ['0.00', null], ['12.345', null], ['-5', null], ['abc', null], ['1234567890', null],
  ] as const)('reads the rate %s as %s paise', (text, want) => expect(ratePaise(text)).toBe(want));

  it('marks a bad rate or a bad purity, and a row with only a buying rate sends one BUY entry', () => {
    expect(rowProblems(row({ sell: '0' }))).toMatchObject({ sell: true, purity: false });
    expect(rowMarked(row({ added: true, purity: '20 K', sell: '6500' }))).toBe(true);
    expect(rowMarked(row({ added: true, purity: '', sell: '' }))).toBe(false);  // an untouched added row is not in the way
    expect(ratesToSend([row({ buy: '6,900' })])).toEqual([{ metal: 'GOLD', purity: '22K', ratePerGramPaise: 690000, kind: 'BUY' }]);
    expect(ratesToSend([row({ added: true, purity: ' 20k ', sell: '6500' })])[0].purity).toBe('20K');
  });

  it("sends the day only when it is not today, and the jump's yes only after the question", () => {
    const rows = [row({ sell: '7200' })];
    expect(saveBody(rows, '2026-12-17', '2026-12-17', false)).toEqual({ rates: [{ metal: 'GOLD', purity: '22K', ratePerGramPaise: 720000, kind: 'SELL' }] });
    expect(saveBody(rows, '2026-12-10', '2026-12-17', true)).toMatchObject({ day: '2026-12-10', confirmBigChange: true });
  });
});

describe('the rate card', () => {
  it('lists the sections in order, metals in order, leaves out empty ones and escapes the shop name when printed', () => {
    const text = rateCardText('Suvarna', board);
    expect(text.split('\n')).toEqual([
      'Suvarna', "Today's rate card - 2026-12-17", '', 'Selling rate', 'Gold 916: ₹7,150.00 a gram', 'Silver 925: ₹92.00 a gram',
      '', 'Buying rate', 'Gold 916: ₹6,950.00 a gram',
      '', 'Rates change through the day. A bill is priced at the rate on the board when it is made.',
    ]);
    const html = rateCardHtml('<b>Soni & Sons</b>', board);
    expect(html).toContain('&lt;b&gt;Soni &amp; Sons&lt;/b&gt;');
    expect(html).not.toContain('Bullion rate');
  });
});
