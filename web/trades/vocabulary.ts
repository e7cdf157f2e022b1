// Which words a shop speaks: its trade's, or those of its set-up of sections.
import { isVehicleDealerOnly, normaliseTrade } from './trades';
import {
  COMMON_TRADE_WORDS, MAIN_SECTIONS, MEMBERSHIP_WORDS, OWN_WORDS, SERVICES_SECTION_WORDS, TRADE_VOCABULARY,
  VEHICLE_DEALER_VOCABULARY, wordsOver, type MainSection, type MembershipWords, type TradeVocabulary,
} from './tradeVocabularies';

export { COMMON_TRADE_WORDS, MEMBERSHIP_WORDS, TRADE_VOCABULARY };
export type { MembershipWords, TradeVocabulary };
export type { TradeWordKey } from './tradeVocabularies';

/** The trade's words; "general" reads as other, and an unknown trade or none gives other's. */
export function tradeVocabulary(trade: string | null | undefined): TradeVocabulary {
  return TRADE_VOCABULARY[normaliseTrade(trade) ?? 'other'];
}

/** One word of a trade, with the common word where a key is unknown to the table. */
export function tradeWord(trade: string | null | undefined, key: string): string {
  const words = tradeVocabulary(trade) as Record<string, string>;
  return words[key] ?? (COMMON_TRADE_WORDS as Record<string, string>)[key] ?? key;
}

/** The services main section: none chosen gives salon, exactly one gives that one, several give null. */
export function servicesMainSection(sections: readonly string[] | null | undefined): MainSection | 'salon' | null {
  const chosen = MAIN_SECTIONS.filter((s) => (sections ?? []).includes(s));
  if (chosen.length === 0) return 'salon';
  return chosen.length === 1 ? chosen[0] : null;
}

export function hasOwnVocabulary(trade: string | null | undefined, sections: readonly string[] | null | undefined): boolean {
  if (isVehicleDealerOnly(trade, sections)) return true;
  return normaliseTrade(trade) === 'services' && servicesMainSection(sections) !== 'salon';
}

export function vocabularyFor(trade: string | null | undefined, sections: readonly string[] | null | undefined): TradeVocabulary {
  if (isVehicleDealerOnly(trade, sections)) return VEHICLE_DEALER_VOCABULARY;
  if (normaliseTrade(trade) !== 'services') return tradeVocabulary(trade);
  const main = servicesMainSection(sections);
  const services = TRADE_VOCABULARY.services;
  if (main === 'salon') return services;
  if (main === null) {
    return Object.freeze({ ...services, serviceItemsEmpty: COMMON_TRADE_WORDS.serviceItemsEmpty, estimateAbout: COMMON_TRADE_WORDS.estimateAbout });
  }
  return wordsOver(OWN_WORDS.services ?? {}, SERVICES_SECTION_WORDS[main]);
}

export function membershipVocabulary(sections: readonly string[] | null | undefined): MembershipWords {
  const first = (['gym', 'coaching', 'subscription'] as const).find((s) => (sections ?? []).includes(s));
  return MEMBERSHIP_WORDS[first ?? 'gym'];
}
