import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { get, type LocalRow, meta, putRows, setMeta } from '../../cloud/localdb';
import { CURSOR_KEY, pullChanges } from '../../cloud/sync/pull';
import { pushAll } from '../../cloud/sync/run';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { applyRestaurantLocally, restaurantOrders, type RestaurantOrder } from '../orders';
import { dishRow, orderRow } from '../orders/orders.testkit';
import { applyRestaurantReply, buildRestaurantBatch } from './batch';
import { REFUSALS_KEY, keepRestaurantRefusals, restaurantRefusals } from './refusals';
import { RestaurantChangeBanner } from './RestaurantChangeBanner';
import {
  applyRestaurantChange, applyRestaurantChangeSoon, pushRestaurantChanges, SEND_SOON_MS, sendRestaurantBatch,
} from './send';

type Body = { orders: Array<{ id: string }>; kots: Array<{ id: string }>; items: Array<{ id: string; productId?: string }> };
const bodyOf = (r: SeenRequest) => r.body as Body;
const syncs = (seen: SeenRequest[]) => seen.filter((r) => r.method === 'POST' && r.path === '/restaurant/sync');

/** A cloud that takes every entity it is sent, unless told otherwise. */
function cloud(answer: (body: Body) => Response | Promise<Response> = (b) => envelope({
  applied: [...b.orders, ...b.kots, ...b.items].map((e) => e.id), rejected: [],
})) {
  return fakeFetch((req) => {
    if (req.method === 'POST' && req.path === '/restaurant/sync') return answer(req.body as Body);
    if (req.path.startsWith('/sync/changes')) return envelope({ changes: {}, nextCursor: { since: '2026-03-03T00:00:00.000Z', sinceId: null }, hasMore: false });
    return envelope({});
  });
}

const stored = async (id: string) => (await get('restaurantOrders', id)) as unknown as RestaurantOrder | undefined;
const put = (rows: RestaurantOrder[]) => putRows('restaurantOrders', rows as unknown as LocalRow[]);

beforeEach(async () => {
  await freshShop();
  await putRows('products', [
    { id: 'pr_dal', serverId: 'pr_dal', _sync: 'synced', _error: null, updatedAt: 'x', name: 'Dal fry', sellingPricePaise: 18_000 },
    { id: 'loc_tea', serverId: 'pr_tea', _sync: 'synced', _error: null, updatedAt: 'x', name: 'Tea', sellingPricePaise: 2000 },
  ]);
  await putRows('restaurantTables', [{ id: 't1', serverId: 't1', _sync: 'synced', _error: null, updatedAt: 'x', name: '4', areaId: null }]);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('the batch', () => {
  it('holds only dirty entities, in the entry shapes; an app order names its app', () => {
    const orders = [
      orderRow({ id: 'o1', source: 'SWIGGY', aggregatorOrderRef: 'SW-77', orderType: 'DELIVERY', tableId: null, _dirty: { o1: 5, d2: 6 },
        items: [dishRow({ id: 'd1', orderId: 'o1' }), dishRow({ id: 'd2', orderId: 'o1', productId: 'loc_tea', seat: 3 })],
        kots: [{ id: 'k1', orderId: 'o1', kotNumber: 3, stationId: 's1', status: 'OPEN', createdAt: 'x' }] }),
      orderRow({ id: 'o2', source: 'QR', _dirty: { k2: 7 },
        kots: [{ id: 'k2', orderId: 'o2', kotNumber: 4, stationId: null, status: 'READY', createdAt: 'x' }] }),
      orderRow({ id: 'o3' }),
    ];
    const { body, sent } = buildRestaurantBatch(orders, (id) => (id === 'loc_tea' ? 'pr_tea' : id));
    expect(body.orders).toEqual([{
      id: 'o1', orderType: 'DELIVERY', tableId: null, tokenNumber: null, status: 'OPEN', guests: 2, customerName: null,
      customerPhone: null, deliveryAddress: null, guestFlag: null, deliveryPerson: null, discountReason: null,
      serviceChargeBps: 0, discountBps: 0, discountPaise: 0, openedAt: '2026-03-03T07:00:00.000Z', mergedIntoId: null,
      source: 'SWIGGY', aggregatorOrderRef: 'SW-77',
    }]);
    expect(body.kots).toEqual([{ id: 'k2', orderId: 'o2', kotNumber: 4, stationId: null, status: 'READY' }]);
    expect(body.items).toEqual([{
      id: 'd2', orderId: 'o1', productId: 'pr_tea', quantity: '1', unitPricePaise: 18_000, note: null, status: 'NEW',
      kotId: null, stationId: null, voidReason: null, seat: 3,
    }]);
    expect([...sent]).toEqual([['o1', 5], ['d2', 6], ['k2', 7]]);
  });

  it('a reply: ignored counts as answered, a stamp that moved on stays dirty, a refused change to a known entity is just no longer dirty', () => {
    const orders = [orderRow({ id: 'o1', _sync: 'pending', _dirty: { o1: 5, d1: 9, d2: 6 },
      items: [dishRow({ id: 'd1', orderId: 'o1' }), dishRow({ id: 'd2', orderId: 'o1' })] })];
    const sent = new Map([['o1', 5], ['d1', 8], ['d2', 6]]);
    const [row] = applyRestaurantReply(orders, sent, { applied: ['d1'], rejected: [{ id: 'o1', reason: 'x' }], ignored: [{ id: 'd2' }] }, 'now');
    expect(row).toMatchObject({ _dirty: { d1: 9 }, _sync: 'pending', serverId: 'o1', deletedAt: null });
    expect(applyRestaurantReply(orders, sent, { applied: ['o9'] }, 'now')).toEqual([]);
  });
});

describe('sending', () => {
  it('250 dirty orders go as 200 in one call and 50 in the next', async () => {
    await put(Array.from({ length: 250 }, (_, i) => orderRow({
      id: `o${String(i).padStart(3, '0')}`, serverId: null, _sync: 'pending', _dirty: { [`o${String(i).padStart(3, '0')}`]: i + 1 },
    })));
    const { seen } = cloud();
    expect(await sendRestaurantBatch()).toEqual({ reasons: [], sent: 200 });
    expect(await sendRestaurantBatch()).toEqual({ reasons: [], sent: 50 });
    expect(await sendRestaurantBatch()).toEqual({ reasons: [], sent: 0 });
    expect(syncs(seen).map((r) => bodyOf(r).orders.length)).toEqual([200, 50]);
    expect(await stored('o249')).toMatchObject({ _dirty: {}, _sync: 'synced', serverId: 'o249' });
  });

  it('a dish changed again while its first change is in flight stays dirty and goes out in the next call', async () => {
    await applyRestaurantLocally({ orders: [{ id: 'o1', orderType: 'TAKEAWAY' }], items: [{ id: 'd1', orderId: 'o1', productId: 'pr_dal' }] });
    let release!: () => void;
    const gate = new Promise<void>((r) => { release = r; });
    const { seen } = cloud(async (b) => {
      if (syncs(seen).length === 1) await gate;
      return envelope({ applied: [...b.orders, ...b.items].map((e) => e.id), rejected: [] });
    });
    const first = sendRestaurantBatch();
    await vi.waitFor(() => expect(syncs(seen)).toHaveLength(1));
    // The tap lands while the call is out: it does not wait for the network.
    await applyRestaurantLocally({ items: [{ id: 'd1', orderId: 'o1', quantity: '2' }] });
    release();
    await first;
    expect((await stored('o1'))!._dirty).toEqual({ d1: expect.any(Number) });
    expect((await stored('o1'))!._sync).toBe('pending');
    await sendRestaurantBatch();
    expect(syncs(seen)[1].body).toMatchObject({ orders: [], items: [{ id: 'd1', quantity: '2' }] });
    expect((await stored('o1'))!._sync).toBe('synced');
  });

  it('a new order the cloud refuses vanishes, a refused dish leaves its order, both reasons are kept and shown', async () => {
    await put([orderRow({ id: 'o_old', tableId: null, orderType: 'TAKEAWAY', _sync: 'pending', _dirty: { d_bad: 3 },
      items: [dishRow({ id: 'd_ok', orderId: 'o_old' }), dishRow({ id: 'd_bad', orderId: 'o_old' })] })]);
    await applyRestaurantLocally({ orders: [{ id: 'o_new', orderType: 'DINE_IN', tableId: 't1' }],
      items: [{ id: 'd_new', orderId: 'o_new', productId: 'pr_dal' }] });
    await setMeta(CURSOR_KEY, { since: '2026-03-03T00:00:00.000Z', sinceId: 'x' });
    cloud(() => envelope({ applied: [], rejected: [
      { id: 'd_bad', reason: '"Dal fry" is finished for today' },
      { id: 'o_new', reason: '4 already has an open order. Add the dishes to it, or bill or merge it first.' },
      { id: 'd_new', reason: 'The order for this dish is not here yet' },
    ] }));
    const result = await pushRestaurantChanges();
    expect(result.reasons).toHaveLength(3);
    expect(await stored('o_new')).toMatchObject({ deletedAt: expect.any(String), serverId: null, _dirty: {} });
    expect((await stored('o_old'))!.items.map((d) => d.id)).toEqual(['d_ok']);
    // The next pull starts from the beginning, so the cloud's own copy comes back.
    expect(await meta(CURSOR_KEY)).toEqual({ since: '1970-01-01T00:00:00.000Z', sinceId: null });
    render(<RestaurantChangeBanner online orders={await restaurantOrders()} />);
    expect(await screen.findByText('These were not accepted:')).toBeTruthy();
    expect(screen.getByText('"Dal fry" is finished for today')).toBeTruthy();
    expect(screen.getByText('4 already has an open order. Add the dishes to it, or bill or merge it first.')).toBeTruthy();
    expect(screen.queryByText(/waiting to be sent/)).toBeNull();
    await act(async () => { screen.getByRole('button', { name: 'OK' }).click(); });
    await vi.waitFor(() => expect(screen.queryByText('These were not accepted:')).toBeNull());
    expect(await restaurantRefusals()).toEqual([]);
  });
});

describe('sending at once', () => {
  it.each<[string, () => Response]>([
    ['503', () => failure(503, 'Service unavailable')],
    ['no network', () => { throw new TypeError('fetch failed'); }],
  ])('a send that fails with %s raises nothing and the change waits', async (_what, fail) => {
    await put([orderRow({ id: 'o1' })]);
    fakeFetch(fail);
    await expect(applyRestaurantChange({ orders: [{ id: 'o1', guests: 4 }] }, true)).resolves.toHaveLength(1);
    render(<RestaurantChangeBanner online orders={await restaurantOrders()} />);
    expect(screen.getByText('1 change waiting to be sent.')).toBeTruthy();
  });

  it('a send that fails with 409 shows the cloud\'s message, and the change still waits', async () => {
    await put([orderRow({ id: 'o1' })]);
    fakeFetch(() => failure(409, 'This order was changed on another device'));
    await expect(applyRestaurantChange({ orders: [{ id: 'o1', guests: 4 }] }, true)).rejects.toThrow('This order was changed on another device');
    expect(Object.keys((await stored('o1'))!._dirty)).toEqual(['o1']);
  });

  it('the cloud\'s refusals are thrown to the screen and kept for the banner', async () => {
    await put([orderRow({ id: 'o1' })]);
    const { seen } = cloud(() => envelope({ applied: [], rejected: [{ id: 'o1', reason: 'Only someone who can bill may give a discount or add a service charge' }] }));
    await expect(applyRestaurantChange({ orders: [{ id: 'o1', discountBps: 500 }] }, true))
      .rejects.toThrow('Only someone who can bill may give a discount or add a service charge');
    expect((await restaurantRefusals()).map((r) => r.reason)).toEqual(['Only someone who can bill may give a discount or add a service charge']);
    expect(seen.some((r) => r.path.startsWith('/sync/changes'))).toBe(true);
    // A refused change to an order the cloud knows leaves it; the cloud's copy returns with the pull.
    expect(await stored('o1')).toMatchObject({ _dirty: {}, deletedAt: null });
  });

  it('nothing is sent when not asked to send now', async () => {
    await put([orderRow({ id: 'o1' })]);
    const { seen } = cloud();
    await applyRestaurantChange({ orders: [{ id: 'o1', guests: 4 }] }, false);
    expect(seen).toEqual([]);
  });
});

describe('sending soon', () => {
  it('three taps within 350 ms make one call with three dishes', async () => {
    await put([orderRow({ id: 'o1' })]);
    const { seen } = cloud();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    for (const id of ['d1', 'd2', 'd3']) {
      await applyRestaurantChangeSoon({ items: [{ id, orderId: 'o1', productId: id === 'd2' ? 'loc_tea' : 'pr_dal' }] }, true);
      await vi.advanceTimersByTimeAsync(SEND_SOON_MS - 100);
    }
    expect(syncs(seen)).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(100);
    vi.useRealTimers();
    await vi.waitFor(() => expect((seen.at(-1)?.path ?? '')).toMatch(/^\/sync\/changes/));
    expect(syncs(seen)).toHaveLength(1);
    expect(bodyOf(syncs(seen)[0]).items.map((d) => [d.id, d.productId])).toEqual([['d1', 'pr_dal'], ['d2', 'pr_tea'], ['d3', 'pr_dal']]);
  });
});

describe('beside the general sync', () => {
  it('every sync run sends the restaurant\'s changes', async () => {
    await put([orderRow({ id: 'o1', _sync: 'pending', _dirty: { o1: 1 } })]);
    const { seen } = cloud();
    await pushAll();
    expect(syncs(seen)).toHaveLength(1);
  });

  it('the pull leaves an order with unsent changes alone and stores a cancelled one as deleted', async () => {
    await put([orderRow({ id: 'o_mine', guests: 2, _sync: 'pending', _dirty: { o_mine: 1 } }), orderRow({ id: 'o_done', guests: 2 })]);
    fakeFetch(() => envelope({ changes: { restaurantOrders: [
      { id: 'o_mine', status: 'OPEN', guests: 6, items: [], kots: [] },
      { id: 'o_done', status: 'CANCELLED', guests: 2, items: [], kots: [] },
      { id: 'o_new', status: 'OPEN', guests: 3, items: [{ id: 'd1' }], kots: [] },
    ] }, nextCursor: { since: '2026-03-03T00:00:00.000Z', sinceId: null }, hasMore: false }));
    await pullChanges();
    expect((await stored('o_mine'))!.guests).toBe(2);
    expect((await stored('o_done'))!.deletedAt).toBeTruthy();
    expect(await stored('o_new')).toMatchObject({ guests: 3, _sync: 'synced', items: [{ id: 'd1' }] });
  });
});

describe('kept refusals', () => {
  it('the 20 newest, newest first', async () => {
    await keepRestaurantRefusals(Array.from({ length: 15 }, (_, i) => `old ${i}`), new Date('2026-03-03T06:00:00Z'));
    await keepRestaurantRefusals(['', ...Array.from({ length: 10 }, (_, i) => `new ${i}`)], new Date('2026-03-03T07:00:00Z'));
    const kept = await restaurantRefusals();
    expect(kept).toHaveLength(20);
    expect(kept[0]).toEqual({ at: '2026-03-03T07:00:00.000Z', reason: 'new 0' });
    expect(kept.at(-1)!.reason).toBe('old 9');
    await setMeta(REFUSALS_KEY, 'garbled');
    expect(await restaurantRefusals()).toEqual([]);
  });
});
