import { beforeEach, describe, expect, it } from 'vitest';
import {
  APP_LOCK_DEFAULTS, freshWindowMs, APP_LOCK_PREFIX, clearPendingLockKeys, isLocked, isLockSet, isValidPin, isWeakPin, markSignedIn,
  readAppLock, recordPinFailure, resetLockStateForTests, setLocked, signedInRecently, writeAppLock, type AppLockRecord,
} from './record';

beforeEach(() => resetLockStateForTests());

const withPin: AppLockRecord = { ...APP_LOCK_DEFAULTS, hash: 'ab', salt: 'cd', alg: 'sha256-iter-v1' };

describe('the stored record', () => {
  it('reads the defaults for no user, no key or unreadable text, else the defaults overlaid', () => {
    expect(readAppLock(null)).toEqual(APP_LOCK_DEFAULTS);
    expect(readAppLock('u1')).toEqual(APP_LOCK_DEFAULTS);
    for (const raw of ['{not json', '[1,2]', 'null', '7']) {
      localStorage.setItem(`${APP_LOCK_PREFIX}u1`, raw);
      expect(readAppLock('u1'), raw).toEqual(APP_LOCK_DEFAULTS);
    }
    localStorage.setItem(`${APP_LOCK_PREFIX}u1`, JSON.stringify({ hash: 'h', failures: 3 }));
    expect(readAppLock('u1')).toEqual({ ...APP_LOCK_DEFAULTS, hash: 'h', failures: 3 });
    writeAppLock(null, withPin);
    expect(localStorage.length).toBe(1);
  });

  it('the lock state is fixed by the first user asked about and then only by setLocked', () => {
    writeAppLock('u1', withPin);
    expect(isLocked('u2')).toBe(false);
    expect(isLocked('u1')).toBe(false);
    setLocked(true);
    expect(isLocked('u2')).toBe(true);
    resetLockStateForTests();
    expect(isLocked('u1')).toBe(true);
    expect(isLockSet({ ...APP_LOCK_DEFAULTS, needsSignIn: true })).toBe(true);
  });

  it('removes only the old pending keys and counts them', () => {
    localStorage.setItem('morvanta.applock.pending.v1.u1', 'x');
    localStorage.setItem('morvanta.applock.pending.v1.u2', 'y');
    localStorage.setItem(`${APP_LOCK_PREFIX}u1`, '{}');
    expect(clearPendingLockKeys(localStorage)).toBe(2);
    expect(localStorage.length).toBe(1);
    expect(clearPendingLockKeys({ get length(): number { throw new Error('blocked'); } } as Storage)).toBe(0);
  });

  it('a sign-in is recent for two minutes after it was marked', () => {
    expect(signedInRecently(1000)).toBe(false);
    markSignedIn(1000);
    expect([signedInRecently(999), signedInRecently(1000), signedInRecently(120_999), signedInRecently(121_000)])
      .toEqual([false, true, true, false]);
  });
});

describe('wrong PINs', () => {
  it('wait after the 5th and later, and the 10th wipes the PIN for a fresh sign-in', () => {
    const now = 1_000_000;
    const waits: number[] = [];
    let r: AppLockRecord = withPin;
    for (let n = 1; n <= 9; n++) {
      r = recordPinFailure(r, now);
      expect(r.failures).toBe(n);
      waits.push(r.lockedUntil - now);
    }
    expect(waits).toEqual([0, 0, 0, 0, 30_000, 60_000, 300_000, 900_000, 900_000]);
    r = recordPinFailure(r, now);
    expect(r).toMatchObject({ hash: null, salt: null, failures: 0, lockedUntil: 0, needsSignIn: true });
    expect(isLockSet(r)).toBe(true);
  });
});

describe('PIN rules', () => {
  it.each([
    ['1234', true], ['000000', true], ['98765', true], ['123', false], ['1234567', false], ['12 34', false],
    ['12a4', false], ['１２３４', false], ['1234\n', false], ['', false],
  ])('isValidPin(%j) is %s', (pin, ok) => expect(isValidPin(pin)).toBe(ok));

  it.each([
    ['7777', true], ['890123', true], ['9012', true], ['3210', true], ['10987', true], ['121212', true], ['4545', true],
    ['582582', true], ['2580', true], ['2001', true], ['1004', true],
    ['1122', false], ['13579', false], ['7391', false], ['58258', false], ['12', false], ['1111111', false],
  ])('isWeakPin(%j) is %s', (pin, weak) => expect(isWeakPin(pin)).toBe(weak));
});

describe('the fresh sign-in window', () => {
  it('is two minutes unless a build sets a positive whole number of milliseconds', () => {
    for (const [setting, ms] of [[undefined, 120_000], ['', 120_000], ['abc', 120_000], ['0', 120_000], ['-5', 120_000], ['2.5', 120_000], ['4000', 4000]] as const) {
      expect(freshWindowMs(setting), String(setting)).toBe(ms);
    }
  });
});
