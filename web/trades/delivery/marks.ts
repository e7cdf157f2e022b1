// The morning's delivery marks, queued on this computer per shop and sent in batches whenever the
// shop is online, with the day sheets they were made against, so a round read once can be marked
// with no network at the door. Each mark is one customer's day: a newer one replaces the older.
import { useEffect, useState } from 'react';
import { markText, translateWith } from '../../i18n/translate';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { currentBusinessId } from '../../cloud/session';
import { DELIVERY_MARKS_KEY, meta, onWipe, setMeta } from '../../cloud/localdb';
import { daysBetween, indiaDate, isDayText } from '../rules/days';

export const MARKS_KEY = DELIVERY_MARKS_KEY;
export const BACKDATE_FREE_DAYS = 7;
export const MAX_MARK_AGE_DAYS = 62;
export const MARKS_PER_REQUEST = 500;
export const REQUESTS_PER_RUN = 10;
export const SHEETS_KEPT = 6;
export const REFUSED_KEPT = 20;
export const SENT_LATE_REASON = 'Marked on time, sent late';
export const NEEDS_REASON_TEXT = markText('A mark more than 7 days back needs a reason');

export type MarkStatus = 'DELIVERED' | 'CHANGED' | 'SKIPPED';
export interface DeliveryMark {
  subscriptionId: string;
  day: string;
  status: MarkStatus;
  quantity?: string;
  cansReturned?: number;
  backdateReason?: string;
  at: number;
}
export interface HeldMark { status: string; quantity: string; cansReturned: number }
export interface DeliverySheetRow {
  subscriptionId: string; customerName: string | null; customerPhone: string | null; productName: string; unit: string;
  usualQuantity: string; route: string | null; note: string | null; tracksCans: boolean; cansOut: number | null;
  planned?: boolean; monthBilled?: boolean; mark: HeldMark | null;
}
export interface PlannedRow { subscriptionId: string; customerName: string | null; route: string | null; productName: string; usualQuantity: string; unit: string }
export interface DeliverySheet { items: DeliverySheetRow[]; routes: string[]; tomorrow?: { day: string; items: PlannedRow[] } }
export interface RefusedMark { mark: DeliveryMark; reason: string }
export interface ShopMarks { sheets: Record<string, { sheet: DeliverySheet; at: number }>; pending: DeliveryMark[]; refused: RefusedMark[] }
export interface DeliveryMarkQueue { v: 1; shops: Record<string, ShopMarks> }
export interface MarkPair { subscriptionId: string; day: string; reason?: string }
export interface MarksReply { applied?: MarkPair[]; rejected?: MarkPair[] }

const EMPTY: DeliveryMarkQueue = { v: 1, shops: {} };
const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

export function queueOf(v: unknown): DeliveryMarkQueue {
  if (typeof v === 'string') {
    try { v = JSON.parse(v); } catch { return EMPTY; }
  }
  if (!isObject(v) || v.v !== 1 || !isObject(v.shops)) return EMPTY;
  return v as unknown as DeliveryMarkQueue;
}

function shopOf(q: DeliveryMarkQueue, shop: string): ShopMarks {
  const s = q.shops[shop];
  return { sheets: s?.sheets ?? {}, pending: s?.pending ?? [], refused: s?.refused ?? [] };
}
const withShop = (q: DeliveryMarkQueue, shop: string, s: ShopMarks): DeliveryMarkQueue => ({ v: 1, shops: { ...q.shops, [shop]: s } });
const samePair = (a: { subscriptionId: string; day: string }, b: { subscriptionId: string; day: string }) =>
  a.subscriptionId === b.subscriptionId && a.day === b.day;

export const sheetKey = (day: string, route: string) => `${day}|${route.trim().toLowerCase()}`;

// ---- queue changes (pure) ----------------------------------------------------------------------

export function addMark(q: DeliveryMarkQueue, shop: string, mark: DeliveryMark): DeliveryMarkQueue {
  const s = shopOf(q, shop);
  const at = s.pending.findIndex((m) => samePair(m, mark));
  const pending = at >= 0 ? s.pending.map((m, i) => (i === at ? mark : m)) : [...s.pending, mark];
  return withShop(q, shop, { ...s, pending, refused: s.refused.filter((r) => !samePair(r.mark, mark)) });
}

/** `at` is when the read began: two reads of one day can cross, and the later-begun one holds the
 *  marks sent in between, so an earlier read that answers last is dropped. */
export function saveSheet(q: DeliveryMarkQueue, shop: string, key: string, sheet: DeliverySheet, at: number): DeliveryMarkQueue {
  const s = shopOf(q, shop);
  if ((s.sheets[key]?.at ?? -Infinity) > at) return q;
  const all = Object.entries({ ...s.sheets, [key]: { sheet, at } }).sort((a, b) => b[1].at - a[1].at).slice(0, SHEETS_KEPT);
  return withShop(q, shop, { ...s, sheets: Object.fromEntries(all) });
}

export const savedSheet = (q: DeliveryMarkQueue | null, shop: string | null, key: string) =>
  (q && shop ? q.shops[shop]?.sheets?.[key] ?? null : null);
export const pendingMarks = (q: DeliveryMarkQueue | null, shop: string | null): DeliveryMark[] =>
  (q && shop ? q.shops[shop]?.pending ?? [] : []);
export const refusedMarks = (q: DeliveryMarkQueue | null, shop: string | null): RefusedMark[] =>
  (q && shop ? q.shops[shop]?.refused ?? [] : []);
export const countPendingMarks = (q: DeliveryMarkQueue | null): number =>
  Object.values(q?.shops ?? {}).reduce((n, s) => n + (Array.isArray(s?.pending) ? s.pending.length : 0), 0);

/** Takes out the pending marks the reply answered, unless remade after the one sent. */
export function applyMarksReply(q: DeliveryMarkQueue, shop: string, sent: readonly DeliveryMark[], reply: MarksReply): DeliveryMarkQueue {
  const s = shopOf(q, shop);
  const answered = [...(reply.applied ?? []), ...(reply.rejected ?? [])];
  const refusedNow: RefusedMark[] = [];
  const pending = s.pending.filter((m) => {
    const out = sent.find((x) => samePair(x, m));
    if (!out || m.at > out.at || !answered.some((a) => samePair(a, m))) return true;
    const no = (reply.rejected ?? []).find((r) => samePair(r, m));
    if (no) refusedNow.push({ mark: m, reason: String(no.reason ?? '') });
    return false;
  });
  return withShop(q, shop, { ...s, pending, refused: [...refusedNow, ...s.refused].slice(0, REFUSED_KEPT) });
}

// ---- days --------------------------------------------------------------------------------------

export const istDayOfMs = (ms: number): string => indiaDate(ms) ?? '';
export const markAgeDays = (from: string, to: string): number | null => daysBetween(from, to);
export const isCalendarDay = (text: unknown): text is string => isDayText(text);

export function addDays(day: string, n: number): string {
  const [y, m, d] = day.split('-').map(Number);
  return new Date(Date.UTC(y, m - 1, d + n)).toISOString().slice(0, 10);
}

/**
 * Weekday of a day as the delivery rhythm numbers it: 1 Monday to 7 Sunday. The browser's own
 * numbering (0 Sunday to 6 Saturday) stops here.
 */
export function deliveryWeekday(day: string): number {
  const [y, m, d] = day.split('-').map(Number);
  const js = new Date(Date.UTC(y, m - 1, d)).getUTCDay();
  return js === 0 ? 7 : js;
}

export function backdateProblem(day: string, today: string, reason: string | null | undefined): string | null {
  if (!isCalendarDay(day)) return null;
  const age = markAgeDays(day, today);
  if (age === null || age <= BACKDATE_FREE_DAYS || (reason ?? '').trim().length >= 3) return null;
  return NEEDS_REASON_TEXT;
}

export function effectiveMark(row: DeliverySheetRow, day: string, pending: readonly DeliveryMark[], usual: string):
  { mark: HeldMark | null; waiting: boolean } {
  const p = pending.find((m) => m.subscriptionId === row.subscriptionId && m.day === day);
  if (!p) return { mark: row.mark, waiting: false };
  return { mark: { status: p.status, quantity: p.status === 'SKIPPED' ? '0' : p.quantity ?? usual, cansReturned: p.cansReturned ?? 0 }, waiting: true };
}

// ---- the store ---------------------------------------------------------------------------------

export interface MarkDeps {
  shop: () => string | null;
  read: () => Promise<unknown>;
  write: (q: DeliveryMarkQueue) => Promise<void>;
  put: (marks: Omit<DeliveryMark, 'at'>[]) => Promise<MarksReply>;
  now: () => number;
}

export const defaultMarkDeps: MarkDeps = {
  shop: () => currentBusinessId(),
  read: () => meta(MARKS_KEY),
  write: (q) => setMeta(MARKS_KEY, q),
  put: (marks) => tradeCalls.putDeliveryMarks<MarksReply>({ marks }),
  now: () => Date.now(),
};

let deps: MarkDeps = defaultMarkDeps;
let held: DeliveryMarkQueue | null = null;
let reading: Promise<DeliveryMarkQueue> | null = null;
let chain: Promise<unknown> = Promise.resolve();
let running: Promise<number> | null = null;
const listeners = new Set<(q: DeliveryMarkQueue | null) => void>();

export function setMarkDeps(next: Partial<MarkDeps> | null): void {
  deps = next ? { ...defaultMarkDeps, ...next } : defaultMarkDeps;
  resetDeliveryMarks();
}

/** Drops the copy in memory (the local store was wiped): the next read is from the store. */
export function resetDeliveryMarks(): void {
  held = null;
  reading = null;
  for (const l of listeners) l(null);
}
onWipe(resetDeliveryMarks);

function readQueue(): Promise<DeliveryMarkQueue> {
  if (held) return Promise.resolve(held);
  reading ??= deps.read().then(queueOf, () => EMPTY).then((q) => {
    held ??= q;
    for (const l of listeners) l(held);
    return held;
  });
  return reading;
}

export const deliveryShopId = (): string | null => deps.shop();

export function updateDeliveryMarks(change: (q: DeliveryMarkQueue) => DeliveryMarkQueue): Promise<DeliveryMarkQueue> {
  const next = chain.then(async () => {
    const q = change(await readQueue());
    held = q;
    for (const l of listeners) l(q);
    await deps.write(q).catch(() => undefined);
    return q;
  });
  chain = next.catch(() => undefined);
  return next;
}

export function useDeliveryMarks(): DeliveryMarkQueue | null {
  const [q, setQ] = useState<DeliveryMarkQueue | null>(held);
  useEffect(() => {
    listeners.add(setQ);
    void readQueue().then(setQ);
    return () => { listeners.delete(setQ); };
  }, []);
  return q;
}

/** What goes out for a mark: no `at`, and a late send of an on-time mark says so. */
export function outgoing(m: DeliveryMark, today: string): Omit<DeliveryMark, 'at'> {
  const { at, ...rest } = m;
  const madeOn = istDayOfMs(at);
  if (backdateProblem(m.day, today, m.backdateReason) && !backdateProblem(m.day, madeOn, m.backdateReason)) rest.backdateReason = SENT_LATE_REASON;
  return rest;
}

async function sendRun(): Promise<number> {
  const shop = deps.shop();
  if (!shop) return 0;
  for (let round = 0; round < REQUESTS_PER_RUN; round++) {
    const batch = [...pendingMarks(await readQueue(), shop)].sort((a, b) => a.at - b.at).slice(0, MARKS_PER_REQUEST);
    if (!batch.length) return 0;
    const today = istDayOfMs(deps.now());
    const reply = await deps.put(batch.map((m) => outgoing(m, today)));
    await updateDeliveryMarks((q) => applyMarksReply(q, shop, batch, reply ?? {}));
  }
  return Math.min(pendingMarks(await readQueue(), shop).length, MARKS_PER_REQUEST);
}

export function sendDeliveryMarks(): Promise<number> {
  running ??= sendRun().finally(() => { running = null; });
  return running;
}

export const waitingText = (n: number) => translateWith(n === 1 ? '{0} mark waiting to send' : '{0} marks waiting to send', n);
