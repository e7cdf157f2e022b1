// Sending the bills made offline: in number order per number line, each created as a draft and
// issued, on a few lanes at once; payments wait at the gate until their bill is in the cloud.
import { derivedIdempotencyKey, isPushRefusal } from '../api';
import { tradeFieldsOn } from '../cache/shopLookups';
import { getInvoice, issueInvoice, updateInvoice } from '../endpoints/invoices';
import { postJson } from '../endpoints/request';
import { allRaw, checkpointServerId, get, type LocalRow, markError, markSynced, pending, putRows } from '../localdb';
import { invoiceBodyOf, mergeLines, numberOf } from './billBody';
import { GAP_NOT_HERE_TEXT, type OfflineNumber, readOfflineRefusal } from './device';
import { isText as text, type PushResult, rowAction } from './push';

export type InvoiceOutcome = 'sent' | 'refused' | 'wait' | 'stop' | { gap: number };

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
