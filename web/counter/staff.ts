// Counter staff: the cleaned list kept per shop, the PIN check against the salted hash the cloud
// hands out (so the lock works offline), wrong-PIN counting, and who is at the counter.
import type { CounterRole, StaffRow } from './roles';
import { COUNTER_ROLES, hasPin } from './roles';
import { keepValue, keptValue } from '../cloud/kept';
import { isPushRefusal } from '../cloud/errors';

export interface StaffPinHash { algo: string; salt: string; hash: string; iterations: number }
export interface CounterStaff extends StaffRow { pin: StaffPinHash | null }
export interface TryEntry { fails: number; until: number }

export const MAX_TRIES = 5;
export const LOCKOUT_MS = 30_000;

export function cleanStaff(raw: unknown): CounterStaff[] {
  if (!Array.isArray(raw)) return [];
  const out: CounterStaff[] = [];
  for (const r of raw) {
    if (!r || typeof r !== 'object') continue;
    const o = r as Record<string, unknown>;
    if (typeof o.id !== 'string' || typeof o.name !== 'string') continue;
    const p = o.pin && typeof o.pin === 'object' ? (o.pin as Record<string, unknown>) : null;
    const pin = p && typeof p.salt === 'string' && typeof p.hash === 'string' && typeof p.iterations === 'number'
      ? { algo: typeof p.algo === 'string' ? p.algo : 'pbkdf2-sha256', salt: p.salt, hash: p.hash, iterations: p.iterations }
      : null;
    const role = (COUNTER_ROLES as readonly string[]).includes(o.posRole as string) ? (o.posRole as CounterRole) : null;
    const row: CounterStaff = { id: o.id, name: o.name, posRole: role, pin, isActive: o.isActive !== false };
    // A PIN the cloud holds back from this sign-in still locks the counter; it is checked online.
    if (!pin && o.pinSet === true) row.pinSet = true;
    out.push(row);
  }
  return out;
}

export function hasPinStaff(staff: readonly CounterStaff[] | undefined): boolean {
  return Boolean(staff?.some((s) => s.isActive && hasPin(s)));
}

const HEX_RE = /^(?:[0-9a-fA-F]{2})+$/;

// The iteration counts a kept hash may name: whole numbers in a range that keeps a guess costly
// and an unlock well under a second; anything else (zero, a fraction, a count that would hang
// the counter) answers no without deriving.
export const PIN_ITERATIONS_MIN = 1_000;
export const PIN_ITERATIONS_MAX = 2_000_000;

export function pinIterationsOk(n: unknown): boolean {
  return Number.isSafeInteger(n) && (n as number) >= PIN_ITERATIONS_MIN && (n as number) <= PIN_ITERATIONS_MAX;
}

function hexBytes(hex: string): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(new ArrayBuffer(hex.length / 2));
  for (let i = 0; i < out.length; i += 1) out[i] = parseInt(hex.slice(i * 2, i * 2 + 2), 16);
  return out;
}

const hexOf = (bits: ArrayBuffer) => [...new Uint8Array(bits)].map((b) => b.toString(16).padStart(2, '0')).join('');

/** PBKDF2 of the PIN under the record's salt and count, `bytes` long; null for a PIN or record that cannot be checked. */
async function pinBits(pin: string, record: StaffPinHash | null | undefined, bytes: number): Promise<ArrayBuffer | null> {
  if (!record || !/^\d{4,6}$/.test(pin) || !HEX_RE.test(record.salt) || !HEX_RE.test(record.hash)) return null;
  if (!pinIterationsOk(record.iterations)) return null;
  const key = await crypto.subtle.importKey('raw', new TextEncoder().encode(pin), 'PBKDF2', false, ['deriveBits']);
  return crypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt: hexBytes(record.salt), iterations: record.iterations }, key, bytes * 8);
}

// Compared without an early exit, over the stored hash's length.
function sameHex(got: string, stored: string): boolean {
  const want = stored.toLowerCase();
  let diff = got.length ^ want.length;
  for (let i = 0; i < want.length; i += 1) diff |= (got.charCodeAt(i) || 0) ^ want.charCodeAt(i);
  return diff === 0;
}

export async function verifyStaffPin(pin: string, record: StaffPinHash | null | undefined): Promise<boolean> {
  try {
    const bits = await pinBits(pin, record, (record?.hash.length ?? 0) / 2);
    return bits !== null && sameHex(hexOf(bits), record!.hash);
  } catch {
    return false;
  }
}

/** The text an approval given offline signs: the same fields in the same order as the cloud reads them. */
export function approvalProofText(a: OfflineApproval): string {
  return [a.id, a.at, a.action, a.staffId, a.targetId ?? '', a.amountPaise ?? ''].join('\n');
}

/**
 * Checks a manager's PIN against the kept hash and, when right, signs the approval with the key the
 * same derivation gives past the hash's bytes: the cloud holds that key, a counter never does, so
 * only someone who typed the PIN can make an approval it accepts. Null for a wrong PIN.
 */
export async function signApproval(pin: string, record: StaffPinHash | null | undefined, a: OfflineApproval): Promise<string | null> {
  try {
    const half = (record?.hash.length ?? 0) / 2;
    const bits = await pinBits(pin, record, half * 2);
    if (!bits || half !== 32 || !sameHex(hexOf(bits.slice(0, half)), record!.hash)) return null;
    const key = await crypto.subtle.importKey('raw', bits.slice(half), { name: 'HMAC', hash: 'SHA-256' }, false, ['sign']);
    return hexOf(await crypto.subtle.sign('HMAC', key, new TextEncoder().encode(approvalProofText(a))));
  } catch {
    return null;
  }
}

export function noteTry(entry: TryEntry | undefined, ok: boolean, now: number): TryEntry {
  if (ok) return { fails: 0, until: 0 };
  const fails = (entry?.fails ?? 0) + 1;
  return fails >= MAX_TRIES ? { fails: 0, until: now + LOCKOUT_MS } : { fails, until: entry?.until ?? 0 };
}

function shopKey(prefix: string, shop: string | null): string {
  return `vq.pos.${prefix}.${shop || '-'}`;
}

export function readTries(shop: string | null): Record<string, TryEntry> {
  try {
    const o = JSON.parse(localStorage.getItem(shopKey('tries', shop)) ?? '{}') as unknown;
    return o && typeof o === 'object' ? (o as Record<string, TryEntry>) : {};
  } catch {
    return {};
  }
}

export function saveTry(shop: string | null, id: string, ok: boolean, now = Date.now()): TryEntry {
  const all = readTries(shop);
  const next = noteTry(all[id], ok, now);
  all[id] = next;
  try { localStorage.setItem(shopKey('tries', shop), JSON.stringify(all)); } catch { /* ignored */ }
  return next;
}

export function lockedForMs(shop: string | null, id: string, now = Date.now()): number {
  return Math.max(0, (readTries(shop)[id]?.until ?? 0) - now);
}

export function readStaff(shop: string | null): CounterStaff[] | undefined {
  try {
    const raw = localStorage.getItem(shopKey('staff', shop));
    return raw === null ? undefined : cleanStaff(JSON.parse(raw));
  } catch {
    return undefined;
  }
}

export function saveStaff(shop: string | null, staff: readonly CounterStaff[]): void {
  try { localStorage.setItem(shopKey('staff', shop), JSON.stringify(staff)); } catch { /* ignored */ }
}

export interface CounterApproval { at: string; action: string; by: string; asked: string }

export function readApprovals(shop: string | null): CounterApproval[] {
  try {
    const o = JSON.parse(localStorage.getItem(shopKey('approvals', shop)) ?? '[]') as unknown;
    return Array.isArray(o) ? (o as CounterApproval[]) : [];
  } catch {
    return [];
  }
}

export function logApproval(shop: string | null, entry: CounterApproval): void {
  const list = readApprovals(shop);
  try { localStorage.setItem(shopKey('approvals', shop), JSON.stringify([entry, ...list].slice(0, 200))); } catch { /* ignored */ }
}

/** An approval checked on this computer, waiting to be recorded by the cloud. */
export interface OfflineApproval {
  id: string; at: string; action: string; staffId: string; askedStaffId: string | null;
  /** The record (payment, bill, note) and the money it was given for, when the guarded action names them. */
  targetId?: string | null; amountPaise?: number | null;
  /** The manager's PIN's signature over the fields above (signApproval). */
  proof?: string;
}

export const APPROVALS_OUT_PREFIX = 'vq.pos.approvalsOut.';
const outKey = (shop: string | null) => `${APPROVALS_OUT_PREFIX}${shop || '-'}`;

export function approvalsToSend(shop: string | null): OfflineApproval[] {
  const v = keptValue(outKey(shop));
  return Array.isArray(v) ? (v as OfflineApproval[]) : [];
}

// Kept in the local database: an approval given offline is a record the shop is owed.
export async function queueApproval(shop: string | null, a: OfflineApproval): Promise<void> {
  await keepValue(outKey(shop), [...approvalsToSend(shop), a]);
}

/** Sends the approvals given offline; a refused one (4xx) is dropped, anything else waits for the next run. */
export async function sendApprovals(shop: string | null,
  send: (a: OfflineApproval) => Promise<unknown>): Promise<void> {
  for (const a of approvalsToSend(shop)) {
    try {
      await send(a);
    } catch (e) {
      if (!isPushRefusal(e)) return;
    }
    const rest = approvalsToSend(shop).filter((x) => x.id !== a.id);
    await keepValue(outKey(shop), rest);
  }
}

// Who is at the counter: memory only, so a restart starts locked. It belongs to one signed-in
// user at one shop: another user or another shop in the same window starts with nobody.
let current: CounterStaff | null = null;
let heldFor: string | null = null;
const listeners = new Set<() => void>();

/**
 * Binds the counter's memory to a user and a shop; true when that changed, and then nobody is
 * at the counter. Quiet, so the counter may call it while drawing before it reads who is there.
 */
export function holdCounterFor(userId: string | null, shop: string | null): boolean {
  const owner = JSON.stringify([userId, shop]);
  if (owner === heldFor) return false;
  heldFor = owner;
  current = null;
  return true;
}

/** The counter went away (a sign-out, the app lock): whoever comes back is asked again. */
export function releaseCounter(): void {
  heldFor = null;
  setCurrentStaff(null);
}

export function setCurrentStaff(row: CounterStaff | null): void {
  current = row;
  for (const l of [...listeners]) l();
}

export function currentStaff(): CounterStaff | null {
  return current;
}

export function onCurrentStaff(listener: () => void): () => void {
  listeners.add(listener);
  return () => { listeners.delete(listener); };
}

export function counterTags(storeId: string | null): { storeId?: string; counterStaffId?: string } {
  const out: { storeId?: string; counterStaffId?: string } = {};
  if (storeId) out.storeId = storeId;
  if (current) out.counterStaffId = current.id;
  return out;
}
