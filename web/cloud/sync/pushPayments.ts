// Sending the money taken offline: each payment settles its bill once the bill is in the cloud, as
// the settle plan decides, and is never recorded twice.
import { errorCode, isPushRefusal } from '../api';
import { getInvoice } from '../endpoints/invoices';
import { allocatePayment, cancelPayment, createPayment, getPayment } from '../endpoints/payments';
import { paymentSendKeys } from '../ids';
import { checkpointServerId, get, type LocalRow, markError, markSynced, pending, putRows } from '../localdb';
import { numberOf, serverIdOf } from './billBody';
import { isText as text, type PushResult } from './push';
import { type BillGate, pushLanes } from './pushBills';
import { cashSettlePlan, paymentAllocated, queuedCashPlan, type SettleDecision } from './settle';

async function decide(payment: LocalRow): Promise<SettleDecision> {
  const bill = text(payment.invoiceLocalId) ? await get('invoices', payment.invoiceLocalId) : undefined;
  const received = typeof payment.receivedPaise === 'number' ? payment.receivedPaise : null;
  const first = queuedCashPlan(bill, text(payment.invoiceServerId) ? payment.invoiceServerId : null, received);
  if (first.do !== 'ask') return first;
  const remote = await getInvoice(first.invoiceServerId!);
  const balance = typeof remote.balanceDuePaise === 'number' ? remote.balanceDuePaise : 0;
  return cashSettlePlan(first.invoiceServerId!, balance, text(remote.status) ? remote.status : '', received);
}

/** The first plan a payment was sent with: create body and allocation, kept so that a retry under
 *  the same keys sends the same bodies (the cloud replays the first answer). */
type PaymentAttempt = { invoiceId: string; amountPaise: number; body: Record<string, unknown> };

function storedAttempt(p: LocalRow): PaymentAttempt | null {
  const a = p._attempt as Partial<PaymentAttempt> | null | undefined;
  if (!a || typeof a !== 'object' || !text(a.invoiceId) || typeof a.amountPaise !== 'number') return null;
  if (!a.body || typeof a.body !== 'object') return null;
  return a as PaymentAttempt;
}

// The counter says which cloud shift a payment belongs to: null for none, undefined while its
// shift is not recorded yet (the payment then waits, so it is never sent without its shift).
const namedShift = (p: LocalRow): string | null | undefined => (text(p.counterSessionId) && p.counterSessionId ? p.counterSessionId
  : text(p.counterShiftLocalId) && p.counterShiftLocalId ? undefined : null);
let shiftOfPayment = namedShift;

export function setPaymentShiftResolver(fn: ((p: LocalRow) => string | null | undefined) | null): void {
  shiftOfPayment = fn ?? namedShift;
}

async function planPayment(p: LocalRow, d: SettleDecision, bill: LocalRow | undefined): Promise<PaymentAttempt> {
  const invoiceId = d.invoiceServerId!;
  const source = text(p.source) && p.source !== '' ? p.source : 'CASH';
  const body: Record<string, unknown> = { source, amountPaise: d.receivedPaise };
  if (text(bill?.contactId)) body.contactId = bill!.contactId;
  else if (bill?.contactLocalId) {
    const c = await serverIdOf('contacts', bill.contactLocalId);
    if (c) body.contactId = c;
  }
  if (p.reference) body.reference = p.reference;
  if (p.bankAccountId) body.bankAccountId = p.bankAccountId;
  const shift = shiftOfPayment(p);
  if (shift) body.counterSessionId = shift;
  if (text(p.storeId)) body.storeId = p.storeId;
  if (p.receivedAt) body.receivedAt = String(p.receivedAt);
  if (source === 'CASH') body.forInvoices = [{ invoiceId, amountPaise: d.amountPaise }];
  return { invoiceId, amountPaise: d.amountPaise!, body };
}

type PaymentStep = 'next' | 'stop';

async function sendPayment(p: LocalRow, result: PushResult): Promise<PaymentStep> {
  try {
    // Once a payment has been sent, its plan is fixed: the cloud may hold the create or the
    // allocation already (an answer lost on the way), and then the bill reads as settled.
    let attempt = storedAttempt(p);
    const bill = text(p.invoiceLocalId) ? await get('invoices', p.invoiceLocalId) : undefined;
    if (!attempt) {
      if (shiftOfPayment(p) === undefined) return 'next';
      const d = await decide(p);
      if (d.do === 'wait') return 'next';
      if (d.do === 'refuse') {
        await markError('payments', p.id, d.why ?? '');
        result.refused += 1;
        return 'next';
      }
      attempt = await planPayment(p, d, bill);
      const now = await get('payments', p.id);
      if (now) await putRows('payments', [{ ...now, _attempt: attempt }]);
    }
    const invoiceId = attempt.invoiceId;
    let serverId = p.serverId ?? null;
    if (!serverId) {
      const created = await createPayment(attempt.body, paymentSendKeys(p.id).create);
      serverId = String(created.id);
      await checkpointServerId('payments', p.id, serverId);
    }
    try {
      await allocatePayment(serverId, [{ invoiceId, amountPaise: attempt.amountPaise }], paymentSendKeys(p.id).allocate);
    } catch (error) {
      if (!isPushRefusal(error)) throw error;
      let read: Record<string, unknown> | null = null;
      try { read = await getPayment(serverId); } catch { /* unread: not allocated */ }
      if (!paymentAllocated(read, invoiceId)) {
        const code = errorCode(error);
        if (read && (code === 'CASH_LIMIT' || code === 'CASH_LIMIT_DAY')) {
          try { await cancelPayment(serverId, `Refused: ${(error as Error).message}`); } catch { /* the mark below stands */ }
        }
        await markError('payments', p.id, (error as Error).message);
        result.refused += 1;
        return 'next';
      }
    }
    if (bill) {
      try {
        const now = await getInvoice(invoiceId);
        await markSynced('invoices', bill.id, bill.serverId ?? invoiceId, {
          balanceDuePaise: now.balanceDuePaise,
          amountPaidPaise: numberOf(now.amountPaidPaise, 0),
          status: now.status,
        });
      } catch { /* the next pull brings it */ }
    }
    await markSynced('payments', p.id, serverId);
    result.sent += 1;
    return 'next';
  } catch (error) {
    if (!isPushRefusal(error)) return 'stop';
    await markError('payments', p.id, (error as Error).message);
    result.refused += 1;
    return 'next';
  }
}

/**
 * Sends the pending payments, a few at once (each payment's own steps stay in order; payments
 * of different bills need no order among them). With a gate, a payment of a bill in the running
 * invoice push waits for that bill's outcome, and payments go in the order of their bills.
 * Any failure other than a refusal starts no further payment.
 */
export async function pushPayments(gate: BillGate | null = null): Promise<PushResult> {
  const result: PushResult = { sent: 0, refused: 0, store: 'payments' };
  let rows = await pending('payments');
  if (gate) {
    const places = await Promise.all(rows.map((p) => gate.place(p.invoiceLocalId)));
    rows = rows.map((p, i) => ({ p, at: places[i] })).sort((a, b) => a.at - b.at).map((x) => x.p);
  }
  let next = 0;
  let stopped = false;
  const worker = async () => {
    while (!stopped && next < rows.length) {
      const p = rows[next++];
      if (gate && text(p.invoiceLocalId)) await gate.settled(p.invoiceLocalId);
      if (stopped) break;
      // Read again: the bill push may have written the row's bill meanwhile.
      const row = gate ? (await get('payments', p.id)) ?? p : p;
      if (row._sync !== 'pending') continue;
      if (await sendPayment(row, result) === 'stop') stopped = true;
    }
  };
  // Beside a running bill push, one lane fewer: the bill being issued and the next draft never
  // wait behind payments for a place among the requests at once.
  const workers = gate && pushLanes() > 1 ? pushLanes() - 1 : pushLanes();
  await Promise.all(Array.from({ length: Math.min(workers, Math.max(1, rows.length)) }, worker));
  return result;
}
