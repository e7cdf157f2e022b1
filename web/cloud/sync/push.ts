// Sends what was made or changed on this computer: parties and items, their pictures, bills made
// offline (in number order per number line) and the money taken for them. A refusal marks only
// its row; any other failure stops that kind until the next run. Repeats are recognised by the
// cloud through idempotency keys, so a push that is cut off and repeated never makes two.
import { ApiError, derivedIdempotencyKey, errorCode, isPushRefusal } from '../api';
import { postJson } from '../endpoints/request';
import { getInvoice, issueInvoice, updateInvoice } from '../endpoints/invoices';
import { paymentSendKeys } from '../ids';
import { allocatePayment, cancelPayment, createPayment, getPayment } from '../endpoints/payments';
import { setProductImage } from '../endpoints/products';
import {
  allRaw, checkpointServerId, clearImageQueue, get, getMany, idsOf, markError, markSynced, pending, putRows, rebaseLocal,
  type LocalRow, type StoreName,
} from '../localdb';
import { cashSettlePlan, paymentAllocated, queuedCashPlan, type SettleDecision } from '../../billing/offlineBill';
import { tradeFieldsOn } from '../../billing/settings';
import { queuedPictureIds, unqueuePictures } from '../../items/imageQueue';
import { GAP_NOT_HERE_TEXT, readOfflineRefusal, type OfflineNumber } from './device';

export interface PushResult {
  sent: number;
  refused: number;
  store: StoreName;
}

export const BOOKKEEPING_FIELDS = [
  'id', 'serverId', '_sync', '_error', 'updatedAt', 'deletedAt', '_patch', '_base', '_delete', 'imageDataUrl',
  '_imagePending', '_createKey', '_createBody', '_attempt', '_saleKey', '_codes', '_parent', '_partyKey',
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
  // Only the listed rows are read: a whole read of a big shop's items lands inside typing.
  const ids = await queuedPictureIds();
  if (ids.length === 0) return 0;
  const found = await getMany('products', ids);
  const done: string[] = ids.filter((_, i) => found[i]?._imagePending !== true);
  const rows = found.filter((r): r is LocalRow => Boolean(r?._imagePending && !r.deletedAt && r.serverId && text(r.imageDataUrl))).slice(0, limit);
  let sent = 0;
  try {
    for (const r of rows) {
      try {
        await setProductImage(r.serverId!, { imageDataUrl: r.imageDataUrl });
        await clearImageQueue(r.id);
        done.push(r.id);
        sent += 1;
      } catch (error) {
        if (error instanceof ApiError && (error.status === 400 || error.status === 422)) {
          // The picture is given up; the item itself is kept.
          await clearImageQueue(r.id);
          done.push(r.id);
          continue;
        }
        break;
      }
    }
  } finally {
    await unqueuePictures(done);
  }
  return sent;
}

// ---- bills -------------------------------------------------------------------------------------

export type InvoiceOutcome = 'sent' | 'refused' | 'wait' | 'stop' | { gap: number };

const HEADER_TEXTS = [
  'poNumber', 'poDate', 'vehicleNumber', 'transporterName', 'ewayBillNumber', 'dispatchNumber', 'deliveryDate',
  'salespersonUserId', 'storeId', 'counterStaffId', 'creditOverrideReason', 'notes', 'terms',
] as const;

// A bill's due date, delivery address and export details, kept on the local bill as they were typed.
const DETAIL_TEXTS = ['dueDate', 'supplyType', 'exportType', 'destinationCountryCode', 'shippingBillNumber', 'shippingBillDate', 'portCode'] as const;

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
  for (const f of DETAIL_TEXTS) {
    const v = row[f];
    if (text(v) && v.trim() !== '') body[f] = v.trim();
  }
  if (row.shipTo && typeof row.shipTo === 'object') body.shipTo = row.shipTo;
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

// How many bills may have requests out at once. With one, every request waits for the one before:
// each bill is created and issued in turn, then each payment is sent in turn.
let lanes = 4;

/** Sets how many bills (and payments) the push works on at once; 1 sends one request at a time. */
export function setPushLanes(n: number): void {
  lanes = Math.max(1, Math.floor(Number.isFinite(n) ? n : 1));
}

export function pushLanes(): number {
  return lanes;
}

/** What a bill's create step left: the cloud draft's id, or why the bill cannot be issued now. */
type Prepared = { serverId: string } | { wait: true } | { error: unknown };

/** Creates the cloud draft of a bill (or reuses it) and tells the cloud to skip its messages. */
async function prepareInvoice(row: LocalRow, tradeOn: boolean, known?: Record<string, unknown> | null): Promise<Prepared> {
  const body = known === undefined ? await invoiceBodyOf(row, tradeOn) : known;
  if (!body) return { wait: true };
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
    return { serverId };
  } catch (error) {
    return { error };
  }
}

/** The outcome of a failed create or issue: an offline-number refusal, another refusal, or a stop. */
async function failedOutcome(row: LocalRow, error: unknown): Promise<InvoiceOutcome> {
  if (row.offline) {
    const r = readOfflineRefusal(error);
    if (r && 'gap' in r) return { gap: r.gap };
    if (r) {
      await markError('invoices', row.id, r.attention);
      return 'refused';
    }
  }
  if (!isPushRefusal(error)) return 'stop';
  await markError('invoices', row.id, (error as Error).message);
  return 'refused';
}

/** Issues a bill whose cloud draft exists, then writes the cloud's figures back. */
async function issuePrepared(row: LocalRow, serverId: string): Promise<InvoiceOutcome> {
  const offline = row.offline as OfflineNumber | null | undefined;
  try {
    let issued: Record<string, unknown>;
    try {
      issued = await issueInvoice(serverId, text(row.godownId) ? row.godownId : null,
        offline ? { series: offline.series, fiscalYear: offline.fiscalYear, sequence: offline.sequence, number: offline.number } : null,
        `inv-issue:${row.id}`);
    } catch (error) {
      if (!isPushRefusal(error) || readOfflineRefusal(error)) throw error;
      const now = await getInvoice(serverId);
      // An earlier attempt got through.
      if (now?.status !== 'ISSUED') {
        await markError('invoices', row.id, (error as Error).message);
        return 'refused';
      }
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
    return failedOutcome(row, error);
  }
}

function isDraftPatch(row: LocalRow): boolean {
  return Boolean(row.serverId) && rowAction(row) === 'patch';
}

async function sendDraftPatch(row: LocalRow): Promise<InvoiceOutcome> {
  try {
    const r = await updateInvoice(row.serverId!, row._patch as Record<string, unknown>);
    await markSynced('invoices', row.id, row.serverId!, {
      subtotalPaise: r.subtotalPaise, taxPaise: r.totalTaxPaise, totalPaise: r.totalPaise, cessPaise: r.cessPaise,
      roundOffPaise: numberOf(r.roundOffPaise, 0), tcsPaise: numberOf(r.tcsPaise, 0),
      status: text(r.status) ? r.status : 'DRAFT', isEstimate: false,
    });
    return 'sent';
  } catch (error) {
    if (!isPushRefusal(error)) return 'stop';
    await markError('invoices', row.id, (error as Error).message);
    return 'refused';
  }
}

async function issueAfter(row: LocalRow, prepared: Prepared): Promise<InvoiceOutcome> {
  if ('wait' in prepared) return 'wait';
  if ('error' in prepared) return failedOutcome(row, prepared.error);
  return issuePrepared(row, prepared.serverId);
}

/** Sends one bill: create (or reuse the cloud draft), then issue, then write the cloud's figures back. */
export async function sendInvoice(row: LocalRow, tradeOn: boolean): Promise<InvoiceOutcome> {
  if (isDraftPatch(row)) return sendDraftPatch(row);
  return issueAfter(row, await prepareInvoice(row, tradeOn));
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

/**
 * Tells the payment push when each bill of the running invoice push has its outcome, so a
 * payment goes as soon as its bill is in the cloud instead of after every bill.
 */
export interface BillGate {
  /** The invoice push read its rows (in push order). */
  begin(rows: readonly LocalRow[]): void;
  /** The bill's outcome is known (or it will not be sent in this run). */
  settle(localId: string): void;
  /** Every bill not settled yet will not be sent in this run. */
  finish(): void;
  /** Resolves once the bill is settled; at once for a bill the invoice push does not hold. */
  settled(localId: string): Promise<void>;
  /** Where the bill stands in the invoice push; bills it does not hold come first. */
  place(localId: unknown): Promise<number>;
}

export function billGate(): BillGate {
  let ready!: () => void;
  const began = new Promise<void>((r) => { ready = r; });
  const waits = new Map<string, { done: Promise<void>; open: () => void }>();
  const places = new Map<string, number>();
  return {
    begin(rows) {
      rows.forEach((row, i) => {
        let open!: () => void;
        const done = new Promise<void>((r) => { open = r; });
        waits.set(row.id, { done, open });
        places.set(row.id, i + 1);
      });
      ready();
    },
    settle(localId) { waits.get(localId)?.open(); },
    finish() {
      ready();
      for (const w of waits.values()) w.open();
    },
    async settled(localId) {
      await began;
      await waits.get(localId)?.done;
    },
    async place(localId) {
      await began;
      return text(localId) ? places.get(localId) ?? 0 : 0;
    },
  };
}

/**
 * Sends the pending bills. Offline numbers still reach the cloud one by one in number order (the
 * cloud takes a number only after the one before it): a bill is issued only once the bill before
 * it has its answer. What needs no order overlaps that chain: the drafts of the next bills are
 * created while earlier ones are issued (with more than one lane).
 */
export async function pushInvoices(gate: BillGate | null = null): Promise<PushResult> {
  const result: PushResult = { sent: 0, refused: 0, store: 'invoices' };
  let rows: LocalRow[] = [];
  // Each bill's create, started at most once in this run; null: not created ahead, the chain creates it.
  const started = new Map<string, Promise<Prepared | null>>();
  try {
    rows = invoicePushOrder(await pending('invoices'));
    gate?.begin(rows);
    const tradeOn = await tradeFieldsOn().catch(() => false);
    const outcomes = new Map<string, InvoiceOutcome>();
    const blocked = new Set<string>();
    const ahead = lanes > 1 ? lanes : 0;
    const blockedRow = (row: LocalRow) => {
      const o = row.offline as OfflineNumber | null | undefined;
      return Boolean(o?.series && blocked.has(lineKey(o)));
    };
    const bodies = new Map<string, Promise<Record<string, unknown> | null>>();
    const bodyFor = (row: LocalRow) => {
      let b = bodies.get(row.id);
      if (!b) {
        b = invoiceBodyOf(row, tradeOn);
        bodies.set(row.id, b);
      }
      return b;
    };
    // Creates ahead go in push order, two at most at once: a bill's draft is created only when
    // the bill before it has its body (it does not wait for a customer or an item) and the bill
    // two before got its draft, so a bill that waits or is refused holds back the creates behind it.
    const createAhead = (k: number) => {
      const row = rows[k];
      if (started.has(row.id) || outcomes.has(row.id)) return;
      const prev = rows[k - 1];
      const twoBack = k >= 2 ? rows[k - 2] : null;
      started.set(row.id, (async () => {
        if (blockedRow(row) || isDraftPatch(row) || isDraftPatch(prev) || !started.has(prev.id)) return null;
        if (!(await bodyFor(prev))) return null;
        if (twoBack) {
          const drafted = await started.get(twoBack.id);
          if (!drafted || !('serverId' in drafted)) return null;
        }
        if (blockedRow(row)) return null;
        return prepareInvoice(row, tradeOn, await bodyFor(row));
      })());
    };
    const record = (row: LocalRow, out: InvoiceOutcome): InvoiceOutcome => {
      outcomes.set(row.id, out);
      if (out === 'sent') result.sent += 1;
      if (out === 'refused') result.refused += 1;
      return out;
    };
    // The first try of a bill uses the draft created ahead; a try again (after a gap) starts over.
    const send = async (row: LocalRow): Promise<InvoiceOutcome> => {
      if (isDraftPatch(row)) return record(row, await sendDraftPatch(row));
      if (outcomes.has(row.id)) return record(row, await sendInvoice(row, tradeOn));
      let prepared = await started.get(row.id);
      if (!prepared) {
        const mine = prepareInvoice(row, tradeOn);
        started.set(row.id, mine);
        prepared = await mine;
      }
      return record(row, await issueAfter(row, prepared));
    };

    for (let i = 0; i < rows.length; i += 1) {
      const row = rows[i];
      if (outcomes.has(row.id)) continue;
      if (!blockedRow(row) && !isDraftPatch(row) && !started.has(row.id)) started.set(row.id, bodyFor(row).then((b) => prepareInvoice(row, tradeOn, b)));
      if (!blockedRow(row)) for (let k = i + 1; k < Math.min(rows.length, i + 1 + ahead); k += 1) createAhead(k);
      const offline = row.offline as OfflineNumber | null | undefined;
      if (blockedRow(row)) { gate?.settle(row.id); continue; }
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
          if (first === undefined && rows.includes(expected)) {
            first = await send(expected);
            gate?.settle(expected.id);
          }
          // The gapped bill goes once more only after the bill the cloud waits for went through.
          out = first === 'stop' ? 'stop' : first === 'sent' ? await send(row) : 'wait';
          if (typeof out === 'object') out = 'wait';
        }
        outcomes.set(row.id, out);
      }
      gate?.settle(row.id);
      if (out === 'stop') break;
      if (offline?.series && out !== 'sent') blocked.add(lineKey(offline));
    }
  } finally {
    // Drafts created ahead finish before the push answers, so no write of this run comes later.
    await Promise.allSettled([...started.values()]);
    gate?.finish();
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
  const workers = gate && lanes > 1 ? lanes - 1 : lanes;
  await Promise.all(Array.from({ length: Math.min(workers, Math.max(1, rows.length)) }, worker));
  return result;
}
