import { describe, expect, it } from 'vitest';
import {
  batchesAllowed, defaultSections, isVehicleDealerOnly, normaliseTrade, sectionsRunWith, tradeKeepsStock, withAlwaysSections,
} from './trades';
import { byLang, tri } from './langTriple';
import { setLang } from '../i18n/translate';

describe('trade codes', () => {
  it.each([
    ['general', 'other'], ['other', 'other'], ['kirana', 'kirana'], ['realty', 'realty'],
    ['Kirana', null], ['grocery', null], ['', null], [null, null], [undefined, null], [7, null],
  ])('normaliseTrade(%j) is %j', (v, want) => {
    expect(normaliseTrade(v)).toBe(want);
  });

  it('transport and mandi keep no stock; no trade at all does', () => {
    expect(tradeKeepsStock('transport')).toBe(false);
    expect(tradeKeepsStock('mandi')).toBe(false);
    expect(tradeKeepsStock('kirana')).toBe(true);
    expect(tradeKeepsStock(null)).toBe(true);
    expect(tradeKeepsStock('nonsense')).toBe(true);
  });
});

describe('sections a trade runs with', () => {
  it('a retail shop with nothing chosen runs general and electronics', () => {
    expect(defaultSections('retail')).toEqual(['general', 'electronics']);
    expect(sectionsRunWith('retail', null)).toEqual(['general', 'electronics']);
    expect(sectionsRunWith('retail', [])).toEqual(['general', 'electronics']);
  });

  it('a kirana shop with only delivery runs delivery then general', () => {
    expect(sectionsRunWith('kirana', ['delivery'])).toEqual(['delivery', 'general']);
  });

  it('keeps table order, drops codes the trade lacks, and falls back when none is offered', () => {
    expect(sectionsRunWith('retail', ['optical', 'unknown', 'agri'])).toEqual(['agri', 'optical', 'general']);
    expect(sectionsRunWith('clinic', ['salon'])).toEqual(['general']);
    expect(sectionsRunWith('contractor', ['anything'])).toEqual([]);
    expect(sectionsRunWith('general', null)).toEqual([]);
  });

  it('withAlwaysSections appends only missing always-on codes', () => {
    expect(withAlwaysSections('services', ['gym'])).toEqual(['gym', 'general']);
    expect(withAlwaysSections('services', ['general', 'gym'])).toEqual(['general', 'gym']);
    expect(withAlwaysSections('automobile', ['vehicles'])).toEqual(['vehicles']);
  });

  it('a vehicle dealer is automobile with vehicles and neither parts nor workshop', () => {
    expect(isVehicleDealerOnly('automobile', ['vehicles'])).toBe(true);
    expect(isVehicleDealerOnly('automobile', ['vehicles', 'workshop'])).toBe(false);
    expect(isVehicleDealerOnly('automobile', ['parts', 'vehicles'])).toBe(false);
    expect(isVehicleDealerOnly('retail', ['vehicles'])).toBe(false);
    expect(isVehicleDealerOnly('automobile', null)).toBe(false);
  });
});

describe('batch tracking', () => {
  it.each([
    ['pharmacy', false, [], false, false, false],
    ['pharmacy', true, [], false, false, true],
    ['retail', true, ['general'], false, false, false],
    ['retail', true, ['agri'], false, false, true],
    ['retail', true, [], true, false, true],
    ['retail', true, [], false, true, true],
    ['retail', false, ['agri'], true, true, false],
    [null, true, null, false, false, true],
  ] as const)('%s switched %s sections %j toggle %s items %s -> %s', (trade, on, sections, toggle, items, want) => {
    expect(batchesAllowed(trade, on, sections, toggle, items)).toBe(want);
  });
});

describe('text triples', () => {
  it('falls back to English for an empty or missing entry', () => {
    expect(byLang(['Gold', '', 'સોનું'], 'hi')).toBe('Gold');
    expect(byLang(['Gold', 'सोना', 'સોનું'], 'gu')).toBe('સોનું');
    expect(byLang(['Gold'], 'gu')).toBe('Gold');
    expect(byLang(['Gold', 'सोना', 'સોનું'], 'en')).toBe('Gold');
    expect(byLang(null, 'hi')).toBe('');
  });

  it('a built-in triple reads the live dictionary and is one entry per text', async () => {
    const t = tri('Gold');
    expect(tri('Gold')).toBe(t);
    expect(byLang(t, 'hi')).toBe('Gold');
    setLang('hi');
    await new Promise((r) => setTimeout(r, 0));
    await import('../i18n/translate').then((m) => m.loadDictionary('hi'));
    expect(byLang(t, 'hi')).toBe('सोना');
    expect(byLang(t, 'gu')).toBe('Gold');
    setLang('en');
  });
});
