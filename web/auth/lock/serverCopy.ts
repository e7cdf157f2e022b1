// The app lock's copy on the user's account: how this computer's record and that copy are brought
// into step, PIN changes sent, PINs checked with the server, and the server's lockout text.
import { ApiError, OfflineError, errorCode } from '../../cloud/errors';
import { translate, translateWith } from '../../i18n/translate';
import { appLockBody, deleteAppLock, getAppLock, updateAppLock, verifyAppLockPin } from '../service';
import { hashPin } from './pin';
import {
  APP_LOCK_DEFAULTS, clearPendingLockKeys, isLegacyPinHash, isLocked, isLockSet, mustVerifyPin, notifyLockChange,
  pendingPin, pinLength, readAppLock, setLocked, setMustVerifyPin, setNeedsOldPin, setPendingPin, setServerPinLength,
  signedInRecently, needsOldPin, writeAppLock, type AppLockRecord,
} from './record';

export type ServerCopy = { length: number; updatedAt: string } | null;
export type AppLockAction = 'none' | 'clearOff' | 'delete' | 'stale' | 'dropLocal' | 'put' | 'verify';
export type CheckResult = 'ok' | 'wrong' | 'locked' | 'offline';

const ISO = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?(Z|[+-]\d{2}(?::?\d{2})?)$/i;

/** An ISO-8601 time as nanoseconds since 1970, whatever its offset and fraction; null when unreadable. */
export function instantOf(text: unknown): bigint | null {
  if (typeof text !== 'string') return null;
  const m = ISO.exec(text.trim());
  if (!m) return null;
  const [, y, mo, d, h, mi, s = '0', frac = '', zone] = m;
  let seconds = Date.UTC(+y, +mo - 1, +d, +h, +mi, +s) / 1000;
  if (!Number.isFinite(seconds)) return null;
  if (zone.toUpperCase() !== 'Z') {
    const sign = zone[0] === '-' ? -1 : 1;
    const digits = zone.slice(1).replace(':', '');
    seconds -= sign * (Number(digits.slice(0, 2)) * 3600 + Number(digits.slice(2, 4) || '0') * 60);
  }
  return BigInt(seconds) * 1_000_000_000n + BigInt(frac.padEnd(9, '0').slice(0, 9));
}

/** a is a later moment than b; an unreadable or absent time is the earliest of all. */
function later(a: unknown, b: unknown): boolean {
  const x = instantOf(a);
  const y = instantOf(b);
  return x !== null && (y === null || x > y);
}

function sameMoment(a: unknown, b: unknown): boolean {
  const x = instantOf(a);
  const y = instantOf(b);
  return x !== null && y !== null ? x === y : a === b;
}

export function appLockSyncStep(local: AppLockRecord, server: ServerCopy): AppLockAction {
  if (local.needsSignIn) return 'none';
  if (local.pendingOff) return server && later(server.updatedAt, local.pendingOff) ? 'clearOff' : 'delete';
  if (local.hash) {
    if (isLegacyPinHash(local)) return 'none';
    if (local.synced) {
      if (!server) return 'dropLocal';
      return sameMoment(server.updatedAt, local.updatedAt) ? 'none' : 'stale';
    }
    return server && later(server.updatedAt, local.updatedAt) ? 'stale' : 'put';
  }
  return server ? 'verify' : 'none';
}

const withoutOff = (r: AppLockRecord): AppLockRecord => ({ ...r, pendingOff: undefined });

let running: Promise<void> | null = null;

/** One run at a time: a call while one runs gets that run. Errors reach the caller. */
export function reconcileAppLock(userId: string | null): Promise<void> {
  if (!userId) return Promise.resolve();
  if (!running) running = reconcile(userId).finally(() => { running = null; });
  return running;
}

async function reconcile(userId: string): Promise<void> {
  const server = await getAppLock();
  setServerPinLength(server?.length);
  const local = readAppLock(userId);
  const step = appLockSyncStep(local, server);
  if (step === 'verify' || step === 'clearOff') {
    if (step === 'clearOff') {
      writeAppLock(userId, withoutOff(local));
      setPendingPin(userId, null);
    }
    setMustVerifyPin(true);
    if (signedInRecently()) notifyLockChange();
    else setLocked(true);
    return;
  }
  if (step === 'stale') {
    setPendingPin(userId, null);
    setNeedsOldPin(false);
    setMustVerifyPin(true);
    return;
  }
  if (step === 'delete' && !pendingPin(userId)?.currentPin && mustVerifyPin()) return;
  if (step === 'put') await pushAppLock(userId);
  else if (step === 'delete') await removeServerAppLock(userId);
  else if (step === 'dropLocal') writeAppLock(userId, { ...APP_LOCK_DEFAULTS, lockAfterMin: local.lockAfterMin });
  else return;
  if (!isLockSet(readAppLock(userId)) && isLocked(userId)) setLocked(false);
  else notifyLockChange();
}

export async function pushAppLock(userId: string): Promise<void> {
  const record = readAppLock(userId);
  const change = pendingPin(userId);
  if (!record.hash || isLegacyPinHash(record) || record.synced || needsOldPin() || !change?.pin) return;
  try {
    const reply = await updateAppLock(appLockBody(change.pin, change.currentPin));
    const now = readAppLock(userId);
    if (now.hash === record.hash) writeAppLock(userId, { ...now, updatedAt: reply.updatedAt, synced: true });
    setPendingPin(userId, null);
  } catch (e) {
    if (e instanceof ApiError && e.status === 403) {
      if (errorCode(e) === 'PIN_WRONG' && change.guessed) {
        setNeedsOldPin(true);
      } else {
        setPendingPin(userId, null);
        writeAppLock(userId, { ...readAppLock(userId), hash: null, salt: null, needsSignIn: true });
      }
      setLocked(true);
    }
    throw e;
  }
}

let lastLockout = '';

/** A check's failure as one of the answers, or thrown on when it is none of them. */
function checkFailure(e: unknown, wrongStatus: number): CheckResult {
  if (e instanceof ApiError) {
    if (e.status === wrongStatus) return 'wrong';
    if (e.status === 429) { lastLockout = e.message; return 'locked'; }
    throw e;
  }
  if (e instanceof OfflineError) return 'offline';
  throw e;
}

export async function confirmWithOldPin(userId: string, previous: string): Promise<CheckResult> {
  const change = pendingPin(userId);
  if (!change?.pin) return 'wrong';
  let reply: { updatedAt: string };
  try {
    reply = await updateAppLock(appLockBody(change.pin, previous));
  } catch (e) {
    return checkFailure(e, 403);
  }
  writeAppLock(userId, { ...readAppLock(userId), updatedAt: reply.updatedAt, synced: true });
  setPendingPin(userId, null);
  setNeedsOldPin(false);
  return 'ok';
}

export async function removeServerAppLock(userId: string): Promise<void> {
  try {
    await deleteAppLock(pendingPin(userId)?.currentPin ?? '');
  } catch (e) {
    if (e instanceof ApiError && e.status === 403) {
      if (errorCode(e) === 'PIN_PROOF_REQUIRED') {
        setMustVerifyPin(true);
        setLocked(true);
      } else {
        writeAppLock(userId, withoutOff(readAppLock(userId)));
        setPendingPin(userId, null);
      }
    }
    throw e;
  }
  writeAppLock(userId, withoutOff(readAppLock(userId)));
  setPendingPin(userId, null);
}

export async function verifyWithServer(userId: string, pin: string): Promise<CheckResult> {
  try {
    await verifyAppLockPin(pin);
  } catch (e) {
    return checkFailure(e, 400);
  }
  const record = readAppLock(userId);
  if (record.pendingOff) {
    await deleteAppLock(pin);
    writeAppLock(userId, withoutOff(readAppLock(userId)));
  } else {
    let server: ServerCopy = null;
    try { server = await getAppLock(); } catch { /* the PIN's own length then */ }
    const fields = await hashPin(pin);
    writeAppLock(userId, {
      ...APP_LOCK_DEFAULTS, lockAfterMin: record.lockAfterMin, ...fields,
      length: pinLength(server?.length) ?? pin.length,
      updatedAt: typeof server?.updatedAt === 'string' ? server.updatedAt : fields.updatedAt,
      synced: true,
    });
  }
  setPendingPin(userId, null);
  setMustVerifyPin(false);
  return 'ok';
}

/** After a right PIN: an old-scheme record is rewritten in the current scheme and sent next time. */
export async function upgradeLegacyHash(userId: string, pin: string): Promise<void> {
  if (!isLegacyPinHash(readAppLock(userId))) return;
  const fields = await hashPin(pin);
  writeAppLock(userId, { ...readAppLock(userId), ...fields, synced: false });
  if (!pendingPin(userId)) setPendingPin(userId, { pin, currentPin: pin });
}

export function resetAppLockOnSignOut(userId: string | null): void {
  if (userId && !isLegacyPinHash(readAppLock(userId))) writeAppLock(userId, { ...APP_LOCK_DEFAULTS });
  setPendingPin(userId, null);
  setNeedsOldPin(false);
  try { clearPendingLockKeys(localStorage); } catch { /* storage unavailable */ }
}

export function countdownText(ms: number): string {
  const s = Math.max(0, Math.ceil(ms / 1000));
  return s < 60 ? `${s}s` : `${Math.floor(s / 60)}m ${String(s % 60).padStart(2, '0')}s`;
}

export function lockedOutText(message: string = lastLockout): string {
  const m = /(?:^|[^A-Za-z])in (\d+) (minute|hour)/.exec(message);
  if (m) return translateWith('Too many wrong PINs. Try again in {0}.', countdownText(Number(m[1]) * (m[2] === 'hour' ? 3_600_000 : 60_000)));
  return message.trim() || translate('Too many wrong PINs. Try again in 15 minutes.');
}

export function resetServerCopyForTests(): void {
  running = null;
  lastLockout = '';
}
