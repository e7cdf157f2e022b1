import { describe, expect, it } from 'vitest';
import { SCREEN_MAP, searchScreens } from './map';

const en = (t: string) => t;
const ids = (term: string, tr = en, limit = 8) => searchScreens(SCREEN_MAP, term, tr, limit).map((e) => e.id);

describe('SCREEN_MAP', () => {
  it('holds 121 screens with unique ids, each with a route', () => {
    expect(SCREEN_MAP).toHaveLength(121);
    expect(new Set(SCREEN_MAP.map((e) => e.id)).size).toBe(121);
    expect(SCREEN_MAP.find((e) => e.id === 'taxUnitsNope')).toBeUndefined();
    expect(SCREEN_MAP.find((e) => e.id === 'units')?.route).toEqual({ name: 'taxSettings', tab: 'units' });
    expect(SCREEN_MAP.find((e) => e.id === 'newParty')?.route).toEqual({ name: 'customers', addParty: 'CUSTOMER' });
  });
});

describe('searchScreens', () => {
  it('needs a word of two letters', () => {
    expect(ids('a')).toEqual([]);
    expect(ids(' , . ')).toEqual([]);
  });

  it('puts title matches first, in map order, then the about matches', () => {
    const r = ids('gst', en, 20);
    expect(r.slice(0, 3)).toEqual(['gst', 'gstCompliance', 'gstRateChanges']);
    expect(r).toContain('newItem'); // only its about text mentions GST
  });

  it('finds "voice" by its title and "payment" by Record Payment first', () => {
    // Every title holding "voice" ("E-Invoice", "Proforma invoices") scores the same, in map order.
    expect(ids('voice').slice(0, 3)).toEqual(['eInvoice', 'proformas', 'voice']);
    expect(ids('payment')[0]).toBe('recordPayment');
  });

  it('matches inside longer words and splits at punctuation and the danda', () => {
    expect(ids('bill')).toContain('invoices');
    expect(ids('stock?')).toEqual(ids('stock'));
    expect(ids('stock।gst')).toEqual(ids('stock gst'));
  });

  it('matches the translated texts too, and English in every language', () => {
    const hi = (t: string) => (t === 'Voice invoicing' ? 'बोलकर बिल' : t);
    expect(ids('बोलकर', hi)).toEqual(['voice']);
    expect(ids('बोलकर')).toEqual([]);
    expect(ids('voice', hi)).toContain('voice');
  });

  it('stops at the limit', () => expect(ids('the', en, 3)).toHaveLength(3));
});
