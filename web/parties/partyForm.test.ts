import { describe, expect, it } from 'vitest';
import { changedFields, partyExtrasPatch, partyExtrasPayload, partyExtrasProblem, parseTags, EMPTY_EXTRAS, PERSON_PHONE_MESSAGE, UDYAM_MESSAGE } from './extras';
import { ACCOUNT_OFFLINE_MESSAGE, accountNumberChange, editorBlocker, editorFormOf, newPartyBody, newPartyForm, partyPatch } from './partyForm';

const stored = {
  id: 'c1', type: 'CUSTOMER', displayName: 'Sunrise Provision Store', gstin: '24AAACM1234A1Z5', stateCode: '24', phone: '9825012345',
  billingAddress: { line1: 'Shop 4', city: 'Ahmedabad' }, creditLimitPaise: 500000, openingBalanceDate: '2026-04-01T00:00:00.000Z',
  openingBalancePaise: 0, tags: ['wholesale'],
};
const ctx = { stored, online: true, hasServerId: true, plan: null, tradeProblem: null };

describe('the party editor', () => {
  it('sends only what changed, and nothing when nothing did', () => {
    const f = editorFormOf(stored);
    expect(partyPatch(stored, f, null, false)).toEqual({});
    expect(partyPatch(stored, { ...f, name: ' Sunrise Provision Mart ' }, null, false)).toEqual({ displayName: 'Sunrise Provision Mart' });
    expect(partyPatch(stored, { ...f, creditLimit: '' }, null, false)).toEqual({ creditLimitPaise: null });
    expect(partyPatch(stored, { ...f, extras: { ...f.extras, tags: 'wholesale, Retail' } }, null, false)).toEqual({ tags: ['wholesale', 'Retail'] });
  });

  it('treats the opening balance and its day with care', () => {
    const withOpening = { ...stored, openingBalancePaise: 5000 };
    const f = editorFormOf(withOpening);
    expect(f.opening).toBe('50.00');
    expect(f.openingDate).toBe('2026-04-01');
    expect(partyPatch(withOpening, f, null, false)).toEqual({});
    expect(partyPatch(withOpening, { ...f, opening: '' }, null, false)).toEqual({ openingBalancePaise: 0 });
    expect(partyPatch(stored, { ...editorFormOf(stored), opening: '' }, null, false)).toEqual({});
    expect(partyPatch(withOpening, { ...f, openingDate: '2026-04-02' }, null, false)).toEqual({ openingBalanceDate: '2026-04-02' });
  });

  it('holds the save for what cannot be sent', () => {
    const f = editorFormOf(stored);
    expect(editorBlocker(f, ctx)).toBeNull();
    expect(editorBlocker({ ...f, name: ' ' }, ctx)).toBe('name');
    expect(editorBlocker({ ...f, gstin: '24AAACM1234A1Z9' }, ctx)).toBe('gstin');
    // A saved GSTIN with a problem does not hold the save while it is left alone.
    const badSaved = { ...stored, gstin: '24AAACM1234A1Z9' };
    expect(editorBlocker(editorFormOf(badSaved), { ...ctx, stored: badSaved })).toBeNull();
    expect(editorBlocker({ ...f, pan: 'ABC' }, ctx)).toBe('pan');
    expect(editorBlocker({ ...f, opening: '-5' }, ctx)).toBe('opening');
    const supplier = { ...f, type: 'VENDOR' as const, accountNumber: '123456789012' };
    expect(editorBlocker(supplier, ctx)).toBeNull();
    expect(editorBlocker(supplier, { ...ctx, online: false })).toBe(ACCOUNT_OFFLINE_MESSAGE);
    expect(editorBlocker({ ...supplier, accountNumber: '', removeAccount: true }, { ...ctx, hasServerId: false })).toBe(ACCOUNT_OFFLINE_MESSAGE);
    expect(editorBlocker({ ...f, extras: { ...f.extras, udyamNumber: 'UDYAM-1' } }, ctx)).toBe('extras');
  });

  it('sends no payout change once a supplier becomes a customer', () => {
    const vendor = { ...stored, type: 'VENDOR', payoutUpiId: 'sunrise@okbank' };
    const f = { ...editorFormOf(vendor), accountNumber: '1234 5678 9012' };
    expect(accountNumberChange(f)).toBe('123456789012');
    expect(accountNumberChange({ ...f, accountNumber: '', removeAccount: true })).toBeNull();
    const asCustomer = { ...f, type: 'CUSTOMER' as const, upiId: '' };
    expect(accountNumberChange(asCustomer)).toBeUndefined();
    expect(partyPatch(vendor, asCustomer, null, false)).toEqual({ type: 'CUSTOMER' });
  });
});

describe('a new party', () => {
  it('sends only what is set, a supplier opening balance negated, the state from the GSTIN', () => {
    const f = { ...newPartyForm('VENDOR', ' Shree Traders ', '24'), gstin: '27aaacm1234a1z9', opening: '500', openingDate: '2026-04-01',
      billing: { line1: ' Plot 7 ', line2: '', city: 'Pune', state: '', pincode: '411001' }, terms: '30 days' };
    expect(newPartyBody(f, null, false)).toEqual({
      displayName: 'Shree Traders', type: 'VENDOR', gstin: '27AAACM1234A1Z9', stateCode: '27', paymentTermsDays: 30,
      billingAddress: { line1: 'Plot 7', city: 'Pune', state: 'Maharashtra', pincode: '411001' },
      openingBalancePaise: -50000, openingBalanceDate: '2026-04-01',
    });
    expect(newPartyBody(newPartyForm('CUSTOMER', 'Asha', ''), null, false)).toEqual({ displayName: 'Asha', type: 'CUSTOMER' });
  });
});

describe('extra details', () => {
  it('checks, cleans and compares them', () => {
    expect(partyExtrasProblem({ ...EMPTY_EXTRAS, udyamNumber: 'udyam-gj-01-0012345' })).toBeNull();
    expect(partyExtrasProblem({ ...EMPTY_EXTRAS, udyamNumber: 'UDYAM-GJ-1-0012345' })).toBe(UDYAM_MESSAGE);
    expect(partyExtrasProblem({ ...EMPTY_EXTRAS, persons: [{ name: 'Ravi', phone: '98250-12345', role: '' }] })).toBeNull();
    expect(partyExtrasProblem({ ...EMPTY_EXTRAS, persons: [{ name: 'Ravi', phone: '12345', role: '' }] })).toBe(PERSON_PHONE_MESSAGE);
    expect(parseTags(' a, b ,a,, ' + 'x'.repeat(50))).toEqual(['a', 'b', 'x'.repeat(40)]);
    expect(parseTags(Array.from({ length: 25 }, (_, i) => `t${i}`).join(','))).toHaveLength(20);
    const f = { ...EMPTY_EXTRAS, persons: [{ name: ' Ravi ', phone: '98250 12345', role: '' }, { name: '', phone: '', role: '' }], udyamNumber: 'udyam-gj-01-0012345' };
    expect(partyExtrasPayload(f)).toEqual({ contactPersons: [{ name: 'Ravi', phone: '9825012345', role: '' }], udyamNumber: 'UDYAM-GJ-01-0012345' });
    expect(partyExtrasPatch(EMPTY_EXTRAS)).toEqual({ aliases: null, tags: null, contactPersons: null, msmeType: null, udyamNumber: null, customFields: null });
    expect(changedFields({ tags: null, aliases: null, msmeType: 'MICRO' }, { tags: [], aliases: undefined, msmeType: 'SMALL' })).toEqual({ msmeType: 'MICRO' });
  });
});
