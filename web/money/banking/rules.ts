// The desk's rules without a screen: labels, the account and cheque checks, the bodies sent, and
// the few figures the desk works out itself from the cloud's records.
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney, rupeesText, toPaise } from '../../shell/format';
import type { BankAccount, BankAccountBody, BankAccountKind, Cheque, ChequeBody, ChequeDirection } from './types';

export const BANK_TXN_KIND_LABELS: Readonly<Record<string, string>> = {
  payment: markText('Money received'),
  expense: markText('Expense'),
  'supplier-payment': markText('Paid to supplier'),
  'transfer-out': markText('Transfer out'),
  'transfer-in': markText('Transfer in'),
  refund: markText('Money handed back'),
};

/** A movement kind as people read it; a kind outside the table as it comes. */
export function kindLabel(kind: string): string {
  const label = BANK_TXN_KIND_LABELS[kind];
  return label ? translate(label) : kind;
}

export const ACCOUNT_KINDS: ReadonlyArray<readonly [BankAccountKind, string]> = [
  ['BANK', markText('Bank account')],
  ['CASH', markText('Cash box')],
  ['WALLET', markText('Wallet')],
  ['CREDIT_CARD', markText('Credit card')],
];

/** The kind chip of an account card: "Credit card" for a card, the stored code for the others. */
export function kindChip(type: string): string {
  return type === 'CREDIT_CARD' ? translate('Credit card') : type;
}

/** Owed text: a balance below zero is what is owed on the card. */
export function cardOwedText(paise: number): string {
  return paise < 0 ? translateWith('You owe {0}', formatMoney(-paise)) : formatMoney(paise);
}

// ---- the account form ----------------------------------------------------------------------------

export interface AccountDraft {
  name: string;
  type: BankAccountKind;
  bankName: string;
  branch: string;
  accountNumber: string;
  ifsc: string;
  opening: string;
  openingDate: string;
  notes: string;
}

export const hasBank = (type: BankAccountKind) => type !== 'CASH';
export const hasNumber = (type: BankAccountKind) => type === 'BANK' || type === 'WALLET';

const ACCOUNT_NUMBER = /^\d{6,20}$/;
const IFSC = /^[A-Za-z]{4}0[A-Za-z0-9]{6}$/;

/** An account number as typed, its blanks taken out. */
export const accountNumberTyped = (typed: string) => typed.replace(/\s+/g, '');

export interface AccountFaults {
  name: boolean;
  accountNumber: string | null;
  ifsc: string | null;
  opening: string | null;
}

export function accountFaults(d: AccountDraft): AccountFaults {
  const number = hasNumber(d.type) ? accountNumberTyped(d.accountNumber) : '';
  const ifsc = hasNumber(d.type) ? d.ifsc.trim() : '';
  const opening = d.opening.trim();
  return {
    name: d.name.trim() === '',
    accountNumber: number !== '' && !ACCOUNT_NUMBER.test(number) ? markText('6 to 20 digits.') : null,
    ifsc: ifsc !== '' && !IFSC.test(ifsc) ? markText('Not an IFSC code.') : null,
    opening: opening !== '' && toPaise(opening) === null ? markText('Enter an amount like 25000 or 25000.50.') : null,
  };
}

export const accountReady = (f: AccountFaults) => !f.name && !f.accountNumber && !f.ifsc && !f.opening;

/** The body of a checked draft. A card's owed amount goes out negative; a blank number sends nothing. */
export function accountBody(d: AccountDraft): BankAccountBody {
  const typed = toPaise(d.opening.trim() || '0') ?? 0;
  const body: BankAccountBody = {
    name: d.name.trim(),
    type: d.type,
    openingBalancePaise: d.type === 'CREDIT_CARD' && typed !== 0 ? -typed : typed,
    openingBalanceDate: d.openingDate,
  };
  if (hasBank(d.type) && d.bankName.trim()) body.bankName = d.bankName.trim();
  if (hasBank(d.type) && d.branch.trim()) body.branch = d.branch.trim();
  if (hasNumber(d.type)) {
    const number = accountNumberTyped(d.accountNumber);
    if (number) body.accountNumber = number;
    if (d.ifsc.trim()) body.ifsc = d.ifsc.trim().toUpperCase();
  }
  if (d.notes.trim()) body.notes = d.notes.trim();
  return body;
}

/** The form's start: empty for a new account; the saved fields, but never the number, for an edit. */
export function accountDraft(account: BankAccount | null, today: string): AccountDraft {
  if (!account) {
    return { name: '', type: 'BANK', bankName: '', branch: '', accountNumber: '', ifsc: '', opening: '', openingDate: today, notes: '' };
  }
  const type = (ACCOUNT_KINDS.some(([k]) => k === account.type) ? account.type : 'BANK') as BankAccountKind;
  const opening = type === 'CREDIT_CARD' ? -account.openingBalancePaise : account.openingBalancePaise;
  return {
    name: account.name,
    type,
    bankName: account.bankName ?? '',
    branch: account.branch ?? '',
    accountNumber: '',
    ifsc: '',
    opening: opening === 0 ? '' : rupeesText(opening),
    openingDate: account.openingBalanceDate ? account.openingBalanceDate.slice(0, 10) : today,
    notes: account.notes ?? '',
  };
}

// ---- accounts on the desk ------------------------------------------------------------------------

export const activeAccounts = (accounts: readonly BankAccount[]) => accounts.filter((a) => a.isActive);

/** The note under the bank balance: the bank names (or names) of the first three active bank accounts. */
export function bankNote(accounts: readonly BankAccount[]): string {
  const banks = activeAccounts(accounts).filter((a) => a.type === 'BANK').slice(0, 3);
  if (banks.length === 0) return translate('no bank accounts yet');
  return banks.map((a) => a.bankName || a.name).join(' · ');
}

/** Where an account is kept: its bank (and branch, when asked), "Cash box" for cash, else "—". */
export function placeOf(account: BankAccount, withBranch = false): string {
  if (account.type === 'CASH') return translate('Cash box');
  const parts = withBranch ? [account.bankName, account.branch] : [account.bankName];
  const shown = parts.filter((p): p is string => Boolean(p));
  return shown.length ? shown.join(' · ') : '—';
}

// ---- moving money --------------------------------------------------------------------------------

/** The first pair a new transfer form shows: to a preset card from the first other non-card account. */
export function transferStart(accounts: readonly BankAccount[], cardId?: string | null): { from: string; to: string } {
  const active = activeAccounts(accounts);
  if (cardId && active.some((a) => a.id === cardId)) {
    const from = active.find((a) => a.id !== cardId && a.type !== 'CREDIT_CARD');
    return { from: from?.id ?? '', to: cardId };
  }
  return { from: active[0]?.id ?? '', to: active[1]?.id ?? '' };
}

/** True when the transfer would take a non-card source below zero in the books; it never blocks. */
export function takesBelowZero(source: BankAccount | undefined, amountPaise: number | null): boolean {
  return Boolean(source && source.type !== 'CREDIT_CARD' && amountPaise !== null && amountPaise > source.balancePaise);
}

/** The chosen day at noon, local time, as a moment: the day stays the same in any zone nearby. */
export function noonOf(day: string): string {
  const [y, m, d] = day.split('-').map(Number);
  return new Date(y, (m ?? 1) - 1, d ?? 1, 12, 0, 0, 0).toISOString();
}

// ---- cheques -------------------------------------------------------------------------------------

export const CHEQUE_FILTERS = ['PENDING', 'CLEARED', 'BOUNCED', 'ALL'] as const;
export type ChequeFilter = (typeof CHEQUE_FILTERS)[number];

const STATUS_WORDS: Readonly<Record<string, readonly [string, string]>> = {
  PENDING: [markText('Pending'), markText('pending')],
  CLEARED: [markText('Cleared'), markText('cleared')],
  BOUNCED: [markText('Bounced'), markText('bounced')],
  CANCELLED: [markText('Cancelled'), markText('cancelled')],
};

/** A status in sentence case ("Pending"), or in lower case for the middle of a sentence. */
export function statusWord(status: string, lower = false): string {
  const words = STATUS_WORDS[status];
  if (words) return translate(words[lower ? 1 : 0]);
  const plain = status.toLowerCase().replace(/_/g, ' ');
  return lower ? plain : plain.charAt(0).toUpperCase() + plain.slice(1);
}

export const isOpenCheque = (c: Pick<Cheque, 'status'>) => !['CLEARED', 'BOUNCED', 'CANCELLED'].includes(c.status);

/** The pill of a cheque: post-dated while open and dated after today, else its status. */
export function chequePill(c: Cheque, today: string): { text: string; tone: string } {
  const tone = c.status === 'CLEARED' ? 'paid' : c.status === 'BOUNCED' ? 'overdue' : 'partial';
  const postDated = isOpenCheque(c) && c.chequeDate.slice(0, 10) > today;
  return { text: postDated ? translate('Post-dated') : statusWord(c.status), tone };
}

export const chequeShown = (c: Cheque, filter: ChequeFilter) => filter === 'ALL' || c.status === filter;

export const MIN_BOUNCE_REASON = 3;
export const bounceReasonReady = (reason: string) => reason.trim().length >= MIN_BOUNCE_REASON;

const CHEQUE_NUMBER = /^[A-Za-z0-9-]{1,20}$/;

export interface ChequeDraft {
  direction: ChequeDirection;
  chequeNumber: string;
  partyName: string;
  amount: string;
  chequeDate: string;
  bankAccountId: string;
}

export function chequeReady(d: ChequeDraft): boolean {
  const amount = toPaise(d.amount);
  return CHEQUE_NUMBER.test(d.chequeNumber) && amount !== null && amount > 0 && d.chequeDate !== '';
}

export function chequeBody(d: ChequeDraft): ChequeBody {
  const body: ChequeBody = { direction: d.direction, chequeNumber: d.chequeNumber.trim(), amountPaise: toPaise(d.amount) ?? 0, chequeDate: d.chequeDate };
  if (d.partyName.trim()) body.partyName = d.partyName.trim();
  if (d.bankAccountId) body.bankAccountId = d.bankAccountId;
  return body;
}
