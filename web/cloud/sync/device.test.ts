import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../api';
import { createLocal, meta, setMeta, type LocalRow } from '../localdb';
import { envelope, failure, fakeFetch } from '../fakeCloud.testkit';
import {
  OfflineNumberTooLong, deviceLabel, deviceStatus, nextOfflineNumber, readOfflineRefusal, refreshOfflineLine,
  withOfflineNumber, type OfflineNumber,
} from './device';
import { freshShop } from './sync.testkit';

const D1 = { series: 'D1', numberFormat: '{SERIES}/{FY}/{N:4}', fiscalYear: '2026-27', nextNumber: 7 };
const row = (fields: Record<string, unknown>) => ({ id: 'x', serverId: null, _sync: 'pending', _error: null, updatedAt: '', ...fields }) as LocalRow;

beforeEach(async () => { await freshShop(); });
afterEach(() => { vi.unstubAllGlobals(); });

describe('nextOfflineNumber', () => {
  it('starts at the line and goes past every number used here, deleted bills included', () => {
    expect(nextOfflineNumber(D1, '2026-11-03T06:00:00.000Z', []))
      .toEqual({ series: 'D1', fiscalYear: '2026-27', sequence: 7, number: 'D1/2026-27/0007' });
    const rows = [
      row({ offline: { series: 'D1', fiscalYear: '2026-27', sequence: 9, number: 'D1/2026-27/0009' }, deletedAt: 'x' }),
      row({ offline: { series: 'D2', fiscalYear: '2026-27', sequence: 40 } }),
      row({ series: 'D1', fiscalYear: '2025-26', sequenceNumber: 50 }),
    ];
    expect(nextOfflineNumber(D1, '2026-11-03T06:00:00.000Z', rows).sequence).toBe(10);
    // A pulled bill the cloud numbered on this line counts too.
    expect(nextOfflineNumber(D1, '2026-11-03T06:00:00.000Z', [row({ series: 'D1', fiscalYear: '2026-27', sequenceNumber: 12 })]).sequence)
      .toBe(13);
  });

  it('restarts at 1 in a new financial year (India time)', () => {
    // 31 March 19:00 UTC is already 1 April in India.
    expect(nextOfflineNumber(D1, '2027-03-31T19:00:00.000Z', [])).toMatchObject({ fiscalYear: '2027-28', sequence: 1 });
  });

  it.each([
    ['{SERIES}/{FY}/{N:6}', 'D1/2026-27/000007'],
    ['{SERIES}#{N}', 'D1#7'],
    ['{SERIES} {N}', 'D1 7'],
  ])('refuses %s with the number in the message', (numberFormat, number) => {
    expect(() => nextOfflineNumber({ ...D1, numberFormat }, '2026-11-03T06:00:00.000Z', [])).toThrow(new OfflineNumberTooLong(number));
  });
});

describe('withOfflineNumber', () => {
  async function takeAndStore(date: string): Promise<OfflineNumber | null> {
    return withOfflineNumber(date, async (n) => {
      await new Promise((r) => setTimeout(r, 1));
      await createLocal('invoices', { offline: n, invoiceNumber: n?.number ?? null });
      return n;
    });
  }

  it('gives concurrent callers consecutive numbers (window chain)', async () => {
    await setMeta('offlineLine', D1);
    const got = await Promise.all([1, 2, 3, 4, 5].map(() => takeAndStore('2026-11-03T06:00:00.000Z')));
    expect(got.map((n) => n?.sequence)).toEqual([7, 8, 9, 10, 11]);
  });

  it('holds the Web Lock while the bill is stored', async () => {
    await setMeta('offlineLine', D1);
    const names: string[] = [];
    let held = Promise.resolve();
    vi.stubGlobal('navigator', {
      userAgent: 'test',
      locks: {
        request: (name: string, _o: unknown, cb: () => Promise<unknown>) => {
          names.push(name);
          const run = held.then(cb);
          held = run.then(() => undefined, () => undefined);
          return run;
        },
      },
    });
    const got = await Promise.all([1, 2, 3].map(() => takeAndStore('2026-11-03T06:00:00.000Z')));
    expect(got.map((n) => n?.number)).toEqual(['D1/2026-27/0007', 'D1/2026-27/0008', 'D1/2026-27/0009']);
    expect(names).toEqual(['vq-offline-number', 'vq-offline-number', 'vq-offline-number']);
  });

  it('keeps the highest number handed out per line; without that mark it reads every stored bill', async () => {
    await setMeta('offlineLine', D1);
    await takeAndStore('2026-11-03T06:00:00.000Z');
    await takeAndStore('2026-11-03T06:00:00.000Z');
    expect(await meta('offline_used_v1')).toEqual({ 'D1|2026-27': 8 });
    await setMeta('offline_used_v1', null);
    expect((await takeAndStore('2026-11-03T06:00:00.000Z'))?.sequence).toBe(9);
    // A failed save hands out nothing.
    await expect(withOfflineNumber('2026-11-03T06:00:00.000Z', () => { throw new Error('disk full'); })).rejects.toThrow('disk full');
    expect((await takeAndStore('2026-11-03T06:00:00.000Z'))?.sequence).toBe(10);
    // The next financial year has a line of its own.
    expect((await takeAndStore('2027-04-02T06:00:00.000Z'))?.sequence).toBe(1);
  });

  it('a mark left one behind by a crash between the bill and the mark is passed at the next start', async () => {
    await setMeta('offlineLine', D1);
    await takeAndStore('2026-11-03T06:00:00.000Z');
    // The bill numbered 8 was stored, then the window was killed before its mark was written.
    await createLocal('invoices', { offline: { series: 'D1', fiscalYear: '2026-27', sequence: 8, number: 'D1/2026-27/0008' } });
    vi.resetModules();
    const restarted = await import('./device');
    const n = await restarted.withOfflineNumber('2026-11-03T06:00:00.000Z', async (got) => {
      await createLocal('invoices', { offline: got });
      return got;
    });
    expect(n?.number).toBe('D1/2026-27/0009');
    // The restarted page's own connection is closed, so the next test can empty the database.
    (await (await import('../localdb')).localDb()).close();
  });

  it('gives null without a line, and a failed action does not block the next one', async () => {
    expect(await takeAndStore('2026-11-03T06:00:00.000Z')).toBeNull();
    await setMeta('offlineLine', { ...D1, nextNumber: 'seven' });
    await expect(withOfflineNumber('2026-11-03T06:00:00.000Z', () => { throw new Error('boom'); })).rejects.toThrow('boom');
    expect(await withOfflineNumber('2026-11-03T06:00:00.000Z', (n) => n)).toBeNull();
  });
});

describe('registration and the line', () => {
  it('a 404 from the line registers once and keeps the registration reply line; a 500 keeps the stored one', async () => {
    const { seen } = fakeFetch((req) => {
      if (req.path.endsWith('/offline-line')) return failure(404, 'This computer is not registered with the shop', { code: 'DEVICE_UNKNOWN' });
      if (req.path === '/devices/register') return envelope({ id: 'd', offlineLine: D1 });
      return failure(500, 'x');
    });
    expect(await refreshOfflineLine()).toEqual(D1);
    expect(seen.filter((r) => r.path === '/devices/register')).toHaveLength(1);
    expect(seen[1].body).toMatchObject({ platform: 'DESK', app: 'counter' });
    expect(await meta('offlineLine')).toEqual(D1);

    fakeFetch(() => failure(500, 'down'));
    expect(await refreshOfflineLine()).toBeNull();
    expect(await meta('offlineLine')).toEqual(D1);
  });

  it('an older cloud refusing the edition field gets the registration again without it', async () => {
    const { seen } = fakeFetch((req) => {
      if (req.path.startsWith('/devices/status/')) return envelope({ status: 'unknown' });
      if ((req.body as Record<string, unknown>).app) return failure(400, 'Unknown app');
      return envelope({ id: 'd' });
    });
    expect(await deviceStatus()).toBe('active');
    expect(seen.map((r) => r.path)).toEqual([expect.stringMatching(/^\/devices\/status\/desk-/), '/devices/register', '/devices/register']);
    expect(seen[2].body).not.toHaveProperty('app');
  });

  it('status: signedOut passes, failures read as active; labels from the user agent', async () => {
    fakeFetch(() => envelope({ status: 'signedOut' }));
    expect(await deviceStatus()).toBe('signedOut');
    fakeFetch(() => { throw new TypeError('network'); });
    expect(await deviceStatus()).toBe('active');
    expect(['Mozilla (Windows NT)', 'Macintosh', 'X11; Linux x86_64', 'other'].map(deviceLabel))
      .toEqual(['Windows counter PC', 'Mac', 'Linux PC', 'Counter PC']);
  });
});

describe('readOfflineRefusal', () => {
  const err = (code: string, details: Record<string, unknown> = {}) => new ApiError(409, 'x', { code, ...details });
  it.each([
    [err('OFFLINE_NUMBER_GAP', { expected: 5 }), { gap: 5 }],
    [err('OFFLINE_NUMBER_GAP', { expected: 0 }), { attention: expect.stringContaining('waiting for an earlier offline bill') }],
    [err('OFFLINE_NUMBER_GAP', { expected: 'x' }), { attention: expect.stringContaining('waiting for an earlier offline bill') }],
    [err('OFFLINE_NUMBER_TAKEN'), { attention: expect.stringContaining('already has this number') }],
    [err('OFFLINE_NUMBER_MISMATCH'), { attention: expect.stringContaining('differently') }],
    [err('OFFLINE_LINE_NOT_YOURS'), { attention: expect.stringContaining('another device') }],
    [err('OTHER'), null],
    [new Error('plain'), null],
  ])('%#', (error, answer) => {
    expect(readOfflineRefusal(error)).toEqual(answer);
  });
});
