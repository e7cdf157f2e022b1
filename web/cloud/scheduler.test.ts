import { describe, expect, it } from 'vitest';
import {
  bucketKey, createScheduler, isIdempotentRequest, requestPriority, retryDelay, type ScheduledRequest,
} from './scheduler';
import { fakeClock } from './fakeClock.testkit';

const BASE = 'http://127.0.0.1:8787/api/v1';

function reply(status: number, headers: Record<string, string> = {}): Response {
  return new Response(null, { status, headers });
}

/** A request whose each run waits until the test finishes it. */
function held(method: string, path: string, idempotent = method === 'GET') {
  const finishers: Array<(r: Response) => void> = [];
  const req: ScheduledRequest = {
    method,
    url: BASE + path,
    idempotent,
    run: () => new Promise<Response>((resolve) => { finishers.push(resolve); }),
  };
  return { req, runs: () => finishers.length, finish: (r = reply(200)) => finishers.shift()!(r) };
}

function setup() {
  const clock = fakeClock();
  const s = createScheduler({ now: clock.now, sleep: clock.sleep, setTimer: clock.setTimer, clearTimer: clock.clearTimer });
  return { clock, s };
}

describe('request classification', () => {
  it.each([
    ['GET', `${BASE}/invoices/12`, 'GET /api/v1/invoices/:id'],
    ['get', `${BASE}/invoices/3f2b1c9e-8a7d-4e6f-9b0a-1c2d3e4f5a6b?x=1`, 'GET /api/v1/invoices/:id'],
    ['GET', `${BASE}/devices/desk-3f2b1c9e-8a7d/offline-line`, 'GET /api/v1/devices/:id/offline-line'],
    ['POST', `${BASE}/invoices/ABCDEF0123456789/issue`, 'POST /api/v1/invoices/:id/issue'],
    ['GET', `${BASE}/contacts?page=2`, 'GET /api/v1/contacts'],
    ['GET', `${BASE}/products/deadbeef`, 'GET /api/v1/products/deadbeef'],
  ])('%s %s has bucket %s', (method, url, key) => {
    expect(bucketKey(method, url)).toBe(key);
  });

  it.each([
    ['GET', '/sync/changes?cursor=1', 2],
    ['GET', '/devices/status/desk-1', 2],
    ['GET', '/devices/desk-abc/offline-line', 2],
    ['HEAD', '/notifications', 2],
    ['GET', '/invoices', 1],
    ['POST', '/invoices/preview', 1],
    ['POST', '/search?q=a', 1],
    ['POST', '/invoices/previews', 0],
    ['POST', '/invoices', 0],
    ['PATCH', '/contacts/5', 0],
  ])('%s %s runs at priority %i', (method, path, p) => {
    expect(requestPriority(method, BASE + path)).toBe(p);
  });

  it('marks reads, keyed writes and previews idempotent, nothing else', () => {
    expect(isIdempotentRequest('GET', `${BASE}/x`, false)).toBe(true);
    expect(isIdempotentRequest('POST', `${BASE}/invoices/preview`, false)).toBe(true);
    expect(isIdempotentRequest('POST', `${BASE}/invoices`, false)).toBe(false);
    expect(isIdempotentRequest('POST', `${BASE}/invoices`, true)).toBe(true);
    expect(isIdempotentRequest('DELETE', `${BASE}/contacts/1`, false)).toBe(false);
  });

  it.each([
    [{ 'retry-after': '5' }, 5000],
    [{ 'retry-after': '300' }, 120000],
    [{ 'retry-after': '0' }, 777],
    [{ 'retry-after': 'Wed, 21 Oct 2026 07:28:00 GMT' }, 777],
    [{}, 777],
  ])('retry-after %o waits %i ms', (headers, ms) => {
    expect(retryDelay(reply(429, headers), 777)).toBe(ms);
  });
});

describe('slots', () => {
  it('runs six at once; the seventh starts when one finishes', async () => {
    const { clock, s } = setup();
    const reads = Array.from({ length: 7 }, (_, i) => held('GET', `/items/${i}`));
    const done = reads.map((r) => s.send(r.req));
    await clock.settle();
    expect(reads.map((r) => r.runs())).toEqual([1, 1, 1, 1, 1, 1, 0]);
    reads[0].finish();
    await clock.settle();
    expect(reads[6].runs()).toBe(1);
    reads.slice(1).forEach((r) => r.finish());
    await Promise.all(done);
  });

  it('keeps a fifth background read waiting although general slots are free', async () => {
    const { clock, s } = setup();
    const polls = Array.from({ length: 5 }, () => held('GET', '/sync/changes?cursor=0'));
    polls.forEach((p) => void s.send(p.req));
    await clock.settle();
    expect(polls.map((p) => p.runs())).toEqual([1, 1, 1, 1, 0]);
    expect(s.stats()).toMatchObject({ running: 4, background: 4, queued: 1 });
    const read = held('GET', '/invoices');
    void s.send(read.req);
    await clock.settle();
    expect(read.runs()).toBe(1);
    polls[0].finish();
    await clock.settle();
    expect(polls[4].runs()).toBe(1);
  });

  it('lets a write queued after many reads take the next free slot', async () => {
    const { clock, s } = setup();
    const reads = Array.from({ length: 9 }, (_, i) => held('GET', `/items/${i}`));
    reads.forEach((r) => void s.send(r.req));
    const write = held('POST', '/invoices', true);
    void s.send(write.req);
    await clock.settle();
    expect(write.runs()).toBe(0);
    reads[0].finish();
    await clock.settle();
    expect(write.runs()).toBe(1);
    expect(reads[6].runs()).toBe(0);
  });
});

describe('rate budgets', () => {
  it('holds a bucket with no budget left until its reset; other buckets run', async () => {
    const { clock, s } = setup();
    const first = held('GET', '/invoices/1');
    const p1 = s.send(first.req);
    await clock.settle();
    first.finish(reply(200, { 'x-ratelimit-remaining': '0', 'x-ratelimit-reset': '30' }));
    await p1;
    const same = held('GET', '/invoices/2');
    const other = held('GET', '/contacts');
    void s.send(same.req);
    void s.send(other.req);
    await clock.advance(29_000);
    expect(same.runs()).toBe(0);
    expect(other.runs()).toBe(1);
    await clock.advance(1_000);
    expect(same.runs()).toBe(1);
  });

  it('pauses 120 s on retry-after 300, tries once more and hands back the second 429', async () => {
    const { clock, s } = setup();
    let runs = 0;
    const req: ScheduledRequest = {
      method: 'POST', url: `${BASE}/invoices`, idempotent: false,
      run: async () => { runs += 1; return reply(429, { 'retry-after': '300' }); },
    };
    let result: Response | null = null;
    void s.send(req).then((r) => { result = r; });
    await clock.advance(119_000);
    expect(runs).toBe(1);
    await clock.advance(1_000);
    expect(runs).toBe(2);
    expect(result!.status).toBe(429);
  });

  it('without retry-after pauses 1 s at a time until 60 s have been spent', async () => {
    const { clock, s } = setup();
    let runs = 0;
    const req: ScheduledRequest = {
      method: 'GET', url: `${BASE}/items`, idempotent: true,
      run: async () => { runs += 1; return reply(429); },
    };
    let result: Response | null = null;
    void s.send(req).then((r) => { result = r; });
    await clock.advance(30_000);
    expect(runs).toBe(31);
    expect(result).toBeNull();
    await clock.advance(31_000);
    expect(runs).toBe(61);
    expect(result!.status).toBe(429);
  });
});

describe('retries', () => {
  it('tries an idempotent read again after 500, 1000 and 2000 ms on 503 and then hands it back', async () => {
    const { clock, s } = setup();
    const times: number[] = [];
    const req: ScheduledRequest = {
      method: 'GET', url: `${BASE}/items`, idempotent: true,
      run: async () => { times.push(clock.now()); return reply(503); },
    };
    let result: Response | null = null;
    void s.send(req).then((r) => { result = r; });
    await clock.advance(10_000);
    expect(times.map((t) => t - times[0])).toEqual([0, 500, 1500, 3500]);
    expect(result!.status).toBe(503);
  });

  it('hands back a 503 and a plain 409 of a write without a key at once', async () => {
    const { clock, s } = setup();
    for (const status of [503, 409]) {
      let runs = 0;
      const req: ScheduledRequest = {
        method: 'POST', url: `${BASE}/contacts`, idempotent: false,
        run: async () => { runs += 1; return reply(status); },
      };
      const r = await s.send(req);
      await clock.advance(5_000);
      expect([r.status, runs]).toEqual([status, 1]);
    }
  });

  it('retries a busy 409 with retry-after on a keyed write, not one without the header', async () => {
    const { clock, s } = setup();
    const answers = [reply(409, { 'retry-after': '2' }), reply(201)];
    let runs = 0;
    const req: ScheduledRequest = {
      method: 'POST', url: `${BASE}/invoices`, idempotent: true,
      run: async () => answers[runs++],
    };
    let result: Response | null = null;
    void s.send(req).then((r) => { result = r; });
    await clock.advance(1_999);
    expect(runs).toBe(1);
    await clock.advance(1);
    expect(result!.status).toBe(201);
    const plain = await s.send({ ...req, run: async () => reply(409) });
    expect(plain.status).toBe(409);
  });

  it('retries a transport failure of a read twice (300, 900 ms) but never a write without a key', async () => {
    const { clock, s } = setup();
    const times: number[] = [];
    const failing = (idempotent: boolean, method: string): ScheduledRequest => ({
      method, url: `${BASE}/invoices`, idempotent,
      run: async () => { times.push(clock.now()); throw new TypeError('Failed to fetch'); },
    });
    const read = s.send(failing(true, 'GET'));
    read.catch(() => undefined);
    await clock.advance(5_000);
    await expect(read).rejects.toThrow('Failed to fetch');
    expect(times.map((t) => t - times[0])).toEqual([0, 300, 1200]);
    times.length = 0;
    await expect(s.send(failing(false, 'POST'))).rejects.toThrow('Failed to fetch');
    expect(times).toHaveLength(1);
  });

  it('never retries an aborted request', async () => {
    const { s } = setup();
    let runs = 0;
    const abort = Object.assign(new Error('aborted'), { name: 'AbortError' });
    await expect(s.send({ method: 'GET', url: `${BASE}/items`, idempotent: true,
      run: async () => { runs += 1; throw abort; } })).rejects.toBe(abort);
    expect(runs).toBe(1);
  });

  it('shares one attempt index: a transport failure after two 429s is not retried', async () => {
    const { clock, s } = setup();
    const script: Array<Response | Error> = [reply(429), reply(429), new TypeError('down')];
    let runs = 0;
    const p = s.send({ method: 'GET', url: `${BASE}/items`, idempotent: true,
      run: async () => { const next = script[runs++]; if (next instanceof Error) throw next; return next; } });
    p.catch(() => undefined);
    await clock.advance(5_000);
    await expect(p).rejects.toThrow('down');
    expect(runs).toBe(3);
  });
});
