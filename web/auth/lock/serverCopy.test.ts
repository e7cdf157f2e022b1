import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests } from '../../cloud/transport';
import { hashPin, verifyPin } from './pin';
import {
  APP_LOCK_DEFAULTS, isLocked, markSignedIn, mustVerifyPin, needsOldPin, pendingPin, readAppLock, resetLockStateForTests,
  serverPinLength, setLocked, setMustVerifyPin, setPendingPin, writeAppLock, type AppLockRecord,
} from './record';
import {
  appLockSyncStep, confirmWithOldPin, countdownText, instantOf, lockedOutText, pushAppLock, reconcileAppLock,
  removeServerAppLock, resetServerCopyForTests, resetAppLockOnSignOut, upgradeLegacyHash, verifyWithServer, type ServerCopy,
} from './serverCopy';

const U = 'u1';
const hashed: AppLockRecord = { ...APP_LOCK_DEFAULTS, hash: 'h', salt: 's', alg: 'sha256-iter-v1', length: 4 };

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  resetLockStateForTests();
  resetServerCopyForTests();
  setSession({ accessToken: tokenWith({ businessId: 'shop-1', sub: U, role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'shop-1', vaulted: false });
});
afterEach(() => vi.unstubAllGlobals());

/** A cloud holding one app-lock copy (or none) that answers the four calls. */
function cloud(copy: ServerCopy, answers: Partial<Record<string, (req: SeenRequest) => Response>> = {}) {
  return fakeFetch((req) => {
    const key = `${req.method} ${req.path}`;
    if (answers[key]) return answers[key]!(req);
    if (key === 'GET /auth/app-lock') return envelope(copy);
    if (key === 'PUT /auth/app-lock') return envelope({ updatedAt: '2026-12-15T10:00:00.000Z' });
    return envelope(null);
  });
}

describe('which step brings the two copies into step', () => {
  const at = (updatedAt: string): ServerCopy => ({ length: 4, updatedAt });
  it.each<[string, AppLockRecord, ServerCopy, string]>([
    ['needs a sign-in', { ...APP_LOCK_DEFAULTS, needsSignIn: true }, at('2026-01-01T00:00:00Z'), 'none'],
    ['turned off, server copy newer', { ...APP_LOCK_DEFAULTS, pendingOff: '2026-01-01T10:00:00Z' }, at('2026-01-01T10:00:01Z'), 'clearOff'],
    ['turned off, server copy older', { ...APP_LOCK_DEFAULTS, pendingOff: '2026-01-01T10:00:00Z' }, at('2026-01-01T09:59:59Z'), 'delete'],
    ['turned off, no server copy', { ...APP_LOCK_DEFAULTS, pendingOff: '2026-01-01T10:00:00Z' }, null, 'delete'],
    // 10:00+05:30 is 04:30Z: compared as text it would look later than 05:00Z.
    ['turned off, newer as text but older as a moment', { ...APP_LOCK_DEFAULTS, pendingOff: '2026-01-01T05:00:00Z' }, at('2026-01-01T10:00:00+05:30'), 'delete'],
    ['legacy hash', { ...APP_LOCK_DEFAULTS, hash: 'aGFzaA==', salt: 'c2FsdA==' }, null, 'none'],
    ['synced, server gone', { ...hashed, synced: true, updatedAt: '2026-01-01T10:00:00Z' }, null, 'dropLocal'],
    ['synced, same moment written otherwise', { ...hashed, synced: true, updatedAt: '2026-01-01T10:00:00Z' }, at('2026-01-01T15:30:00.000+05:30'), 'none'],
    ['synced, another moment', { ...hashed, synced: true, updatedAt: '2026-01-01T10:00:00Z' }, at('2026-01-01T10:00:00.001Z'), 'stale'],
    ['unsynced, server newer by a fraction', { ...hashed, updatedAt: '2026-01-01T10:00:00.1234Z' }, at('2026-01-01T10:00:00.12341Z'), 'stale'],
    ['unsynced, server older by a fraction', { ...hashed, updatedAt: '2026-01-01T10:00:00.5Z' }, at('2026-01-01T10:00:00.49999Z'), 'put'],
    ['unsynced, server newer as a moment, older as text', { ...hashed, updatedAt: '2026-01-01T10:00:00Z' }, at('2026-01-01T09:30:00-01:00'), 'stale'],
    ['unsynced, no local time', { ...hashed }, at('2026-01-01T10:00:00Z'), 'stale'],
    ['unsynced, no server copy', { ...hashed, updatedAt: '2026-01-01T10:00:00Z' }, null, 'put'],
    ['no hash, server copy', { ...APP_LOCK_DEFAULTS }, at('2026-01-01T10:00:00Z'), 'verify'],
    ['no hash, no copy', { ...APP_LOCK_DEFAULTS }, null, 'none'],
  ])('%s', (_, local, server, step) => expect(appLockSyncStep(local, server)).toBe(step));

  it('reads times with offsets and fractions as moments', () => {
    expect(instantOf('2026-01-01T10:00:00+05:30')).toBe(instantOf('2026-01-01T04:30:00Z'));
    expect(instantOf('2026-01-01T04:30:00.5Z')! - instantOf('2026-01-01T04:30:00Z')!).toBe(500_000_000n);
    expect(instantOf('2026-01-01T04:30:00.000000001Z')! - instantOf('2026-01-01T04:30:00Z')!).toBe(1n);
    expect(instantOf('2026-01-01T04:30:00-0100')).toBe(instantOf('2026-01-01T05:30:00Z'));
    for (const bad of ['', 'yesterday', '2026-01-01', 7, null]) expect(instantOf(bad)).toBeNull();
  });
});

describe('reconciling', () => {
  it('a server copy and no local PIN: checks with the server, raising the lock only after two minutes of a sign-in', async () => {
    cloud({ length: 6, updatedAt: '2026-01-01T10:00:00Z' });
    markSignedIn();
    await reconcileAppLock(U);
    expect([mustVerifyPin(), isLocked(U), serverPinLength()]).toEqual([true, false, 6]);
    resetLockStateForTests();
    await reconcileAppLock(U);
    expect([mustVerifyPin(), isLocked(U)]).toEqual([true, true]);
  });

  it('a synced PIN whose server copy is gone falls back to the defaults, keeps the idle time and lowers the lock', async () => {
    cloud(null);
    writeAppLock(U, { ...hashed, synced: true, updatedAt: '2026-01-01T10:00:00Z', lockAfterMin: 2 });
    setLocked(true);
    await reconcileAppLock(U);
    expect(readAppLock(U)).toEqual({ ...APP_LOCK_DEFAULTS, lockAfterMin: 2 });
    expect(isLocked(U)).toBe(false);
  });

  it('an unsynced PIN older than the server copy drops its change, and the next unlock asks the server', async () => {
    const f = cloud({ length: 4, updatedAt: '2026-01-02T00:00:00Z' });
    writeAppLock(U, { ...hashed, updatedAt: '2026-01-01T00:00:00Z' });
    setPendingPin(U, { pin: '7391', currentPin: '4826' });
    await reconcileAppLock(U);
    expect([pendingPin(U), mustVerifyPin()]).toEqual([null, true]);
    expect(f.seen.map((r) => r.method)).toEqual(['GET']);
  });

  it('runs once at a time; a failed read of the server copy reaches the caller', async () => {
    const f = cloud(null);
    await Promise.all([reconcileAppLock(U), reconcileAppLock(U), reconcileAppLock(null)]);
    expect(f.seen).toHaveLength(1);
    fakeFetch(() => { throw new TypeError('offline'); });
    await expect(reconcileAppLock(U)).rejects.toThrow();
  });

  it('a PIN set here is sent with its proof and marked synced with the server time', async () => {
    const f = cloud(null);
    writeAppLock(U, { ...hashed, updatedAt: '2026-12-15T09:00:00Z' });
    setPendingPin(U, { pin: '7391', currentPin: '4826' });
    await reconcileAppLock(U);
    expect(f.seen[1]).toMatchObject({ method: 'PUT', body: { pin: '7391', length: 4, currentPin: '4826' } });
    expect(readAppLock(U)).toMatchObject({ synced: true, updatedAt: '2026-12-15T10:00:00.000Z' });
    expect(pendingPin(U)).toBeNull();
  });
});

describe('sending a PIN change', () => {
  const start = () => { writeAppLock(U, { ...hashed }); };

  it('a refused guessed proof asks for the previous PIN; another refusal wipes the PIN for a sign-in', async () => {
    cloud(null, { 'PUT /auth/app-lock': () => failure(403, 'That PIN is not right.', { code: 'PIN_WRONG' }) });
    start();
    setPendingPin(U, { pin: '7391', currentPin: '4826', guessed: true });
    await expect(pushAppLock(U)).rejects.toThrow();
    expect([needsOldPin(), isLocked(U), readAppLock(U).hash]).toEqual([true, true, 'h']);

    resetLockStateForTests();
    start();
    setPendingPin(U, { pin: '7391', currentPin: '4826' });
    await expect(pushAppLock(U)).rejects.toThrow();
    expect(readAppLock(U)).toMatchObject({ hash: null, salt: null, needsSignIn: true });
    expect([pendingPin(U), isLocked(U)]).toEqual([null, true]);
  });

  it('a PIN changed while the reply travelled is not marked synced', async () => {
    cloud(null, { 'PUT /auth/app-lock': () => { writeAppLock(U, { ...hashed, hash: 'newer' }); return envelope({ updatedAt: '2026-12-15T10:00:00Z' }); } });
    start();
    setPendingPin(U, { pin: '7391' });
    await pushAppLock(U);
    expect(readAppLock(U).synced).toBeUndefined();
    expect(pendingPin(U)).toBeNull();
  });

  it('the previous PIN: right, wrong, locked out with the wait it names, offline', async () => {
    expect(await confirmWithOldPin(U, '4826')).toBe('wrong');
    const answers: Array<() => Response> = [
      () => failure(403, 'That PIN is not right.', { code: 'PIN_WRONG' }),
      () => failure(429, 'Too many wrong PINs. Try again in 2 hours.', { code: 'PIN_LOCKED' }),
      () => { throw new TypeError('Failed to fetch'); },
      () => envelope({ updatedAt: '2026-12-15T11:00:00Z' }),
    ];
    fakeFetch(() => answers.shift()!());
    start();
    setPendingPin(U, { pin: '7391', guessed: true });
    const results = [];
    for (let i = 0; i < 4; i++) results.push(await confirmWithOldPin(U, '4826'));
    expect(results).toEqual(['wrong', 'locked', 'offline', 'ok']);
    expect(lockedOutText()).toBe('Too many wrong PINs. Try again in 120m 00s.');
    expect(readAppLock(U)).toMatchObject({ synced: true, updatedAt: '2026-12-15T11:00:00Z' });
  });
});

describe('checking with the server', () => {
  it('a right PIN writes a synced record of the server length and time, keeping the idle time', async () => {
    cloud({ length: 4, updatedAt: '2026-12-01T08:00:00+05:30' });
    writeAppLock(U, { ...APP_LOCK_DEFAULTS, lockAfterMin: 0, failures: 3 });
    setMustVerifyPin(true);
    expect(await verifyWithServer(U, '4826')).toBe('ok');
    const r = readAppLock(U);
    expect(r).toMatchObject({ synced: true, length: 4, updatedAt: '2026-12-01T08:00:00+05:30', lockAfterMin: 0, failures: 0, alg: 'sha256-iter-v1' });
    expect(await verifyPin('4826', r)).toBe(true);
    expect(mustVerifyPin()).toBe(false);
  });

  it('wrong and locked-out answers leave the local record alone', async () => {
    const answers = [
      () => failure(400, 'That PIN is not right.', { code: 'PIN_WRONG' }),
      () => failure(429, 'Too many wrong PINs. Try again in a few minutes.', { code: 'PIN_LOCKED' }),
    ];
    const f = fakeFetch(() => answers.shift()!());
    writeAppLock(U, { ...APP_LOCK_DEFAULTS, failures: 2 });
    expect(await verifyWithServer(U, '1111')).toBe('wrong');
    expect(await verifyWithServer(U, '1111')).toBe('locked');
    expect(lockedOutText()).toBe('Too many wrong PINs. Try again in a few minutes.');
    expect(f.seen).toHaveLength(2); // a lockout is shown at once, not asked again
    expect(readAppLock(U).failures).toBe(2);
  });

  it('finishing a lock turned off here removes the server copy with the PIN as proof', async () => {
    const f = cloud({ length: 4, updatedAt: '2026-01-01T00:00:00Z' });
    writeAppLock(U, { ...APP_LOCK_DEFAULTS, pendingOff: '2026-01-02T00:00:00Z' });
    expect(await verifyWithServer(U, '4826')).toBe('ok');
    expect(f.seen.map((r) => `${r.method} ${r.path} ${JSON.stringify(r.body)}`)).toEqual([
      'POST /auth/app-lock/verify {"pin":"4826"}', 'DELETE /auth/app-lock {"currentPin":"4826"}']);
    expect(readAppLock(U).pendingOff).toBeUndefined();
  });

  it('removing the server copy without a proof asks for the PIN on the lock screen', async () => {
    cloud(null, { 'DELETE /auth/app-lock': () => failure(403, 'Enter your PIN.', { code: 'PIN_PROOF_REQUIRED' }) });
    writeAppLock(U, { ...APP_LOCK_DEFAULTS, pendingOff: '2026-01-02T00:00:00Z' });
    await expect(removeServerAppLock(U)).rejects.toThrow();
    expect([mustVerifyPin(), isLocked(U), readAppLock(U).pendingOff]).toEqual([true, true, '2026-01-02T00:00:00Z']);
  });
});

describe('old records and signing out', () => {
  it('a right PIN on an older record rewrites it in the current scheme, unsynced, with a change to send', async () => {
    writeAppLock(U, { ...APP_LOCK_DEFAULTS, hash: 'aGFzaA==', salt: 'c2FsdA==' });
    await upgradeLegacyHash(U, '4826');
    const r = readAppLock(U);
    expect(r).toMatchObject({ alg: 'sha256-iter-v1', synced: false, length: 4 });
    expect(await verifyPin('4826', r)).toBe(true);
    expect(pendingPin(U)).toEqual({ pin: '4826', currentPin: '4826' });
  });

  it('signing out resets a current record but keeps an older one', async () => {
    writeAppLock(U, { ...APP_LOCK_DEFAULTS, ...(await hashPin('4826')), lockAfterMin: 1, failures: 4 });
    setPendingPin(U, { pin: '1' });
    localStorage.setItem('morvanta.applock.pending.v1.u1', 'x');
    resetAppLockOnSignOut(U);
    expect(readAppLock(U)).toEqual(APP_LOCK_DEFAULTS);
    expect([pendingPin(U), localStorage.getItem('morvanta.applock.pending.v1.u1')]).toEqual([null, null]);
    const legacy = { ...APP_LOCK_DEFAULTS, hash: 'aGFzaA==', salt: 'c2FsdA==' };
    writeAppLock(U, legacy);
    resetAppLockOnSignOut(U);
    expect(readAppLock(U)).toEqual(legacy);
  });
});

describe('wait texts', () => {
  it.each([
    [45_000, '45s'], [44_001, '45s'], [60_000, '1m 00s'], [900_000, '15m 00s'], [7_200_000, '120m 00s'], [0, '0s'],
  ])('%i ms reads %s', (ms, text) => expect(countdownText(ms)).toBe(text));

  it.each([
    ['Too many wrong PINs. Try again in 5 minutes.', 'Too many wrong PINs. Try again in 5m 00s.'],
    ['Locked. Retry in 1 hour', 'Too many wrong PINs. Try again in 60m 00s.'],
    ['Wait within 3 minutes', '  Wait within 3 minutes  '.trim()],
    ['   ', 'Too many wrong PINs. Try again in 15 minutes.'],
  ])('%j', (message, text) => expect(lockedOutText(message)).toBe(text));
});
