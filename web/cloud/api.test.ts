import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  ApiError, OfflineError, apiRequest, baseVersionHeaders, checkHealth, derivedIdempotencyKey, downloadIfChanged,
  editReasonOption, installId, installOfflineKeep, isReachable, onApiWrite, onReachabilityChange, registerConfirmPrompt,
} from './api';
import { isKeepRefusal, isPushRefusal, isRefusal } from './errors';
import { fnv1a } from './ids';
import { resetSessionForTests, setSession, currentSession } from './session';
import { resetTransportForTests, useScheduler } from './transport';
import { envelope, failure, fakeFetch, tokenWith } from './fakeCloud.testkit';
import { instantScheduler } from './sync/sync.testkit';

const OFFLINE = "Can't reach Quorvel right now — you can keep billing; bills are kept on this computer and sent when the connection returns.";


function signIn(expiresInMs = 3_600_000, refreshToken: string | null = 'r1') {
  setSession({
    accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }),
    refreshToken, expiresAt: Date.now() + expiresInMs, businessId: 'b1', vaulted: false,
  });
}

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  useScheduler(instantScheduler());
  installOfflineKeep(null);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('headers', () => {
  it('keys a POST, never a preview or a GET, and sends the token and the device id', async () => {
    signIn();
    const { seen } = fakeFetch(() => envelope({ ok: 1 }));
    await apiRequest('/invoices', { method: 'POST', body: '{}' });
    await apiRequest('/invoices/preview', { method: 'POST', body: '{}' });
    await apiRequest('/invoices');
    await apiRequest('/contacts', { method: 'post', body: '{}' }, 'given-key');
    const [create, preview, list, keyed] = seen;
    expect(create.headers['idempotency-key']).toMatch(/^[0-9a-f-]{36}$/);
    expect(preview.headers['idempotency-key']).toBeUndefined();
    expect(list.headers['idempotency-key']).toBeUndefined();
    expect(keyed.headers['idempotency-key']).toBe('given-key');
    expect(create.headers.authorization).toMatch(/^Bearer .+\..+\.sig$/);
    expect(create.headers['content-type']).toBe('application/json');
    expect(list.headers['content-type']).toBeUndefined();
    expect(create.headers['x-device-id']).toBe(installId());
    expect(installId()).toMatch(/^desk-[0-9a-f-]{36}$/);
  });

  it('builds the edit-reason and base-version headers', () => {
    expect(editReasonOption('   ')).toBeUndefined();
    expect(editReasonOption('  wrong rate; typed ₹ ')).toEqual({ headers: { 'X-Edit-Reason': 'wrong%20rate%3B%20typed%20%E2%82%B9' } });
    expect(decodeURIComponent(editReasonOption('x'.repeat(300))!.headers['X-Edit-Reason'])).toHaveLength(240);
    expect(baseVersionHeaders('2026-04-01T00:00:00Z')).toEqual({ 'X-Base-Version': '2026-04-01T00:00:00Z', 'X-Device-Id': installId() });
    expect(baseVersionHeaders()).toEqual({ 'X-Device-Id': installId() });
  });

  it('derives the same key for the same content and another for a changed field', () => {
    expect(fnv1a('')).toBe('811c9dc5');
    expect(fnv1a('a')).toBe('e40c292c');
    const a = derivedIdempotencyKey('contacts', 'loc-1', { name: 'Asha', phone: '98' });
    expect(a).toBe(derivedIdempotencyKey('contacts', 'loc-1', { name: 'Asha', phone: '98' }));
    expect(a).toMatch(/^contacts:loc-1:[0-9a-f]{1,8}$/);
    expect(derivedIdempotencyKey('contacts', 'loc-1', { name: 'Asha', phone: '99' })).not.toBe(a);
    expect(derivedIdempotencyKey('x', 'y', undefined)).toBe(`x:y:${fnv1a('null')}`);
  });
});

describe('envelope and error texts', () => {
  it.each([
    ['success', () => envelope({ id: 7 }), { id: 7 }],
  ])('answers data on %s', async (_n, answer, data) => {
    signIn();
    fakeFetch(answer);
    await expect(apiRequest('/contacts/7')).resolves.toEqual(data);
  });

  it.each([
    ['a 200 with success false', () => failure(200, 'GSTIN is not valid', { code: 'BAD_GSTIN' }), 200, 'GSTIN is not valid', 'BAD_GSTIN'],
    ['a 2xx that is not JSON', () => new Response('<html>', { status: 200 }), 200, 'Request failed (200)', undefined],
    ['a 404 without text', () => failure(404, null), 404, 'Request failed (404)', undefined],
    ['a 422 with text', () => failure(422, 'Name is required', { code: 'VALIDATION' }), 422, 'Name is required', 'VALIDATION'],
    ['a PIN lock', () => failure(429, 'Too many wrong PINs. Wait 5 minutes.', { code: 'PIN_LOCKED' }), 429, 'Too many wrong PINs. Wait 5 minutes.', 'PIN_LOCKED'],
    ['a rate limit', () => failure(429, 'slow down'), 429, 'Too many requests from this shop in the last minute — it tries again in a few seconds.', undefined],
  ])('turns %s into an ApiError', async (_n, answer, status, message, code) => {
    signIn();
    fakeFetch(answer);
    const err = (await apiRequest('/contacts', { method: 'PATCH', body: '{}' }).catch((e: unknown) => e)) as ApiError;
    expect(err).toBeInstanceOf(ApiError);
    expect([err.status, err.message, err.details?.code]).toEqual([status, message, code]);
  });

  it('names the three refusals apart', () => {
    const cases: Array<[number, boolean, boolean, boolean]> = [
      [400, true, true, true], [401, false, false, false], [403, true, true, true], [408, true, false, false],
      [409, true, true, true], [429, false, false, false], [500, false, false, false],
    ];
    for (const [status, client, push, keep] of cases) {
      const e = new ApiError(status, 'x');
      expect([status, isRefusal(e), isPushRefusal(e), isKeepRefusal(e)]).toEqual([status, client, push, keep]);
    }
    expect(isRefusal(new OfflineError('x'))).toBe(false);
  });

  it('passes a 401 of the cloud on as an ApiError 401', async () => {
    signIn();
    fakeFetch(() => failure(401, 'Token revoked'));
    await expect(apiRequest('/contacts')).rejects.toMatchObject({ status: 401, message: 'Token revoked' });
  });

  it('tells the write listeners after a write, not after a read', async () => {
    signIn();
    fakeFetch(() => envelope({}));
    const heard: string[] = [];
    const off = onApiWrite((m, p) => heard.push(`${m} ${p}`));
    await apiRequest('/contacts');
    await apiRequest('/contacts', { method: 'POST', body: '{}' });
    off();
    await apiRequest('/contacts', { method: 'POST', body: '{}' });
    expect(heard).toEqual(['POST /contacts']);
  });
});

describe('sign-in needed', () => {
  it('fails with 401 "Signed out" without a session and sends nothing', async () => {
    const { seen } = fakeFetch(() => envelope({}));
    await expect(apiRequest('/contacts')).rejects.toMatchObject({ status: 401, message: 'Signed out' });
    expect(seen).toHaveLength(0);
  });

  it('ends an expired session without a refresh secret', async () => {
    signIn(-1, null);
    fakeFetch(() => envelope({}));
    await expect(apiRequest('/contacts')).rejects.toMatchObject({ status: 401, message: 'Session expired. Sign in again.' });
    expect(currentSession()).toBeNull();
  });
});

describe('confirmation round trip', () => {
  const confirmNeeded = (details: Record<string, unknown>) =>
    failure(428, 'This bill is issued. Give a reason.', { code: 'CONFIRM_REQUIRED', ...details });

  it('asks for a reason and sends it encoded, without a step-up', async () => {
    signIn();
    const { seen } = fakeFetch((req) => (req.headers['x-edit-reason'] ? envelope({ done: true }) : confirmNeeded({ needReason: true })));
    const asked: unknown[] = [];
    const off = registerConfirmPrompt(async (r) => { asked.push(r); return { reason: '  wrong rate typed ' }; });
    await expect(apiRequest('/invoices/9/cancel', { method: 'POST', body: '{}' })).resolves.toEqual({ done: true });
    off();
    expect(asked).toEqual([{ needReason: true, needPin: false, message: 'This bill is issued. Give a reason.' }]);
    expect(seen).toHaveLength(2);
    expect(seen[1].headers['x-edit-reason']).toBe('wrong%20rate%20typed');
    expect(seen[1].headers['x-step-up']).toBeUndefined();
    expect(seen[1].headers['idempotency-key']).toBe(seen[0].headers['idempotency-key']);
  });

  it('carries the step-up token and passes a second 428 on', async () => {
    signIn();
    const { seen } = fakeFetch(() => confirmNeeded({ needPin: true }));
    const off = registerConfirmPrompt(async () => ({ stepUpToken: 'st-1' }));
    await expect(apiRequest('/invoices/9', { method: 'PATCH', body: '{}' })).rejects.toMatchObject({ status: 428 });
    off();
    expect(seen.map((s) => s.headers['x-step-up'])).toEqual([undefined, 'st-1']);
  });

  it('answers "Nothing was changed." when cancelled, and passes the 428 on without a prompt', async () => {
    signIn();
    fakeFetch(() => confirmNeeded({ needReason: true }));
    const off = registerConfirmPrompt(async () => null);
    await expect(apiRequest('/invoices/9/cancel', { method: 'POST', body: '{}' }))
      .rejects.toMatchObject({ status: 428, message: 'Nothing was changed.' });
    off();
    await expect(apiRequest('/invoices/9/cancel', { method: 'POST', body: '{}' }))
      .rejects.toMatchObject({ status: 428, message: 'This bill is issued. Give a reason.' });
  });

  it('unregisters only its own prompt', async () => {
    const offOld = registerConfirmPrompt(async () => null);
    const offNew = registerConfirmPrompt(async () => ({ reason: 'r' }));
    offOld();
    signIn();
    fakeFetch((req) => (req.headers['x-edit-reason'] ? envelope(1) : confirmNeeded({ needReason: true })));
    await expect(apiRequest('/x', { method: 'POST', body: '{}' })).resolves.toBe(1);
    offNew();
  });
});

describe('reachability', () => {
  it('turns a transport failure into OfflineError and probes /health every 15 s until any answer', async () => {
    vi.useFakeTimers();
    signIn();
    let healthAnswers = 0;
    const { seen } = fakeFetch((req) => {
      if (req.path === '/health') {
        healthAnswers += 1;
        if (healthAnswers < 3) throw new TypeError('Failed to fetch');
        return new Response('busy', { status: 503 });
      }
      throw new TypeError('Failed to fetch');
    });
    const changes: boolean[] = [];
    onReachabilityChange((r) => changes.push(r));
    const err = (await apiRequest('/contacts', { method: 'PATCH', body: '{}' }).catch((e: unknown) => e)) as ApiError;
    expect(err).toBeInstanceOf(OfflineError);
    expect(err.message).toBe(OFFLINE);
    expect(isReachable()).toBe(false);
    const probes = () => seen.filter((s) => s.path === '/health').length;
    await vi.advanceTimersByTimeAsync(14_999);
    expect(probes()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(probes()).toBe(1);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(probes()).toBe(3);
    expect(isReachable()).toBe(true);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(probes()).toBe(3);
    expect(changes).toEqual([false, true]);
  });

  it('shares one probe between callers', async () => {
    let answer!: (r: Response) => void;
    const { seen } = fakeFetch(() => new Promise<Response>((r) => { answer = r; }));
    const a = checkHealth();
    const b = checkHealth();
    answer(new Response(null, { status: 200 }));
    expect(await Promise.all([a, b])).toEqual([true, true]);
    expect(seen).toHaveLength(1);
    expect(seen[0].headers.authorization).toBeUndefined();
  });

  it('a request sent before the test reset that fails after it leaves the new cloud reachable', async () => {
    signIn();
    let fail!: (e: Error) => void;
    fakeFetch((req) => new Promise<Response>((_, no) => { if (req.path === '/health') no(new TypeError('x')); else fail = no; }));
    const stray = apiRequest('/contacts', { method: 'PATCH', body: '{}' }).catch((e: unknown) => e);
    await vi.waitFor(() => expect(fail).toBeTypeOf('function'));
    const probe = checkHealth();
    resetTransportForTests();
    fail(new TypeError('Failed to fetch'));
    expect(await stray).toBeInstanceOf(OfflineError);
    await probe;
    expect(isReachable()).toBe(true);
  });

  it('sends a staff PIN check while every slot is taken', async () => {
    signIn();
    const hanging: Array<() => void> = [];
    const { seen } = fakeFetch((req) => (req.path.endsWith('/verify')
      ? envelope({ ok: true })
      : new Promise<Response>((r) => { hanging.push(() => r(envelope({}))); })));
    const reads = Array.from({ length: 8 }, (_, i) => apiRequest(`/items/${i}`));
    await vi.waitFor(() => expect(seen).toHaveLength(6));
    await expect(apiRequest('/pos/staff/5/verify', { method: 'POST', body: '{"pin":"1234"}' })).resolves.toEqual({ ok: true });
    while (hanging.length) hanging.shift()!();
    await vi.waitFor(() => expect(hanging.length + seen.length).toBeGreaterThanOrEqual(9));
    while (hanging.length) hanging.shift()!();
    await Promise.all(reads.map((r) => r.catch(() => undefined)));
  });
});

describe('offline keep routing', () => {
  it('queues a listed write while offline without touching the network', async () => {
    signIn();
    const { seen } = fakeFetch(() => { throw new TypeError('down'); });
    const queued: unknown[] = [];
    installOfflineKeep({
      isKeptReadPath: () => false,
      readKept: async () => null,
      isQueueableWrite: (m, p) => m === 'POST' && p === '/rentals',
      queueWrite: async (shop, method, path, body, key) => { queued.push({ shop, method, path, body, key }); return { queued: true }; },
    });
    await expect(apiRequest('/rentals', { method: 'POST', body: '{"a":1}' })).resolves.toEqual({ queued: true });
    expect(seen).toHaveLength(3); // a keyed write: tried three times, then queued under the same key
    expect(new Set(seen.map((s) => s.headers['idempotency-key'])).size).toBe(1);
    await expect(apiRequest('/rentals', { method: 'POST', body: '{"a":2}' })).resolves.toEqual({ queued: true });
    expect(seen).toHaveLength(3); // now known offline: straight to the queue
    expect(queued).toHaveLength(2);
    expect((queued[0] as { key: string }).key).toBe(seen[0].headers['idempotency-key']);
    expect(queued[1]).toMatchObject({ shop: 'b1', method: 'POST', path: '/rentals', body: '{"a":2}' });
  });
});

describe('kept reads', () => {
  it('serves the kept copy while the platform reports no network, and fetches through the client otherwise', async () => {
    signIn();
    const { seen } = fakeFetch(() => envelope({ rows: ['fresh'] }));
    const calls: Array<{ shop: string | null; path: string; preferKept: boolean }> = [];
    installOfflineKeep({
      isKeptReadPath: (path) => path === '/rentals',
      readKept: async (shop, path, fetch, preferKept, makeOfflineError) => {
        calls.push({ shop, path, preferKept });
        if (preferKept) return { rows: ['kept'] };
        try { return await fetch(); } catch { throw makeOfflineError(); }
      },
      isQueueableWrite: () => false,
      queueWrite: async () => null,
    });
    await expect(apiRequest('/rentals?page=2')).resolves.toEqual({ rows: ['fresh'] });
    vi.stubGlobal('navigator', { onLine: false });
    await expect(apiRequest('/rentals')).resolves.toEqual({ rows: ['kept'] });
    expect(calls).toEqual([{ shop: 'b1', path: '/rentals?page=2', preferKept: false }, { shop: 'b1', path: '/rentals', preferKept: true }]);
    expect(seen).toHaveLength(1);
    expect(seen[0].headers.authorization).toMatch(/^Bearer /);
  });
});

describe('raw downloads', () => {
  it('sends If-None-Match, reads a 304 as unchanged and keeps the new ETag', async () => {
    signIn();
    const { seen } = fakeFetch((req) => (req.headers['if-none-match'] === '"v1"'
      ? new Response(null, { status: 304 })
      : new Response('PDF', { status: 200, headers: { ETag: '"v2"' } })));
    const fresh = await downloadIfChanged('/invoices/9/pdf');
    expect(fresh.etag).toBe('"v2"');
    expect(await fresh.blob!.text()).toBe('PDF');
    await expect(downloadIfChanged('/invoices/9/pdf', '"v1"')).resolves.toEqual({ blob: null, etag: '"v1"' });
    expect(seen[1].headers['x-device-id']).toBeUndefined();
  });

  it('fails a download with the server text or "Download failed (n)"', async () => {
    signIn();
    fakeFetch((req) => (req.path.startsWith('/a') ? failure(403, 'Not your bill') : new Response('x', { status: 500 })));
    await expect(downloadIfChanged('/a')).rejects.toMatchObject({ status: 403, message: 'Not your bill' });
    await expect(downloadIfChanged('/b')).rejects.toMatchObject({ status: 500, message: 'Download failed (500)' });
  });
});
