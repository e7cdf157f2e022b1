// Three-language texts of the trade tables. The English text is the key; the Hindi and Gujarati
// entries are read from the live dictionaries when asked for, so the tables hold each text once.
import { translate, type LangCode } from '../i18n/translate';

export type LangTriple = readonly [en: string, hi: string, gu: string];

const made = new Map<string, LangTriple>();

/** The triple of a built-in English text; the same text always gives the same entry. */
export function tri(en: string): LangTriple {
  const known = made.get(en);
  if (known) return known;
  const t: string[] = [en];
  Object.defineProperty(t, 1, { get: () => translate(en, 'hi'), enumerable: true });
  Object.defineProperty(t, 2, { get: () => translate(en, 'gu'), enumerable: true });
  const frozen = Object.freeze(t) as unknown as LangTriple;
  made.set(en, frozen);
  return frozen;
}

/** The entry of a triple for a language; an empty or missing entry gives the English one. */
export function byLang(triple: readonly string[] | null | undefined, lang: LangCode | string): string {
  if (!triple) return '';
  const en = triple[0] ?? '';
  const pick = lang === 'hi' ? triple[1] : lang === 'gu' ? triple[2] : en;
  return pick ? pick : en;
}
