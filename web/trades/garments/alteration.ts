// "+ Alteration" on a cloth shop's bill: the shop's one alteration service goes straight on the
// bill; otherwise the two usual services are offered, matched against the shop's own by name.
import { markText } from '../../i18n/translate';

export interface KeptService { id: string; name: string; sacCode?: string | null }

const has = (name: string, words: readonly string[]) => { const n = name.toLocaleLowerCase(); return words.some((w) => n.includes(w.toLocaleLowerCase())); };

const ONE_TAP_WORDS = ['alteration', 'tailoring', 'ऑल्टरेशन', 'सिलाई', 'ઑલ્ટરેશન', 'સિલાઈ'];

export interface AlterationSuggestion { key: 'stitch' | 'alter'; name: string; sacCode: string; rateBps: number; words: readonly string[] }

export const ALTERATION_SUGGESTIONS: readonly AlterationSuggestion[] = [
  { key: 'stitch', name: markText('Stitching to measure (customer\'s cloth)'), sacCode: '998822', rateBps: 500,
    words: ['stitch', 'tailoring', 'स्टिचिंग', 'सिलाई', 'સ્ટિચિંગ', 'સિલાઈ'] },
  { key: 'alter', name: markText('Alteration / repair of a garment'), sacCode: '998723', rateBps: 1800,
    words: ['alteration', 'repair', 'ऑल्टरेशन', 'मरम्मत', 'ઑલ્ટરેશન', 'ઓલ્ટરેશન', 'સમારકામ'] },
];

export type AlterationChoice<S extends KeptService> =
  | { kind: 'one'; service: S }
  | { kind: 'dialog'; yours: S[]; suggest: AlterationSuggestion[] };

export function alterationChoice<S extends KeptService>(services: readonly S[]): AlterationChoice<S> {
  const one = services.filter((s) => has(s.name, ONE_TAP_WORDS));
  if (one.length === 1) return { kind: 'one', service: one[0] };
  const yours = services.filter((s) => ALTERATION_SUGGESTIONS.some((g) => has(s.name, g.words)));
  const suggest = ALTERATION_SUGGESTIONS.filter((g) => !services.some((s) => has(s.name, g.words)));
  return { kind: 'dialog', yours, suggest };
}

/** The question that goes to the shop's CA with a suggested service. */
export const ASK_CA_REASON = ['Suggested for a cloth shop when', '"+ Alteration"',
  'was pressed on a bill: stitching from the cloth the customer brings is 5 percent, altering or repairing a garment is 18 percent. Please confirm the SAC and the rate.'].join(' ');
