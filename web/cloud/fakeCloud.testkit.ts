// A fetch stand-in for unit tests: answers by route, records every call.
import { vi } from 'vitest';

export interface SeenRequest {
  method: string;
  url: string;
  path: string;
  headers: Record<string, string>;
  body: unknown;
}

export type Route = (req: SeenRequest) => Response | Promise<Response>;

export function envelope(data: unknown, status = 200, headers: Record<string, string> = {}): Response {
  return new Response(JSON.stringify({ success: true, data }), {
    status, headers: { 'Content-Type': 'application/json', ...headers },
  });
}

export function failure(status: number, error: string | null, details?: Record<string, unknown>,
  headers: Record<string, string> = {}): Response {
  const body: Record<string, unknown> = { success: false, data: null };
  if (error !== null) body.error = error;
  if (details) body.details = details;
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json', ...headers } });
}

/** Installs a fake fetch; `handler` answers each call (throw to simulate a transport failure). */
export function fakeFetch(handler: Route) {
  const seen: SeenRequest[] = [];
  const fn = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = String(input);
    const headers: Record<string, string> = {};
    for (const [k, v] of Object.entries((init.headers ?? {}) as Record<string, string>)) headers[k.toLowerCase()] = v;
    const raw = init.body;
    let body: unknown = raw ?? null;
    if (typeof raw === 'string') { try { body = JSON.parse(raw); } catch { body = raw; } }
    const path = url.replace(/^https?:\/\/[^/]+/, '').replace(/^.*?\/api\/v1/, '');
    const req = { method: (init.method ?? 'GET').toUpperCase(), url, path, headers, body };
    seen.push(req);
    return handler(req);
  });
  vi.stubGlobal('fetch', fn);
  return { seen, fn };
}

function b64url(o: unknown): string {
  return btoa(JSON.stringify(o)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** An unsigned token carrying the given claims, enough for the interface which only reads them. */
export function tokenWith(claims: Record<string, unknown>): string {
  return `${b64url({ alg: 'HS256', typ: 'JWT' })}.${b64url(claims)}.sig`;
}
