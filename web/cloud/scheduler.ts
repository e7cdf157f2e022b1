// One gate for every request to the cloud: bounded concurrency, writes before reads before
// background polling, per-route budgets learnt from the reply headers, and retries only where
// repeating the request cannot apply it twice.

export const SchedulerLimits = {
  maxActive: 6,
  backgroundMax: 4,
  maxThrottledWaitMs: 60000,
  serverErrorRetries: 3,
  networkRetries: 2,
  busyRetries: 10,
} as const;

export interface ScheduledRequest {
  method: string;
  url: string;
  idempotent: boolean;
  run: () => Promise<Response>;
}

export interface RateBucket {
  pausedUntil: number;
  remaining: number | null;
  resetAt: number;
  active: number;
}

export interface SchedulerOptions {
  now?: () => number;
  sleep?: (ms: number) => Promise<void>;
  /** Timer used for the pump; tests pass a fake clock's timer. */
  setTimer?: (fn: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

export interface Scheduler {
  send(request: ScheduledRequest): Promise<Response>;
  /** For tests and diagnostics. */
  readonly stats: () => { running: number; background: number; queued: number };
  readonly bucket: (key: string) => RateBucket | undefined;
}

type Priority = 0 | 1 | 2;

interface QueueEntry {
  priority: Priority;
  bucket: string;
  seq: number;
  start: () => void;
}

type Release = (response?: Response) => void;

const SCHEME_HOST = /^[A-Za-z][A-Za-z0-9+.-]*:\/\/[^/]*/;
const HEXISH = /^[0-9A-Fa-f-]{16,}$/;

function pathOf(url: string): string {
  let rest = url.replace(SCHEME_HOST, '');
  const q = rest.search(/[?#]/);
  if (q >= 0) rest = rest.slice(0, q);
  return rest;
}

export function bucketKey(method: string, url: string): string {
  const path = pathOf(url)
    .split('/')
    .map((seg) => (/^\d+$/.test(seg) || HEXISH.test(seg) || /^(desk-|mob-|pos-)/.test(seg) ? ':id' : seg))
    .join('/');
  return `${method.toUpperCase()} ${path}`;
}

export function isPreviewPath(url: string): boolean {
  return /\/(preview|search)(\?|$)/.test(url);
}

export function requestPriority(method: string, url: string): Priority {
  const m = method.toUpperCase();
  if (m === 'GET' || m === 'HEAD') {
    if (url.includes('/sync/changes') || url.includes('/devices/status/') || url.includes('/notifications')) return 2;
    if (/\/devices\/[^/?#]+\/offline-line/.test(url)) return 2;
    return 1;
  }
  return isPreviewPath(url) ? 1 : 0;
}

export function isIdempotentRequest(method: string, url: string, hasIdempotencyKey: boolean): boolean {
  const m = method.toUpperCase();
  if (m === 'GET' || m === 'HEAD' || hasIdempotencyKey) return true;
  return m === 'POST' && isPreviewPath(url);
}

/** The reply's retry-after in seconds (capped at 120 s), else the fallback. Dates fall back. */
export function retryDelay(response: Response, fallback: number): number {
  const raw = response.headers.get('retry-after');
  if (raw === null || raw.trim() === '') return fallback;
  const seconds = Number(raw);
  return Number.isFinite(seconds) && seconds > 0 ? Math.min(seconds, 120) * 1000 : fallback;
}

function defaultSleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function defaultSetTimer(fn: () => void, ms: number): unknown {
  const handle = setTimeout(fn, ms) as unknown as { unref?: () => void };
  // A pending pump must not keep a non-browser host (tests, node tools) alive.
  if (handle && typeof handle.unref === 'function') handle.unref();
  return handle;
}

function defaultClearTimer(handle: unknown): void {
  clearTimeout(handle as ReturnType<typeof setTimeout>);
}

export function createScheduler(options: SchedulerOptions = {}): Scheduler {
  const now = options.now ?? (() => Date.now());
  const sleep = options.sleep ?? defaultSleep;
  const setTimer = options.setTimer ?? defaultSetTimer;
  const clearTimer = options.clearTimer ?? defaultClearTimer;

  const buckets = new Map<string, RateBucket>();
  const queue: QueueEntry[] = [];
  let running = 0;
  let background = 0;
  let seq = 0;
  let pumpTimer: unknown = null;

  function bucketOf(key: string): RateBucket {
    let b = buckets.get(key);
    if (!b) {
      b = { pausedUntil: 0, remaining: null, resetAt: 0, active: 0 };
      buckets.set(key, b);
    }
    return b;
  }

  function waitUntil(b: RateBucket, t: number): number {
    if (t < b.pausedUntil) return b.pausedUntil;
    if (b.remaining !== null && t < b.resetAt && b.active >= b.remaining) return b.resetAt;
    return 0;
  }

  function learn(b: RateBucket, response: Response): void {
    const remaining = response.headers.get('x-ratelimit-remaining');
    const reset = response.headers.get('x-ratelimit-reset');
    if (remaining !== null && reset !== null && remaining.trim() !== '' && reset.trim() !== '') {
      const r = Number(remaining);
      const s = Number(reset);
      if (Number.isFinite(r) && Number.isFinite(s)) {
        b.remaining = r;
        b.resetAt = now() + s * 1000;
      }
    }
    if (response.status === 429) b.pausedUntil = now() + retryDelay(response, 1000);
  }

  function pump(): void {
    const t = now();
    let earliest = Infinity;
    queue.sort((a, b) => a.priority - b.priority || a.seq - b.seq);
    for (let i = 0; i < queue.length && running < SchedulerLimits.maxActive; ) {
      const entry = queue[i];
      const wait = waitUntil(bucketOf(entry.bucket), t);
      if (wait !== 0) {
        earliest = Math.min(earliest, wait);
        i += 1;
        continue;
      }
      if (entry.priority === 2 && background >= SchedulerLimits.backgroundMax) {
        i += 1;
        continue;
      }
      queue.splice(i, 1);
      entry.start();
    }
    if (pumpTimer !== null) {
      clearTimer(pumpTimer);
      pumpTimer = null;
    }
    if (Number.isFinite(earliest) && queue.length > 0) {
      pumpTimer = setTimer(() => {
        pumpTimer = null;
        pump();
      }, Math.max(1, earliest - t));
    }
  }

  function acquire(key: string, priority: Priority): Promise<Release> {
    return new Promise((resolve) => {
      const b = bucketOf(key);
      queue.push({
        priority,
        bucket: key,
        seq: seq++,
        start: () => {
          running += 1;
          b.active += 1;
          if (priority === 2) background += 1;
          let released = false;
          resolve((response?: Response) => {
            if (released) return;
            released = true;
            running -= 1;
            b.active -= 1;
            if (priority === 2) background -= 1;
            if (response) learn(b, response);
            pump();
          });
        },
      });
      pump();
    });
  }

  async function send(request: ScheduledRequest): Promise<Response> {
    const key = bucketKey(request.method, request.url);
    const priority = requestPriority(request.method, request.url);
    let attempt = 0;
    let throttled = 0;
    for (;;) {
      const release = await acquire(key, priority);
      let response: Response;
      try {
        response = await request.run();
      } catch (error) {
        release();
        const name = (error as { name?: unknown } | null)?.name;
        if (name === 'AbortError' || name === 'TimeoutError' || !request.idempotent
          || attempt >= SchedulerLimits.networkRetries) throw error;
        await sleep(300 * 3 ** attempt);
        attempt += 1;
        continue;
      }
      release(response);
      const status = response.status;
      if (status === 429 && throttled < SchedulerLimits.maxThrottledWaitMs) {
        // Not carried out, so safe to repeat; the bucket's pause holds the next try in the queue.
        throttled += retryDelay(response, 1000);
        attempt += 1;
        continue;
      }
      if (status === 409 && response.headers.has('retry-after') && request.idempotent
        && attempt < SchedulerLimits.busyRetries) {
        await sleep(retryDelay(response, 1000));
        attempt += 1;
        continue;
      }
      if (status >= 500 && request.idempotent && attempt < SchedulerLimits.serverErrorRetries) {
        await sleep(retryDelay(response, 500 * 2 ** attempt));
        attempt += 1;
        continue;
      }
      return response;
    }
  }

  return {
    send,
    stats: () => ({ running, background, queued: queue.length }),
    bucket: (key: string) => buckets.get(key),
  };
}
