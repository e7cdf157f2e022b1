// Sending one request to the cloud: the API base, the scheduler, reachability and the envelope.
// The session store and the API client both send through here.
import * as i18n from '../i18n/translate';
import { translate, translateWith } from '../i18n/translate';
import { currentCountry } from './country';
import { ApiError, OfflineError, OFFLINE_TEXT, isAbortError, type ApiErrorDetails } from './errors';
import { installId } from './kept';
import { createScheduler, isIdempotentRequest, type Scheduler } from './scheduler';

function readApiBase(): string {
  const set = (import.meta.env?.VITE_API_BASE as string | undefined)?.trim();
  if (set) return set.replace(/\/+$/, '');
  return `${currentCountry().apiOrigin.replace(/\/+$/, '')}/api/v1`;
}

// Fixed once when the interface starts.
const API_BASE = readApiBase();

export function apiBase(): string {
  return API_BASE;
}

export interface RequestInit2 {
  method?: string;
  body?: string | FormData | null;
  headers?: Record<string, string>;
  signal?: AbortSignal;
}

// ---- scheduler ---------------------------------------------------------------------------------

let scheduler: Scheduler = createScheduler();

/** Tests replace the scheduler with one on a fake clock. */
export function useScheduler(s: Scheduler): void {
  scheduler = s;
}

// ---- reachability ------------------------------------------------------------------------------

let reachable = true;
const reachListeners = new Set<(reachable: boolean) => void>();
let recheckTimer: ReturnType<typeof setTimeout> | null = null;
let probe: Promise<boolean> | null = null;
// Bumped by the test reset: a request sent before it must not mark the next test's cloud away.
let epoch = 0;
export const RECHECK_MS = 15_000;

export function isReachable(): boolean {
  return reachable;
}

export function onReachabilityChange(listener: (reachable: boolean) => void): () => void {
  reachListeners.add(listener);
  return () => { reachListeners.delete(listener); };
}

function scheduleRecheck(): void {
  if (recheckTimer !== null) clearTimeout(recheckTimer);
  recheckTimer = setTimeout(() => {
    recheckTimer = null;
    void checkHealth().then((ok) => { if (!ok && !reachable) scheduleRecheck(); });
  }, RECHECK_MS);
}

export function setReachable(value: boolean): void {
  if (value === reachable) return;
  reachable = value;
  if (value) {
    if (recheckTimer !== null) clearTimeout(recheckTimer);
    recheckTimer = null;
  } else {
    scheduleRecheck();
  }
  for (const l of [...reachListeners]) l(value);
}

/** GET /health straight to the network; any HTTP answer means the cloud is there. */
export function checkHealth(): Promise<boolean> {
  if (probe) return probe;
  const sentIn = epoch;
  probe = (async () => {
    let ok: boolean;
    try {
      await globalThis.fetch(`${API_BASE}/health`, { cache: 'no-store' });
      ok = true;
    } catch {
      ok = false;
    }
    if (sentIn !== epoch) return ok;
    probe = null;
    setReachable(ok);
    return ok;
  })();
  return probe;
}

export function platformOnline(): boolean {
  return typeof navigator === 'undefined' || navigator.onLine !== false;
}

// ---- step-up slot (assistant writes) ----------------------------------------------------------

let assistantStepUp: string | null = null;

export async function withAssistantStepUp<T>(token: string, action: () => Promise<T> | T): Promise<T> {
  assistantStepUp = token;
  try {
    return await action();
  } finally {
    assistantStepUp = null;
  }
}

// ---- sending -----------------------------------------------------------------------------------

const STAFF_PIN_CHECK = /\/pos\/staff\/[^/?#]+\/verify(\?|$)/;
// A person waits on an app-lock PIN check too, and its lockout lasts minutes: repeating it helps nobody.
const APP_LOCK_PIN_CHECK = /\/auth\/app-lock(\/verify)?(\?|$)/;

function headerSet(headers: Record<string, string>, name: string): boolean {
  const lower = name.toLowerCase();
  return Object.keys(headers).some((k) => k.toLowerCase() === lower);
}

/** Sends through the scheduler (staff PIN checks skip it); network failures become OfflineError. */
export async function transport(url: string, init: RequestInit): Promise<Response> {
  const method = (init.method ?? 'GET').toUpperCase();
  const headers = (init.headers ?? {}) as Record<string, string>;
  const sentIn = epoch;
  let response: Response;
  try {
    if (STAFF_PIN_CHECK.test(url) || (method !== 'GET' && APP_LOCK_PIN_CHECK.test(url))) {
      // A manager waiting at the counter must not queue behind background reads.
      response = await globalThis.fetch(url, init);
    } else {
      response = await scheduler.send({
        method,
        url,
        idempotent: isIdempotentRequest(method, url, headerSet(headers, 'Idempotency-Key')),
        run: () => globalThis.fetch(url, init),
      });
    }
  } catch (error) {
    if (isAbortError(error)) throw error;
    if (sentIn === epoch) setReachable(false);
    throw new OfflineError(translate(OFFLINE_TEXT));
  }
  if (sentIn === epoch) setReachable(true);
  return response;
}

/** The cloud's error text in the user's language, where the dictionary knows it. */
export function serverText(text: string): string {
  const ts = (i18n as unknown as { translateServer?: (t: string, tr: typeof translate, f: typeof translateWith) => string })
    .translateServer;
  return ts ? ts(text, translate, translateWith) : translate(text);
}

async function readJson(response: Response): Promise<unknown> {
  try {
    const text = await response.text();
    return text === '' ? null : JSON.parse(text);
  } catch {
    return null;
  }
}

interface Envelope {
  success?: unknown;
  data?: unknown;
  error?: unknown;
  details?: unknown;
}

function detailsOf(body: Envelope | null): ApiErrorDetails | undefined {
  const d = body?.details;
  return d && typeof d === 'object' && !Array.isArray(d) ? (d as ApiErrorDetails) : undefined;
}

/** Sends once with the given token (none for calls made without a session) and unwraps the envelope. */
export async function sendOnce(path: string, init: RequestInit2, token: string | null): Promise<unknown> {
  const headers: Record<string, string> = { ...(init.headers ?? {}) };
  if (assistantStepUp !== null) {
    headers['X-Ask-Risk'] = '1';
    headers['X-Step-Up'] = assistantStepUp;
  }
  if (token) headers.Authorization = `Bearer ${token}`;
  const body = init.body ?? undefined;
  if (body !== undefined && !(typeof FormData !== 'undefined' && body instanceof FormData)) {
    headers['Content-Type'] = 'application/json';
  }
  if (!headerSet(headers, 'X-Device-Id')) headers['X-Device-Id'] = installId();
  const method = (init.method ?? 'GET').toUpperCase();
  const response = await transport(`${API_BASE}${path}`, { method, headers, body, signal: init.signal });
  const parsed = await readJson(response);
  const envelope = parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Envelope) : null;
  const ok = response.status >= 200 && response.status <= 299;
  if (!ok || !envelope || envelope.success !== true) {
    const details = detailsOf(envelope);
    const error = typeof envelope?.error === 'string' && envelope.error !== '' ? envelope.error : null;
    if (response.status === 429) {
      if (details?.code === 'PIN_LOCKED' && error) throw new ApiError(429, error, details);
      throw new ApiError(429,
        translate('Too many requests from this shop in the last minute — it tries again in a few seconds.'), details);
    }
    const message = error ? serverText(error) : translateWith('Request failed ({0})', response.status);
    throw new ApiError(response.status, message, details);
  }
  return envelope.data;
}

/** Resets page-lived state between unit tests. */
export function resetTransportForTests(): void {
  scheduler = createScheduler();
  epoch += 1;
  reachable = true;
  reachListeners.clear();
  if (recheckTimer !== null) clearTimeout(recheckTimer);
  recheckTimer = null;
  probe = null;
  assistantStepUp = null;
}
