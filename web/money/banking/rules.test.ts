import { describe, expect, it } from 'vitest';
import {
  accountBody, accountDraft, accountFaults, accountNumberTyped, accountReady, bounceReasonReady, cardOwedText, chequePill, kindLabel,
  noonOf, takesBelowZero, transferStart, type AccountDraft,
} from './rules';
import type { BankAccount, Cheque } from './types';

const draft = (over: Partial<AccountDraft> = {}): AccountDraft => ({ ...accountDraft(null, '2026-04-01'), name: 'HDFC Current', ...over });
const account = (over: Partial<BankAccount>): BankAccount => ({
  id: 'a', name: 'A', type: 'BANK', isActive: true, balancePaise: 0, openingBalancePaise: 0, unclearedInPaise: 0, ...over,
});

describe('the account form checks', () => {
  it.each([
    ['12345', '6 to 20 digits.'],
    ['123456', null],
    ['1'.repeat(20), null],
    ['1'.repeat(21), '6 to 20 digits.'],
    ['12345a', '6 to 20 digits.'],
    ['', null],
  ])('account number %s → %s', (n, fault) => {
    expect(accountFaults(draft({ accountNumber: n })).accountNumber).toBe(fault);
  });

  it.each([
    ['HDFC0001234', null],
    ['hdfc0001234', null],
    [' sbin0abc123 ', null],
    ['HDFC1001234', 'Not an IFSC code.'],
    ['HDF00001234', 'Not an IFSC code.'],
    ['HDFC000123', 'Not an IFSC code.'],
  ])('IFSC %s → %s', (ifsc, fault) => {
    expect(accountFaults(draft({ ifsc })).ifsc).toBe(fault);
  });

  it('takes the blanks out of a typed number, and checks neither number nor IFSC where the kind has none', () => {
    expect(accountNumberTyped(' 1234 5678\t90 ')).toBe('1234567890');
    const card = draft({ type: 'CREDIT_CARD', accountNumber: '12', ifsc: 'x' });
    expect(accountReady(accountFaults(card))).toBe(true);
    expect(accountBody(card)).not.toHaveProperty('accountNumber');
    expect(accountBody(card)).not.toHaveProperty('ifsc');
  });

  it.each([
    ['', null, 0],
    ['25000', null, 2_500_000],
    ['25000.5', null, 2_500_050],
    ['25,000', 'Enter an amount like 25000 or 25000.50.', null],
    ['-5', 'Enter an amount like 25000 or 25000.50.', null],
  ])('opening %s', (opening, fault, paise) => {
    const d = draft({ opening });
    expect(accountFaults(d).opening).toBe(fault);
    if (paise !== null) expect(accountBody(d).openingBalancePaise).toBe(paise);
  });

  it('refuses a blank name', () => {
    expect(accountReady(accountFaults(draft({ name: '  ' })))).toBe(false);
  });
});

describe('the account body', () => {
  it('trims, upper-cases the IFSC and leaves blanks out', () => {
    expect(accountBody(draft({ name: ' Main ', bankName: ' HDFC Bank ', branch: ' ', accountNumber: '123456', ifsc: ' hdfc0001234 ', notes: ' ' })))
      .toEqual({ name: 'Main', type: 'BANK', bankName: 'HDFC Bank', accountNumber: '123456', ifsc: 'HDFC0001234', openingBalancePaise: 0, openingBalanceDate: '2026-04-01' });
  });

  it('sends what a credit card owes negative, and shows it back with the sign turned', () => {
    expect(accountBody(draft({ type: 'CREDIT_CARD', opening: '5000' })).openingBalancePaise).toBe(-500000);
    const saved = account({ type: 'CREDIT_CARD', openingBalancePaise: -500000, openingBalanceDate: '2026-01-05T00:00:00.000Z' });
    expect(accountDraft(saved, '2026-04-01')).toMatchObject({ opening: '5000.00', openingDate: '2026-01-05', accountNumber: '' });
  });

  it('a cash box sends no bank, branch or number typed before its kind was chosen', () => {
    const body = accountBody(draft({ type: 'CASH', bankName: 'HDFC', branch: 'Fort', accountNumber: '123456', ifsc: 'HDFC0001234' }));
    expect(Object.keys(body).sort()).toEqual(['name', 'openingBalanceDate', 'openingBalancePaise', 'type']);
  });
});

describe('the desk figures and texts', () => {
  it.each([
    [-500000, 'You owe ₹5,000.00'],
    [0, '₹0.00'],
    [1250, '₹12.50'],
  ])('owed text of %s', (paise, text) => expect(cardOwedText(paise)).toBe(text));

  it('labels a known movement kind and shows another as it comes', () => {
    expect(kindLabel('supplier-payment')).toBe('Paid to supplier');
    expect(kindLabel('loan-emi')).toBe('loan-emi');
  });
});

describe('moving money', () => {
  const cash = account({ id: 'cash', type: 'CASH', balancePaise: 1000 });
  const bank = account({ id: 'bank', balancePaise: 5000 });
  const card = account({ id: 'card', type: 'CREDIT_CARD', balancePaise: -2000 });
  const shut = account({ id: 'shut', isActive: false });

  it('starts from the first two active accounts, or pays a card from the first account that is no card', () => {
    expect(transferStart([shut, cash, bank, card])).toEqual({ from: 'cash', to: 'bank' });
    expect(transferStart([card, shut, bank, cash], 'card')).toEqual({ from: 'bank', to: 'card' });
    expect(transferStart([card, account({ id: 'card2', type: 'CREDIT_CARD' })], 'card')).toEqual({ from: '', to: 'card' });
  });

  it.each([
    [bank, 5001, true],
    [bank, 5000, false],
    [card, 999_999, false],
    [bank, null, false],
  ])('takes %o below zero with %s: %s', (source, paise, below) => expect(takesBelowZero(source, paise)).toBe(below));

  it('sends the chosen day at local noon', () => {
    const at = new Date(noonOf('2026-03-31'));
    expect([at.getFullYear(), at.getMonth(), at.getDate(), at.getHours()]).toEqual([2026, 2, 31, 12]);
  });
});

describe('cheques', () => {
  const cheque = (over: Partial<Cheque>): Cheque => ({ id: 'c', direction: 'INBOUND', amountPaise: 100, chequeDate: '2026-04-02', status: 'PENDING', ...over });
  it.each([
    [{}, 'Post-dated', 'partial'],
    [{ chequeDate: '2026-04-01' }, 'Pending', 'partial'],
    [{ status: 'CLEARED' }, 'Cleared', 'paid'],
    [{ status: 'BOUNCED' }, 'Bounced', 'overdue'],
    [{ status: 'CANCELLED' }, 'Cancelled', 'partial'],
  ] as const)('%o on 2026-04-01 → %s', (over, text, tone) => {
    expect(chequePill(cheque(over), '2026-04-01')).toEqual({ text, tone });
  });

  it('needs a bounce reason of three characters once trimmed', () => {
    expect([' ab ', 'abc', '  a b ', '     '].map(bounceReasonReady)).toEqual([false, true, true, false]);
  });
});
