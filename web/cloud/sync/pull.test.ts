import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { all, createLocal, get, meta, putRows } from '../localdb';
import { setSession } from '../session';
import { envelope, fakeFetch, tokenWith, type SeenRequest } from '../fakeCloud.testkit';
import {
  CURSOR_KEY, START_CURSOR, STREAMS, isCaughtUp, pullAgain, pullChanges, recordScopeIsOwn, scopeDecision, type SyncChangesPage,
} from './pull';
import { freshShop } from './sync.testkit';

const ALL = [...STREAMS];
const page = (fields: Partial<SyncChangesPage> & { n?: number }): SyncChangesPage => ({
  changes: {}, nextCursor: { since: `2026-11-0${fields.n ?? 1}T00:00:00.000Z`, sinceId: `r${fields.n ?? 1}` }, hasMore: false, ...fields,
});

beforeEach(async () => { await freshShop(); });
afterEach(() => { vi.unstubAllGlobals(); });

describe('pullChanges', () => {
  it('reads pages by cursor, applies each stream and keeps the cursor; a later pull starts from it', async () => {
    const pages = [
      page({ n: 1, hasMore: true, scope: { key: 'k1', streams: ALL, recordScope: 'ALL' },
        changes: { contacts: [{ id: 'ct_1', displayName: 'Asha', updatedAt: 'a' }], products: [{ id: 'pr_1', name: 'Rice' }] } }),
      page({ n: 2, scope: { key: 'k1', streams: ALL }, changes: { invoices: [{ id: 'in_1', status: 'CANCELLED' }] } }),
    ];
    const { seen } = fakeFetch(() => envelope(pages.shift() ?? page({ n: 3 })));
    expect(await pullChanges()).toEqual({ applied: 3, pages: 2, wiped: false });
    expect(seen.map((r) => r.path)).toEqual([
      '/sync/changes?since=1970-01-01T00%3A00%3A00.000Z',
      '/sync/changes?since=2026-11-01T00%3A00%3A00.000Z&sinceId=r1',
    ]);
    expect(await meta(CURSOR_KEY)).toEqual({ since: '2026-11-02T00:00:00.000Z', sinceId: 'r2' });
    expect(await isCaughtUp()).toBe(true);
    expect((await all('contacts')).map((c) => c.displayName)).toEqual(['Asha']);
    expect(await all('invoices')).toEqual([]);
    expect(await get('invoices', 'in_1')).toMatchObject({ deletedAt: '1970-01-01T00:00:00.000Z' });

    await pullChanges();
    expect(seen[2].path).toBe('/sync/changes?since=2026-11-02T00%3A00%3A00.000Z&sinceId=r2');
  });

  it('a new scope with record scope OWN drops the synced parties, bills and payments, keeps unsent rows, and pulls again from the start', async () => {
    const pages: SyncChangesPage[] = [
      page({ n: 1, scope: { key: 'k1', streams: ALL, recordScope: 'ALL' }, changes: {
        contacts: [{ id: 'ct_1' }], invoices: [{ id: 'in_1' }], products: [{ id: 'pr_1' }] } }),
    ];
    fakeFetch(() => envelope(pages.shift()));
    await pullChanges();
    const mine = await createLocal('contacts', { displayName: 'Unsent' });

    const seen: SeenRequest[] = [];
    const later: SyncChangesPage[] = [
      page({ n: 2, scope: { key: 'k2', streams: ALL, recordScope: 'OWN' }, changes: { contacts: [{ id: 'ct_9' }] } }),
      page({ n: 3, scope: { key: 'k2', streams: ALL, recordScope: 'OWN' }, changes: { contacts: [{ id: 'ct_2' }] } }),
    ];
    fakeFetch((req) => { seen.push(req); return envelope(later.shift()); });
    expect(await pullChanges()).toMatchObject({ applied: 1, pages: 2 });
    // The page that brought the new scope is not applied; the pull restarts at the start cursor.
    expect(seen[1].path).toBe('/sync/changes?since=1970-01-01T00%3A00%3A00.000Z');
    expect((await all('contacts')).map((c) => c.id).sort()).toEqual(['ct_2', mine.id].sort());
    expect(await all('invoices')).toEqual([]);
    expect((await all('products')).map((p) => p.id)).toEqual(['pr_1']);
    expect(await meta('pull_scope_v1')).toBe('k2');
    expect(await recordScopeIsOwn()).toBe(true);
  });

  it('stops after 200 pages that all say there is more, with the cursor of the 200th', async () => {
    let n = 0;
    fakeFetch(() => { n += 1; return envelope({ changes: {}, hasMore: true, nextCursor: { since: `t${n}`, sinceId: null } }); });
    expect(await pullChanges()).toMatchObject({ pages: 200 });
    expect(n).toBe(200);
    expect(await meta(CURSOR_KEY)).toEqual({ since: 't200', sinceId: null });
    expect(await isCaughtUp()).toBe(false);
  });

  it('a shop switch while a page is out leaves the new shop untouched; callers during a pull share it', async () => {
    let release!: (r: Response) => void;
    fakeFetch(() => new Promise<Response>((r) => { release = r; }));
    const a = pullChanges();
    const b = pullChanges();
    await vi.waitFor(() => expect(release).toBeTypeOf('function'));
    setSession({ accessToken: tokenWith({ businessId: 'b2', sub: 'u1' }), refreshToken: 'r', expiresAt: Date.now() + 3e6, businessId: 'b2', vaulted: false });
    release(envelope(page({ changes: { contacts: [{ id: 'ct_1' }] } })));
    expect(await a).toEqual({ applied: 0, pages: 0, wiped: false });
    expect(b).toBe(a);
    expect(await all('contacts')).toEqual([]);
    expect(await meta(CURSOR_KEY)).toBeUndefined();
  });

  it('a failing page fails the pull and keeps the cursor of the last page done; pullAgain waits and pulls', async () => {
    const pages = [page({ n: 1, hasMore: true })];
    fakeFetch(() => (pages.length ? envelope(pages.shift()) : new Response('{}', { status: 400 })));
    await expect(pullChanges()).rejects.toThrow();
    expect(await meta(CURSOR_KEY)).toEqual({ since: '2026-11-01T00:00:00.000Z', sinceId: 'r1' });
    fakeFetch(() => envelope(page({ n: 2 })));
    expect(await pullAgain()).toMatchObject({ pages: 1 });
  });

  it('pulled rows never overwrite a row owed to the cloud', async () => {
    await putRows('contacts', [{ id: 'ct_1', serverId: 'ct_1', _sync: 'pending', _error: null, updatedAt: 'x', displayName: 'Mine' }]);
    fakeFetch(() => envelope(page({ changes: { contacts: [{ id: 'ct_1', displayName: 'Theirs' }] } })));
    expect(await pullChanges()).toMatchObject({ applied: 0 });
    expect((await get('contacts', 'ct_1'))?.displayName).toBe('Mine');
  });
});

describe('scopeDecision', () => {
  it.each([
    [null, undefined, true, { kind: 'keep' }],
    ['k1', { key: 'k1', streams: [] }, false, { kind: 'keep' }],
    [null, { key: 'k1', streams: ALL }, true, { kind: 'adopt' }],
    [null, { key: 'k1', streams: ALL }, false, { kind: 'reset', drop: [] }],
    ['k1', { key: 'k2', streams: ALL.filter((s) => !s.startsWith('restaurant')) }, false,
      { kind: 'reset', drop: ['restaurantAreas', 'restaurantTables', 'restaurantStations', 'restaurantOrders'] }],
    ['k1', { key: 'k2', streams: ALL, recordScope: 'OWN' }, false, { kind: 'reset', drop: ['contacts', 'invoices', 'payments'] }],
  ] as const)('%#', (stored, scope, atStart, decision) => {
    expect(scopeDecision(stored, scope as never, atStart)).toEqual(decision);
  });
  it('the start cursor is the start of time', () => {
    expect(START_CURSOR).toEqual({ since: '1970-01-01T00:00:00.000Z', sinceId: null });
  });
});
