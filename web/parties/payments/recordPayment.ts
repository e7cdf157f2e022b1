// Money received from a party: the body sent to the cloud, what the form must hold back, and one
// submission carried across retries so a lost reply never records or allocates a payment twice.
import { translate } from '../../i18n/translate';
import { toPaise } from '../../shell/format';
import { newIdempotencyKey } from '../../cloud/ids';
import { isOfflineError } from '../../cloud/errors';
import { OPENING_BALANCE_KEY, type PartyDue, type PaymentAllocation, type TypedAllocations } from '../dues';
import type { TdsPart } from '../tds';

export const PAYMENT_SOURCES = ['CASH', 'UPI', 'BANK', 'CARD', 'CHEQUE', 'OTHER'] as const;
export type PaymentSource = typeof PAYMENT_SOURCES[number];
export const SOURCE_LABELS: Record<PaymentSource, string> = {
  CASH: 'Cash', UPI: 'UPI', BANK: 'Bank transfer', CARD: 'Card', CHEQUE: 'Cheque', OTHER: 'Other',
};
const ALWAYS_SHOWN: readonly PaymentSource[] = ['CASH', 'UPI', 'OTHER'];
export const CASH_LIMIT_PAISE = 20_000_000;
export const CHEQUE_BANK_MAX = 60;

export interface RecordPaymentPrefill {
  contactId?: string;
  amountPaise?: number;
  source?: string;
  reference?: string;
  /** A bill to settle first (a bill's "Receive payment"). */
  invoiceId?: string;
}

export function isSource(s: unknown): s is PaymentSource {
  return typeof s === 'string' && (PAYMENT_SOURCES as readonly string[]).includes(s);
}

/** Cash, UPI and Other always; the rest when the shop turned them on, or when it is the mode in use. */
export function visibleSources(prefOn: (key: string) => boolean, current: string): PaymentSource[] {
  return PAYMENT_SOURCES.filter((s) => ALWAYS_SHOWN.includes(s) || s === current || prefOn(`pay.${s}`));
}

export interface TypedReading {
  settledPaise: number;
  /** Keys whose text is not blank and cannot be read as money. */
  unreadable: string[];
}

/** The sum of what was typed against the dues; unreadable amounts are named so saving can stop. */
export function readTyped(typed: TypedAllocations): TypedReading {
  let settledPaise = 0;
  const unreadable: string[] = [];
  for (const [key, text] of typed) {
    if (!text.trim()) continue;
    const p = toPaise(text);
    if (p === null || p < 0) unreadable.push(key);
    else settledPaise += p;
  }
  return { settledPaise, unreadable };
}

export interface PaymentForm {
  contactId: string;
  payerName: string;
  source: PaymentSource;
  amountPaise: number;
  receivedOn: string;
  today: string;
  reference: string;
  bankAccountId: string;
  chequeDate: string;
  chequeBank: string;
  tds: TdsPart | null;
}

export function paymentBody(f: PaymentForm, bills: readonly PaymentAllocation[]): Record<string, unknown> {
  const body: Record<string, unknown> = { source: f.source, amountPaise: f.amountPaise };
  if (f.contactId) {
    body.contactId = f.contactId;
    if (f.payerName) body.payerName = f.payerName;
  }
  if (f.receivedOn && f.receivedOn !== f.today) body.receivedAt = f.receivedOn;
  if (f.reference.trim()) body.reference = f.reference.trim();
  if (f.bankAccountId) body.bankAccountId = f.bankAccountId;
  if (f.source === 'CHEQUE') {
    if (f.chequeDate) body.chequeDate = f.chequeDate;
    if (f.chequeBank.trim()) body.chequeBank = f.chequeBank.trim().slice(0, CHEQUE_BANK_MAX);
  }
  if (f.source === 'CASH' && bills.length) body.forInvoices = bills.map((a) => ({ invoiceId: a.invoiceId, amountPaise: a.amountPaise }));
  if (f.tds) Object.assign(body, f.tds);
  return body;
}

export function allocationBody(bills: readonly PaymentAllocation[], openingPaise: number): Record<string, unknown> | null {
  if (!bills.length && openingPaise <= 0) return null;
  const body: Record<string, unknown> = { allocations: bills.map((a) => ({ invoiceId: a.invoiceId, amountPaise: a.amountPaise })) };
  if (openingPaise > 0) body.openingBalancePaise = openingPaise;
  return body;
}

/** The note shown while typing a cash amount that reaches the one-day limit; it never blocks. */
export function cashTypingWarning(source: string, amountPaise: number | null, jeweller: boolean): string | null {
  if (source !== 'CASH' || amountPaise == null || amountPaise <= 0 || amountPaise < CASH_LIMIT_PAISE) return null;
  return jeweller
    ? translate('Cash of ₹2,00,000 or more on one bill is not allowed (Income-tax section 269ST). Take the rest by UPI, card, cheque or bank transfer.')
    : translate('Cash of ₹2,00,000 or more from one customer in a day is not allowed (Income-tax section 269ST). This is a warning; take it by bank, UPI or cheque. Ask your CA.');
}

/** The bills being settled with their tax figures, for the TDS base; none when any is not a known bill. */
export function tdsBillsOf(typed: TypedAllocations, bills: ReadonlyArray<{ id: string; totalPaise: number; totalTaxPaise?: number | null }>):
  Array<{ taxablePaise: number; totalPaise: number }> | null {
  const out: Array<{ taxablePaise: number; totalPaise: number }> = [];
  for (const [key, text] of typed) {
    const p = toPaise(text);
    if (p === null || p <= 0) continue;
    if (key === OPENING_BALANCE_KEY) return null;
    const b = bills.find((x) => x.id === key);
    if (!b || typeof b.totalTaxPaise !== 'number') return null;
    out.push({ taxablePaise: b.totalPaise - b.totalTaxPaise, totalPaise: b.totalPaise });
  }
  return out.length ? out : null;
}

/** Prefill of a bill to settle: its due, or the prefilled amount when that is less. */
export function presetAllocation(dues: readonly PartyDue[], invoiceId: string | undefined, amountPaise: number | null): { key: string; paise: number } | null {
  if (!invoiceId) return null;
  const due = dues.find((d) => d.invoiceId === invoiceId);
  if (!due) return null;
  return { key: due.key, paise: amountPaise == null ? due.duePaise : Math.min(amountPaise, due.duePaise) };
}

// ---- one submission across retries ----

export interface Submission {
  createText: string;
  createKey: string;
  /** Set once the cloud answered the create: pressing again only retries the allocation. */
  payment: Record<string, unknown> | null;
  allocText: string | null;
  allocKey: string | null;
  allocated: boolean;
}

/**
 * The submission for a press of the button: the same body as the last unfinished one keeps its
 * keys (and its created payment); any other body starts afresh.
 */
export function submissionFor(prev: Submission | null, create: Record<string, unknown>, alloc: Record<string, unknown> | null,
  key: () => string = newIdempotencyKey): Submission {
  const createText = JSON.stringify(create);
  const allocText = alloc ? JSON.stringify(alloc) : null;
  if (prev && !prev.allocated && prev.createText === createText) {
    const sameAlloc = prev.allocText === allocText;
    return { ...prev, allocText, allocKey: allocText ? (sameAlloc && prev.allocKey ? prev.allocKey : key()) : null };
  }
  return { createText, createKey: key(), payment: null, allocText, allocKey: allocText ? key() : null, allocated: false };
}

export interface PaymentCalls {
  create(body: Record<string, unknown>, key: string): Promise<Record<string, unknown>>;
  allocate(paymentId: string, body: Record<string, unknown>, key: string): Promise<unknown>;
}

export interface Recorded { payment: Record<string, unknown>; allocation: unknown }

/**
 * Creates the payment (unless this submission already did) and allocates it. `onStep` receives
 * the submission after each step the cloud confirmed, so a failure later keeps what was done.
 */
export async function runSubmission(sub: Submission, calls: PaymentCalls, onStep: (s: Submission) => void): Promise<Recorded> {
  let s = sub;
  if (!s.payment) {
    const payment = await calls.create(JSON.parse(s.createText), s.createKey);
    if (typeof payment?.id !== 'string' || !payment.id) throw new Error(translate('Could not record that payment'));
    s = { ...s, payment };
    onStep(s);
  }
  let allocation: unknown = null;
  if (s.allocText && s.allocKey) allocation = await calls.allocate(String(s.payment!.id), JSON.parse(s.allocText), s.allocKey);
  s = { ...s, allocated: true };
  onStep(s);
  return { payment: s.payment!, allocation };
}

/**
 * The error line of a press that failed. Without a connection nothing on this screen is kept for
 * later, so the line says the payment was not recorded (or, once created, not yet set against the
 * bills) rather than the connection's own text, which speaks of bills kept on this computer.
 */
export function recordFailureText(error: unknown, created: boolean): string {
  if (isOfflineError(error)) {
    return translate(created
      ? 'The payment is recorded, but the connection dropped before it was set against the bills. Press again once you are online, or match it in the payments inbox.'
      : 'This payment was not recorded: recording a payment needs a connection. What you typed is still here — press again once you are online.');
  }
  const msg = error instanceof Error && error.message ? error.message : translate('Could not record that payment');
  return created
    ? `${msg} ${translate('The payment is recorded but not yet set against the bills. Press again to retry, or match it in the payments inbox.')}`
    : msg;
}
