import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { APP_LOCK_DEFAULTS, isLocked, resetLockStateForTests, writeAppLock } from './record';
import { resetServerCopyForTests } from './serverCopy';
import { IDLE_CHECK_MS, useAppLock } from './useAppLock';

const U = 'u1';
let shown: boolean | null = null;
function Root({ open = true }: { open?: boolean }) {
  shown = useAppLock(U, open);
  return null;
}

beforeEach(() => {
  resetLockStateForTests();
  resetServerCopyForTests();
  // The account is out of reach: only this computer's record counts here.
  vi.stubGlobal('fetch', vi.fn(async () => { throw new TypeError('Failed to fetch'); }));
});
afterEach(() => { cleanup(); vi.useRealTimers(); vi.unstubAllGlobals(); });

const pin = (lockAfterMin: number) => writeAppLock(U, { ...APP_LOCK_DEFAULTS, hash: 'h', salt: 's', alg: 'sha256-iter-v1', length: 4, lockAfterMin });
const ctrlL = (init: KeyboardEventInit = { ctrlKey: true }) => {
  const e = new KeyboardEvent('keydown', { key: 'l', cancelable: true, ...init });
  act(() => { window.dispatchEvent(e); });
  return e;
};
const setVisibility = (v: 'visible' | 'hidden') => {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => v });
  act(() => { document.dispatchEvent(new Event('visibilitychange')); });
};

describe('raising the lock', () => {
  it('Ctrl+L or Cmd+L locks when a PIN is set; with none the key goes through', () => {
    writeAppLock(U, { ...APP_LOCK_DEFAULTS });
    render(<Root />);
    const through = ctrlL();
    expect([through.defaultPrevented, shown]).toEqual([false, false]);
    pin(5);
    expect(ctrlL({ key: 'L', metaKey: true }).defaultPrevented).toBe(true);
    expect(shown).toBe(true);
  });

  it('starts locked when a PIN is set, and relocks after the idle time unless there was activity', () => {
    vi.useFakeTimers();
    pin(1);
    render(<Root />);
    expect(shown).toBe(true);
    cleanup();
    resetLockStateForTests();
    writeAppLock(U, { ...APP_LOCK_DEFAULTS });
    render(<Root />);
    expect(shown).toBe(false);
    pin(1);
    act(() => { vi.advanceTimersByTime(50_000); });
    act(() => { window.dispatchEvent(new Event('pointermove')); });
    act(() => { vi.advanceTimersByTime(50_000); });
    expect(shown).toBe(false);
    act(() => { vi.advanceTimersByTime(IDLE_CHECK_MS); });
    expect(shown).toBe(true);
  });

  it('with a lock time of 0 the lock rises as soon as the window is hidden; not while the app is closed', () => {
    writeAppLock(U, { ...APP_LOCK_DEFAULTS });
    const { rerender } = render(<Root open={false} />);
    pin(0);
    setVisibility('hidden');
    expect(isLocked(U)).toBe(false);
    rerender(<Root open />);
    setVisibility('visible');
    expect(shown).toBe(false);
    setVisibility('hidden');
    expect(shown).toBe(true);
    setVisibility('visible');
  });
});
