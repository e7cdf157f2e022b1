// The stock the counter shows: the cloud's figure, less what was sold on this computer and is not
// in that figure yet. A bill saved here counts until the cloud's figure read after the bill was
// issued there arrives; from then on the figure holds it, so it is never taken off twice.
import { parseQtyMillis } from '../billing/helpers';

export type StockSnapshot = Record<string, { onHand: number; reorderLevel: number | null }>;

/** The fields of a local bill row this reads. */
export interface StockBill {
  lines?: unknown;
  status?: unknown;
  documentType?: unknown;
  deletedAt?: unknown;
  _sync?: unknown;
  _patch?: unknown;
  /** When this computer's sync had the bill issued in the cloud (ISO time, this computer's clock). */
  _sentAt?: unknown;
}

interface StockLine {
  productId?: unknown;
  productLocalId?: unknown;
  quantity?: unknown;
  freeQuantity?: unknown;
  isCharge?: unknown;
}

/**
 * Whether the cloud's figure, asked for at `readAt` (this computer's clock, ms; null when not
 * known), still lacks this bill. A refused bill counts: its goods have left the shop all the same.
 */
export function notInFigure(bill: StockBill, readAt: number | null): boolean {
  if (bill.deletedAt || bill.status === 'CANCELLED') return false;
  // Saved here and never issued in the cloud (a queued change of a sent bill is no new sale).
  if (bill._sync !== 'synced' && !bill._patch) return true;
  const sent = typeof bill._sentAt === 'string' ? Date.parse(bill._sentAt) : NaN;
  // A figure of unknown age may already hold the bill: leaving it out never counts a sale twice.
  return readAt !== null && Number.isFinite(sent) && sent >= readAt;
}

/**
 * Thousandths each product's stock moves by from the bills the figure lacks: a sale takes its
 * quantity (free quantity included) off, a return gives it back. `keyOf` names a line's product
 * as the figure does (the cloud id, else the local id); lines of no known product are skipped.
 */
export function stockMoves(bills: readonly StockBill[], readAt: number | null, keyOf: (line: StockLine) => string | null): Map<string, number> {
  const moves = new Map<string, number>();
  for (const bill of bills) {
    if (!notInFigure(bill, readAt) || !Array.isArray(bill.lines)) continue;
    const sign = bill.documentType === 'CREDIT_NOTE' ? 1 : -1;
    for (const line of bill.lines as StockLine[]) {
      if (!line || line.isCharge === true) continue;
      const key = keyOf(line);
      const qty = parseQtyMillis(typeof line.quantity === 'string' ? line.quantity : String(line.quantity ?? ''));
      if (!key || qty === null) continue;
      const free = typeof line.freeQuantity === 'string' ? parseQtyMillis(line.freeQuantity) ?? 0 : 0;
      moves.set(key, (moves.get(key) ?? 0) + sign * (qty + free));
    }
  }
  return moves;
}

/** The figure with the moves applied; products without a figure stay without one. */
export function shownStock(snapshot: StockSnapshot, moves: ReadonlyMap<string, number>): StockSnapshot {
  if (moves.size === 0) return snapshot;
  let out: StockSnapshot | null = null;
  for (const [key, millis] of moves) {
    const entry = snapshot[key];
    if (!entry || typeof entry.onHand !== 'number' || !Number.isFinite(entry.onHand) || millis === 0) continue;
    out ??= { ...snapshot };
    out[key] = { ...entry, onHand: (Math.round(entry.onHand * 1000) + millis) / 1000 };
  }
  return out ?? snapshot;
}

/** How the bills are read: every one, and those under some keys (undefined where none is). */
export interface BillReads<B> {
  all: () => Promise<B[]>;
  some: (ids: readonly string[]) => Promise<Array<B | undefined>>;
}

export interface CountingBills {
  /** Bills were written: these keys, or (none named) any of them. */
  changed: (ids?: readonly string[]) => void;
  /** The figure shown was asked for at this time now. */
  figureAt: (readAt: number | null) => void;
  stop: () => void;
}

/**
 * Keeps the bills a figure asked for at `readAt` may lack: every bill is read once, then only the
 * bills a write names are read again, each kept under its key so a bill read twice still counts
 * once. Reads run one after another and each answer is applied in that order, so a bill's last
 * read wins. A newer figure only drops bills (what it lacks, an older one lacked too); an older
 * one, or a first one whose age is known, needs every bill read again.
 */
export function followCountingBills<B extends StockBill & { id: string }>(reads: BillReads<B>, readAt: number | null,
  onBills: (bills: B[]) => void): CountingBills {
  let at = readAt;
  let kept: Map<string, B> | null = null;
  let wholeOwed = true;
  const named = new Set<string>();
  let queued = false;
  let stopped = false;
  let tail: Promise<void> = Promise.resolve();
  const tell = () => { if (!stopped && kept) onBills([...kept.values()]); };
  const step = async () => {
    queued = false;
    if (stopped) return;
    if (wholeOwed || !kept) {
      wholeOwed = false;
      named.clear();
      const rows = await reads.all();
      // Filtered with the figure's time as it is now: it may have moved on during the read.
      const next = new Map<string, B>();
      for (const r of rows) if (notInFigure(r, at)) next.set(r.id, r);
      kept = next;
    } else {
      if (named.size === 0) return;
      const ids = [...named];
      named.clear();
      const rows = await reads.some(ids);
      // A read asked for while this one ran may have asked for all again: it comes next.
      if (wholeOwed) return;
      // Bills that neither counted nor count now change nothing shown.
      let moved = false;
      ids.forEach((id, i) => {
        const r = rows[i];
        if (r && notInFigure(r, at)) { kept!.set(id, r); moved = true; } else if (kept!.delete(id)) moved = true;
      });
      if (!moved) return;
    }
    tell();
  };
  const run = () => {
    if (queued || stopped) return;
    queued = true;
    tail = tail.then(step).catch(() => { wholeOwed = true; });
  };
  run();
  return {
    changed(ids) {
      if (!ids) wholeOwed = true;
      else {
        if (ids.length === 0) return;
        for (const id of ids) named.add(id);
      }
      run();
    },
    figureAt(readAt) {
      if (readAt === at) return;
      const newer = at !== null && readAt !== null && readAt > at;
      at = readAt;
      if (!newer) { wholeOwed = true; run(); return; }
      if (!kept) return;
      let dropped = false;
      for (const [id, b] of kept) if (!notInFigure(b, at)) { kept.delete(id); dropped = true; }
      if (dropped) tell();
    },
    stop() { stopped = true; },
  };
}
