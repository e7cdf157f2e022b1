// The root's hook: the lock state, the check with the account when the app starts or comes back
// into view, and the lock raised again after idle time, when hidden, or on Ctrl+L.
import { useEffect, useSyncExternalStore } from 'react';
import { isLocked, isLockSet, onLockChange, readAppLock, setLocked } from './record';
import { reconcileAppLock } from './serverCopy';

export const IDLE_CHECK_MS = 10_000;
const ACTIVITY = ['pointerdown', 'pointermove', 'keydown', 'wheel', 'touchstart'] as const;

export function useAppLock(userId: string | null, appOpen: boolean): boolean {
  const locked = useSyncExternalStore(onLockChange, () => isLocked(userId));

  useEffect(() => {
    if (!userId) return;
    const again = () => { reconcileAppLock(userId).catch(() => {}); };
    again();
    const onVisible = () => { if (document.visibilityState === 'visible') again(); };
    document.addEventListener('visibilitychange', onVisible);
    return () => document.removeEventListener('visibilitychange', onVisible);
  }, [userId]);

  useEffect(() => {
    if (!appOpen || locked || !userId) return;
    let last = Date.now();
    const seen = () => { last = Date.now(); };
    const idleCheck = () => {
      const r = readAppLock(userId);
      const after = r.lockAfterMin * 60_000;
      if (isLockSet(r) && after > 0 && Date.now() - last >= after) setLocked(true);
    };
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') {
        const r = readAppLock(userId);
        if (isLockSet(r) && r.lockAfterMin === 0) setLocked(true);
      } else {
        idleCheck();
      }
    };
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || e.key.toLowerCase() !== 'l') return;
      if (!isLockSet(readAppLock(userId))) return;
      e.preventDefault();
      setLocked(true);
    };
    for (const t of ACTIVITY) window.addEventListener(t, seen, { passive: true });
    window.addEventListener('keydown', onKey, true);
    document.addEventListener('visibilitychange', onVisibility);
    const timer = setInterval(idleCheck, IDLE_CHECK_MS);
    return () => {
      for (const t of ACTIVITY) window.removeEventListener(t, seen);
      window.removeEventListener('keydown', onKey, true);
      document.removeEventListener('visibilitychange', onVisibility);
      clearInterval(timer);
    };
  }, [userId, appOpen, locked]);

  return locked;
}
