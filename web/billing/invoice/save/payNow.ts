// Money taken at the desk while billing: the first tender (blank = the whole bill) and at most two
// more. Every tender is a row of the local payments store that the sync sends, on- or offline.
import { markText, translate } from '../../../i18n/translate';
import { toPaise } from '../../../shell/format';
import { queueFullPayment, queuePayment } from '../../offlineBill';

export const PAY_MODES = [
  { source: 'CASH', label: markText('Cash') },
  { source: 'UPI', label: markText('UPI') },
  { source: 'CARD', label: markText('Card') },
  { source: 'BANK', label: markText('Bank') },
] as const;
export const MORE_TENDERS_MAX = 2;

export interface PayNowTender { key: number; source: string; amount: string }
export interface PayNow { on: boolean; first: PayNowTender; more: PayNowTender[] }

let lastKey = 0;
export const newTender = (source: string): PayNowTender => ({ key: ++lastKey, source, amount: '' });
export const blankPayNow = (): PayNow => ({ on: false, first: newTender('CASH'), more: [] });

/** A further tender starts with cash when the first is UPI, else with UPI. */
export const nextTenderSource = (p: PayNow): string => (p.first.source === 'UPI' ? 'CASH' : 'UPI');

export function addTender(p: PayNow): PayNow {
  return p.more.length >= MORE_TENDERS_MAX ? p : { ...p, more: [...p.more, newTender(nextTenderSource(p))] };
}

/** An amount that is not rupees, not above 0, or above the bill's total (when one is known). */
export function amountBad(text: string, totalPaise: number | null): boolean {
  const p = toPaise(text);
  return p === null || p <= 0 || (totalPaise !== null && p > totalPaise);
}

/**
 * Whether the bill may be saved with this payment. Besides each amount on its own, the tenders
 * together may not pass the bill's total: money beyond the bill is not a payment of it.
 */
export function payNowValid(p: PayNow, totalPaise: number | null): boolean {
  if (!p.on) return true;
  const firstBlank = p.first.amount.trim() === '';
  if (!firstBlank && amountBad(p.first.amount, totalPaise)) return false;
  if (p.more.length && firstBlank) return false;
  if (p.more.some((t) => amountBad(t.amount, totalPaise))) return false;
  if (totalPaise !== null && !firstBlank) {
    const sum = [p.first, ...p.more].reduce((s, t) => s + (toPaise(t.amount) ?? 0), 0);
    if (sum > totalPaise) return false;
  }
  return true;
}

/** The chip: the tenders' modes joined by " + ", then " ▾". */
export function payNowChip(p: PayNow): string {
  const label = (s: string) => translate(PAY_MODES.find((m) => m.source === s)?.label ?? s);
  return `${[p.first, ...p.more].map((t) => label(t.source)).join(' + ')} ▾`;
}

export interface PaymentQueue {
  queuePayment: typeof queuePayment;
  queueFullPayment: typeof queueFullPayment;
}
const liveQueue: PaymentQueue = { queuePayment, queueFullPayment };

/** Queues the tenders against the bill: a blank first amount settles the bill in full. */
export async function takePayments(p: PayNow, billLocalId: string, billServerId: string | null, q: PaymentQueue = liveQueue): Promise<void> {
  if (!p.on) return;
  const first = toPaise(p.first.amount);
  if (p.first.amount.trim() && first !== null) {
    await q.queuePayment({ invoiceLocalId: billLocalId, invoiceServerId: billServerId, receivedPaise: first, source: p.first.source });
  } else {
    await q.queueFullPayment(billLocalId, billServerId, p.first.source);
  }
  for (const t of p.more) {
    await q.queuePayment({ invoiceLocalId: billLocalId, invoiceServerId: billServerId, receivedPaise: toPaise(t.amount)!, source: t.source });
  }
}
