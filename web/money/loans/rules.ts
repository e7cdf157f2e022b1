// The desk's rules without a screen: the kinds as people read them, the checks of the loan, edit and
// payment forms, the bodies they send, and when the cash warning shows.
import { markText, translate } from '../../i18n/translate';
import { isCashLoanTooBig } from '../../billing/warnings';
import { rupeesText, toBps, toPaise } from '../../shell/format';
import type { BankAccount } from '../banking/types';
import type { Loan, LoanBody, LoanEditBody, LoanPaymentBody } from './types';

/** Only the first rows of a long schedule are shown. */
export const SCHEDULE_ROWS_SHOWN = 24;

// The kinds' words as the form's choice shows them, for the translation tables.
export const LOAN_KIND_WORDS = [markText('Term'), markText('Vehicle'), markText('Gold'), markText('Business'), markText('Overdraft'), markText('Other')];

/** A kind in sentence case of its code: "OVERDRAFT" → "Overdraft". */
export function loanKindText(code: string): string {
  return code ? code.charAt(0) + code.slice(1).toLowerCase() : code;
}

/** The chip of a loan card: its kind code, and its status when it is not active. */
export function loanChip(loan: Pick<Loan, 'loanType' | 'status'>): string {
  return loan.status === 'ACTIVE' ? loan.loanType : `${loan.loanType} · ${loan.status}`;
}

export const isActiveLoan = (loan: Pick<Loan, 'status'>) => loan.status === 'ACTIVE';

/** Rupees for a form field without trailing zeros: 1234500 → "12345", 1234560 → "12345.6". */
export function amountFieldText(paise: number): string {
  const t = rupeesText(paise);
  return t.includes('.') ? t.replace(/0+$/, '').replace(/\.$/, '') : t;
}

/** A typed rupee amount above zero, in paise. */
export const loanAmountOf = (text: string): number | null => {
  const p = toPaise(text);
  return p !== null && p > 0 ? p : null;
};
const lenderOk = (name: string) => name.trim().length >= 2;
const last4Ok = (digits: string) => digits.trim() === '' || /^\d{4}$/.test(digits.trim());

/** The warning of money of Rs 20,000 or more taken or repaid through a cash box; it never blocks. */
export function cashLoanWarned(accounts: readonly BankAccount[], accountId: string, paise: number | null): boolean {
  const account = accounts.find((a) => a.id === accountId);
  return account?.type === 'CASH' && paise !== null && isCashLoanTooBig(paise);
}

export interface LoanDraft {
  lender: string;
  kind: string;
  amount: string;
  rate: string;
  tenure: string;
  start: string;
  last4: string;
  accountId: string;
  notes: string;
}

export const loanDraft = (today: string): LoanDraft => ({
  lender: '', kind: 'BUSINESS', amount: '', rate: '', tenure: '', start: today, last4: '', accountId: '', notes: '',
});

export function tenureOf(text: string): number | null {
  const t = text.trim();
  if (!/^\d{1,3}$/.test(t)) return null;
  const n = Number(t);
  return n > 0 ? n : null;
}

/** The line under the rate field: only a typed rate that does not read is wrong. */
export function rateFault(rate: string): string | null {
  return rate.trim() !== '' && toBps(rate) === null ? translate('Enter a rate like 10.5.') : null;
}

/** The body of a new loan, or null while a term is missing or wrong. */
export function loanBody(d: LoanDraft): LoanBody | null {
  const principalPaise = loanAmountOf(d.amount);
  const annualRateBps = toBps(d.rate);
  const tenureMonths = tenureOf(d.tenure);
  if (!lenderOk(d.lender) || principalPaise === null || annualRateBps === null || tenureMonths === null || !last4Ok(d.last4) || !d.start) return null;
  const body: LoanBody = { lenderName: d.lender.trim(), loanType: d.kind, principalPaise, annualRateBps, tenureMonths, startDate: d.start };
  if (d.last4.trim()) body.accountNumberLast4 = d.last4.trim();
  if (d.accountId) body.bankAccountId = d.accountId;
  if (d.notes.trim()) body.notes = d.notes.trim();
  return body;
}

export interface EditDraft { lender: string; last4: string; accountId: string; notes: string }

export const editDraft = (loan: Loan): EditDraft => ({
  lender: loan.lenderName, last4: loan.accountNumberLast4 ?? '', accountId: loan.bankAccountId ?? '', notes: loan.notes ?? '',
});

/** The edit's body (only the fields an edit may change), or null while the lender or digits are wrong. */
export function editBody(d: EditDraft): LoanEditBody | null {
  if (!lenderOk(d.lender) || !last4Ok(d.last4)) return null;
  const body: LoanEditBody = { lenderName: d.lender.trim(), notes: d.notes.trim() };
  if (d.last4.trim()) body.accountNumberLast4 = d.last4.trim();
  if (d.accountId) body.bankAccountId = d.accountId;
  return body;
}

export interface PaymentDraft { amount: string; day: string; accountId: string; reference: string }

/** An EMI starts at the loan's EMI, a prepayment empty; both from the loan's paying account when it is still offered. */
export function paymentDraft(loan: Loan, kind: 'emi' | 'prepayment', accounts: readonly BankAccount[], today: string): PaymentDraft {
  const linked = loan.bankAccountId && accounts.some((a) => a.id === loan.bankAccountId) ? loan.bankAccountId : '';
  return { amount: kind === 'emi' ? amountFieldText(loan.emiPaise) : '', day: today, accountId: linked, reference: '' };
}

export function paymentBody(d: PaymentDraft, idempotencyKey: string): LoanPaymentBody | null {
  const amountPaise = loanAmountOf(d.amount);
  if (amountPaise === null || !d.day) return null;
  const body: LoanPaymentBody = { amountPaise, paymentDate: d.day, idempotencyKey };
  if (d.accountId) body.bankAccountId = d.accountId;
  if (d.reference.trim()) body.reference = d.reference.trim();
  return body;
}

