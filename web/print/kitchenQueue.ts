// The kitchen-ticket print queue: batches print strictly one after another on one chain, and the
// outcomes stay for the kitchen screen. It never throws to its caller.
import { escPosHtml } from './escposPage';
import { NO_PRINTER_SET, noPrinterReason, printToStation } from './printing';
import { printHtml } from './printWindow';
import { thermalPrinterVia } from './settings';

export interface KitchenPrintJob {
  id: string;
  stationId?: string | null;
  stationName?: string | null;
  /** What it is: a KOT number, "Bill", "Cancel slip". */
  label: string;
  bytes: readonly number[];
}

export interface KitchenResult {
  job: KitchenPrintJob;
  ok: boolean;
  reason: string;
  at: number;
}

export interface KitchenQueueState {
  entries: readonly KitchenResult[];
  waiting: number;
}

export const KITCHEN_RESULTS_KEPT = 20;
export const KITCHEN_OK_SHOWN_MS = 8_000;

/** What the queue prints with; tests give fakes. */
export interface KitchenQueueDeps {
  printToStation: (stationId: string | null | undefined, bytes: readonly number[], baud: number, paperMm: 80 | 58) => Promise<void>;
  printHtml: (html: string) => Promise<void>;
  viaWindow: () => boolean;
  now: () => number;
}

const realDeps: KitchenQueueDeps = {
  printToStation: (s, b, baud, mm) => printToStation(s, b, baud, mm),
  printHtml,
  viaWindow: () => thermalPrinterVia() === 'window',
  now: Date.now,
};

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : String(error);
}

export function createKitchenQueue(deps: KitchenQueueDeps = realDeps) {
  let entries: KitchenResult[] = [];
  let waiting = 0;
  let chain: Promise<void> = Promise.resolve();
  let state: KitchenQueueState = { entries, waiting };
  const listeners = new Set<() => void>();

  const tell = () => {
    state = { entries, waiting };
    for (const l of [...listeners]) {
      try { l(); } catch { /* a listener's fault is its own */ }
    }
  };

  async function printBatch(jobs: readonly KitchenPrintJob[], paperMm: 80 | 58): Promise<Array<{ ok: boolean; reason: string }>> {
    if (deps.viaWindow()) {
      try {
        const all: number[] = [];
        for (const j of jobs) for (const b of j.bytes) all.push(b);
        await deps.printHtml(escPosHtml(all, paperMm));
        return jobs.map(() => ({ ok: true, reason: '' }));
      } catch (error) {
        const reason = messageOf(error);
        return jobs.map(() => ({ ok: false, reason }));
      }
    }
    const out: Array<{ ok: boolean; reason: string }> = [];
    for (const job of jobs) {
      try {
        await deps.printToStation(job.stationId ?? null, job.bytes, 9600, paperMm);
        out.push({ ok: true, reason: '' });
      } catch (error) {
        const message = messageOf(error);
        out.push({ ok: false, reason: message === NO_PRINTER_SET ? noPrinterReason(job.stationName) : message });
      }
    }
    return out;
  }

  function record(jobs: readonly KitchenPrintJob[], results: Array<{ ok: boolean; reason: string }>): void {
    const at = deps.now();
    const fresh = jobs.map((job, i) => ({ job, ok: results[i].ok, reason: results[i].reason, at }));
    const ids = new Set(jobs.map((j) => j.id));
    entries = [...fresh, ...entries.filter((e) => !ids.has(e.job.id))].slice(0, KITCHEN_RESULTS_KEPT);
    for (const r of fresh) {
      if (!r.ok) continue;
      setTimeout(() => {
        const before = entries.length;
        entries = entries.filter((e) => !(e === r));
        if (entries.length !== before) tell();
      }, KITCHEN_OK_SHOWN_MS);
    }
  }

  function queueKitchenTickets(jobs: readonly KitchenPrintJob[], paperMm: 80 | 58 = 80): Promise<void> {
    if (jobs.length === 0) return chain;
    const batch = [...jobs];
    waiting += batch.length;
    tell();
    chain = chain.then(async () => {
      try {
        const results = await printBatch(batch, paperMm);
        waiting = Math.max(0, waiting - batch.length);
        record(batch, results);
        tell();
      } catch {
        waiting = Math.max(0, waiting - batch.length);
        tell();
      }
    });
    return chain;
  }

  return {
    queueKitchenTickets,
    kitchenQueueState: (): KitchenQueueState => state,
    onKitchenQueue(listener: () => void): () => void {
      listeners.add(listener);
      return () => { listeners.delete(listener); };
    },
    retryKitchenJob(jobId: string): Promise<void> {
      const failed = entries.find((e) => e.job.id === jobId && !e.ok);
      return failed ? queueKitchenTickets([failed.job], 80) : chain;
    },
    dismissKitchenJob(jobId: string): void {
      entries = entries.filter((e) => e.job.id !== jobId);
      tell();
    },
  };
}

const kitchenQueue = createKitchenQueue();

export const queueKitchenTickets = kitchenQueue.queueKitchenTickets;
export const kitchenQueueState = kitchenQueue.kitchenQueueState;
export const onKitchenQueue = kitchenQueue.onKitchenQueue;
export const retryKitchenJob = kitchenQueue.retryKitchenJob;
export const dismissKitchenJob = kitchenQueue.dismissKitchenJob;
