// When sync runs start: at once when a shop opens, every three minutes, on focus and when the page
// is shown (throttled), when the network or the cloud comes back, and shortly after every write.
import { useCallback, useEffect, useRef, useState } from 'react';
import { isReachable, onApiWrite, onReachabilityChange } from '../api';
import { OwnerMismatch } from '../owner';
import { platformOnline } from '../transport';
import { MAX_PULL_PAGES, type PullResult } from './pull';
import type { PushResult } from './push';
import { isSyncRunning, syncNow } from './now';
import { type SyncRun } from './run';

export const PULL_EVERY_MS = 180_000;
export const WRITE_SETTLE_MS = 1_500;
export const FOCUS_THROTTLE_MS = 30_000;

export interface SyncStatus {
  running: boolean;
  lastError: string | null;
  blocked: string | null;
  last: PullResult | null;
  pushed: PushResult[] | null;
  now: () => void;
}

export interface TriggerHost {
  now: () => number;
  setInterval: (fn: () => void, ms: number) => unknown;
  clearInterval: (h: unknown) => void;
  setTimeout: (fn: () => void, ms: number) => unknown;
  clearTimeout: (h: unknown) => void;
  target: Pick<Window, 'addEventListener' | 'removeEventListener'>;
  doc: Pick<Document, 'addEventListener' | 'removeEventListener'> & { visibilityState?: string };
  online: () => boolean;
  reachable: () => boolean;
  running: () => boolean;
}

function browserHost(): TriggerHost {
  return {
    now: () => Date.now(),
    setInterval: (fn, ms) => setInterval(fn, ms),
    clearInterval: (h) => clearInterval(h as ReturnType<typeof setInterval>),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    target: window,
    doc: document,
    online: platformOnline,
    reachable: isReachable,
    running: isSyncRunning,
  };
}

/** Wires every trigger to `run`; answers the function that removes them all. */
export function startSyncTriggers(run: () => void, host: TriggerHost = browserHost()): () => void {
  let lastStart = host.now();
  run();
  const maybe = () => {
    if (!host.online() || !host.reachable()) return;
    if (host.now() - lastStart < FOCUS_THROTTLE_MS) return;
    lastStart = host.now();
    run();
  };
  const interval = host.setInterval(maybe, PULL_EVERY_MS);
  const onVisible = () => { if (host.doc.visibilityState !== 'hidden') maybe(); };
  const onOnline = () => run();
  host.target.addEventListener('focus', maybe);
  host.target.addEventListener('online', onOnline);
  host.doc.addEventListener('visibilitychange', onVisible);
  let settle: unknown = null;
  const offWrite = onApiWrite(() => {
    // Writes made by a run itself wait for a later trigger.
    if (host.running()) return;
    if (settle !== null) host.clearTimeout(settle);
    settle = host.setTimeout(() => { settle = null; run(); }, WRITE_SETTLE_MS);
  });
  const offReach = onReachabilityChange((reachable) => { if (reachable) run(); });
  return () => {
    host.clearInterval(interval);
    if (settle !== null) host.clearTimeout(settle);
    host.target.removeEventListener('focus', maybe);
    host.target.removeEventListener('online', onOnline);
    host.doc.removeEventListener('visibilitychange', onVisible);
    offWrite();
    offReach();
  };
}

/** The application root enables it while a shop is open, keyed by the shop id. */
export function useSync(enabled: boolean, shopKey: string | null): SyncStatus {
  const [state, setState] = useState<Omit<SyncStatus, 'now'>>({
    running: false, lastError: null, blocked: null, last: null, pushed: null,
  });
  const enabledRef = useRef(enabled);
  enabledRef.current = enabled;

  const now = useCallback(function now() {
    if (!enabledRef.current) return;
    setState((s) => ({ ...s, running: true }));
    syncNow().then(
      (r: SyncRun) => {
        setState({ running: false, lastError: null, blocked: null, last: r.last, pushed: r.pushed });
        // A run that stopped at its page limit has more waiting (a big shop's first pull: the items
        // come after every party); the next run starts now rather than on the next timer.
        if (r.last && r.last.pages >= MAX_PULL_PAGES) setTimeout(() => now(), 0);
      },
      (error: unknown) => {
        const message = error instanceof Error ? error.message : String(error);
        setState((s) => ({ ...s, running: false, lastError: message, blocked: error instanceof OwnerMismatch ? message : null }));
      },
    );
  }, []);

  useEffect(() => {
    if (!enabled) return undefined;
    return startSyncTriggers(now);
  }, [enabled, shopKey, now]);

  return { ...state, now };
}
