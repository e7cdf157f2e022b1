import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError, OfflineError, apiRequest, installOfflineKeep } from '../api';
import { countUnsynced, onWipe, wipe } from '../localdb';
import { envelope, fakeFetch } from '../fakeCloud.testkit';
import { freshShop } from '../sync/sync.testkit';
import { setSession } from '../session';
import { tokenWith } from '../fakeCloud.testkit';
import {
  MAX_QUEUED, PUSHED_OUT_TEXT, applyOverlays, clearRefused, configureKeep, dropKeep, flushKeep, keepRead, keepStatus,
  keepSaved, loadKeep, onKeepChange, queueWrite, queuedCount, readKept, resetKeepForTests, saveKeptReadsNow, type SendWrite,
} from './keep';
import { isKeptReadPath, isQueueableWrite } from './rules';
import { localKeepStorage } from './store';

const RENTAL = { id: 'r1', status: 'BOOKED', item: 'Tent' };
let clock = 1_000;

/** What a reload does: the page's copy is gone, the local database stays. */
async function reload() {
  await keepSaved();
  resetKeepForTests();
  configureKeep({ storage: localKeepStorage, now: () => clock });
}

beforeEach(async () => {
  await freshShop('b1');
  clock = 1_000;
  await reload();
  installOfflineKeep({ isKeptReadPath, readKept, isQueueableWrite, queueWrite });
  onWipe(dropKeep);
});

afterEach(async () => {
  vi.unstubAllGlobals();
  await keepSaved();
});

const tick = (ms = 1) => { clock += ms; };
const refusal = (status: number, text: string | null = 'No') => new ApiError(status, text ?? '');

describe('reads and writes through the client while the cloud is away', () => {
  it('queues a rental return offline, answers the kept record as returned and shows it in the kept list', async () => {
    const cloud = fakeFetch((req) => (req.path === '/rentals' ? envelope({ items: [RENTAL, { id: 'r2', status: 'BOOKED' }] })
      : envelope(RENTAL)));
    await apiRequest('/rentals');
    await apiRequest('/rentals/r1');
    expect(cloud.seen).toHaveLength(2);
    vi.stubGlobal('navigator', { onLine: false });
    tick(5);
    const answer = await apiRequest('/rentals/r1/return', { method: 'POST', body: '{}' });
    expect(answer).toEqual({ ...RENTAL, status: 'RETURNED', returnedAt: new Date(clock).toISOString(), queued: true });
    const list = await apiRequest<{ items: Array<{ id: string; status: string }> }>('/rentals');
    expect(list.items.map((r) => [r.id, r.status])).toEqual([['r1', 'RETURNED'], ['r2', 'BOOKED']]);
    expect(cloud.seen).toHaveLength(2);
    expect(keepStatus('b1')!.waiting.map((w) => [w.method, w.path, w.label])).toEqual([['POST', '/rentals/r1/return', 'Rental return']]);
    expect(await countUnsynced()).toEqual({ bills: 0, other: 1 });
  });

  it('answers "not saved yet" for a read never kept, and passes a refusal of the cloud on', async () => {
    fakeFetch(() => { throw new TypeError('down'); });
    await expect(apiRequest('/rentals/r9')).rejects.toMatchObject({
      name: 'OfflineError', message: 'This has not been saved on this computer yet. Open it once with a connection and it will be here next time.' });
    const fetchRefused = () => Promise.reject(new ApiError(403, 'Not your shop'));
    keepRead('b1', '/rentals/r9', { id: 'r9' });
    await expect(readKept('b1', '/rentals/r9', fetchRefused, false, () => new OfflineError('x'))).rejects.toMatchObject({ status: 403 });
  });

  it('keeps nothing without a shop, and a queueable write then goes to the cloud even offline', async () => {
    const { seen } = fakeFetch(() => envelope({ id: 'n1' }));
    setSession({ accessToken: tokenWith({ sub: 'u1' }), refreshToken: 'r1', expiresAt: Date.now() + 3_600_000, businessId: null, vaulted: false });
    vi.stubGlobal('navigator', { onLine: false });
    await expect(apiRequest('/rentals', { method: 'POST', body: '{}' })).resolves.toEqual({ id: 'n1' });
    await expect(apiRequest('/rentals')).resolves.toEqual({ id: 'n1' });
    expect(seen.map((r) => r.method)).toEqual(['POST', 'GET']);
    expect(queuedCount()).toBe(0);
    await saveKeptReadsNow();
    await reload();
    await loadKeep();
    expect(keepStatus(null)).toEqual({ waiting: [], refused: [] });
    await expect(readKept('b1', '/rentals', () => Promise.reject(new TypeError('down')), true, () => new OfflineError('none')))
      .rejects.toThrow('none');
  });
});

describe('the queue', () => {
  it('merges two offline changes of one record, the later fields over the earlier, and keeps one write per key', async () => {
    await queueWrite('b1', 'PATCH', '/enrolments/e1', '{"plan":"gold","note":"a"}', null);
    tick();
    await queueWrite('b1', 'POST', '/enrolments/e1/pause', '{}', 'p1');
    tick();
    await queueWrite('b1', 'PATCH', '/enrolments/e1', '{"note":"b"}', null);
    tick();
    await queueWrite('b1', 'POST', '/rentals', '{"n":1}', 'same');
    tick();
    const placeholder = await queueWrite('b1', 'POST', '/rentals', '{"n":2}', 'same');
    expect(placeholder).toEqual({ id: 'queued', queued: true });
    const waiting = keepStatus('b1')!.waiting.map((w) => [w.method, w.path, w.body]);
    expect(waiting).toEqual([
      ['POST', '/enrolments/e1/pause', '{}'],
      ['PATCH', '/enrolments/e1', '{"plan":"gold","note":"b"}'],
      ['POST', '/rentals', '{"n":2}'],
    ]);
  });

  it('moves a write pushed past the cap to the refused list with its reason instead of dropping it', async () => {
    for (let i = 0; i <= MAX_QUEUED; i += 1) {
      await queueWrite('b1', 'POST', '/dairy/collections', JSON.stringify({ i }), `k${i}`);
      tick();
    }
    const status = keepStatus('b1')!;
    expect(status.waiting).toHaveLength(MAX_QUEUED);
    expect(status.waiting[0].body).toBe('{"i":1}');
    expect(status.refused.map((r) => [r.label, r.reason, r.at])).toEqual([['Milk entry', PUSHED_OUT_TEXT, 1_000]]);
    await reload();
    await loadKeep();
    expect([keepStatus('b1')!.waiting.length, keepStatus('b1')!.refused.length]).toEqual([MAX_QUEUED, 1]);
  });

  it('keeps queues and refused lists apart per shop and empties them with the wipe', async () => {
    await queueWrite('b1', 'POST', '/rentals', '{}', 'a');
    await queueWrite('b2', 'POST', '/laundry/tickets', '{}', 'b');
    expect(keepStatus('b1')!.waiting.map((w) => w.label)).toEqual(['New rental booking']);
    expect(keepStatus('b2')!.waiting.map((w) => w.label)).toEqual(['New laundry bag']);
    expect(queuedCount()).toBe(2);
    keepRead('b1', '/rentals', { items: [] });
    await saveKeptReadsNow();
    let told = 0;
    onKeepChange(() => { told += 1; });
    await wipe();
    expect(told).toBeGreaterThan(0);
    expect(keepStatus('b1')).toBeNull();
    await loadKeep();
    expect([keepStatus('b1'), keepStatus('b2'), queuedCount()]).toEqual([{ waiting: [], refused: [] }, { waiting: [], refused: [] }, 0]);
    await reload();
    await loadKeep();
    expect(queuedCount()).toBe(0);
    await expect(readKept('b1', '/rentals', () => Promise.reject(new TypeError('down')), true, () => new OfflineError('none')))
      .rejects.toThrow('none');
  });
});

describe('the flush', () => {
  async function queueThree() {
    for (const [path, key] of [['/rentals', 'k1'], ['/laundry/tickets', 'k2'], ['/dairy/collections', 'k3']]) {
      await queueWrite('b1', 'POST', path, `{"p":"${path}"}`, key);
      tick();
    }
  }

  it.each([
    ['a 422: refused with the cloud\'s text, the next still sent', 422, 'Rate list is closed', 2, 0, ['Rate list is closed']],
    ['a 400 without text: refused as "Refused"', 400, null, 2, 0, ['Refused']],
    ['a 408: a timeout, kept and tried again later', 408, 'Timeout', 0, 2, []],
    ['a 429: kept for later', 429, 'Slow', 0, 2, []],
    ['a 401: kept for later', 401, 'Sign in', 0, 2, []],
    ['a 500: kept for later', 500, 'Oops', 0, 2, []],
  ])('the second write meets %s', async (_n, status, text, sent, left, reasons) => {
    await queueThree();
    const calls: string[] = [];
    const send: SendWrite = async (method, path, body, key) => {
      calls.push(`${method} ${path} ${key}`);
      if (path === '/laundry/tickets') throw refusal(status, text);
      expect(body).toBe(`{"p":"${path}"}`);
      return { id: 'x' };
    };
    const result = await flushKeep('b1', send);
    expect(result).toEqual({ sent: sent === 0 ? 1 : sent, left });
    expect(keepStatus('b1')!.refused.map((r) => r.reason)).toEqual(reasons);
    if (reasons.length) expect(calls).toEqual(['POST /rentals k1', 'POST /laundry/tickets k2', 'POST /dairy/collections k3']);
    else expect(calls).toEqual(['POST /rentals k1', 'POST /laundry/tickets k2']);
  });

  it('stops at a transport failure with the rest queued, sends them in order next time, and shares a running flush', async () => {
    await queueThree();
    let down = true;
    const calls: string[] = [];
    const send: SendWrite = async (_m, path) => {
      calls.push(path);
      if (down && path === '/laundry/tickets') throw new OfflineError('down');
      return {};
    };
    const [a, b] = await Promise.all([flushKeep('b1', send), flushKeep('b1', send)]);
    expect(a).toEqual({ sent: 1, left: 2 });
    expect(b).toBe(a);
    down = false;
    await reload();
    expect(await flushKeep('b1', send)).toEqual({ sent: 2, left: 0 });
    expect(calls).toEqual(['/rentals', '/laundry/tickets', '/laundry/tickets', '/dairy/collections']);
    expect(await flushKeep(null, send)).toEqual({ sent: 0, left: 0 });
  });

  it('keeps the newest 20 refusals, newest first, and clears them on request', async () => {
    for (let i = 0; i < 22; i += 1) {
      await queueWrite('b1', 'POST', '/empties/moves', '{}', `k${i}`);
      tick();
    }
    let n = 0;
    await flushKeep('b1', async () => { n += 1; throw new ApiError(422, `no ${n}`); });
    const refused = keepStatus('b1')!.refused;
    expect(refused.map((r) => r.reason)).toEqual(Array.from({ length: 20 }, (_, i) => `no ${22 - i}`));
    await reload();
    await loadKeep();
    expect(keepStatus('b1')!.refused).toHaveLength(20);
    await clearRefused('b1');
    await reload();
    await loadKeep();
    expect(keepStatus('b1')!.refused).toEqual([]);
  });
});

describe('kept reads', () => {
  it('keeps the newest 150 per shop, a single huge reply alone, and saves after the pause', async () => {
    await loadKeep();
    for (let i = 0; i < 151; i += 1) {
      keepRead('b1', `/rentals/r${i}`, { id: `r${i}` });
      tick();
    }
    const fetchDown = () => Promise.reject(new TypeError('down'));
    const none = () => new OfflineError('none');
    await expect(readKept('b1', '/rentals/r0', fetchDown, true, none)).rejects.toThrow('none');
    await expect(readKept('b1', '/rentals/r150', fetchDown, true, none)).resolves.toEqual({ id: 'r150' });
    keepRead('b1', '/rentals', { text: 'x'.repeat(5_000_000) });
    await expect(readKept('b1', '/rentals/r150', fetchDown, true, none)).rejects.toThrow('none');
    await saveKeptReadsNow();
    await reload();
    await expect(readKept('b1', '/rentals', fetchDown, true, none)).resolves.toMatchObject({ text: expect.any(String) });
  });

  it('puts the kept-read save off until 2.5 s after the last change', async () => {
    vi.useFakeTimers();
    const saves: unknown[] = [];
    configureKeep({ storage: { load: async () => ({ reads: [], writes: [], refused: [] }), save: async (c) => { saves.push(c); } } });
    await loadKeep();
    keepRead('b1', '/rentals', { items: [] });
    vi.advanceTimersByTime(2000);
    keepRead('b1', '/rentals/r1', RENTAL);
    vi.advanceTimersByTime(2000);
    expect(saves).toHaveLength(0);
    vi.advanceTimersByTime(600);
    await vi.waitFor(() => expect(saves).toHaveLength(1));
    expect((saves[0] as { putReads: unknown[] }).putReads).toHaveLength(2);
    vi.useRealTimers();
  });

  it('lays queued changes over records, their list fields and bare lists, leaving other replies alone', () => {
    const w = (path: string, body: string | null = null) => ({
      id: path, shop: 'b1', seq: 1, key: null, method: 'POST', path, body, label: '', at: 0,
    });
    const queue = [w('/enrolments/e1/pause'), w('/mandi/lots/l1/cancel'), w('/rentals/r1/status', '{"status":"OUT"}'), w('/rentals/r2/status', '{"status":3}')];
    expect(applyOverlays({ id: 'e1', status: 'ACTIVE' }, queue)).toEqual({ id: 'e1', status: 'PAUSED' });
    expect(applyOverlays({ lots: [{ id: 'l1', canSell: true }, { id: 'l2' }], total: 2 }, queue))
      .toEqual({ lots: [{ id: 'l1', status: 'CANCELLED', canSell: false, canEdit: false, canCancel: false }, { id: 'l2' }], total: 2 });
    expect(applyOverlays([{ id: 'r1', status: 'BOOKED' }, { id: 'r2', status: 'BOOKED' }, 'x'], queue))
      .toEqual([{ id: 'r1', status: 'OUT' }, { id: 'r2', status: 'BOOKED' }, 'x']);
    expect(applyOverlays('text', queue)).toBe('text');
  });
});
