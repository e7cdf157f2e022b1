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
