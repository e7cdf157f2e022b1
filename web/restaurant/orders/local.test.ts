import { beforeEach, describe, expect, it, vi } from 'vitest';
import { allRaw, get, type LocalRow, putRows } from '../../cloud/localdb';
import { tokenWith } from '../../cloud/fakeCloud.testkit';
import { setSession } from '../../cloud/session';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { FLOOR_KEY, onFloorSaved, readFloor, saveFloor } from './floor';
import { applyRestaurantLocally, restaurantContext, restaurantQueue } from './local';
import { orderRow } from './orders.testkit';
import { canBillRestaurant, restaurantRole } from './rules';
import type { FloorRecord, RestaurantOrder } from './types';

const row = (fields: Record<string, unknown>): LocalRow =>
  ({ serverId: fields.id, _sync: 'synced', _error: null, updatedAt: '2026-03-03T00:00:00.000Z', deletedAt: null, ...fields }) as LocalRow;

function signInAs(role: string) {
  setSession({
    accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role, ctry: 'IN' }),
    refreshToken: 'r1', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false,
  });
}

beforeEach(async () => {
  await freshShop();
  await putRows('products', [
    row({ id: 'pr_dal', name: 'Dal fry', sellingPricePaise: 18_000 }),
    // Made on this computer: known by its local id until it has a server id.
    row({ id: 'loc_paneer', serverId: null, _sync: 'pending', name: 'Paneer tikka', sellingPricePaise: 26_000 }),
    row({ id: 'pr_old', name: 'Old special', sellingPricePaise: 1000, deletedAt: '2026-01-01T00:00:00.000Z' }),
  ]);
  await putRows('restaurantTables', [
    row({ id: 't1', name: '4', areaId: 'a_terrace', seats: 4, sortOrder: 1 }),
    row({ id: 't_gone', name: '9', areaId: 'a_terrace', deletedAt: '2026-03-01T00:00:00.000Z' }),
  ]);
});

describe('applying a change on this computer', () => {
  it('writes the new order and its dishes; the rows are owed to the cloud', async () => {
    const rows = await applyRestaurantLocally({
      orders: [{ id: 'o1', orderType: 'DINE_IN', tableId: 't1' }],
      items: [{ id: 'd1', orderId: 'o1', productId: 'pr_dal', quantity: '2' },
        { id: 'd2', orderId: 'o1', productId: 'loc_paneer', quantity: '1' }],
    });
    expect(rows.map((r) => r.id)).toEqual(['o1']);
    const stored = (await get('restaurantOrders', 'o1')) as unknown as RestaurantOrder;
    expect(stored).toMatchObject({ _sync: 'pending', status: 'OPEN', tableId: 't1' });
    expect(stored.items.map((d) => [d.name, d.unitPricePaise])).toEqual([['Dal fry', 18_000], ['Paneer tikka', 26_000]]);
    expect(Object.keys(stored._dirty).sort()).toEqual(['d1', 'd2', 'o1']);
  });

  it('a refusal writes nothing and throws every reason joined', async () => {
    await expect(applyRestaurantLocally({
      orders: [{ id: 'o1', orderType: 'DINE_IN', tableId: 't_gone' }],
      items: [{ id: 'd1', orderId: 'o2', productId: 'pr_old' }],
    })).rejects.toThrow('That table was removed · The order for this dish is not here yet');
    expect(await allRaw('restaurantOrders')).toEqual([]);
  });

  it('a deleted item is off the menu', async () => {
    await applyRestaurantLocally({ orders: [{ id: 'o1', orderType: 'TAKEAWAY' }] });
    await expect(applyRestaurantLocally({ items: [{ id: 'd1', orderId: 'o1', productId: 'pr_old' }] }))
      .rejects.toThrow('That item is not on the menu any more');
  });

  it('a failed step leaves the queue working, and quick taps never overwrite each other', async () => {
    await applyRestaurantLocally({ orders: [{ id: 'o1', orderType: 'TAKEAWAY' }] });
    const taps = [
      applyRestaurantLocally({ items: [{ id: 'd1', orderId: 'o1', productId: 'pr_dal' }] }),
      applyRestaurantLocally({ items: [{ id: 'bad', orderId: 'o1', productId: 'pr_dal', quantity: 'two' }] }),
      applyRestaurantLocally({ items: [{ id: 'd2', orderId: 'o1', productId: 'pr_dal' }] }),
    ];
    const results = await Promise.allSettled(taps);
    expect(results.map((r) => r.status)).toEqual(['fulfilled', 'rejected', 'fulfilled']);
    const stored = (await get('restaurantOrders', 'o1')) as unknown as RestaurantOrder;
    expect(stored.items.map((d) => d.id)).toEqual(['d1', 'd2']);
    await expect(restaurantQueue(async () => 'next')).resolves.toBe('next');
  });

  it('a captain is refused a discount, an owner is not', async () => {
    await putRows('restaurantOrders', [orderRow({ id: 'o1', tableId: 't1' }) as unknown as LocalRow]);
    signInAs('captain');
    expect(restaurantRole()).toEqual({ captain: true, canBill: false });
    await expect(applyRestaurantLocally({ orders: [{ id: 'o1', discountBps: 1000 }] }))
      .rejects.toThrow('Only someone who can bill may give a discount or add a service charge');
    signInAs('owner');
    await applyRestaurantLocally({ orders: [{ id: 'o1', discountBps: 1000 }] });
    expect(((await get('restaurantOrders', 'o1')) as unknown as RestaurantOrder).discountBps).toBe(1000);
  });
});

describe('the context a change is checked against', () => {
  const floor = (fields: Partial<FloorRecord> & { settings: FloorRecord['settings'] }) => saveFloor(fields);

  it('a sold-out list of yesterday does not stop a dish today; today\'s does', async () => {
    const now = Date.parse('2026-03-03T09:00:00+05:30');
    floor({ settings: { soldOutProductIds: ['pr_dal'] }, serverNow: '2026-03-02T23:50:00+05:30' });
    const change = { items: [{ id: 'd', orderId: 'o', productId: 'pr_dal' }] };
    expect((await restaurantContext(change, now)).finished('pr_dal')).toBe(false);
    floor({ settings: { soldOutProductIds: ['pr_dal'] }, serverNow: '2026-03-03T00:10:00+05:30' });
    expect((await restaurantContext(change, now)).finished('pr_dal')).toBe(true);
  });

  it('price rules of the floor record by the table\'s area; none without a record', async () => {
    const now = Date.parse('2026-03-03T21:00:00+05:30');
    const ctx0 = await restaurantContext({}, now);
    expect(ctx0.priceFor('pr_dal', 18_000, 't1')).toBe(18_000);
    floor({ settings: { priceRules: [{ id: 'r', name: 'Terrace', areaId: 'a_terrace', fromMin: null, toMin: null, adjustBps: 1000 }] } });
    const ctx = await restaurantContext({}, now);
    expect([ctx.priceFor('pr_dal', 18_000, 't1'), ctx.priceFor('pr_dal', 18_000, null)]).toEqual([19_800, 18_000]);
    expect([ctx.tableName('t1'), ctx.tableName('t_gone')]).toEqual(['4', null]);
  });

  it('roles: captain, viewer and ca may not bill; an unknown role may', () => {
    expect(['captain', 'viewer', 'ca', 'owner', 'cashier', null].map((r) => canBillRestaurant(r)))
      .toEqual([false, false, false, true, true, true]);
  });
});

describe('the floor record', () => {
  it('reads only an object with settings', () => {
    for (const raw of ['not json', '[]', '{"serverNow":"x"}', '{"settings":[]}', 'null']) {
      localStorage.setItem(FLOOR_KEY, raw);
      expect(readFloor()).toBeNull();
    }
    localStorage.setItem(FLOOR_KEY, '{"settings":{"waitAlertMinutes":15}}');
    expect(readFloor()).toEqual({ settings: { waitAlertMinutes: 15 } });
  });

  it('a save tells its listeners even when the storage refuses it; an unsubscribed one hears nothing', () => {
    const heard = vi.fn();
    const gone = vi.fn();
    const stop = onFloorSaved(heard);
    onFloorSaved(gone)();
    const spy = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => { throw new DOMException('full', 'QuotaExceededError'); });
    try {
      expect(() => saveFloor({ settings: {} })).not.toThrow();
    } finally {
      spy.mockRestore();
    }
    expect(heard).toHaveBeenCalledWith({ settings: {} });
    expect(gone).not.toHaveBeenCalled();
    stop();
  });
});
