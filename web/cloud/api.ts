// The one client every screen and the endpoint catalogue use to reach the cloud: token and
// standard headers, idempotency keys, the confirmation round trip, the offline keep of the
// trade desks, raw downloads, and a signal after every write.
import { translate, translateWith } from '../i18n/translate';
import { confirmPrompt } from './confirm';
import { ApiError, NOT_KEPT_TEXT, OfflineError, errorCode } from './errors';
import { newIdempotencyKey } from './ids';
import { installId } from './kept';
import { isPreviewPath } from './scheduler';
import { currentBusinessId, getAccessToken } from './session';
import {
  apiBase, isReachable, platformOnline, sendOnce, serverText, transport, type RequestInit2,
} from './transport';

export { ApiError, OfflineError, errorCode, isConflict, isRateLimited, isRefusal, isPushRefusal, isKeepRefusal }
  from './errors';
export { newIdempotencyKey, derivedIdempotencyKey } from './ids';
export { installId } from './kept';
export { apiBase, checkHealth, isReachable, onReachabilityChange, withAssistantStepUp } from './transport';
export { registerConfirmPrompt, askForPin } from './confirm';
export type { ConfirmAnswer, ConfirmRequest } from './confirm';
export type { RequestInit2 as ApiInit } from './transport';

export const BUSINESS_SAVED_EVENT = 'vq:business-saved';

// ---- plug-in points for the offline keep and the response cache's look stamp ------------------

export interface OfflineKeepHooks {
  isKeptReadPath(path: string): boolean;
  readKept(shop: string | null, path: string, fetch: () => Promise<unknown>, preferKept: boolean,
    makeOfflineError: () => Error): Promise<unknown>;
  isQueueableWrite(method: string, path: string): boolean;
  queueWrite(shop: string | null, method: string, path: string, body: string | null,
    key: string | null): Promise<unknown | null>;
}

export interface LookStampHooks {
  isLookChanging(path: string): boolean;
  raise(shop: string | null): void;
}

let keep: OfflineKeepHooks | null = null;
let look: LookStampHooks | null = null;

export function installOfflineKeep(hooks: OfflineKeepHooks | null): void {
  keep = hooks;
}

export function installLookStamp(hooks: LookStampHooks | null): void {
  look = hooks;
}

// ---- write listeners ---------------------------------------------------------------------------

const writeListeners = new Set<(method: string, path: string) => void>();

export function onApiWrite(listener: (method: string, path: string) => void): () => void {
  writeListeners.add(listener);
  return () => { writeListeners.delete(listener); };
}

// ---- header helpers ----------------------------------------------------------------------------

/** The X-Edit-Reason header of a reason: trimmed, at most 240 characters, URI-encoded; none when empty. */
export function editReasonHeader(reason: string | null | undefined): Record<string, string> {
  // Cut by characters, not UTF-16 units: half an emoji cannot be URI-encoded.
  const r = Array.from((reason ?? '').trim()).slice(0, 240).join('');
  return r === '' ? {} : { 'X-Edit-Reason': encodeURIComponent(r) };
}

export function editReasonOption(reason: string | null | undefined): { headers: Record<string, string> } | undefined {
  const headers = editReasonHeader(reason);
  return Object.keys(headers).length === 0 ? undefined : { headers };
}

export function baseVersionHeaders(version?: string | null): Record<string, string> {
  const h: Record<string, string> = {};
  if (version) h['X-Base-Version'] = version;
  h['X-Device-Id'] = installId();
  return h;
}

// ---- requests ----------------------------------------------------------------------------------

function pathOnly(path: string): string {
  const q = path.indexOf('?');
  return q >= 0 ? path.slice(0, q) : path;
}

function hasHeader(headers: Record<string, string> | undefined, name: string): boolean {
  const lower = name.toLowerCase();
  return Object.keys(headers ?? {}).some((k) => k.toLowerCase() === lower);
}

async function sendConfirmed(path: string, init: RequestInit2): Promise<unknown> {
  try {
    return await sendOnce(path, init, await getAccessToken());
  } catch (error) {
    const ask = confirmPrompt();
    if (!(error instanceof ApiError) || error.status !== 428 || errorCode(error) !== 'CONFIRM_REQUIRED' || !ask) {
      throw error;
    }
    const answer = await ask({
      needReason: error.details?.needReason === true,
      needPin: error.details?.needPin === true,
      message: error.message,
    });
    if (!answer) throw new ApiError(428, translate('Nothing was changed.'), error.details);
    const headers: Record<string, string> = { ...(init.headers ?? {}) };
    const reason = answer.reason?.trim();
    if (reason) headers['X-Edit-Reason'] = encodeURIComponent(reason);
    if (answer.stepUpToken) headers['X-Step-Up'] = answer.stepUpToken;
    // The second answer is final, a second 428 included.
    return sendOnce(path, { ...init, headers }, await getAccessToken());
  }
}

async function writePath(path: string, init: RequestInit2, key?: string | null): Promise<unknown> {
  const method = (init.method ?? 'GET').toUpperCase();
  let sent: RequestInit2 = { ...init, method };
  if (method === 'POST' && !isPreviewPath(path) && !hasHeader(init.headers, 'Idempotency-Key')) {
    sent = { ...sent, headers: { ...(init.headers ?? {}), 'Idempotency-Key': key || newIdempotencyKey() } };
  }
  const data = await sendConfirmed(path, sent);
  if (method !== 'GET') {
    if (look?.isLookChanging(path)) look.raise(currentBusinessId());
    for (const l of [...writeListeners]) l(method, path);
  }
  return data;
}

/**
 * Sends one write of the offline keep's queue by the write path itself, under its own key, so a
 * flushed write is never queued again.
 */
export function sendQueuedWrite(method: string, path: string, body?: string, key?: string): Promise<unknown> {
  const init: RequestInit2 = { method };
  if (body !== undefined) init.body = body;
  return writePath(path, init, key ?? null);
}

/** The one road to the cloud: answers the envelope's data or fails with ApiError / OfflineError. */
export async function apiRequest<T = unknown>(path: string, init: RequestInit2 = { method: 'GET' },
  idempotencyKey?: string | null): Promise<T> {
  const method = (init.method ?? 'GET').toUpperCase();
  const shop = currentBusinessId();
  const offline = !isReachable() || !platformOnline();
  const bare = pathOnly(path);
  if (keep && method === 'GET' && keep.isKeptReadPath(bare)) {
    return (await keep.readKept(shop, path, () => writePath(path, init), offline,
      () => new OfflineError(translate(NOT_KEPT_TEXT)))) as T;
  }
  if (keep && keep.isQueueableWrite(method, bare)) {
    const key = idempotencyKey || (method === 'POST' ? newIdempotencyKey() : null);
    const body = typeof init.body === 'string' ? init.body : null;
    if (offline) {
      const placeholder = await keep.queueWrite(shop, method, path, body, key);
      if (placeholder !== null && placeholder !== undefined) return placeholder as T;
    }
    try {
      return (await writePath(path, init, key)) as T;
    } catch (error) {
      if (!(error instanceof OfflineError)) throw error;
      const placeholder = await keep.queueWrite(shop, method, path, body, key);
      if (placeholder === null || placeholder === undefined) throw error;
      return placeholder as T;
    }
  }
  return (await writePath(path, init, idempotencyKey)) as T;
}

/** Sends a request once without a session (password reset, invitation preview, release check). */
export function publicRequest<T = unknown>(path: string, init: RequestInit2 = { method: 'GET' }): Promise<T> {
  return sendOnce(path, init, null) as Promise<T>;
}

// ---- raw downloads -----------------------------------------------------------------------------

async function downloadError(response: Response, fallback: (status: number) => string): Promise<ApiError> {
  let text: string | null = null;
  try {
    const body = JSON.parse(await response.text()) as { error?: unknown };
    if (typeof body?.error === 'string' && body.error !== '') text = serverText(body.error);
  } catch {
    /* not JSON */
  }
  return new ApiError(response.status, text ?? fallback(response.status));
}

const downloadFailed = (status: number) => translateWith('Download failed ({0})', status);

/** A raw GET; a failure carries the server's text, else the text `fallback` gives for the status. */
export async function rawDownload(path: string, fallback: (status: number) => string = downloadFailed): Promise<Blob> {
  const token = await getAccessToken();
  const response = await transport(`${apiBase()}${path}`, { method: 'GET', headers: { Authorization: `Bearer ${token}` } });
  if (response.status < 200 || response.status > 299) throw await downloadError(response, fallback);
  return response.blob();
}

export function downloadBlob(path: string): Promise<Blob> {
  return rawDownload(path);
}

export async function downloadIfChanged(path: string, etag?: string | null): Promise<{ blob: Blob | null; etag: string | null }> {
  const token = await getAccessToken();
  const headers: Record<string, string> = { Authorization: `Bearer ${token}` };
  if (etag) headers['If-None-Match'] = etag;
  const response = await transport(`${apiBase()}${path}`, { method: 'GET', headers });
  if (response.status === 304) return { blob: null, etag: etag ?? null };
  if (response.status < 200 || response.status > 299) throw await downloadError(response, downloadFailed);
  return { blob: await response.blob(), etag: response.headers.get('ETag') };
}
