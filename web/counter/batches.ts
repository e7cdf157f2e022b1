// Batch rules of a line: which batches have stock, which are expired or short-dated, which one
// sells first. "Today" is the India business day, so a batch expiring today stays sellable all day.
import { istDay } from '../shell/format';

export interface StockBatch {
  id: string;
  batchNo: string;
  expDate?: string | null;
  quantityInStock?: string | number | null;
  mrpPaise?: number | null;
  shortExpiry?: boolean;
  [k: string]: unknown;
}

export interface BatchPick { batchNo: string; exp: number; expired: boolean }

export const SHORT_EXPIRY_DAYS = 90;
const DAY_MS = 86_400_000;

/** Midnight (UTC-based day number) of the India business day of `now`, in ms. */
export function todayMs(now: number): number {
  return Date.parse(`${istDay(now)}T00:00:00Z`);
}

/** The calendar day of an expiry as a UTC midnight in ms, or null. */
function expMs(exp: string | null | undefined): number | null {
  const m = /^(\d{4}-\d{2}-\d{2})/.exec(String(exp ?? ''));
  if (!m) return null;
  const t = Date.parse(`${m[1]}T00:00:00Z`);
  return Number.isNaN(t) ? null : t;
}

export function isBeforeToday(ms: number, now: number): boolean {
  return ms < todayMs(now);
}

export function hasStock(b: StockBatch): boolean {
  const q = String(b.quantityInStock ?? '');
  return /[1-9]/.test(q) && !q.trim().startsWith('-');
}

export function batchesWithStock(batches: readonly StockBatch[], now: number): (StockBatch & { expired: boolean })[] {
  return batches.filter(hasStock)
    .map((b) => { const e = expMs(b.expDate); return { ...b, expired: e !== null && isBeforeToday(e, now) }; })
    .sort((a, b) => String(a.expDate ?? '').localeCompare(String(b.expDate ?? '')));
}

export function autoBatch(batches: readonly StockBatch[], now: number): BatchPick | null {
  const dated = batches.filter(hasStock).map((b) => ({ b, e: expMs(b.expDate) }))
    .filter((x): x is { b: StockBatch; e: number } => x.e !== null).sort((x, y) => x.e - y.e);
  const ok = dated.find((x) => !isBeforeToday(x.e, now));
  if (ok) return { batchNo: ok.b.batchNo, exp: ok.e, expired: false };
  return dated.length ? { batchNo: dated[0].b.batchNo, exp: dated[0].e, expired: true } : null;
}

export function isPickedBatchExpired(batches: readonly StockBatch[], batchId: string | null | undefined, now = Date.now()): boolean {
  const b = batches.find((x) => x.id === batchId);
  const e = b ? expMs(b.expDate) : null;
  return e !== null && isBeforeToday(e, now);
}

export function isShortExpiry(batch: StockBatch, now: number): boolean {
  const e = expMs(batch.expDate);
  if (e === null) return false;
  const days = Math.floor((e - todayMs(now)) / DAY_MS);
  return days >= 0 && (batch.shortExpiry === true || days <= SHORT_EXPIRY_DAYS);
}

export type SellFirstHint = { kind: 'sooner'; batchNo: string; expDate: string } | { kind: 'short'; batchNo: string } | null;

export function sellFirstHint(batches: readonly StockBatch[], pickedId: string | null | undefined, now: number): SellFirstHint {
  const list = batchesWithStock(batches, now);
  const chosen = pickedId ? list.find((b) => b.id === pickedId) : list.find((b) => !b.expired);
  if (!chosen || chosen.expired) return null;
  const ce = expMs(chosen.expDate);
  const sooner = list.find((b) => b !== chosen && !b.expired && ce !== null && (expMs(b.expDate) ?? Infinity) < ce && isShortExpiry(b, now));
  if (sooner) return { kind: 'sooner', batchNo: sooner.batchNo, expDate: String(sooner.expDate) };
  return isShortExpiry(chosen, now) ? { kind: 'short', batchNo: chosen.batchNo } : null;
}

/** MM/YY of the expiry's calendar month. */
export function monthYearText(date: string | number | null | undefined): string {
  const ms = typeof date === 'number' ? date : expMs(date);
  if (ms === null || Number.isNaN(ms)) return '';
  const d = new Date(ms);
  return `${String(d.getUTCMonth() + 1).padStart(2, '0')}/${String(d.getUTCFullYear() % 100).padStart(2, '0')}`;
}
