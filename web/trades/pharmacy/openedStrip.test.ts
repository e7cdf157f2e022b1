import { describe, expect, it } from 'vitest';
import { fill } from '../../i18n/translate';
import { openedStripText } from './openedStrip';

const say = (t: string, ...v: unknown[]) => fill(t, v);

describe('the opened strip of a medicine in stock', () => {
  it.each([
    ['25 tablets in strips of 10', '25', [{ unit: 'STRIP', factor: '10' }], 'Opened strip: 5 of 10 TAB left'],
    ['a strip wins over a bigger box', '35', [{ unit: 'BOX', factor: '100' }, { unit: 'strip', factor: 15 }], 'Opened strip: 5 of 15 TAB left'],
    ['else the biggest pack', '130', [{ unit: 'BOX', factor: '100' }, { unit: 'PACK', factor: '20' }], 'Opened box: 30 of 100 TAB left'],
    ['every strip sealed', '30', [{ unit: 'STRIP', factor: '10' }], null],
    ['less than one strip', '7', [{ unit: 'STRIP', factor: '10' }], null],
    ['no stock', '0', [{ unit: 'STRIP', factor: '10' }], null],
    ['no pack above one tablet', '25', [{ unit: 'TAB', factor: '1' }, { unit: 'HALF', factor: '0.5' }], null],
    ['a fraction left', '10.5', [{ unit: 'STRIP', factor: '10' }], 'Opened strip: 0.5 of 10 TAB left'],
  ] as const)('%s', (_t, onHand, rates, want) => {
    expect(openedStripText(onHand, 'TAB', rates, say)).toBe(want);
  });
});
