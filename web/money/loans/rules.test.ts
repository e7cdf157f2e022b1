import { describe, expect, it } from 'vitest';
import type { BankAccount } from '../banking/types';
import { amountFieldText, cashLoanWarned, editBody, loanBody, loanChip, loanDraft, loanKindText, paymentBody, paymentDraft, rateFault } from './rules';
import type { Loan } from './types';

const account = (over: Partial<BankAccount>): BankAccount => ({
  id: 'ba_bank', name: 'HDFC Current', type: 'BANK', isActive: true, balancePaise: 0, openingBalancePaise: 0, unclearedInPaise: 0, ...over,
});
const CASH = account({ id: 'ba_cash', name: 'Counter cash', type: 'CASH' });
const BANK = account({});
const loan = (over: Partial<Loan> = {}): Loan => ({
  id: 'ln_1', lenderName: 'HDFC Bank', loanType: 'BUSINESS', status: 'ACTIVE', accountNumberLast4: null, startDate: '2026-01-31',
  annualRateBps: 1200, tenureMonths: 12, principalPaise: 10_000_000, emiPaise: 888_488, bankAccountId: null, notes: null, balance: null, ...over,
});
const filled = { ...loanDraft('2026-05-01'), lender: 'SBI', amount: '50000', rate: '10.5', tenure: '24' };

describe('the loan form', () => {
  it.each([
    ['a rate of 0 is accepted and sent as 0', { rate: '0' }, { annualRateBps: 0 }],
    ['a rate of 100 is the most', { rate: '100' }, { annualRateBps: 10000 }],
    ['100.5 does not read', { rate: '100.5' }, null],
    ['a rate of three decimals does not read', { rate: '10.125' }, null],
    ['a tenure of 0 is off', { tenure: '0' }, null],
    ['a tenure of 1000 is off', { tenure: '1000' }, null],
    ['a tenure of 999 is read, trimmed', { tenure: ' 999 ' }, { tenureMonths: 999 }],
    ['a lender of one letter is off', { lender: ' S ' }, null],
    ['three of the last digits are off', { last4: '123' }, null],
    ['four digits go, trimmed', { last4: ' 4321' }, { accountNumberLast4: '4321' }],
    ['no amount is off', { amount: '0' }, null],
  ])('%s', (_, change, sent) => {
    const body = loanBody({ ...filled, ...change });
    if (sent === null) expect(body).toBeNull();
    else expect(body).toMatchObject(sent);
  });

  it('sends the terms with the lender trimmed and leaves out what was not given', () => {
    expect(loanBody({ ...filled, lender: '  SBI  ', notes: '  ' })).toEqual({
      lenderName: 'SBI', loanType: 'BUSINESS', principalPaise: 5_000_000, annualRateBps: 1050, tenureMonths: 24, startDate: '2026-05-01',
    });
    expect(loanBody({ ...filled, accountId: 'ba_bank', notes: ' Machine ' })).toMatchObject({ bankAccountId: 'ba_bank', notes: 'Machine' });
  });

  it('says why only a typed rate that does not read is wrong', () => {
    expect(rateFault('100.5')).toBe('Enter a rate like 10.5.');
    expect(rateFault('abc')).toBe('Enter a rate like 10.5.');
    expect([rateFault(''), rateFault('0'), rateFault('10.5')]).toEqual([null, null, null]);
  });
});

describe('the cash warning', () => {
  it.each([
    [CASH, 2_000_000, true],
    [CASH, 1_999_999, false],
    [BANK, 5_000_000, false],
    [CASH, null, false],
  ])('%#: money of %s through the account', (acct, paise, warned) => {
    expect(cashLoanWarned([CASH, BANK], acct.id, paise)).toBe(warned);
  });
  it('is not shown without an account', () => expect(cashLoanWarned([CASH], '', 5_000_000)).toBe(false));
});

describe('payments and edits', () => {
  it.each([
    [1_234_500, '12345'],
    [1_234_560, '12345.6'],
    [1_234_567, '12345.67'],
    [888_488, '8884.88'],
    [100, '1'],
  ])('an EMI of %s paise starts the amount at %s', (paise, text) => expect(amountFieldText(paise)).toBe(text));

  it('starts an EMI at the EMI and a prepayment empty, from the paying account while it is offered', () => {
    expect(paymentDraft(loan({ bankAccountId: 'ba_bank' }), 'emi', [BANK], '2026-02-28')).toEqual({ amount: '8884.88', day: '2026-02-28', accountId: 'ba_bank', reference: '' });
    expect(paymentDraft(loan({ bankAccountId: 'ba_gone' }), 'prepayment', [BANK], '2026-02-28')).toMatchObject({ amount: '', accountId: '' });
  });

  it('sends the key, the account when chosen and the reference when not blank', () => {
    expect(paymentBody({ amount: '8884.88', day: '2026-02-28', accountId: '', reference: '  ' }, 'k-1'))
      .toEqual({ amountPaise: 888_488, paymentDate: '2026-02-28', idempotencyKey: 'k-1' });
    expect(paymentBody({ amount: '100', day: '2026-02-28', accountId: 'ba_bank', reference: ' NACH 12 ' }, 'k-1'))
      .toMatchObject({ bankAccountId: 'ba_bank', reference: 'NACH 12' });
    expect(paymentBody({ amount: '0', day: '2026-02-28', accountId: '', reference: '' }, 'k-1')).toBeNull();
  });

  it('sends an edit of the lender, digits, account and notes only, the notes also when empty', () => {
    expect(editBody({ lender: ' HDFC ', last4: '', accountId: '', notes: ' ' })).toEqual({ lenderName: 'HDFC', notes: '' });
    expect(editBody({ lender: 'HDFC', last4: '9876', accountId: 'ba_cash', notes: 'x' })).toEqual({ lenderName: 'HDFC', accountNumberLast4: '9876', bankAccountId: 'ba_cash', notes: 'x' });
    expect(editBody({ lender: 'H', last4: '', accountId: '', notes: '' })).toBeNull();
    expect(editBody({ lender: 'HDFC', last4: '98', accountId: '', notes: '' })).toBeNull();
  });

  it('names kinds in sentence case and a loan that is not active by its status', () => {
    expect(['TERM', 'OVERDRAFT', 'GOLD'].map(loanKindText)).toEqual(['Term', 'Overdraft', 'Gold']);
    expect([loanChip(loan()), loanChip(loan({ loanType: 'TERM', status: 'CLOSED' }))]).toEqual(['BUSINESS', 'TERM · CLOSED']);
  });
});
