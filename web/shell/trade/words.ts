// The screen words of a trade with its sections, as the trade profiles give them.
import { membershipVocabulary, vocabularyFor } from '../../trades/vocabulary';

export type ScreenWords = Partial<Record<'items' | 'creditNote' | 'customers' | 'suppliers' | 'collection' | 'salesOrders' | 'challans' | 'stock' | 'aliasExample', string>>;
export type EnrolWords = { list?: string; plans?: string; [word: string]: string | undefined };

export function tradeVocabulary(trade: string, sections: readonly string[]): { words: ScreenWords; enrol?: EnrolWords } {
  const words = vocabularyFor(trade, sections) as unknown as ScreenWords;
  if (trade === 'services' && sections.some((s) => s === 'gym' || s === 'coaching' || s === 'subscription')) {
    return { words, enrol: { ...membershipVocabulary(sections) } };
  }
  return { words };
}
