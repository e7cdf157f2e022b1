// Sends what was made or changed on this computer: parties and items, their pictures, bills made
// offline (in number order per number line) and the money taken for them. A refusal marks only
// its row; any other failure stops that kind until the next run. Repeats are recognised by the
// cloud through idempotency keys, so a push that is cut off and repeated never makes two.
import { ApiError, derivedIdempotencyKey, errorCode, isPushRefusal } from '../api';
import { postJson } from '../endpoints/request';
import { getInvoice, issueInvoice, updateInvoice } from '../endpoints/invoices';
import { allocatePayment, cancelPayment, createPayment, getPayment } from '../endpoints/payments';
import { setProductImage } from '../endpoints/products';
import {
  all, allRaw, checkpointServerId, clearImageQueue, get, idsOf, markError, markSynced, pending, putRows, rebaseLocal,
  type LocalRow, type StoreName,
} from '../localdb';
import { cashSettlePlan, paymentAllocated, queuedCashPlan, type SettleDecision } from '../../billing/offlineBill';
import { tradeFieldsOn } from '../../billing/settings';
import { GAP_NOT_HERE_TEXT, readOfflineRefusal, type OfflineNumber } from './device';

export interface PushResult {
  sent: number;
  refused: number;
  store: StoreName;
}

export const BOOKKEEPING_FIELDS = [
  'id', 'serverId', '_sync', '_error', 'updatedAt', 'deletedAt', '_patch', '_base', '_delete', 'imageDataUrl',
  '_imagePending', '_createKey', '_createBody', '_attempt',
] as const;

export type RowAction = 'delete' | 'patch' | 'none' | 'create';

export function rowAction(row: LocalRow): RowAction {
  if (row.serverId) {
    if (row._delete === true) return 'delete';
    if (row._patch && typeof row._patch === 'object' && Object.keys(row._patch).length > 0) return 'patch';
    return 'none';
  }
  return row.deletedAt ? 'none' : 'create';
}

export function withoutBookkeeping(row: LocalRow): Record<string, unknown> {
  const out: Record<string, unknown> = { ...row };
  for (const f of BOOKKEEPING_FIELDS) delete out[f];
  return out;
}

const text = (v: unknown): v is string => typeof v === 'string';
const replyUpdatedAt = (reply: unknown): Record<string, unknown> => {
  const u = (reply as { updatedAt?: unknown } | null)?.updatedAt;
  return text(u) ? { updatedAt: u } : {};
};

// ---- parties and items -------------------------------------------------------------------------

export interface StoreApi {
  create(body: Record<string, unknown>, key: string): Promise<unknown>;
  update(serverId: string, patch: Record<string, unknown>, base: string | null): Promise<unknown>;
  remove(serverId: string): Promise<unknown>;
}

/** A delete the cloud answers with "not there" or "gone" has nothing left to do. */
function alreadyGone(error: unknown): boolean {
  return error instanceof ApiError && (error.status === 404 || error.status === 410);
}

export async function pushStore(store: StoreName, api: StoreApi): Promise<PushResult> {
  const result: PushResult = { sent: 0, refused: 0, store };
  for (const row of await pending(store)) {
    const action = rowAction(row);
    if (action === 'none') continue;
    try {
      if (action === 'create') {
        const body = withoutBookkeeping(row);
        const reply = (await api.create(body, derivedIdempotencyKey(store, row.id, body))) as { id?: unknown };
        await markSynced(store, row.id, String(reply.id), replyUpdatedAt(reply));
      } else if (action === 'delete') {
        try {
          await api.remove(row.serverId!);
        } catch (error) {
          if (!alreadyGone(error)) throw error;
        }
        await markSynced(store, row.id, row.serverId!);
      } else {
        const reply = await api.update(row.serverId!, row._patch as Record<string, unknown>, row._base ?? null);
        const now = await get(store, row.id);
        const at = (reply as { updatedAt?: unknown } | null)?.updatedAt;
        if (now && now.updatedAt !== row.updatedAt) {
          // Edited again while this patch was out: the merged patch goes again on a new base.
          if (text(at)) await rebaseLocal(store, row.id, at);
        } else {
          await markSynced(store, row.id, row.serverId!, replyUpdatedAt(reply));
        }
      }
      result.sent += 1;
    } catch (error) {
      if (!isPushRefusal(error)) break;
      await markError(store, row.id, (error as Error).message);
      result.refused += 1;
    }
  }
  return result;
}

export async function pushProductImages(limit = 5): Promise<number> {
  const rows = (await all('products')).filter((r) => r._imagePending && r.serverId && text(r.imageDataUrl)).slice(0, limit);
  let sent = 0;
  for (const r of rows) {
    try {
      await setProductImage(r.serverId!, { imageDataUrl: r.imageDataUrl });
      await clearImageQueue(r.id);
      sent += 1;
    } catch (error) {
      if (error instanceof ApiError && (error.status === 400 || error.status === 422)) {
        // The picture is given up; the item itself is kept.
        await clearImageQueue(r.id);
        continue;
      }
      break;
    }
  }
  return sent;
}

// ---- bills -------------------------------------------------------------------------------------

export type InvoiceOutcome = 'sent' | 'refused' | 'wait' | 'stop' | { gap: number };

const HEADER_TEXTS = [
  'poNumber', 'poDate', 'vehicleNumber', 'transporterName', 'ewayBillNumber', 'dispatchNumber', 'deliveryDate',
  'salespersonUserId', 'storeId', 'counterStaffId', 'creditOverrideReason', 'notes', 'terms',
] as const;

function hasTradeValue(fields: unknown): fields is Record<string, unknown> {
  return Boolean(fields) && typeof fields === 'object'
    && Object.values(fields as Record<string, unknown>).some((v) => v !== null && v !== undefined && String(v).trim() !== '');
}

async function serverIdOf(store: StoreName, id: unknown): Promise<string | null> {
  if (!text(id) || id === '') return null;
  const found = await idsOf(store, id);
  return found.row?.serverId ?? null;
}

/** The create body of a local bill, or null while its customer or an item has no cloud id yet. */
export async function invoiceBodyOf(row: LocalRow, tradeOn: boolean): Promise<Record<string, unknown> | null> {
  const contactId = await serverIdOf('contacts', row.contactLocalId);
  if (!contactId) return null;
  const lines: Record<string, unknown>[] = [];
  for (const l of (Array.isArray(row.lines) ? row.lines : []) as Record<string, unknown>[]) {
    const out: Record<string, unknown> = { quantity: l.quantity, unitPricePaise: l.unitPricePaise };
    const flat = typeof l.flatDiscountPaise === 'number' && l.flatDiscountPaise > 0 ? l.flatDiscountPaise
      : typeof l.discountPaise === 'number' && l.discountPaise > 0 && !l.discountBps ? l.discountPaise : 0;
    if (flat > 0) out.discountPaise = flat;
    if (l.discountBps) out.discountBps = l.discountBps;
    out.priceIncludesTax = l.priceIncludesTax === true;
    if (text(l.description) && l.description !== '') out.description = l.description;
    if (tradeOn && hasTradeValue(l.tradeFields)) out.tradeFields = l.tradeFields;
    if (text(l.serviceItemId) && l.serviceItemId !== '') {
      out.serviceItemId = l.serviceItemId;
    } else {
      const productId = await serverIdOf('products', l.productLocalId);
      if (!productId) return null;
      out.productId = productId;
      for (const f of ['freeQuantity', 'unit', 'refillDays', 'schemeId', 'batchId'] as const) {
        if (l[f] !== undefined && l[f] !== null && l[f] !== '') out[f] = l[f];
      }
      if (Array.isArray(l.serialNumbers) && l.serialNumbers.length) out.serialNumbers = l.serialNumbers;
      if (l.batchId && text(l.expiredOverrideReason) && l.expiredOverrideReason !== '') out.expiredOverrideReason = l.expiredOverrideReason;
    }
    lines.push(out);
  }
  const body: Record<string, unknown> = { contactId, invoiceDate: row.invoiceDate };
  const offline = row.offline as OfflineNumber | null | undefined;
  if (offline?.series) body.series = offline.series;
  if (text(row.placeOfSupplyStateCode) && row.placeOfSupplyStateCode !== '') body.placeOfSupplyStateCode = row.placeOfSupplyStateCode;
  if (tradeOn && hasTradeValue(row.tradeFields)) body.tradeFields = row.tradeFields;
  for (const f of HEADER_TEXTS) {
    const v = row[f];
    if (text(v) && v.trim() !== '') body[f] = v.trim();
  }
  if (row.reverseCharge === true) body.reverseCharge = true;
  if (typeof row.billDiscountBps === 'number' && row.billDiscountBps !== 0) body.billDiscountBps = row.billDiscountBps;
  if (typeof row.billDiscountPaise === 'number' && row.billDiscountPaise !== 0) body.billDiscountPaise = row.billDiscountPaise;
  if (Array.isArray(row.charges) && row.charges.length) body.additionalCharges = row.charges;
  if (typeof row.tcsRateBps === 'number') {
    body.tcsRateBps = row.tcsRateBps;
    if (text(row.tcsSection) && row.tcsSection !== '') body.tcsSection = row.tcsSection;
  }
  for (const f of ['patientName', 'doctorName', 'doctorRegNo'] as const) {
    const v = row[f];
    if (text(v) && v.trim() !== '') body[f] = v.trim();
  }
  if (text(row.couponCode) && row.couponCode.trim() !== '') body.couponCode = row.couponCode.trim().toUpperCase();
  if (row.patientAge !== undefined && row.patientAge !== null) body.patientAge = row.patientAge;
  if (row.loyaltyPointsRedeem !== undefined && row.loyaltyPointsRedeem !== null) body.loyaltyPointsRedeem = row.loyaltyPointsRedeem;
  body.lines = lines;
  return body;
}

/** The cloud's lines with the local names and item ids kept, when they pair up one to one. */
export function mergeLines(local: readonly Record<string, unknown>[], reply: unknown): Record<string, unknown>[] {
  if (!Array.isArray(reply) || reply.length === 0) return [...local];
  const rows = reply.filter((l) => l && typeof l === 'object') as Record<string, unknown>[];
  if (rows.filter((l) => l.isCharge !== true).length !== local.length) return [...local];
  const sorted = [...rows].sort((a, b) => Number(a.lineNumber ?? 0) - Number(b.lineNumber ?? 0));
  let next = 0;
  return sorted.map((l) => {
    if (l.isCharge === true) return { ...l, name: l.sourceName };
    const mine = local[next++];
    const out: Record<string, unknown> = { ...l, name: l.sourceName ?? mine.name };
    if (mine.productLocalId !== undefined) out.productLocalId = mine.productLocalId;
    return out;
  });
}

function numberOf(v: unknown, fallback: number | null = null): number | null {
  return typeof v === 'number' && Number.isFinite(v) ? v : fallback;
}

async function storeCreateAttempt(row: LocalRow, key: string, body: Record<string, unknown>): Promise<void> {
  const now = await get('invoices', row.id);
  if (now) await putRows('invoices', [{ ...now, _createKey: key, _createBody: body }]);
}

/** Sends one bill: create (or reuse the cloud draft), then issue, then write the cloud's figures back. */
export async function sendInvoice(row: LocalRow, tradeOn: boolean): Promise<InvoiceOutcome> {
  const offline = row.offline as OfflineNumber | null | undefined;
  const refuse = async (message: string): Promise<InvoiceOutcome> => {
    await markError('invoices', row.id, message);
    return 'refused';
  };
  if (row.serverId && rowAction(row) === 'patch') {
    try {
      const r = await updateInvoice(row.serverId, row._patch as Record<string, unknown>);
      await markSynced('invoices', row.id, row.serverId, {
        subtotalPaise: r.subtotalPaise, taxPaise: r.totalTaxPaise, totalPaise: r.totalPaise, cessPaise: r.cessPaise,
        roundOffPaise: numberOf(r.roundOffPaise, 0), tcsPaise: numberOf(r.tcsPaise, 0),
        status: text(r.status) ? r.status : 'DRAFT', isEstimate: false,
      });
      return 'sent';
    } catch (error) {
      return isPushRefusal(error) ? refuse((error as Error).message) : 'stop';
    }
  }

  const body = await invoiceBodyOf(row, tradeOn);
  if (!body) return 'wait';
  try {
    let serverId = row.serverId ?? null;
    if (!serverId) {
      // The first key and body are kept on the row and sent again unchanged, so a create whose
      // answer was lost is recognised by the cloud even when the bill changed in between.
      const key = text(row._createKey) ? row._createKey : derivedIdempotencyKey('inv-create', row.id, body);
      const sentBody = row._createBody && typeof row._createBody === 'object' ? (row._createBody as Record<string, unknown>) : body;
      if (!text(row._createKey)) await storeCreateAttempt(row, key, sentBody);
      const created = await postJson<Record<string, unknown>>('/invoices', sentBody, key);
      serverId = String(created.id);
      if (sentBody !== body && JSON.stringify(sentBody) !== JSON.stringify(body)) {
        // The bill changed after that first create: bring the draft up to date before the id is
        // kept, so a failure here repeats the (replayed) create and this change next run.
        const { series: _series, ...changes } = body;
        await updateInvoice(serverId, changes);
      }
      await checkpointServerId('invoices', row.id, serverId);
    }
    if (row.noAutoSend === true) {
      try {
        await postJson('/messaging/skip', { what: 'invoice', documentId: serverId });
      } catch (error) {
        if (!isPushRefusal(error)) throw error;
      }
    }
    let issued: Record<string, unknown>;
    try {
      issued = await issueInvoice(serverId, text(row.godownId) ? row.godownId : null,
        offline ? { series: offline.series, fiscalYear: offline.fiscalYear, sequence: offline.sequence, number: offline.number } : null,
        `inv-issue:${row.id}`);
    } catch (error) {
      if (!isPushRefusal(error) || readOfflineRefusal(error)) throw error;
      const now = await getInvoice(serverId);
      // An earlier attempt got through.
      if (now?.status !== 'ISSUED') return refuse((error as Error).message);
      issued = now;
    }
    await markSynced('invoices', row.id, serverId, {
      invoiceNumber: text(issued.invoiceNumber) ? issued.invoiceNumber : offline?.number ?? null,
      subtotalPaise: issued.subtotalPaise,
      taxPaise: issued.totalTaxPaise,
      totalPaise: issued.totalPaise,
      cessPaise: issued.cessPaise,
      roundOffPaise: numberOf(issued.roundOffPaise, 0),
      tcsPaise: numberOf(issued.tcsPaise, 0),
      balanceDuePaise: issued.balanceDuePaise,
      amountPaidPaise: numberOf(issued.amountPaidPaise, 0),
      dueDate: issued.dueDate ?? null,
      lines: mergeLines((Array.isArray(row.lines) ? row.lines : []) as Record<string, unknown>[], issued.lines),
      status: text(issued.status) ? issued.status : 'ISSUED',
      isEstimate: false,
      // The counter's stock figures read before this moment do not hold the bill yet.
      _sentAt: new Date().toISOString(),
    });
    return 'sent';
  } catch (error) {
    if (offline) {
      const r = readOfflineRefusal(error);
      if (r && 'gap' in r) return { gap: r.gap };
      if (r) return refuse(r.attention);
    }
    return isPushRefusal(error) ? refuse((error as Error).message) : 'stop';
  }
}

function lineKey(o: OfflineNumber): string {
  return `${o.series}|${o.fiscalYear}`;
}

export function invoicePushOrder(rows: readonly LocalRow[]): LocalRow[] {
  const numbered = rows.filter((r) => (r.offline as OfflineNumber | null)?.series);
  const rest = rows.filter((r) => !(r.offline as OfflineNumber | null)?.series);
  numbered.sort((a, b) => {
    const x = a.offline as OfflineNumber;
    const y = b.offline as OfflineNumber;
    if (x.series !== y.series) return x.series < y.series ? -1 : 1;
    if (x.fiscalYear !== y.fiscalYear) return x.fiscalYear < y.fiscalYear ? -1 : 1;
    return x.sequence - y.sequence;
  });
  return [...numbered, ...rest];
}

export async function pushInvoices(): Promise<PushResult> {
  const result: PushResult = { sent: 0, refused: 0, store: 'invoices' };
  const rows = invoicePushOrder(await pending('invoices'));
  const tradeOn = await tradeFieldsOn().catch(() => false);
  const outcomes = new Map<string, InvoiceOutcome>();
  const blocked = new Set<string>();

  const send = async (row: LocalRow): Promise<InvoiceOutcome> => {
    const out = await sendInvoice(row, tradeOn);
    outcomes.set(row.id, out);
    if (out === 'sent') result.sent += 1;
    if (out === 'refused') result.refused += 1;
    return out;
  };

  for (const row of rows) {
    if (outcomes.has(row.id)) continue;
    const offline = row.offline as OfflineNumber | null | undefined;
    if (offline?.series && blocked.has(lineKey(offline))) continue;
    let out = await send(row);
    if (typeof out === 'object' && offline) {
      const gap = out.gap;
      const isExpected = (r: LocalRow) => {
        const o = r.offline as OfflineNumber | null | undefined;
        return o?.series === offline.series && o.fiscalYear === offline.fiscalYear && o.sequence === gap;
      };
      const expected = rows.find(isExpected) ?? (await allRaw('invoices')).find(isExpected);
      if (!expected) {
        await markError('invoices', row.id, GAP_NOT_HERE_TEXT);
        result.refused += 1;
        out = 'refused';
      } else {
        let first = outcomes.get(expected.id);
        if (first === undefined && rows.includes(expected)) first = await send(expected);
        // The gapped bill goes once more only after the bill the cloud waits for went through.
        out = first === 'stop' ? 'stop' : first === 'sent' ? await send(row) : 'wait';
        if (typeof out === 'object') out = 'wait';
      }
      outcomes.set(row.id, out);
    }
    if (out === 'stop') break;
    if (offline?.series && out !== 'sent') blocked.add(lineKey(offline));
  }
  return result;
}

// ---- payments ----------------------------------------------------------------------------------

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
  if (p.counterSessionId !== undefined && p.counterSessionId !== null) body.counterSessionId = String(p.counterSessionId);
  if (p.receivedAt) body.receivedAt = String(p.receivedAt);
  if (source === 'CASH') body.forInvoices = [{ invoiceId, amountPaise: d.amountPaise }];
  return { invoiceId, amountPaise: d.amountPaise!, body };
}

export async function pushPayments(): Promise<PushResult> {
  const result: PushResult = { sent: 0, refused: 0, store: 'payments' };
  for (const p of await pending('payments')) {
    try {
      // Once a payment has been sent, its plan is fixed: the cloud may hold the create or the
      // allocation already (an answer lost on the way), and then the bill reads as settled.
      let attempt = storedAttempt(p);
      const bill = text(p.invoiceLocalId) ? await get('invoices', p.invoiceLocalId) : undefined;
      if (!attempt) {
        const d = await decide(p);
        if (d.do === 'wait') continue;
        if (d.do === 'refuse') {
          await markError('payments', p.id, d.why ?? '');
          result.refused += 1;
          continue;
        }
        attempt = await planPayment(p, d, bill);
        const now = await get('payments', p.id);
        if (now) await putRows('payments', [{ ...now, _attempt: attempt }]);
      }
      const invoiceId = attempt.invoiceId;
      let serverId = p.serverId ?? null;
      if (!serverId) {
        const created = await createPayment(attempt.body, `pay:${p.id}`);
        serverId = String(created.id);
        await checkpointServerId('payments', p.id, serverId);
      }
      try {
        await allocatePayment(serverId, [{ invoiceId, amountPaise: attempt.amountPaise }], `pay-alloc:${p.id}`);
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
          continue;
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
    } catch (error) {
      if (!isPushRefusal(error)) break;
      await markError('payments', p.id, (error as Error).message);
      result.refused += 1;
    }
  }
  return result;
}
