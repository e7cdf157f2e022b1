import { afterEach, describe, expect, it } from 'vitest';
import {
  CREDIT_RULE_MESSAGE, GSTIN_RULE_MESSAGE, TCS_RATE_MESSAGE, addressStateText, balanceSide, defaultPartyState, hasTagWord,
  openingBalanceFromInput, openingBalanceText, panFromGstin, panMatchesGstin, panOfGstin, partyRuleProblem, partyRules,
  partyStateCode, payoutFieldProblem, refreshPartyRules, setTagWord, stateName, tcsRateFromInput, todayIndia, type ContactType,
  PHONE_MESSAGE, phoneProblem,
} from './rules';
import { resetSessionForTests } from '../cloud/session';

describe('the shop party rules', () => {
  const both = { gstinRequired: true, creditLimitRequired: true };
  const ask = (name: string, type: ContactType = 'CUSTOMER', gstin = '', creditLimit = '') =>
    partyRuleProblem(both, { name, gstin, type, creditLimit });

  it('lets a walk-in through and holds every other party to the rules', () => {
    for (const name of ['Walk-in', 'walk in', 'WALK-IN CUSTOMER', 'walkin', '  walk-in  ']) expect(ask(name), name).toBeNull();
    for (const name of ['Walk-in customers', 'walk-in shop', 'Mehta']) expect(ask(name), name).toBe(GSTIN_RULE_MESSAGE);
    const gstin = '24AAACM1234A1Z5';
    expect(ask('Mehta', 'VENDOR', gstin)).toBeNull();
    expect(ask('Mehta', 'BOTH', gstin)).toBe(CREDIT_RULE_MESSAGE);
    expect(ask('Mehta', 'CUSTOMER', gstin, '5000')).toBeNull();
    expect(partyRuleProblem({ gstinRequired: false, creditLimitRequired: false }, { name: 'X', gstin: '', type: 'BOTH', creditLimit: '' })).toBeNull();
  });

  afterEach(() => { localStorage.clear(); resetSessionForTests(); });

  it('keeps the last rules read from the cloud, and keeps them when the cloud cannot be read', async () => {
    expect(partyRules()).toEqual({ gstinRequired: false, creditLimitRequired: false });
    expect(await refreshPartyRules(async () => ({ partyGstinRequired: true, partyCreditLimitRequired: 'yes' })))
      .toEqual({ gstinRequired: true, creditLimitRequired: false });
    expect(partyRules()).toEqual({ gstinRequired: true, creditLimitRequired: false });
    expect(await refreshPartyRules(async () => { throw new Error('offline'); })).toEqual({ gstinRequired: true, creditLimitRequired: false });
    localStorage.setItem('morvanta.partyRules', '{not json');
    expect(partyRules()).toEqual({ gstinRequired: false, creditLimitRequired: false });
  });
});

describe('identifiers', () => {
  it('takes the PAN out of a GSTIN and compares them', () => {
    expect(panOfGstin(' 24aaacm1234a1z5 ')).toBe('AAACM1234A');
    expect(panOfGstin('24AAACM1234A1Z')).toBeNull();
    expect(panOfGstin('24AAACM1234A1Q5')).toBe('AAACM1234A'); // not a whole GSTIN, still a PAN inside
    expect(panFromGstin('24AAACM1234A1Q5')).toBeNull();
    expect(panFromGstin('24AAACM1234A1Z5')).toBe('AAACM1234A');
    expect(panMatchesGstin('', '24AAACM1234A1Z5')).toBe(true);
    expect(panMatchesGstin('aaacm1234a', '24AAACM1234A1Z5')).toBe(true);
    expect(panMatchesGstin('ABCDE1234F', '24AAACM1234A1Z5')).toBe(false);
    expect(panMatchesGstin('ABCDE1234F', '24AAACM12')).toBe(true);
    expect(panMatchesGstin('ABCDE1234F', '2412345678901Z5')).toBe(true);
  });

  it('checks payout details and leaves empty ones alone', () => {
    const cases: Array<[Parameters<typeof payoutFieldProblem>[0], string, boolean]> = [
      ['upiId', 'mehta.stores@okbank', true], ['upiId', 'm@b', false], ['upiId', 'mehta@1bank', false], ['upiId', '', true],
      ['ifsc', 'hdfc0001234', true], ['ifsc', 'HDFC1001234', false],
      ['accountNumber', '123456789', true], ['accountNumber', '12345678', false], ['accountNumber', '1234567890123456789', false],
    ];
    for (const [field, text, ok] of cases) expect(payoutFieldProblem(field, text) === null, `${field} ${text}`).toBe(ok);
  });

  it('fixes the state to a 15-character GSTIN whatever else is wrong with it', () => {
    expect(partyStateCode('27AAACM1234A1Z9', '24')).toBe('27');
    expect(partyStateCode('27AAACM', ' 24 ')).toBe('24');
    expect(addressStateText('27AAACM1234A1Z9', '', 'Gujarat', true)).toBe('Maharashtra');
    expect(addressStateText('', '24', ' typed ', false)).toBe('typed');
    expect(stateName('99')).toBe('99');
    expect(stateName('')).toBe('—');
    expect(defaultPartyState('transport', '', '24', '27')).toBe('');
    expect(defaultPartyState('kirana', '', '', '27')).toBe('27');
    expect(defaultPartyState('kirana', '09', '24', '27')).toBe('09');
  });
});

describe('amounts', () => {
  it('stores a supplier opening balance as what the shop owes', () => {
    expect(openingBalanceFromInput('VENDOR', '500')).toBe(-50000);
    expect(openingBalanceText('VENDOR', -50000)).toBe('500.00');
    for (const t of ['CUSTOMER', 'VENDOR', 'BOTH'] as const) expect(openingBalanceFromInput(t, '0')).toBe(0);
    expect(openingBalanceFromInput('CUSTOMER', '  ')).toBeUndefined();
    expect(openingBalanceFromInput('CUSTOMER', '-5')).toBeUndefined();
    // A balance on the unusual side shows with a minus, which the amount field does not take back.
    expect(openingBalanceText('VENDOR', 2500)).toBe('-25.00');
    expect(openingBalanceFromInput('VENDOR', openingBalanceText('VENDOR', 2500))).toBeUndefined();
    expect(balanceSide(-100)).toEqual({ who: 'you', amount: 100 });
    expect(balanceSide(0)).toEqual({ who: 'none', amount: 0 });
  });

  it('reads a party TCS rate up to 10 %', () => {
    expect(tcsRateFromInput('10')).toEqual({ bps: 1000 });
    expect(tcsRateFromInput('0')).toEqual({ bps: 0 });
    expect(tcsRateFromInput(' ')).toEqual({ bps: null });
    for (const t of ['10.01', '10.5', '1.125', 'x']) expect(tcsRateFromInput(t), t).toEqual({ problem: TCS_RATE_MESSAGE });
  });
});

describe('tag words and days', () => {
  it('switches a flag inside the tag text', () => {
    expect(setTagWord('Wholesale, Mechanic', 'mechanic', false)).toBe('Wholesale');
    expect(setTagWord('Wholesale', 'mechanic', true)).toBe('Wholesale, mechanic');
    expect(hasTagWord(' , MASON ,x', 'mason')).toBe(true);
    expect(hasTagWord('masonry', 'mason')).toBe(false);
  });

  it('gives the India day past the UTC midnight', () => {
    expect(todayIndia(new Date('2026-03-31T19:00:00Z'))).toBe('2026-04-01');
    expect(todayIndia(new Date('2026-03-31T18:00:00Z'))).toBe('2026-03-31');
  });
});

describe('a party phone', () => {
  it.each([
    ['', null], ['   ', null],
    ['9825012345', null], ['98250 12345', null], ['+91 98250-12345', null], ['09825012345', null], ['079 2658 1234', null],
    ['+14155550123', null],
    ['12345', PHONE_MESSAGE], ['+91 12345', PHONE_MESSAGE], ['0982501234', PHONE_MESSAGE], ['+91982501234', PHONE_MESSAGE],
    ['98250 1234O', PHONE_MESSAGE], ['call 9825012345', PHONE_MESSAGE], ['9825+012345', PHONE_MESSAGE],
    ['1234567890123456', PHONE_MESSAGE],
  ])('%j is %s', (phone, problem) => {
    expect(phoneProblem(phone)).toBe(problem);
  });
});
