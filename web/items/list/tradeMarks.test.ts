import { describe, expect, it } from 'vitest';
import { keepFitting, listMarks, mandiPackWord } from './tradeMarks';

describe('what a trade adds to the item list', () => {
  it.each([
    ['kirana', null, {}],
    ['restaurant', null, { foodMarks: true }],
    ['pharmacy', null, { coldChain: true, openedStrip: true }],
    ['mandi', null, { mandiPack: true }],
    ['jewellery', null, { jewelPrice: true }],
    ['automobile', ['parts'], { fits: true }],
    ['automobile', ['vehicles'], {}],
  ] as const)('%s with sections %j', (trade, sections, on) => {
    const none = { foodMarks: false, coldChain: false, mandiPack: false, jewelPrice: false, openedStrip: false, fits: false };
    expect(listMarks(trade, sections)).toEqual({ ...none, ...on });
  });

  it('a mandi item names how it is sold only when its rate turns on it', () => {
    expect([mandiPackWord('packed'), mandiPackWord('loose'), mandiPackWord(null), mandiPackWord('')])
      .toEqual(['Labelled retail pack', 'Loose or in bags', null, null]);
  });

  it('keeps the parts that fit the chosen make and model', () => {
    const rows = [
      { n: 'pad', autoPart: { fits: ['maruti-suzuki/swift@2018-', 'hyundai/i20'] } },
      { n: 'wiper', autoPart: { fits: ['maruti-suzuki/dzire'] } },
      { n: 'bulb', autoPart: { fits: ['*'] } },
      { n: 'oil', autoPart: null },
      { n: 'odd', autoPart: { fits: ['not a fitment'] } },
    ];
    const names = (make: string, model: string) => keepFitting(rows, make, model).map((r) => r.n);
    expect(names('', '')).toEqual(['pad', 'wiper', 'bulb', 'oil', 'odd']);
    expect(names('maruti-suzuki', '')).toEqual(['pad', 'wiper', 'bulb']);
    expect(names('maruti-suzuki', 'dzire')).toEqual(['wiper', 'bulb']);
    expect(names('tata', '')).toEqual(['bulb']);
  });
});
