import { act, cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { pbkdf2Sync } from 'node:crypto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests } from '../../cloud/transport';
import { LockScreen } from './LockScreen';
import { hashPin, verifyPin } from './pin';
import {
  APP_LOCK_DEFAULTS, isLocked, pendingPin, readAppLock, resetLockStateForTests, setLocked, setMustVerifyPin,
  setNeedsOldPin, setPendingPin, setServerPinLength, writeAppLock,
} from './record';
import { resetServerCopyForTests } from './serverCopy';

// Hashing a PIN takes a while on a busy machine.
configure({ asyncUtilTimeout: 10_000 });

const U = 'u1';
const onReauthed = vi.fn();

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  resetLockStateForTests();
  resetServerCopyForTests();
  onReauthed.mockReset();
  setSession({ accessToken: tokenWith({ businessId: 'shop-1', sub: U, role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'shop-1', vaulted: false });
  // The account holds the same PIN as the records of withPin, unless a test says otherwise.
  fakeFetch((req) => envelope(req.path === '/auth/app-lock' ? { length: 4, updatedAt: '2026-12-01T00:00:00Z' } : null));
  setLocked(true);
});
afterEach(() => { cleanup(); vi.useRealTimers(); vi.unstubAllGlobals(); });

// Few rounds keep the tests quick; the record names its rounds.
async function withPin(pin: string, extra: Partial<typeof APP_LOCK_DEFAULTS> = {}) {
  writeAppLock(U, { ...APP_LOCK_DEFAULTS, ...(await hashPin(pin, 50)), synced: true, updatedAt: '2026-12-01T00:00:00Z', ...extra });
}

/** An older record: PBKDF2 at few iterations, no length. */
function legacy(pin: string) {
  const salt = Buffer.from('0123456789abcdef');
  writeAppLock(U, { ...APP_LOCK_DEFAULTS, salt: salt.toString('base64'), iterations: 1000, hash: pbkdf2Sync(pin, salt, 1000, 32, 'sha256').toString('base64') });
}

const show = () => render(<LockScreen userId={U} theme="light" onSetTheme={() => {}} onReauthed={onReauthed} />);
const typeKeys = (keys: string) => { for (const k of keys) fireEvent.keyDown(window, { key: k }); };
// Lets a silent try finish: its PBKDF2 check answers within a few turns, later on a busy machine.
const settled = () => act(async () => { for (let i = 0; i < 30; i++) await new Promise((r) => setTimeout(r, 10)); });

describe('the PIN on this computer', { timeout: 30_000 }, () => {
  it('a record of length 4 submits on the 4th digit, shows no unlock button, and counts down the tries left', async () => {
    await withPin('4826');
    show();
    expect(screen.getByText('Quorvel is locked')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Unlock' })).toBeNull();
    expect(document.querySelectorAll('.lock-dot')).toHaveLength(4);
    typeKeys('1111');
    await screen.findByText('Wrong PIN. 9 tries left before the PIN is cleared and you must sign in.');
    expect(readAppLock(U).failures).toBe(1);
    expect(screen.getByRole('img').getAttribute('aria-label')).toBe('0 digits entered');
    fireEvent.click(screen.getByRole('button', { name: '4' }));
    typeKeys('826');
    await waitFor(() => expect(isLocked(U)).toBe(false));
    expect(readAppLock(U)).toMatchObject({ failures: 0, lockedUntil: 0, length: 4, synced: true });
    expect(pendingPin(U)).toBeNull();
  });

  it('the 5th wrong PIN holds the keypad for 30 s while the wait counts down', async () => {
    await withPin('4826', { failures: 4 });
    show();
    typeKeys('1111');
    await screen.findByText('Too many wrong PINs. Try again in 30s.');
    expect(screen.getByRole('button', { name: '1' })).toHaveProperty('disabled', true);
    typeKeys('4826');
    expect(screen.getByRole('img').getAttribute('aria-label')).toBe('0 digits entered');
    // The wait as the clock moves on.
    const until = readAppLock(U).lockedUntil;
    const now = vi.spyOn(Date, 'now');
    now.mockReturnValue(until - 1_000);
    await act(async () => { await new Promise((r) => setTimeout(r, 1100)); });
    expect(screen.getByText('Too many wrong PINs. Try again in 1s.')).toBeTruthy();
    now.mockReturnValue(until);
    await act(async () => { await new Promise((r) => setTimeout(r, 1100)); });
    expect(screen.getByRole('button', { name: '1' })).toHaveProperty('disabled', false);
    now.mockRestore();
  });

  it('the 10th wrong PIN clears it and asks for a sign-in', async () => {
    await withPin('4826', { failures: 9 });
    show();
    typeKeys('0000');
    await screen.findByText('Too many wrong PINs on this device — sign in to your account to open the app.');
    expect(screen.queryByText('Back to PIN')).toBeNull();
    expect(readAppLock(U)).toMatchObject({ hash: null, needsSignIn: true });
  });

  it('an older record without length opens on 4 right digits at once and is rewritten, unsynced, with a guessed change', async () => {
    legacy('4826');
    fakeFetch(() => { throw new TypeError('Failed to fetch'); }); // the change stays to be sent
    show();
    expect(screen.getByRole('button', { name: 'Unlock' })).toHaveProperty('disabled', true);
    typeKeys('4826');
    await waitFor(() => expect(isLocked(U)).toBe(false));
    const r = readAppLock(U);
    expect(r).toMatchObject({ alg: 'sha256-iter-v1', length: 4, synced: false, failures: 0 });
    expect(await verifyPin('4826', r)).toBe(true);
    expect(pendingPin(U)).toEqual({ pin: '4826', currentPin: '4826', guessed: true });
  });

  it('an older record: 6 digits submit; a wrong short try counts once it is edited back or given up', async () => {
    legacy('482613');
    const { unmount } = show();
    typeKeys('1234');
    await settled();
    expect(readAppLock(U).failures).toBe(0); // silent for now
    typeKeys('5');
    await settled();
    fireEvent.keyDown(window, { key: 'Backspace' });
    await screen.findByText('Wrong PIN. 9 tries left before the PIN is cleared and you must sign in.');
    expect(readAppLock(U).failures).toBe(1);
    // The same entry typed on to six digits counts once in all.
    typeKeys('5');
    await settled();
    typeKeys('67');
    await waitFor(() => expect(readAppLock(U).failures).toBe(2));
    // Given up by "Forgot PIN?" and by leaving the screen.
    typeKeys('9999');
    await settled();
    fireEvent.click(screen.getByRole('button', { name: 'Forgot PIN?' }));
    expect(readAppLock(U).failures).toBe(3);
    fireEvent.click(screen.getByRole('button', { name: 'Back to PIN' }));
    typeKeys('8888');
    await settled();
    unmount();
    expect(readAppLock(U).failures).toBe(4);
    expect(isLocked(U)).toBe(true);
  });
});

describe('the check with the account', { timeout: 30_000 }, () => {
  it('wrong PINs there never touch the local record; a right one opens and keeps a synced copy', async () => {
    const answers = [() => failure(400, 'That PIN is not right.', { code: 'PIN_WRONG' }), () => envelope(null), () => envelope({ length: 6, updatedAt: '2026-12-15T10:00:00Z' })];
    fakeFetch(() => answers.shift()!());
    setMustVerifyPin(true);
    setServerPinLength(6);
    writeAppLock(U, { ...APP_LOCK_DEFAULTS, failures: 2 });
    show();
    expect(screen.getByText('Enter the PIN you set for this account.')).toBeTruthy();
    typeKeys('111111');
    await screen.findByText('Wrong PIN. Try again.');
    expect(readAppLock(U)).toEqual({ ...APP_LOCK_DEFAULTS, failures: 2 });
    typeKeys('905731');
    await waitFor(() => expect(isLocked(U)).toBe(false));
    expect(readAppLock(U)).toMatchObject({ synced: true, length: 6, updatedAt: '2026-12-15T10:00:00Z' });
  });

  it('the previous PIN, asked once when the account refused a new one set here', async () => {
    const answers = [() => failure(403, 'That PIN is not right.', { code: 'PIN_WRONG' }), () => envelope({ updatedAt: '2026-12-15T10:00:00Z' })];
    const f = fakeFetch(() => answers.shift()!());
    await withPin('7391', { synced: false });
    setPendingPin(U, { pin: '7391', currentPin: '7391', guessed: true });
    setNeedsOldPin(true);
    show();
    expect(screen.getByText('Finish saving your new PIN')).toBeTruthy();
    const field = screen.getByLabelText('Previous PIN');
    const save = () => fireEvent.click(screen.getByRole('button', { name: 'Save PIN' }));
    fireEvent.change(field, { target: { value: '12' } });
    save();
    await screen.findByText('The PIN must be 4 to 6 digits.');
    fireEvent.change(field, { target: { value: '4826' } });
    save();
    await screen.findByText('That is not your previous PIN.');
    expect((field as HTMLInputElement).value).toBe('');
    fireEvent.change(field, { target: { value: '4827' } });
    save();
    await waitFor(() => expect(isLocked(U)).toBe(false));
    expect(f.seen.map((r) => r.body)).toEqual([{ pin: '7391', length: 4, currentPin: '4826' }, { pin: '7391', length: 4, currentPin: '4827' }]);
    expect(readAppLock(U)).toMatchObject({ synced: true, updatedAt: '2026-12-15T10:00:00Z' });
  });

  it('offline it says the network is needed once', async () => {
    fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    setMustVerifyPin(true);
    setServerPinLength(4);
    show();
    typeKeys('4826');
    await screen.findByText('Connect to the internet once to open Quorvel on this computer.');
  });
});

describe('forgotten PIN', { timeout: 30_000 }, () => {
  it('signs in again as the same user, then takes a new PIN after refusing a weak or unmatched one', async () => {
    await withPin('4826', { lockAfterMin: 2 });
    const put = vi.fn();
    fakeFetch((req) => {
      if (req.path === '/auth/login/password') return envelope({ accessToken: tokenWith({ businessId: 'shop-1', sub: U, role: 'owner', ctry: 'IN' }), refreshToken: 'r2', expiresIn: 900 });
      if (req.method === 'PUT') { put(req.body); return envelope({ updatedAt: '2026-12-15T12:00:00Z' }); }
      return envelope(req.path === '/auth/app-lock' ? { length: 4, updatedAt: '2026-12-01T00:00:00Z' } : null);
    });
    show();
    fireEvent.click(screen.getByRole('button', { name: 'Forgot PIN?' }));
    expect(screen.getByText('Forgot your PIN? Sign in to your account, then set a new one.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Email or mobile number'), { target: { value: 'owner@shop.in' } });
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'pw' } });
    fireEvent.click(screen.getByRole('button', { name: 'Sign In' }));
    await screen.findByText('Set a new PIN');
    expect(readAppLock(U)).toEqual({ ...APP_LOCK_DEFAULTS, lockAfterMin: 2 });
    const [first, second] = screen.getAllByLabelText(/PIN|again/) as HTMLInputElement[];
    const save = () => fireEvent.click(screen.getByRole('button', { name: 'Save PIN' }));
    for (const [a, b, text] of [['12a', '', 'The PIN must be 4 to 6 digits.'], ['2580', '2580', 'That PIN is too easy to guess. Pick another one.'], ['7391', '7392', 'The two PINs do not match.']]) {
      fireEvent.change(first, { target: { value: a } });
      fireEvent.change(second, { target: { value: b } });
      save();
      expect(await screen.findByText(text), text).toBeTruthy();
    }
    fireEvent.change(second, { target: { value: '7391' } });
    save();
    await waitFor(() => expect(onReauthed).toHaveBeenCalledWith(false));
    expect(isLocked(U)).toBe(false);
    await waitFor(() => expect(put).toHaveBeenCalledWith({ pin: '7391', length: 4 }));
    expect(await verifyPin('7391', readAppLock(U))).toBe(true);
  });

  it('another user signing in opens the app for that user', async () => {
    await withPin('4826');
    fakeFetch(() => envelope({ accessToken: tokenWith({ businessId: 'shop-2', sub: 'u2', role: 'owner', ctry: 'IN' }), refreshToken: 'r2', expiresIn: 900 }));
    show();
    fireEvent.click(screen.getByRole('button', { name: 'Forgot PIN?' }));
    fireEvent.change(screen.getByLabelText('Email or mobile number'), { target: { value: 'other@shop.in' } });
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'pw' } });
    fireEvent.click(screen.getByRole('button', { name: 'Sign In' }));
    await waitFor(() => expect(onReauthed).toHaveBeenCalledWith(false));
    expect(isLocked(U)).toBe(false);
  });
});
