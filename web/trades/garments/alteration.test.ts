import { describe, expect, it } from 'vitest';
import { alterationChoice, ASK_CA_REASON } from './alteration';

const s = (id: string, name: string) => ({ id, name, sacCode: '998723' });

describe('"+ Alteration" on a cloth shop\'s bill', () => {
  it.each<[string, ReturnType<typeof s>[], string | null, string[], string[]]>([
    ['one kept "Alteration" goes on at once', [s('a', 'Alteration'), s('b', 'Dry cleaning')], 'a', [], []],
    ['one in Gujarati, any case', [s('g', 'પેન્ટ સિલાઈ')], 'g', [], []],
    ['none: both suggestions', [s('b', 'Dry cleaning')], null, [], ['stitch', 'alter']],
    ['a kept repair service stands for the alteration suggestion', [s('r', 'Zip REPAIR')], null, ['r'], ['stitch']],
    ['two alteration services: the dialog lists both and suggests none', [s('a', 'Alteration - pant'), s('t', 'Tailoring')], null, ['a', 't'], []],
  ])('%s', (_name, kept, one, yours, suggest) => {
    const c = alterationChoice(kept);
    if (one) expect(c).toEqual({ kind: 'one', service: kept.find((x) => x.id === one) });
    else {
      expect(c.kind).toBe('dialog');
      if (c.kind !== 'dialog') return;
      expect(c.yours.map((x) => x.id)).toEqual(yours);
      expect(c.suggest.map((x) => x.key)).toEqual(suggest);
    }
  });

  it('the question to the CA names the button in double quotes', () => {
    expect(ASK_CA_REASON).toBe('Suggested for a cloth shop when "+ Alteration" was pressed on a bill: stitching from the cloth the customer brings is 5 percent, altering or repairing a garment is 18 percent. Please confirm the SAC and the rate.');
  });
});
