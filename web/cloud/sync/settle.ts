// Whether a payment kept on this computer may settle its bill in the cloud now: wait while the bill
// is not there yet, refuse what was settled already, ask the cloud when the local copy cannot tell.
import { markText } from '../../i18n/translate';
import type { LocalRow } from '../localdb';

export const BILL_GONE_TEXT = markText('The bill this cash settles is no longer on this device.');
export const BILL_NOT_SENT_TEXT = markText('The bill has not reached the server yet.');
export const BILL_REFUSED_TEXT = markText('The bill was refused — sort that out first.');
export const NOT_ISSUED_TEXT = markText('The bill is not issued yet.');
export const ALREADY_SETTLED_TEXT = markText('This bill was already settled, so the cash was not recorded a second time.');

export interface SettleDecision {
  do: 'ask' | 'wait' | 'refuse' | 'settle';
  why?: string;
  invoiceServerId?: string;
  amountPaise?: number;
  receivedPaise?: number;
}

export function cashSettlePlan(invoiceServerId: string, balanceDuePaise: number, status = 'ISSUED',
  receivedPaise: number | null = null): SettleDecision {
  if (status !== 'ISSUED') return { do: 'wait', why: NOT_ISSUED_TEXT, invoiceServerId };
  if (balanceDuePaise <= 0) return { do: 'refuse', why: ALREADY_SETTLED_TEXT, invoiceServerId };
  if (receivedPaise === null) {
    return { do: 'settle', invoiceServerId, amountPaise: balanceDuePaise, receivedPaise: balanceDuePaise };
  }
  return { do: 'settle', invoiceServerId, amountPaise: Math.min(receivedPaise, balanceDuePaise), receivedPaise };
}

export function queuedCashPlan(bill: LocalRow | null | undefined, invoiceServerId: string | null,
  receivedPaise: number | null): SettleDecision {
  if (!bill) {
    return invoiceServerId ? { do: 'ask', invoiceServerId } : { do: 'refuse', why: BILL_GONE_TEXT };
  }
  if (!bill.serverId) {
    return invoiceServerId ? { do: 'ask', invoiceServerId } : { do: 'wait', why: BILL_NOT_SENT_TEXT };
  }
  if (bill._sync === 'error') return { do: 'wait', why: BILL_REFUSED_TEXT };
  if (bill.status !== 'ISSUED' || typeof bill.balanceDuePaise !== 'number') return { do: 'ask', invoiceServerId: bill.serverId };
  return cashSettlePlan(bill.serverId, bill.balanceDuePaise, 'ISSUED', receivedPaise);
}

export function paymentAllocated(payment: Record<string, unknown> | null | undefined, invoiceId: string): boolean {
  if (!payment) return false;
  if (payment.unappliedAmountPaise === 0) return true;
  const list = payment.allocations;
  return Array.isArray(list) && list.some((a) => a && String((a as { invoiceId?: unknown }).invoiceId) === invoiceId);
}
