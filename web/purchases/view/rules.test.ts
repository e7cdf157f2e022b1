// The view's own reckoning: the credit notes and their dates, the pay form's holds, the bodies sent.
import { describe, expect, it } from 'vitest';
import type { PurchaseBill } from '../model/bill';
import { claimByYear, correctionBody, correctionFormOf, creditNotes, firstPayPaise, payBlock, paymentBody, type PayForm } from './rules';

const tr = (t: string) => t;
const trWith = (t: string, ...v: unknown[]) => t.replace(/\{(\d)\}/g, (_, i) => String(v[Number(i)]));
const bill = (over: Partial<PurchaseBill> = {}): PurchaseBill => ({
  id: 'pb1', billNumber: 'ST/9', billDate: '2026-04-15', vendorName: 'Shree Traders', vendorGstin: '24AAACS1234F1ZY', lines: [],
  subtotalPaise: 10000, inputGstPaise: 1800, totalPaise: 11800, payablePaise: 11800, paidPaise: 0, ...over,
});

describe('the credit notes', () => {
  it.each([
    ['2026-03-15', 2026], ['2026-04-15', 2027], ['2026-12-31', 2027], ['2027-01-01', 2027],
  ])('a bill dated %s is claimed by 30 Nov %i', (day, year) => {
    expect(claimByYear(day)).toBe(year);
  });

  it('counts the 180 days down while something is owed, and says when they are gone', () => {
    expect(creditNotes(bill({ in2b: 'NOT_YET' }), '2026-04-25', tr, trWith)).toEqual([
      'Not in 2B yet: the credit can be claimed only once the supplier files it and it shows in your GSTR-2B',
      'Pay the supplier within 170 day(s) or the credit must be added back (180-day rule)',
      'Last date to claim this credit: 30 Nov 2027',
    ]);
    expect(creditNotes(bill(), '2026-10-12', tr, trWith)[0]).toBe('Pay the supplier within 0 day(s) or the credit must be added back (180-day rule)');
    expect(creditNotes(bill(), '2026-10-13', tr, trWith)[0]).toMatch(/^More than 180 days unpaid/);
    expect(creditNotes(bill({ payablePaise: 0 }), '2027-10-14', tr, trWith)).toEqual(['Last date to claim this credit: 30 Nov 2027']);
  });

  it.each([
    ['under reverse charge', { reverseCharge: true }],
    ['with the credit blocked', { itcBlockedClause: 'owner' }],
    ['with no input GST', { inputGstPaise: 0 }],
  ])('says nothing %s', (_why, over) => {
    expect(creditNotes(bill({ in2b: 'NOT_YET', ...over }), '2026-04-20', tr, trWith)).toEqual([]);
  });
});

describe('the pay form', () => {
  const form = (amountText: string, tds: PayForm['tds'] = null): PayForm => ({ amountText, mode: 'UPI', bankAccountId: '', reference: '', tds });
  it.each([
    ['118.00', null], ['118.01', 'over'], ['0', 'amount'], ['', 'amount'], ['1,00', null], ['12.345', 'amount'],
  ] as const)('%s against ₹118.00 owed: %s', (text, want) => {
    expect(payBlock(form(text), 11800)).toBe(want);
  });
  it('waits for the TDS panel', () => {
    expect(payBlock(form('100', 'pending'), 11800)).toBe('tds');
  });
  it('sends the trimmed reference, the account and the TDS part only when given', () => {
    expect(paymentBody({ ...form('100'), reference: '  ' })).toEqual({ amountPaise: 10000, mode: 'UPI' });
    expect(paymentBody({ amountText: '100', mode: 'BANK', bankAccountId: 'ba1', reference: ' UTR9 ',
      tds: { tdsSection: '194C', tdsPaise: 100 } as never })).toEqual({
      amountPaise: 10000, mode: 'BANK', bankAccountId: 'ba1', reference: 'UTR9', tdsSection: '194C', tdsPaise: 100 });
  });
  it.each([
    [5000, 5000], [11800, 11800], [20000, 11800], [0, 11800], ['abc', 11800], [undefined, 11800],
  ])('a route asking for %s opens the form at %i', (asked, want) => {
    expect(firstPayPaise(11800, asked)).toBe(want);
  });
});

describe('the correction', () => {
  it('clears a blank number and due date, leaves out a blank name, and sends the clause only with BLOCK', () => {
    const f = { ...correctionFormOf(bill({ itcDecision: 'BLOCK', itcBlockedClause: '17(5)(g)' })), vendorName: ' ', billNumber: ' ', dueDate: '' };
    expect(correctionBody(f, false)).toEqual({ billNumber: null, dueDate: null, itcDecision: 'BLOCK', itcClause: '17(5)(g)' });
    expect(correctionBody({ ...f, itcChoice: '' }, false)).toEqual({ billNumber: null, dueDate: null, itcDecision: null });
  });
  it('sends no credit choice under reverse charge', () => {
    expect(correctionBody(correctionFormOf(bill({ dueDate: '2026-05-01T00:00:00Z' })), true))
      .toEqual({ vendorName: 'Shree Traders', billNumber: 'ST/9', dueDate: '2026-05-01' });
  });
  it('starts a BLOCK choice from the saved clause, any other from "owner"', () => {
    expect(correctionFormOf(bill({ itcDecision: 'BLOCK', itcBlockedClause: '17(5)(a)' })).itcClause).toBe('17(5)(a)');
    expect(correctionFormOf(bill({ itcDecision: 'ALLOW', itcBlockedClause: '17(5)(a)' })).itcClause).toBe('owner');
  });
});
