import { describe, expect, it } from 'vitest';
import {
  COMMON_TRADE_WORDS, TRADE_VOCABULARY, hasOwnVocabulary, membershipVocabulary, servicesMainSection, tradeVocabulary,
  tradeWord, vocabularyFor,
} from './vocabulary';
import { TRADES } from './trades';

describe('trade words', () => {
  it('every trade has all the keys; retail, other and general speak the common words', () => {
    const keys = Object.keys(COMMON_TRADE_WORDS).sort();
    for (const t of TRADES) expect(Object.keys(TRADE_VOCABULARY[t]).sort(), t).toEqual(keys);
    expect(tradeVocabulary('retail')).toEqual(COMMON_TRADE_WORDS);
    expect(tradeVocabulary('general')).toBe(tradeVocabulary('other'));
    expect(tradeVocabulary(null)).toBe(tradeVocabulary('other'));
    expect(tradeVocabulary('bakery')).toBe(tradeVocabulary('other'));
  });

  it('a trade word falls back to the common word where the trade has none of its own', () => {
    expect(tradeWord('pharmacy', 'items')).toBe('Medicines');
    expect(tradeWord('pharmacy', 'suppliers')).toBe('Suppliers');
    expect(tradeWord('mandi', 'suppliers')).toBe('Farmers');
    expect(tradeWord('kirana', 'collection')).toBe('Udhaar collection');
    expect(tradeWord('unknown-trade', 'partyOne')).toBe('Customer');
    expect(tradeWord('clinic', 'noSuchKey')).toBe('noSuchKey');
  });

  it('an automobile shop keeps its parts words unless it only sells vehicles', () => {
    expect(hasOwnVocabulary('automobile', ['vehicles', 'workshop'])).toBe(false);
    expect(vocabularyFor('automobile', ['vehicles', 'workshop']).items).toBe('Parts');
    const dealer = vocabularyFor('automobile', ['vehicles']);
    expect(hasOwnVocabulary('automobile', ['vehicles'])).toBe(true);
    expect([dealer.items, dealer.salesOrders, dealer.challans, dealer.salesOrderNo]).toEqual(['Vehicles', 'Bookings', 'Delivery Notes', 'Booking {0}']);
    expect(dealer.partyOne).toBe('Customer');
  });

  it('services: salon keeps the services words, one main section lays its own over them', () => {
    expect(servicesMainSection(null)).toBe('salon');
    expect(servicesMainSection(['salon', 'general'])).toBe('salon');
    expect(hasOwnVocabulary('services', ['salon'])).toBe(false);
    expect(vocabularyFor('services', [])).toBe(TRADE_VOCABULARY.services);
    const gym = vocabularyFor('services', ['gym', 'general']);
    expect(gym.estimateExample).toMatch(/3-month membership/);
    expect(gym.items).toBe('Products');
  });

  it('services with gym and coaching: services words with the common service-items and estimate texts', () => {
    expect(servicesMainSection(['gym', 'coaching'])).toBeNull();
    expect(hasOwnVocabulary('services', ['gym', 'coaching'])).toBe(true);
    const v = vocabularyFor('services', ['gym', 'coaching']);
    expect(v.serviceItemsEmpty).toBe(COMMON_TRADE_WORDS.serviceItemsEmpty);
    expect(v.estimateAbout).toBe(COMMON_TRADE_WORDS.estimateAbout);
    expect(v.customers).toBe('Clients');
    expect(v.estimateExample).toBe(TRADE_VOCABULARY.services.estimateExample);
    expect(membershipVocabulary(['coaching', 'gym']).list).toBe('Members');
  });

  it('the membership desk speaks of the first of gym, coaching and subscription chosen', () => {
    expect(membershipVocabulary(['subscription', 'coaching']).one).toBe('Student');
    expect(membershipVocabulary(['subscription']).plans).toBe('Packages');
    expect(membershipVocabulary(null).list).toBe('Members');
  });
});
