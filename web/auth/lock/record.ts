// The app lock kept on this computer for one user: the stored record, the PIN rules, the count
// of wrong PINs with its waits, and the process-wide lock state the root and the lock screen watch.

export interface AppLockRecord {
  hash: string | null;
  salt: string | null;
  iterations: number;
  failures: number;
  lockedUntil: number;
  needsSignIn: boolean;
  lockAfterMin: number;
  alg?: string;
  rounds?: number;
  block?: number;
  length?: number;
  updatedAt?: string;
  synced?: boolean;
  pendingOff?: string;
}

export interface PendingPin { pin: string; currentPin?: string; guessed?: boolean }

export const APP_LOCK_PREFIX = 'morvanta.applock.v1.';
export const APP_LOCK_PENDING_PREFIX = 'morvanta.applock.pending.v1.';
export const PIN_MIN_DIGITS = 4;
export const PIN_MAX_DIGITS = 6;
export const MAX_PIN_FAILURES = 10;
export const PIN_SCHEME = 'sha256-iter-v1';
export const PIN_ROUNDS = 10_000;
export const PIN_BLOCK = 1024;
export const LEGACY_ITERATIONS = 210_000;
// The real-shell test's own build shortens the fresh sign-in window, so that test need not wait out two
// minutes; every other build leaves the setting unset.
export const RECENT_SIGN_IN_MS = freshWindowMs(import.meta.env.VITE_TEST_RECENT_SIGN_IN_MS);

export function freshWindowMs(setting: unknown): number {
  const ms = Number(setting);
  return Number.isInteger(ms) && ms > 0 ? ms : 120_000;
}

export const APP_LOCK_DEFAULTS: Readonly<AppLockRecord> = Object.freeze({
  hash: null, salt: null, iterations: LEGACY_ITERATIONS, failures: 0, lockedUntil: 0, needsSignIn: false, lockAfterMin: 5,
});

export function readAppLock(userId: string | null): AppLockRecord {
  if (!userId) return { ...APP_LOCK_DEFAULTS };
  try {
    const raw = localStorage.getItem(APP_LOCK_PREFIX + userId);
    if (raw === null) return { ...APP_LOCK_DEFAULTS };
    const stored: unknown = JSON.parse(raw);
    if (!stored || typeof stored !== 'object' || Array.isArray(stored)) return { ...APP_LOCK_DEFAULTS };
    return { ...APP_LOCK_DEFAULTS, ...(stored as Partial<AppLockRecord>) };
  } catch {
    return { ...APP_LOCK_DEFAULTS };
  }
}

export function writeAppLock(userId: string | null, record: AppLockRecord): void {
  if (!userId) return;
  try { localStorage.setItem(APP_LOCK_PREFIX + userId, JSON.stringify(record)); } catch { /* lost */ }
}

export function isValidPin(pin: string): boolean {
  return /^[0-9]{4,6}$/.test(pin);
}

export function pinLength(n: unknown): 4 | 5 | 6 | null {
  return n === 4 || n === 5 || n === 6 ? n : null;
}

export function isLegacyPinHash(record: AppLockRecord): boolean {
  return Boolean(record.hash) && record.alg !== PIN_SCHEME;
}

export function isLockSet(record: AppLockRecord): boolean {
  return Boolean(record.hash) || record.needsSignIn === true;
}

/** The wait after the n-th wrong PIN in a row. */
export function failureWaitMs(n: number): number {
  if (n <= 4) return 0;
  if (n === 5) return 30_000;
  if (n === 6) return 60_000;
  if (n === 7) return 5 * 60_000;
  return 15 * 60_000;
}

export function recordPinFailure(record: AppLockRecord, now: number): AppLockRecord {
  const n = record.failures + 1;
  if (n >= MAX_PIN_FAILURES) return { ...record, hash: null, salt: null, failures: 0, lockedUntil: 0, needsSignIn: true };
  return { ...record, failures: n, lockedUntil: now + failureWaitMs(n) };
}

const EASY_PINS = new Set(['2580', '0852', '1357', '2468', '0690', '1004', '2000', '2001']);

export function isWeakPin(pin: string): boolean {
  if (!isValidPin(pin)) return false;
  const d = [...pin].map(Number);
  const every = (f: (i: number) => boolean) => d.every((_, i) => i === 0 || f(i));
  if (every((i) => d[i] === d[0])) return true;
  if (every((i) => d[i] === (d[i - 1] + 1) % 10)) return true;
  if (every((i) => d[i] === (d[i - 1] + 9) % 10)) return true;
  if ((pin.length === 4 || pin.length === 6) && pin === pin.slice(0, 2).repeat(pin.length / 2)) return true;
  if (pin.length === 6 && pin.slice(0, 3) === pin.slice(3)) return true;
  return EASY_PINS.has(pin);
}

// ---- memory only -------------------------------------------------------------------------------

const pending = new Map<string, PendingPin>();

export function pendingPin(userId: string | null): PendingPin | null {
  return userId ? pending.get(userId) ?? null : null;
}

export function setPendingPin(userId: string | null, change: PendingPin | null): void {
  if (!userId) return;
  if (change) pending.set(userId, change);
  else pending.delete(userId);
}

export function clearPendingLockKeys(storage: Storage): number {
  try {
    const keys: string[] = [];
    for (let i = 0; i < storage.length; i++) {
      const k = storage.key(i);
      if (k?.startsWith(APP_LOCK_PENDING_PREFIX)) keys.push(k);
    }
    for (const k of keys) storage.removeItem(k);
    return keys.length;
  } catch {
    return 0;
  }
}

let lockState: boolean | undefined;
let mustVerify = false;
let needsOld = false;
let signedInAt: number | null = null;
let serverLength: 4 | 5 | 6 | null = null;
const listeners = new Set<() => void>();

/** The lock state; the first call fixes it from the record of the user asked about. */
export function isLocked(userId: string | null): boolean {
  if (lockState === undefined) lockState = isLockSet(readAppLock(userId));
  return lockState;
}

export function setLocked(locked: boolean): void {
  lockState = locked;
  notifyLockChange();
}

export function notifyLockChange(): void {
  for (const l of [...listeners]) l();
}

export function onLockChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => { listeners.delete(listener); };
}

export const mustVerifyPin = (): boolean => mustVerify;
export function setMustVerifyPin(v: boolean): void { mustVerify = v; }
export const needsOldPin = (): boolean => needsOld;
export function setNeedsOldPin(v: boolean): void { needsOld = v; }
export const serverPinLength = (): 4 | 5 | 6 | null => serverLength;
export function setServerPinLength(n: unknown): void { serverLength = pinLength(n); }

export function markSignedIn(now: number = Date.now()): void { signedInAt = now; }
export function signedInRecently(now: number = Date.now()): boolean {
  return signedInAt !== null && now - signedInAt >= 0 && now - signedInAt < RECENT_SIGN_IN_MS;
}

export function resetLockStateForTests(): void {
  lockState = undefined;
  mustVerify = false;
  needsOld = false;
  signedInAt = null;
  serverLength = null;
  pending.clear();
  listeners.clear();
}
