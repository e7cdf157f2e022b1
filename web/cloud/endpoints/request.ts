// How catalogue functions are built: encoded path segments, form-encoded queries, JSON bodies,
// and reading every page of a list.
import { translate } from '../../i18n/translate';
import { apiRequest, type ApiInit } from '../api';

/** One path segment, percent-encoded. Dot segments and empty ids would change the path itself. */
export function seg(value: string | number): string {
  const text = String(value ?? '');
  if (text === '' || text === '.' || text === '..') throw new Error(translate('That record id is not valid.'));
  return encodeURIComponent(text);
}

/** A path whose every interpolated value becomes one encoded segment: p`/contacts/${id}/ledger`. */
export function p(strings: TemplateStringsArray, ...values: Array<string | number>): string {
  let out = strings[0];
  values.forEach((v, i) => { out += seg(v) + strings[i + 1]; });
  return out;
}

/** Takes a value only when it is one of the allowed names; screens cannot steer a request elsewhere. */
export function allowed<T extends string>(value: string, names: readonly T[]): T {
  if ((names as readonly string[]).includes(value)) return value as T;
  throw new Error(translate('That list is not known here.'));
}

export type QueryValue = string | number | boolean | null | undefined;

/** "?a=1&b=x", or "" when no key is set. Empty, false and missing values are left out; texts are trimmed. */
export function query(params: Record<string, QueryValue>): string {
  const q = new URLSearchParams();
  for (const [key, raw] of Object.entries(params)) {
    if (raw === undefined || raw === null || raw === false) continue;
    const value = typeof raw === 'string' ? raw.trim() : String(raw);
    if (value === '') continue;
    q.append(key, value);
  }
  const text = q.toString();
  return text === '' ? '' : `?${text}`;
}

export function getJson<T = unknown>(path: string, init: Omit<ApiInit, 'method' | 'body'> = {}): Promise<T> {
  return apiRequest<T>(path, { ...init, method: 'GET' });
}

const isForm = (body: unknown): body is FormData => typeof FormData !== 'undefined' && body instanceof FormData;

/** A form (an upload) goes as it is, so the browser writes its multipart type; anything else as JSON. */
function withBody(method: string, body: unknown, headers?: Record<string, string>): ApiInit {
  const init: ApiInit = { method };
  if (body !== undefined) init.body = isForm(body) ? body : JSON.stringify(body);
  if (headers) init.headers = headers;
  return init;
}

export function postJson<T = unknown>(path: string, body?: unknown, key?: string | null,
  headers?: Record<string, string>): Promise<T> {
  return apiRequest<T>(path, withBody('POST', body, headers), key);
}

export function putJson<T = unknown>(path: string, body: unknown, headers?: Record<string, string>): Promise<T> {
  return apiRequest<T>(path, withBody('PUT', body, headers));
}

export function patchJson<T = unknown>(path: string, body: unknown, headers?: Record<string, string>): Promise<T> {
  return apiRequest<T>(path, withBody('PATCH', body, headers));
}

export function del<T = unknown>(path: string, headers?: Record<string, string>): Promise<T> {
  return apiRequest<T>(path, withBody('DELETE', undefined, headers));
}

// ---- lists -------------------------------------------------------------------------------------

export interface Pagination {
  totalPages?: number;
  total?: number;
  [field: string]: unknown;
}

export interface ListReply<T> {
  items: T[];
  pagination?: Pagination;
  /** Set by every-page reads when the list had more pages than are read. */
  truncated?: boolean;
  [field: string]: unknown;
}

/** Rows of a list reply; older endpoints answer a bare list or {threads}. */
export function itemsOf<T>(reply: unknown): T[] {
  if (Array.isArray(reply)) return reply as T[];
  const r = reply as { items?: unknown; threads?: unknown } | null;
  if (r && Array.isArray(r.items)) return r.items as T[];
  if (r && Array.isArray(r.threads)) return r.threads as T[];
  return [];
}

export const MAX_PAGES = 50;

/**
 * Page 1, then pages 2 to min(totalPages, 50) in order, joined into the first page's reply.
 * A longer list is cut at 50 pages and says so with `truncated`.
 */
export async function readAllPages<T>(pageAt: (page: number) => Promise<unknown>): Promise<ListReply<T>> {
  const first = await pageAt(1);
  const head: ListReply<T> = first && typeof first === 'object' && !Array.isArray(first)
    ? { ...(first as ListReply<T>) }
    : { items: [] };
  const items = [...itemsOf<T>(first)];
  const totalPages = Number(head.pagination?.totalPages ?? 1);
  const last = Number.isFinite(totalPages) ? Math.min(totalPages, MAX_PAGES) : 1;
  for (let page = 2; page <= last; page += 1) items.push(...itemsOf<T>(await pageAt(page)));
  return { ...head, items, truncated: Number.isFinite(totalPages) && totalPages > MAX_PAGES };
}
