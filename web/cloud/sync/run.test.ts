import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createLocalInvoice, type LocalBillInputLine } from '../../billing/offlineBill';
import { OfflineError } from '../api';
import { all, get, putRows, setMeta, type LocalRow } from '../localdb';
import { OwnerMismatch } from '../owner';
import { envelope, fakeFetch, failure } from '../fakeCloud.testkit';
import { CreateUnanswered, IssueFailed, createAndIssue } from './online';
import { pushInvoices } from './pushBills';
import { run, type SyncRun } from './run';
import { deleteOrQueue, updateOrQueue } from './change';
import { onPulled, setSyncRunner, syncNow } from './now';
import { FOCUS_THROTTLE_MS, PULL_EVERY_MS, WRITE_SETTLE_MS, startSyncTriggers, type TriggerHost } from './useSync';
import { LINE, freshShop, is, knownShopCloud } from './sync.testkit';

beforeEach(async () => { await freshShop(); });
afterEach(() => {
  setSyncRunner(null);
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const result = (n: number): SyncRun => ({ pushed: [], last: { applied: n, pages: n, wiped: false } });

describe('syncNow', () => {
  it('three calls during a run cause exactly one more run; every caller gets its result; listeners hear once', async () => {
    let runs = 0;
    const gates: Array<() => void> = [];
    setSyncRunner(() => new Promise((resolve) => { runs += 1; const n = runs; gates.push(() => resolve(result(n))); }));
    const heard: SyncRun[] = [];
    const off = onPulled((r) => heard.push(r));
    const first = syncNow();
    const others = [syncNow(), syncNow(), syncNow()];
    gates.shift()!();
    await vi.waitFor(() => expect(gates).toHaveLength(1));
    gates.shift()!();
    const all4 = await Promise.all([first, ...others]);
    expect(runs).toBe(2);
    expect(all4.map((r) => r.last.applied)).toEqual([2, 2, 2, 2]);
    expect(heard.map((r) => r.last.applied)).toEqual([2]);
    off();
  });

  it('a failing run rejects, tells no listener, and frees the slot', async () => {
    const heard = vi.fn();
    onPulled(heard);
    setSyncRunner(() => Promise.reject(new Error('pull failed')));
    await expect(syncNow()).rejects.toThrow('pull failed');
    expect(heard).not.toHaveBeenCalled();
    setSyncRunner(async () => result(1));
    await expect(syncNow()).resolves.toMatchObject({ last: { applied: 1 } });
  });

  it('a run checks the owner first, pushes, then pulls; an owner mismatch fails the run before any push', async () => {
    const order: string[] = [];
    const r = await run({
      ensureTenant: async () => { order.push('owner'); return false; },
      pushAll: async () => { order.push('push'); return []; },
      pull: async () => { order.push('pull'); return { applied: 0, pages: 1, wiped: false }; },
    });
    expect(order).toEqual(['owner', 'push', 'pull']);
    expect(r.last.pages).toBe(1);
    const pushAll = vi.fn();
    await expect(run({
      ensureTenant: async () => { throw new OwnerMismatch('held', null as never, { bills: 1, other: 0 }); },
      pushAll,
    })).rejects.toBeInstanceOf(OwnerMismatch);
    expect(pushAll).not.toHaveBeenCalled();
  });
});

describe('triggers', () => {
  function host(over: Partial<TriggerHost> = {}) {
    vi.useFakeTimers();
    const target = new EventTarget();
    const doc = Object.assign(new EventTarget(), { visibilityState: 'visible' });
    const h: TriggerHost = {
      now: () => Date.now(),
      setInterval: (fn, ms) => setInterval(fn, ms),
      clearInterval: (x) => clearInterval(x as number),
      setTimeout: (fn, ms) => setTimeout(fn, ms),
      clearTimeout: (x) => clearTimeout(x as number),
      target: target as unknown as Window,
      doc: doc as unknown as Document,
      online: () => true,
      reachable: () => true,
      running: () => false,
      ...over,
    };
    return { h, target, doc };
  }

  it('runs at once, every three minutes, on focus after the throttle, and on "online" always', () => {
    const { h, target } = host();
    const run = vi.fn();
    const stop = startSyncTriggers(run, h);
    expect(run).toHaveBeenCalledTimes(1);
    target.dispatchEvent(new Event('focus'));
    expect(run).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(FOCUS_THROTTLE_MS);
    target.dispatchEvent(new Event('focus'));
    expect(run).toHaveBeenCalledTimes(2);
    target.dispatchEvent(new Event('online'));
    expect(run).toHaveBeenCalledTimes(3);
    vi.advanceTimersByTime(PULL_EVERY_MS);
    expect(run).toHaveBeenCalledTimes(4);
    stop();
    vi.advanceTimersByTime(PULL_EVERY_MS * 3);
    target.dispatchEvent(new Event('online'));
    expect(run).toHaveBeenCalledTimes(4);
  });

  it('with the cloud unreachable the timer does nothing', () => {
    const { h } = host({ reachable: () => false });
    const run = vi.fn();
    const stop = startSyncTriggers(run, h);
    vi.advanceTimersByTime(PULL_EVERY_MS * 2);
    expect(run).toHaveBeenCalledTimes(1);
    stop();
  });

  it('a write followed by another 1 s later leads to one run 1.5 s after the second', async () => {
    const { h } = host();
    const run = vi.fn();
    const stop = startSyncTriggers(run, h);
    run.mockClear();
    fakeFetch(() => envelope({ id: 'x' }));
    const { apiRequest } = await import('../api');
    await apiRequest('/contacts', { method: 'POST', body: '{}' });
    vi.advanceTimersByTime(1000);
    await apiRequest('/contacts', { method: 'POST', body: '{}' });
    vi.advanceTimersByTime(WRITE_SETTLE_MS - 1);
    expect(run).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(run).toHaveBeenCalledTimes(1);
    stop();
  });
});

describe('updateOrQueue / deleteOrQueue', () => {
  const synced = (fields: Record<string, unknown> = {}) =>
    ({ id: 'ct_1', serverId: 'ct_1', _sync: 'synced', _error: null, updatedAt: 't0', displayName: 'Asha', ...fields }) as LocalRow;

  it('online and in step: sent to the cloud and its answer stored', async () => {
    await putRows('contacts', [synced()]);
    const server = vi.fn(async () => ({ id: 'ct_1', displayName: 'Asha B', updatedAt: 't1' }));
    expect(await updateOrQueue('contacts', 'ct_1', { displayName: 'Asha B' }, true, server)).toBe('sent');
    expect(await get('contacts', 'ct_1')).toMatchObject({ displayName: 'Asha B', updatedAt: 't1', _sync: 'synced' });
  });

  it('a refused row edited online gets the answer written over it and its error cleared', async () => {
    await putRows('contacts', [synced({ _sync: 'error', _error: 'Stale', _patch: { phone: 'x' }, _base: 't0' })]);
    const server = vi.fn(async () => ({ id: 'ct_1', displayName: 'Asha C', updatedAt: 't2' }));
    expect(await updateOrQueue('contacts', 'ct_1', { displayName: 'Asha C' }, true, server)).toBe('sent');
    expect(await get('contacts', 'ct_1')).toMatchObject({
      id: 'ct_1', displayName: 'Asha C', updatedAt: 't2', _sync: 'synced', _error: null, _patch: null, _base: null,
    });
    await putRows('contacts', [synced({ _sync: 'error', _error: 'Stale' })]);
    expect(await deleteOrQueue('contacts', 'ct_1', true, async () => ({}))).toBe('sent');
    expect(await get('contacts', 'ct_1')).toMatchObject({ _sync: 'synced', _error: null, isActive: false, deletedAt: expect.any(String) });
    expect(await all('contacts')).toEqual([]);
  });

  it('a change still pending is queued locally even online; unknown rows offline are refused', async () => {
    setSyncRunner(async () => result(0));
    await putRows('contacts', [synced({ _sync: 'pending', _patch: { phone: '1' }, _base: 't0' })]);
    const server = vi.fn();
    expect(await updateOrQueue('contacts', 'ct_1', { displayName: 'X' }, true, server)).toBe('queued');
    expect(server).not.toHaveBeenCalled();
    expect(await get('contacts', 'ct_1')).toMatchObject({ displayName: 'X', _patch: { phone: '1', displayName: 'X' } });
    await expect(updateOrQueue('contacts', 'nope', { a: 1 }, false, server))
      .rejects.toThrow('This record is not on this computer yet, so it cannot be changed offline. Connect and try again.');
    await expect(deleteOrQueue('contacts', 'nope', false, server)).rejects.toThrow('not on this computer yet');
  });
});

describe('a sale whose online create lost its answer', () => {
  const line: LocalBillInputLine = {
    productLocalId: 'pr_1', name: 'Rice', quantity: '1', unitPricePaise: 30_000, gstRateBps: 0, priceIncludesTax: false, hsnCode: '1006',
  };

  it('the local bill that follows is created later under the same key, so the cloud holds one bill', async () => {
    const cloud = await knownShopCloud();
    await setMeta('offlineLine', LINE);
    cloud.dropNext(is('POST', '/invoices'));
    const draft = { contactId: 'ct_1', reverseCharge: false, lines: [{ productId: 'pr_1', quantity: '1', priceIncludesTax: false }] };
    const error = await createAndIssue(draft).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(CreateUnanswered);
    expect(error).toBeInstanceOf(OfflineError);
    expect(cloud.invoices.size).toBe(1);

    const local = await createLocalInvoice({
      contactLocalId: 'ct_1', lines: [line], placeOfSupply: '24', numbered: true, createAttempt: (error as CreateUnanswered).attempt,
    });
    cloud.down = false;
    expect(await pushInvoices()).toMatchObject({ sent: 1, refused: 0 });
    expect(cloud.invoices.size).toBe(1);
    expect([...cloud.invoices.values()][0]).toMatchObject({ status: 'ISSUED', invoiceNumber: local.invoiceNumber });
  });

  it('an issue that fails after the create names the draft', async () => {
    fakeFetch((req) => (req.path === '/invoices' ? envelope({ id: 'in_5' }, 201) : failure(409, 'Stock is short.')));
    const error = await createAndIssue({ contactId: 'ct_1', lines: [] }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(IssueFailed);
    expect((error as IssueFailed).draftId).toBe('in_5');
  });
});
