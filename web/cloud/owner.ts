// Whose data is on this computer. The local store holds one shop and one user at a time, with
// work that may never have been sent: it is wiped for a new owner only when nothing would be lost.
import { plural, translate, translateWith } from '../i18n/translate';
import { installId } from './kept';
// The local database's modules one by one: its local writes call ensureTenant.
import { meta, setMeta } from './localdb/meta';
import { currentOwner } from './localdb/names';
import { countUnsynced } from './localdb/reads';
import { localDb, type CurrentOwner, type LocalRow, type UnsyncedCounts } from './localdb/schema';
import { wipe } from './localdb/wipe';

export interface OwnerStamp {
  businessId: string | null;
  userId: string | null;
  name: string | null;
  userName: string | null;
}

export type OwnerDecision = 'same' | 'reset' | 'claim';

export class OwnerMismatch extends Error {
  readonly held: OwnerStamp | null;
  readonly unsynced: UnsyncedCounts | null;

  constructor(message: string, held: OwnerStamp | null, unsynced: UnsyncedCounts | null) {
    super(message);
    this.name = 'OwnerMismatch';
    this.held = held;
    this.unsynced = unsynced;
  }
}

export interface OwnerAdapter {
  held(): Promise<OwnerStamp | null>;
  unsynced(): Promise<UnsyncedCounts>;
  reset(): Promise<void>;
  stamp(owner: OwnerStamp): Promise<void>;
}

const textOrNull = (v: unknown): string | null => (typeof v === 'string' && v !== '' ? v : null);

/** The stamp kept in the local database's meta store. */
export const localOwnerAdapter: OwnerAdapter = {
  async held() {
    const businessId = textOrNull(await meta('business_id'));
    if (!businessId) return null;
    return {
      businessId,
      userId: textOrNull(await meta('owner_user_id')),
      name: textOrNull(await meta('owner_name')),
      userName: textOrNull(await meta('owner_person')),
    };
  },
  unsynced: countUnsynced,
  reset: wipe,
  async stamp(o) {
    await setMeta('business_id', o.businessId);
    await setMeta('owner_user_id', o.userId);
    await setMeta('owner_name', o.name);
    await setMeta('owner_person', o.userName);
  },
};

export function sameOwner(held: OwnerStamp, current: CurrentOwner): boolean {
  return held.businessId === current.businessId && (!held.userId || held.userId === current.userId);
}

export function heldMessage(counts: UnsyncedCounts, heldName: string | null): string {
  const parts: string[] = [];
  if (counts.bills > 0) parts.push(plural('{0} bill', '{0} bills', counts.bills));
  if (counts.other > 0) parts.push(plural('{0} other record', '{0} other records', counts.other));
  const what = parts.length === 2 ? translateWith('{0} and {1}', parts[0], parts[1]) : parts[0] ?? '';
  const from = heldName ? translateWith('from {0}', heldName) : translate('from another account');
  return translateWith("This device has {0} {1} that haven't synced. Sign in to that account to sync them.", what, from);
}

function stampOf(c: CurrentOwner, held: OwnerStamp | null): OwnerStamp {
  return {
    businessId: c.businessId,
    userId: c.userId,
    name: c.name ?? held?.name ?? null,
    userName: c.userName ?? held?.userName ?? null,
  };
}

export async function ownerDecision(c: CurrentOwner, store: OwnerAdapter = localOwnerAdapter): Promise<OwnerDecision> {
  if (!c.userId) return 'same';
  const h = await store.held();
  if (h && sameOwner(h, c)) {
    const namesChanged = (c.name !== null && c.name !== h.name) || (c.userName !== null && c.userName !== h.userName);
    if (!h.userId || namesChanged) await store.stamp(stampOf(c, h));
    return 'same';
  }
  let wiped = false;
  if (h) {
    const counts = await store.unsynced();
    if (counts.bills + counts.other > 0) throw new OwnerMismatch(heldMessage(counts, h.name), h, counts);
    await store.reset();
    wiped = true;
  }
  await store.stamp({ businessId: c.businessId, userId: c.userId, name: c.name ?? null, userName: c.userName ?? null });
  return wiped ? 'reset' : 'claim';
}

async function holdsAnotherShopsRows(businessId: string): Promise<boolean> {
  const db = await localDb();
  for (const name of ['products', 'invoices', 'contacts'] as const) {
    const rows = (await db.getAll(name, null, 20)) as LocalRow[];
    if (rows.some((r) => r._sync === 'synced' && typeof r.tenantId === 'string' && r.tenantId !== businessId)) return true;
  }
  return false;
}

/** True when it wiped the local data; fails with OwnerMismatch when that would lose unsent work. */
export async function ensureTenant(owner: CurrentOwner = currentOwner(), store: OwnerAdapter = localOwnerAdapter): Promise<boolean> {
  const decision = await ownerDecision(owner, store);
  if (decision === 'same' && owner.businessId && await holdsAnotherShopsRows(owner.businessId)) {
    const counts = await store.unsynced();
    if (counts.bills + counts.other > 0) return false;
    await store.reset();
    await store.stamp({ businessId: owner.businessId, userId: owner.userId, name: owner.name ?? null, userName: owner.userName ?? null });
    return true;
  }
  return decision === 'reset';
}

// ---- leaving: sign-out and change of shop ------------------------------------------------------

export interface LeaveAdapter {
  unsynced(): Promise<UnsyncedCounts>;
  /** false when there is no network or the push failed. */
  push(): Promise<boolean>;
  wipe(): Promise<void>;
}

export type LeaveCheck =
  | { ok: true }
  | { ok: false; unsynced: UnsyncedCounts; reachedServer: boolean; canDiscard: boolean };

const anything = (c: UnsyncedCounts) => c.bills + c.other > 0;

export async function checkUnsentBeforeLeaving(store: LeaveAdapter, role: string | null): Promise<LeaveCheck> {
  if (!anything(await store.unsynced())) return { ok: true };
  let reached = false;
  try {
    reached = await store.push();
  } catch {
    reached = false;
  }
  const left = await store.unsynced();
  if (!anything(left)) return { ok: true };
  return { ok: false, unsynced: left, reachedServer: reached, canDiscard: role === 'owner' };
}

export async function leaveLocalData(store: LeaveAdapter, opts: { role: string | null; discard?: boolean }): Promise<LeaveCheck> {
  const check = await checkUnsentBeforeLeaving(store, opts.role);
  if (!check.ok && !(opts.discard && check.canDiscard)) return check;
  await store.wipe();
  return { ok: true };
}

export async function wipeIfNothingUnsent(store: { unsynced(): Promise<UnsyncedCounts>; wipe(): Promise<void> }):
  Promise<'kept' | 'wiped'> {
  if (anything(await store.unsynced())) return 'kept';
  await store.wipe();
  return 'wiped';
}

export interface ShopOfUser {
  id?: unknown;
  role?: unknown;
}

export function isShopOwner(held: OwnerStamp | null, shops: readonly ShopOfUser[] | null | undefined): boolean {
  if (!held?.businessId || !Array.isArray(shops)) return false;
  return shops.some((s) => String(s?.id) === held.businessId && s?.role === 'owner');
}

export interface DiscardAdapter {
  myShops(): Promise<ShopOfUser[] | null>;
  unsynced(): Promise<UnsyncedCounts>;
  record(body: Record<string, unknown>): Promise<unknown>;
  wipe(): Promise<void>;
}

export async function discardHeldWork(store: DiscardAdapter, held: OwnerStamp | null): Promise<'not-owner' | 'discarded'> {
  if (!isShopOwner(held, await store.myShops())) return 'not-owner';
  const counts = await store.unsynced();
  const body: Record<string, unknown> = {
    businessId: held?.businessId ?? '', deviceId: installId(), bills: counts.bills, other: counts.other,
  };
  if (held?.userId) body.fromUserId = held.userId;
  try {
    await store.record(body);
  } catch (error) {
    if ((error as { status?: unknown })?.status === 403) return 'not-owner';
  }
  await store.wipe();
  return 'discarded';
}
