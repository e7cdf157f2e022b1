// The likely next desks' code fetched while the counter is idle: after the counter is drawn, one
// desk at a time in the page's idle time, and never while someone is typing (a sale's search, a
// quantity): a key pressed holds the next fetch back until the keyboard has been quiet a while.

/** The desks the counter's rail opens most. */
export const LIKELY_DESKS: readonly string[] = ['invoices', 'newInvoice', 'customers', 'items'];

/**
 * The desks a desk opens from its rows, fetched in idle time once it shows: a bill opened from the
 * list must not need the network for its code when the connection has just gone.
 */
export const FOLLOWING: Readonly<Record<string, readonly string[]>> = {
  invoices: ['invoice', 'recordPayment'],
  customers: ['recordPayment'],
  items: ['editItem'],
};

/** A test or benchmark that must time a desk's first load sets this key to "off". */
export const PREFETCH_KEY = 'morvanta.deskPrefetch';

const QUIET_MS = 2000;
const MIN_IDLE_MS = 10;

type Idle = { timeRemaining: () => number };
export type IdleEnv = {
  idle: (fn: (d: Idle) => void) => () => void;
  now: () => number;
  onKey: (fn: () => void) => () => void;
};

// Where the browser has no idle callbacks (WebKitGTK), a timer stands in: it counts as idle time
// when it fires on time, the page having had nothing else to run meanwhile.
const TICK_MS = 250;
const TICK_BUDGET_MS = 50;

export function timerIdle(now: () => number, setTimer: (fn: () => void, ms: number) => unknown = setTimeout,
  clearTimer: (h: unknown) => void = (h) => clearTimeout(h as ReturnType<typeof setTimeout>)): IdleEnv['idle'] {
  return (fn) => {
    const due = now() + TICK_MS;
    const h = setTimer(() => {
      const late = Math.max(0, now() - due);
      fn({ timeRemaining: () => Math.max(0, TICK_BUDGET_MS - late) });
    }, TICK_MS);
    return () => clearTimer(h);
  };
}

function liveEnv(): IdleEnv | null {
  if (typeof window === 'undefined') return null;
  const rIC = typeof window.requestIdleCallback === 'function';
  return {
    idle: rIC ? (fn) => { const h = window.requestIdleCallback(fn, { timeout: 10_000 }); return () => window.cancelIdleCallback(h); }
      : timerIdle(() => performance.now()),
    now: () => performance.now(),
    onKey: (fn) => {
      window.addEventListener('keydown', fn, true);
      window.addEventListener('input', fn, true);
      return () => { window.removeEventListener('keydown', fn, true); window.removeEventListener('input', fn, true); };
    },
  };
}

function switchedOff(): boolean {
  try { return localStorage.getItem(PREFETCH_KEY) === 'off'; } catch { return false; }
}

/** Fetches each desk's code in turn with `fetchDesk`, in idle time only; returns the stop. */
export function prefetchWhenIdle(names: readonly string[], fetchDesk: (name: string) => Promise<unknown>, env: IdleEnv | null = liveEnv()): () => void {
  if (!env || switchedOff() || names.length === 0) return () => {};
  let lastKey = -Infinity;
  let stopped = false;
  let cancel = () => {};
  const offKey = env.onKey(() => { lastKey = env.now(); });
  const left = [...names];
  const stop = () => { stopped = true; cancel(); offKey(); };
  const next = () => {
    if (stopped) return;
    if (left.length === 0) { stop(); return; }
    cancel = env.idle((d) => {
      if (stopped) return;
      if (env.now() - lastKey < QUIET_MS || d.timeRemaining() < MIN_IDLE_MS) { next(); return; }
      const name = left.shift()!;
      // A failed fetch is left to the desk's own first opening.
      fetchDesk(name).catch(() => undefined).then(next);
    });
  };
  next();
  return stop;
}


/** The idle prefetch of what a shown desk opens next; returns the stop. */
export function prefetchFollowing(desk: string, fetchDesk: (name: string) => Promise<unknown>): () => void {
  return prefetchWhenIdle(FOLLOWING[desk] ?? [], fetchDesk);
}
