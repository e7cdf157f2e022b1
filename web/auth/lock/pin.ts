// The two PIN hash schemes: the current one (iterated SHA-256 over a salted block) and the older
// PBKDF2 records still found on some computers, which keep verifying until they are rewritten.
import { sha256 } from './sha256';
import {
  isValidPin, LEGACY_ITERATIONS, PIN_BLOCK, PIN_ROUNDS, PIN_SCHEME, readAppLock, setMustVerifyPin, setPendingPin,
  writeAppLock, type AppLockRecord,
} from './record';

export type PinHash = {
  alg: string; hash: string; salt: string; rounds: number; block: number; length: number; updatedAt: string; synced: boolean;
  pendingOff?: undefined;
};

const toHex = (b: Uint8Array) => Array.from(b, (x) => x.toString(16).padStart(2, '0')).join('');

function fromHex(text: string): Uint8Array | null {
  if (!/^(?:[0-9a-fA-F]{2})*$/.test(text)) return null;
  const out = new Uint8Array(text.length / 2);
  for (let i = 0; i < out.length; i++) out[i] = parseInt(text.slice(i * 2, i * 2 + 2), 16);
  return out;
}

function fromBase64(text: string): Uint8Array<ArrayBuffer> | null {
  try {
    return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  } catch {
    return null;
  }
}

/** The digest of the current scheme for these salt bytes and this PIN. */
export function iteratedDigest(salt: Uint8Array, pin: string, rounds: number, block: number): Uint8Array {
  const seed = new Uint8Array(salt.length + pin.length);
  seed.set(salt);
  for (let i = 0; i < pin.length; i++) seed[salt.length + i] = pin.charCodeAt(i) & 0xff;
  const work = new Uint8Array(32 + block);
  for (let k = 0; k < block; k++) work[32 + k] = seed[k % seed.length];
  let digest = sha256(seed);
  for (let r = 0; r < rounds; r++) {
    work.set(digest, 0);
    digest = sha256(work);
  }
  return digest;
}

/** Equal bytes, looking at every byte of the longer one whatever differs first. */
export function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  let diff = a.length ^ b.length;
  for (let i = 0; i < Math.max(a.length, b.length); i++) diff |= (a[i] ?? 0) ^ (b[i] ?? 0);
  return diff === 0;
}

export async function hashPin(pin: string, rounds = PIN_ROUNDS, block = PIN_BLOCK): Promise<PinHash> {
  const salt = crypto.getRandomValues(new Uint8Array(16));
  const digest = iteratedDigest(salt, pin, rounds, block);
  return {
    alg: PIN_SCHEME, hash: toHex(digest), salt: toHex(salt), rounds, block, length: pin.length,
    updatedAt: new Date().toISOString(), synced: false, pendingOff: undefined,
  };
}

export async function verifyPin(pin: string, record: AppLockRecord): Promise<boolean> {
  if (!record.hash || !record.salt || !isValidPin(pin)) return false;
  try {
    if (record.alg === PIN_SCHEME) {
      const salt = fromHex(record.salt);
      const want = fromHex(record.hash);
      if (!salt || !want) return false;
      return sameBytes(iteratedDigest(salt, pin, record.rounds ?? PIN_ROUNDS, record.block ?? PIN_BLOCK), want);
    }
    const salt = fromBase64(record.salt);
    const want = fromBase64(record.hash);
    if (!salt || !want) return false;
    const key = await crypto.subtle.importKey('raw', new TextEncoder().encode(pin), 'PBKDF2', false, ['deriveBits']);
    const bits = await crypto.subtle.deriveBits(
      { name: 'PBKDF2', hash: 'SHA-256', salt, iterations: record.iterations ?? LEGACY_ITERATIONS }, key, 256);
    return sameBytes(new Uint8Array(bits), want);
  } catch {
    // A record the platform cannot work with never opens the app.
    return false;
  }
}

/** Keeps a new PIN on this computer; sending it to the account is the server copy's job. */
export async function setAppLockPin(userId: string | null, pin: string, currentPin?: string): Promise<void> {
  if (!userId) return;
  const fields = await hashPin(pin);
  writeAppLock(userId, { ...readAppLock(userId), ...fields, failures: 0, lockedUntil: 0, needsSignIn: false, pendingOff: undefined });
  setPendingPin(userId, currentPin === undefined ? { pin } : { pin, currentPin });
  setMustVerifyPin(false);
}
