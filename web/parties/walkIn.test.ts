import { afterEach, describe, expect, it } from 'vitest';
import { loadDictionary, setLang } from '../i18n/translate';
import { isWalkIn, partyNameShown } from './walkIn';

describe('isWalkIn', () => {
  it.each([
    [{ displayName: 'Walk-in customer' }, true],
    [{ displayName: ' walkin ' }, true],
    [{ displayName: 'WALK IN CUSTOMER' }, true],
    [{ displayName: 'walk-in   customer' }, true],
    [{ displayName: 'Walk-in' }, true],
    // No blank before "customer": a name of its own.
    [{ displayName: 'Walk-incustomer' }, false],
    [{ displayName: 'Walk-in customers' }, false],
    [{ displayName: 'walk-in shop' }, false],
    // A GSTIN makes it a real buyer; a blank GSTIN does not.
    [{ displayName: 'Walk-in Customer', gstin: '24AAAAA0000A1Z5' }, false],
    [{ displayName: 'Walk-in customer', gstin: '  ' }, true],
    [{ displayName: 'Walk-in customer', gstin: null }, true],
    // The record's display name decides, whatever its legal or trade name.
    [{ displayName: 'Walk-in customer', legalName: 'Mehta & Sons' }, true],
    [{ displayName: 'Mehta & Sons', tradeName: 'Walk-in' }, false],
    // A bill's copy of the party without a display name.
    [{ legalName: 'Walk in' }, true],
    [{ tradeName: 'walk-in customer' }, true],
    [{ name: 'Walk-in customer' }, true],
    [{}, false],
  ])('%j → %s', (party, walkIn) => {
    expect(isWalkIn(party)).toBe(walkIn);
  });

  it('no party is no walk-in', () => {
    expect(isWalkIn(null)).toBe(false);
    expect(isWalkIn(undefined)).toBe(false);
  });
});

describe('a party name on a list', () => {
  afterEach(() => setLang('en'));
  it('names the walk-in party in the reader\'s language and leaves a real name as it is', async () => {
    await loadDictionary('hi');
    setLang('hi');
    expect([partyNameShown('Walk-in customer'), partyNameShown('walkin'), partyNameShown('Mehta Caterers')]).toEqual(['सीधा ग्राहक', 'सीधा ग्राहक', 'Mehta Caterers']);
    await loadDictionary('gu');
    setLang('gu');
    expect(partyNameShown('Walk-in customer')).toBe('સીધો ગ્રાહક');
  }, 30_000);
});
