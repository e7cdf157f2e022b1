// The offline keep of the trade desks: the last reply of each kept read per shop, served when the
// cloud cannot be reached; writes made offline, queued with a label and answered with a
// placeholder; the queue sent in order by the sync run; writes the cloud refused, on a short list.
// One loaded copy per page, shared by every caller; rows are saved through a storage adapter.
import { ApiError, isAbortError, isKeepRefusal } from '../errors';
import { randomUuid } from '../ids';
import { markText } from '../../i18n/translate';
import { overlayRule, queueRule, segmentsOf, writeLabel } from './rules';

export const MAX_KEPT_READS = 150;
export const MAX_KEPT_CHARS = 4_000_000;
export const MAX_QUEUED = 500;
export const MAX_REFUSED = 20;
export const READ_SAVE_DELAY_MS = 2500;

export const PUSHED_OUT_TEXT = markText('Too many changes were waiting on this computer, so this one was not sent. Make it again.');
export const REFUSED_TEXT = markText('Refused');

export interface KeptRead {
  id: string;
  shop: string;
  path: string;
  at: number;
  size: number;
  data: unknown;
}

export interface QueuedWrite {
  id: string;
  shop: string;
  seq: number;
  key: string | null;
  method: string;
  path: string;
  body: string | null;
  label: string;
  at: number;
}

export interface RefusedWrite {
  id: string;
  shop: string;
  seq: number;
  label: string;
  reason: string;
  at: number;
}

export interface KeepRows {
  reads: KeptRead[];
  writes: QueuedWrite[];
  refused: RefusedWrite[];
}

/** One save: rows to put and ids to drop, per store, written together. */
export interface KeepChange {
  putReads?: KeptRead[];
  dropReads?: string[];
  putWrites?: QueuedWrite[];
  dropWrites?: string[];
  putRefused?: RefusedWrite[];
  dropRefused?: string[];
}

export interface KeepStorage {
  load(): Promise<KeepRows>;
  save(change: KeepChange): Promise<void>;
}

export interface KeepStatus {
  waiting: readonly QueuedWrite[];
  refused: readonly RefusedWrite[];
}

export type SendWrite = (method: string, path: string, body?: string, key?: string) => Promise<unknown>;

interface ShopKeep {
  reads: Map<string, KeptRead>;
  queue: QueuedWrite[];
  refused: RefusedWrite[];
}

const emptyRows = (): KeepRows => ({ reads: [], writes: [], refused: [] });

let storage: KeepStorage = { load: async () => emptyRows(), save: async () => undefined };
let now: () => number = () => Date.now();
let readDelayMs = READ_SAVE_DELAY_MS;

let shops = new Map<string, ShopKeep>();
let loaded = false;
let loading: Promise<void> | null = null;
// Raised by every drop, so work begun before a wipe writes nothing after it.
let generation = 0;
let seq = 0;
let saveChain: Promise<void> = Promise.resolve();
let readTimer: ReturnType<typeof setTimeout> | null = null;
const dirtyReads = new Map<string, KeptRead | null>();
const listeners = new Set<() => void>();
let flushing: Promise<{ sent: number; left: number }> | null = null;

export function configureKeep(opts: { storage?: KeepStorage; now?: () => number; readSaveDelayMs?: number }): void {
  if (opts.storage) storage = opts.storage;
  if (opts.now) now = opts.now;
  if (opts.readSaveDelayMs !== undefined) readDelayMs = opts.readSaveDelayMs;
}

function shopOf(shop: string): ShopKeep {
  let s = shops.get(shop);
  if (!s) {
    s = { reads: new Map(), queue: [], refused: [] };
    shops.set(shop, s);
  }
  return s;
}

let changes = 0;

/** Moves with every change of the keep, for screens that read it synchronously. */
export function keepVersion(): number {
  return changes;
}

function tell(): void {
  changes += 1;
  for (const l of [...listeners]) {
    try { l(); } catch { /* a listener's fault is its own */ }
  }
}

function byTime(a: { at: number; seq: number }, b: { at: number; seq: number }): number {
  return a.at - b.at || a.seq - b.seq;
}

function take(rows: KeepRows): void {
  const s = new Map<string, ShopKeep>();
  const own = (shop: unknown) => (typeof shop === 'string' && shop !== '' ? shop : null);
  for (const r of rows.reads ?? []) {
    const shop = own(r?.shop);
    if (!shop || typeof r.path !== 'string') continue;
    if (!s.has(shop)) s.set(shop, { reads: new Map(), queue: [], refused: [] });
    s.get(shop)!.reads.set(r.path, r);
  }
  for (const w of rows.writes ?? []) {
    const shop = own(w?.shop);
    if (!shop || typeof w.path !== 'string' || typeof w.method !== 'string') continue;
    if (!s.has(shop)) s.set(shop, { reads: new Map(), queue: [], refused: [] });
    s.get(shop)!.queue.push(w);
    seq = Math.max(seq, Number(w.seq) || 0);
  }
  for (const r of rows.refused ?? []) {
    const shop = own(r?.shop);
    if (!shop) continue;
    if (!s.has(shop)) s.set(shop, { reads: new Map(), queue: [], refused: [] });
    s.get(shop)!.refused.push(r);
    seq = Math.max(seq, Number(r.seq) || 0);
  }
  for (const k of s.values()) {
    k.queue.sort(byTime);
    k.refused.sort((a, b) => b.seq - a.seq);
  }
  shops = s;
}

/** Loads once per page; every caller shares the load. A failed or odd read gives an empty keep. */
export function loadKeep(): Promise<void> {
  if (loaded) return Promise.resolve();
  if (!loading) {
    const gen = generation;
    loading = storage.load().catch(() => emptyRows()).then((rows) => {
      if (gen !== generation) return;
      try { take(rows); } catch { shops = new Map(); }
      loaded = true;
      tell();
    }).finally(() => { loading = null; });
  }
  return loading;
}

function save(change: KeepChange): Promise<void> {
  const gen = generation;
  saveChain = saveChain.then(() => (gen === generation ? storage.save(change) : undefined)).catch(() => undefined);
  return saveChain;
}

function scheduleReadSave(): void {
  if (readTimer !== null) clearTimeout(readTimer);
  readTimer = setTimeout(() => { readTimer = null; void saveKeptReadsNow(); }, readDelayMs);
}

/** Writes the kept reads changed since the last save (they are otherwise saved 2.5 s after the last change). */
export function saveKeptReadsNow(): Promise<void> {
  if (readTimer !== null) { clearTimeout(readTimer); readTimer = null; }
  if (dirtyReads.size === 0) return saveChain;
  const putReads: KeptRead[] = [];
  const dropReads: string[] = [];
  for (const [id, row] of dirtyReads) if (row) putReads.push(row); else dropReads.push(id);
  dirtyReads.clear();
  return save({ putReads, dropReads });
}

const readId = (shop: string, path: string) => `${shop}\u0000${path}`;

function jsonLength(data: unknown): number {
  try { return (JSON.stringify(data) ?? '').length; } catch { return 0; }
}

/** Keeps a reply (the keep is loaded); the shop keeps its newest 150 within 4,000,000 characters, the newest always. */
export function keepRead(shop: string, path: string, data: unknown, at: number = now()): void {
  const s = shopOf(shop);
  const row: KeptRead = { id: readId(shop, path), shop, path, at, size: jsonLength(data), data };
  s.reads.set(path, row);
  dirtyReads.set(row.id, row);
  const newest = [...s.reads.values()].sort((a, b) => b.at - a.at);
  let total = 0;
  newest.forEach((r, i) => {
    total += r.size;
    if (i === 0 || (i < MAX_KEPT_READS && total <= MAX_KEPT_CHARS)) return;
    s.reads.delete(r.path);
    dirtyReads.set(r.id, null);
  });
  scheduleReadSave();
  tell();
}

// ---- overlays ----------------------------------------------------------------------------------

interface Overlay {
  id: string;
  fields: Record<string, unknown>;
}

function parseBody(body: string | null): Record<string, unknown> | null {
  if (body === null) return null;
  try {
    const v = JSON.parse(body) as unknown;
    return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

function overlayOf(w: QueuedWrite): Overlay | null {
  const rule = overlayRule(w.path);
  if (!rule) return null;
  const id = segmentsOf(w.path)[segmentsOf(rule.prefix).length];
  if (id === undefined) return null;
  const fields: Record<string, unknown> = { ...(rule.set ?? {}) };
  if (rule.stampField) fields[rule.stampField] = new Date(w.at).toISOString();
  if (rule.fromBody) {
    const value = parseBody(w.body)?.[rule.fromBody];
    if (typeof value !== 'string') return null;
    fields[rule.fromBody] = value;
  }
  return { id, fields };
}

function overlaid(record: Record<string, unknown>, overlays: readonly Overlay[]): Record<string, unknown> {
  let out = record;
  for (const o of overlays) if (String(record.id) === o.id) out = { ...out, ...o.fields };
  return out;
}

const isRecord = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

/**
 * The reply with the effect of the shop's queued writes: the record itself when its id matches,
 * and each matching record in its list fields. A reply that is itself a list gets the same for
 * each of its records.
 */
export function applyOverlays(data: unknown, queue: readonly QueuedWrite[]): unknown {
  const overlays = queue.map(overlayOf).filter((o): o is Overlay => o !== null);
  if (overlays.length === 0) return data;
  const each = (list: unknown[]) => list.map((el) => (isRecord(el) ? overlaid(el, overlays) : el));
  if (Array.isArray(data)) return each(data);
  if (!isRecord(data)) return data;
  const copy = overlaid({ ...data }, overlays);
  for (const [k, v] of Object.entries(copy)) if (Array.isArray(v)) copy[k] = each(v);
  return copy;
}

function keptCopy(shop: string | null, path: string): { data: unknown } | null {
  if (!shop) return null;
  const s = shops.get(shop);
  const r = s?.reads.get(path);
  return r ? { data: applyOverlays(r.data, s!.queue) } : null;
}

// ---- reads -------------------------------------------------------------------------------------

const hasStatus = (e: unknown) => e instanceof ApiError;

export async function readKept(shop: string | null, path: string, fetch: () => Promise<unknown>, preferKept: boolean,
  makeOfflineError: () => Error): Promise<unknown> {
  await loadKeep();
  const kept = keptCopy(shop, path);
  if (preferKept && kept) return kept.data;
  try {
    const data = await fetch();
    if (shop) keepRead(shop, path, data);
    return data;
  } catch (error) {
    if (hasStatus(error) || isAbortError(error)) throw error;
    const again = keptCopy(shop, path);
    if (again) return again.data;
    throw makeOfflineError();
  }
}

// ---- queue -------------------------------------------------------------------------------------

export function isQueuedPlaceholder(value: unknown): boolean {
  return isRecord(value) && value.queued === true;
}

/** The later body over the earlier one, so a second offline change of a record keeps the first's fields. */
function mergedPatch(earlier: string | null, later: string | null): string | null {
  const a = parseBody(earlier);
  const b = parseBody(later);
  if (!a || !b) return later;
  return JSON.stringify({ ...a, ...b });
}

function placeholder(shop: string, w: QueuedWrite): Record<string, unknown> {
  if (queueRule(w.method, w.path)?.create) return { id: 'queued', queued: true };
  const segs = segmentsOf(w.path);
  const n = segs[0] === 'mandi' ? 3 : 2;
  const copy = keptCopy(shop, `/${segs.slice(0, n).join('/')}`)?.data;
  const record = isRecord(copy) ? copy : {};
  const id = record.id ?? segs[n - 1] ?? 'queued';
  return { ...record, id: String(id), queued: true };
}

export async function queueWrite(shop: string | null, method: string, path: string, body: string | null,
  key: string | null): Promise<Record<string, unknown> | null> {
  if (!shop) return null;
  await loadKeep();
  const m = method.toUpperCase();
  const s = shopOf(shop);
  seq += 1;
  const write: QueuedWrite = {
    id: randomUuid(), shop, seq, key: key ?? null, method: m, path, body: body ?? null, label: writeLabel(m, path), at: now(),
  };
  const dropped: string[] = [];
  const earlierBodies: Array<string | null> = [];
  const kept: QueuedWrite[] = [];
  for (const w of s.queue) {
    const samePatch = m === 'PATCH' && w.method === 'PATCH' && w.path === path;
    const sameKey = write.key !== null && w.key === write.key;
    if (samePatch) earlierBodies.push(w.body);
    if (samePatch || sameKey) dropped.push(w.id); else kept.push(w);
  }
  if (earlierBodies.length > 0) write.body = [...earlierBodies, write.body].reduce((a, b) => mergedPatch(a, b));
  kept.push(write);
  // Past the cap the oldest writes leave the queue, and say so on the refused list.
  const pushedOut = kept.splice(0, Math.max(0, kept.length - MAX_QUEUED));
  s.queue = kept;
  const refusedNow = pushedOut.map((w) => refusal(w, PUSHED_OUT_TEXT));
  const refusedGone = addRefused(s, refusedNow);
  const change: KeepChange = { putWrites: [write], dropWrites: [...dropped, ...pushedOut.map((w) => w.id)] };
  if (refusedNow.length > 0) { change.putRefused = refusedNow; change.dropRefused = refusedGone; }
  void save(change);
  tell();
  return placeholder(shop, write);
}

function refusal(w: QueuedWrite, reason: string): RefusedWrite {
  seq += 1;
  return { id: randomUuid(), shop: w.shop, seq, label: w.label, reason, at: w.at };
}

/** Puts refusals first (the newest first) and answers the ids pushed off the end of the list. */
function addRefused(s: ShopKeep, rows: RefusedWrite[]): string[] {
  if (rows.length === 0) return [];
  s.refused = [...[...rows].reverse(), ...s.refused];
  return s.refused.splice(MAX_REFUSED).map((r) => r.id);
}

/**
 * Sends the shop's queue oldest first. A write the cloud refuses (a 4xx but 401, 408 and 429)
 * moves to the refused list and the next is sent; any other failure stops, the rest still queued.
 */
export function flushKeep(shop: string | null, send: SendWrite): Promise<{ sent: number; left: number }> {
  if (!shop) return Promise.resolve({ sent: 0, left: 0 });
  if (flushing) return flushing;
  flushing = (async () => {
    await loadKeep();
    const gen = generation;
    let sent = 0;
    const s = shopOf(shop);
    for (const w of [...s.queue].sort(byTime)) {
      if (gen !== generation) break;
      if (!s.queue.includes(w)) continue;
      let refusedReason: string | null = null;
      try {
        await send(w.method, w.path, w.body ?? undefined, w.key ?? undefined);
        sent += 1;
      } catch (error) {
        if (!isKeepRefusal(error)) break;
        refusedReason = error instanceof Error && error.message ? error.message : REFUSED_TEXT;
      }
      if (gen !== generation) break;
      s.queue = s.queue.filter((q) => q !== w);
      const change: KeepChange = { dropWrites: [w.id] };
      if (refusedReason !== null) {
        const row = refusal(w, refusedReason);
        change.putRefused = [row];
        change.dropRefused = addRefused(s, [row]);
      }
      await save(change);
      tell();
    }
    return { sent, left: gen === generation ? s.queue.length : 0 };
  })().finally(() => { flushing = null; });
  return flushing;
}

// ---- status ------------------------------------------------------------------------------------

const NO_STATUS: KeepStatus = { waiting: [], refused: [] };

/** The shop's queue and refused list once the keep is loaded, else null. */
export function keepStatus(shop: string | null): KeepStatus | null {
  if (!loaded) return null;
  const s = shop ? shops.get(shop) : undefined;
  return s ? { waiting: s.queue, refused: s.refused } : NO_STATUS;
}

export function queuedCount(): number {
  let n = 0;
  for (const s of shops.values()) n += s.queue.length;
  return n;
}

export async function clearRefused(shop: string | null): Promise<void> {
  if (!shop) return;
  await loadKeep();
  const s = shops.get(shop);
  if (!s || s.refused.length === 0) return;
  const ids = s.refused.map((r) => r.id);
  s.refused = [];
  tell();
  await save({ dropRefused: ids });
}

export function onKeepChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => { listeners.delete(listener); };
}

/** A wipe: forget the loaded copy and any pending save; the next use loads the now empty stores. */
export function dropKeep(): void {
  generation += 1;
  if (readTimer !== null) { clearTimeout(readTimer); readTimer = null; }
  dirtyReads.clear();
  shops = new Map();
  loaded = false;
  loading = null;
  flushing = null;
  tell();
}

/** Settles once every save asked for so far is written. */
export function keepSaved(): Promise<void> {
  return saveChain;
}

/** Forgets everything and the listeners; for tests. */
export function resetKeepForTests(): void {
  dropKeep();
  listeners.clear();
  seq = 0;
  saveChain = Promise.resolve();
  storage = { load: async () => emptyRows(), save: async () => undefined };
  now = () => Date.now();
  readDelayMs = READ_SAVE_DELAY_MS;
}
