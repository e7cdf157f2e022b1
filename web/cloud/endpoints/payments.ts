// Payments received, their allocation to bills, receipts.
import { errorCode } from '../errors';
import { getJson, p, patchJson, postJson, query, type ListReply } from './request';

export interface Allocation {
  invoiceId: string;
  amountPaise: number;
}

export function createPayment(body: Record<string, unknown>, key?: string | null): Promise<Record<string, unknown>> {
  return postJson('/payments', body, key);
}

/** Sets a payment against bills, and against the party's opening balance when that amount is above zero. */
export function allocatePayment(id: string, allocations: Allocation[], key?: string | null, openingBalancePaise = 0): Promise<unknown> {
  return postJson(p`/payments/${id}/allocate`, openingBalancePaise ? { allocations, openingBalancePaise } : { allocations }, key);
}

export function getPayment(id: string): Promise<Record<string, unknown>> {
  return getJson(p`/payments/${id}`);
}

export function updatePayment(id: string, changes: Record<string, unknown>): Promise<unknown> {
  return patchJson(p`/payments/${id}`, changes);
}

export function cancelPayment(id: string, reason?: string | null): Promise<unknown> {
  const r = reason?.trim();
  return postJson(p`/payments/${id}/cancel`, r ? { reason: r } : {});
}

export function listPayments(opts: Record<string, string | number | undefined> = {}): Promise<ListReply<Record<string, unknown>>> {
  return getJson(`/payments${query({ page: 1, limit: 20, ...opts })}`);
}

export function invoicePaymentHistory(invoiceId: string): Promise<unknown> {
  return getJson(p`/payments/invoices/${invoiceId}/history`);
}

export function openingBalancePayment(contactId: string): Promise<unknown> {
  return getJson(p`/payments/opening-balance/${contactId}`);
}

export function reconcilePayment(id: string, body: Record<string, unknown>): Promise<unknown> {
  return postJson(p`/payments/${id}/reconcile`, body);
}

export function refundPayment(id: string, body: Record<string, unknown>, key?: string | null): Promise<unknown> {
  return postJson(p`/payments/${id}/refund`, body, key);
}

export interface InvoicePayment {
  source: string;
  amountPaise: number;
  contactId?: string | null;
  reference?: string | null;
  chequeDate?: string | null;
  chequeBank?: string | null;
  bankAccountId?: string | null;
  receivedAt?: string | null;
  invoices: Allocation[];
}

export function invoicePaymentBody(pay: InvoicePayment): Record<string, unknown> {
  const source = pay.source.toUpperCase();
  const body: Record<string, unknown> = { source: pay.source, amountPaise: pay.amountPaise };
  if (pay.contactId) body.contactId = pay.contactId;
  if (pay.reference?.trim()) body.reference = pay.reference.trim();
  if (source === 'CHEQUE') {
    body.chequeDate = (pay.chequeDate ?? '').trim();
    body.chequeBank = (pay.chequeBank ?? '').trim();
  }
  if (pay.bankAccountId) body.bankAccountId = pay.bankAccountId;
  if (pay.receivedAt) body.receivedAt = pay.receivedAt;
  if (source === 'CASH') body.forInvoices = pay.invoices.map((a) => ({ invoiceId: a.invoiceId, amountPaise: a.amountPaise }));
  return body;
}

/**
 * Records a payment and allocates it to its bills. When the allocation breaks the cash limit the
 * payment is cancelled again, so no unallocated cash receipt is left behind, and the refusal is passed on.
 */
export async function recordInvoicePayment(pay: InvoicePayment, keys: { create?: string; allocate?: string } = {}):
  Promise<Record<string, unknown>> {
  const created = await createPayment(invoicePaymentBody(pay), keys.create);
  const id = String(created.id);
  try {
    await allocatePayment(id, pay.invoices.map((a) => ({ invoiceId: a.invoiceId, amountPaise: a.amountPaise })), keys.allocate);
  } catch (error) {
    const code = errorCode(error);
    if (code === 'CASH_LIMIT' || code === 'CASH_LIMIT_DAY') {
      try {
        await cancelPayment(id, `Refused: ${(error as Error).message}`);
      } catch { /* the refusal below is what the clerk must see */ }
    }
    throw error;
  }
  return created;
}
