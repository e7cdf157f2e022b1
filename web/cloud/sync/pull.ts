// Brings the cloud's changes into the local database page by page from a kept cursor. The cursor
// and the scope the data was pulled under live in meta, so a reload carries on where it stopped.
import { syncChanges } from '../endpoints/devices';
import { applyServerRows, dropSynced, meta, normalise, setMeta, STORES, type StoreName } from '../localdb';
import { ensureTenant } from '../owner';
import { currentBusinessId } from '../session';

export const CURSOR_KEY = 'pull_cursor_v7_pos_store_image';
export const SCOPE_KEY = 'pull_scope_v1';
export const RECORD_SCOPE_KEY = 'pull_record_scope_v1';
export const CAUGHT_UP_KEY = 'pull_caught_up_v1';
export const MAX_PULL_PAGES = 200;

/** Streams in the order they are applied, each into the store of the same name. */
export const STREAMS: readonly StoreName[] = STORES;
/** Streams that hold only the user's own records when the record scope is "OWN". */
const OWN_SCOPED: readonly StoreName[] = ['contacts', 'invoices', 'payments'];

export interface PullCursor {
  since: string;
  sinceId: string | null;
}
export const START_CURSOR: PullCursor = { since: '1970-01-01T00:00:00.000Z', sinceId: null };

export interface PullScope {
  key: string;
  streams: string[];
  recordScope?: 'OWN' | 'ALL';
}

export interface SyncChangesPage {
  changes: Record<string, unknown[]>;
  nextCursor: PullCursor;
  hasMore: boolean;
  scope?: PullScope;
}

export interface PullResult {
  applied: number;
  pages: number;
  wiped: boolean;
}

export type ScopeDecision = { kind: 'keep' } | { kind: 'adopt' } | { kind: 'reset'; drop: StoreName[] };

export function scopeDecision(storedKey: string | null | undefined, scope: PullScope | null | undefined, atStart: boolean,
  streams: readonly StoreName[] = STREAMS): ScopeDecision {
  if (!scope || scope.key === storedKey) return { kind: 'keep' };
  if (!storedKey && atStart) return { kind: 'adopt' };
  const listed = new Set(Array.isArray(scope.streams) ? scope.streams : []);
  const drop = streams.filter((s) => !listed.has(s) || (scope.recordScope === 'OWN' && OWN_SCOPED.includes(s)));
  return { kind: 'reset', drop };
}

function isCursor(v: unknown): v is PullCursor {
  return Boolean(v) && typeof (v as PullCursor).since === 'string'
    && ((v as PullCursor).sinceId === null || typeof (v as PullCursor).sinceId === 'string');
}

async function doPull(tenant: () => Promise<boolean>): Promise<PullResult> {
  const wiped = await tenant();
  const shop = currentBusinessId();
  const changed = () => currentBusinessId() !== shop;
  const kept = await meta(CURSOR_KEY);
  let cursor: PullCursor = isCursor(kept) ? kept : START_CURSOR;
  let applied = 0;
  let pages = 0;
  for (let round = 0; round < MAX_PULL_PAGES; round += 1) {
    const page = (await syncChanges({ since: cursor.since, sinceId: cursor.sinceId })) as SyncChangesPage;
    if (changed()) break;
    pages += 1;
    const storedKey = (await meta<string | null>(SCOPE_KEY)) ?? null;
    const atStart = cursor.since === START_CURSOR.since && cursor.sinceId === null;
    const decision = scopeDecision(storedKey, page.scope, atStart);
    if (decision.kind === 'reset') {
      // Unsent rows stay; everything the scope no longer covers is pulled again from the start.
      for (const s of decision.drop) await dropSynced(s);
      cursor = START_CURSOR;
      await setMeta(CURSOR_KEY, START_CURSOR);
      await setMeta(CAUGHT_UP_KEY, false);
      await setMeta(SCOPE_KEY, page.scope!.key);
      await setMeta(RECORD_SCOPE_KEY, page.scope!.recordScope ?? 'ALL');
      continue;
    }
    if (decision.kind === 'adopt') await setMeta(SCOPE_KEY, page.scope!.key);
    if (page.scope) await setMeta(RECORD_SCOPE_KEY, page.scope.recordScope ?? 'ALL');
    const changes = page.changes && typeof page.changes === 'object' ? page.changes : {};
    for (const stream of STREAMS) {
      if (changed()) return { applied, pages, wiped };
      const rows = Array.isArray(changes[stream]) ? changes[stream] : [];
      applied += await applyServerRows(stream, rows.map((r) => normalise(r as Record<string, unknown>)));
    }
    if (changed()) break;
    cursor = isCursor(page.nextCursor) ? page.nextCursor : cursor;
    await setMeta(CURSOR_KEY, cursor);
    if (page.hasMore !== true) {
      await setMeta(CAUGHT_UP_KEY, true);
      break;
    }
  }
  return { applied, pages, wiped };
}

let running: Promise<PullResult> | null = null;

/** One pull at a time: a call while one runs gets the running pull's result. */
export function pullChanges(tenant: () => Promise<boolean> = () => ensureTenant()): Promise<PullResult> {
  if (!running) {
    running = doPull(tenant).finally(() => { running = null; });
  }
  return running;
}

export async function pullAgain(): Promise<PullResult> {
  if (running) await running.catch(() => undefined);
  return pullChanges();
}

export async function resetPullCursor(): Promise<void> {
  await setMeta(CURSOR_KEY, START_CURSOR);
}

export async function recordScopeIsOwn(): Promise<boolean> {
  return (await meta(RECORD_SCOPE_KEY)) === 'OWN';
}

export async function isCaughtUp(): Promise<boolean> {
  return (await meta(CAUGHT_UP_KEY)) === true;
}
