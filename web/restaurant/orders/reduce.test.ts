import { describe, expect, it } from 'vitest';
import { kitchenSendChange } from './kitchen';
import { dishRow, orderRow, testContext } from './orders.testkit';
import { reduceRestaurantChange } from './reduce';
import type { RestaurantChange, RestaurantOrder } from './types';

const sent = (id: string, orderId = 'o1', fields = {}) =>
  dishRow({ id, orderId, status: 'SENT', kotId: 'k1', sentAt: '2026-03-03T07:10:00.000Z', ...fields });

/** Table T1's open order with a dish not yet sent (d_new), one sent (d_sent) and one ready (d_ready). */
function floor(): RestaurantOrder[] {
  return [
    orderRow({
      id: 'o1', tableId: 't1',
      items: [dishRow({ id: 'd_new', orderId: 'o1' }), sent('d_sent', 'o1', { quantity: '2' }),
        dishRow({ id: 'd_ready', orderId: 'o1', status: 'READY', kotId: 'k1' })],
      kots: [{ id: 'k1', orderId: 'o1', kotNumber: 4, stationId: null, status: 'OPEN', createdAt: '2026-03-03T07:10:00.000Z' }],
    }),
    orderRow({ id: 'o2', tableId: 't2' }),
    orderRow({ id: 'o_billed', tableId: 't9', status: 'BILLED', billedAt: '2026-03-03T07:20:00.000Z' }),
  ];
}

const reduce = (change: RestaurantChange, canBill = true, orders = floor()) =>
  reduceRestaurantChange(orders, change, testContext({ canBill }));

describe('what a captain may and may not do', () => {
  it('adds dishes and sends them on a KOT', () => {
    const orders = floor();
    const added = reduce({ items: [{ id: 'd9', orderId: 'o1', productId: 'p_naan', quantity: '2' }] }, false, orders);
    expect(added.refused).toEqual([]);
    const o1 = added.orders.get('o1')!;
    const change = kitchenSendChange(o1, () => 'k_new');
    const r = reduce(change, false, orders.map((o) => (o.id === 'o1' ? o1 : o)));
    expect(r.refused).toEqual([]);
    expect(r.orders.get('o1')!.kots.map((k) => [k.id, k.kotNumber])).toEqual([['k1', 4], ['k_new', 5]]);
    expect(r.orders.get('o1')!.items.filter((d) => d.kotId === 'k_new').map((d) => [d.id, d.status])).toEqual([
      ['d_new', 'SENT'], ['d9', 'SENT'],
    ]);
  });

  it.each<[string, RestaurantChange, string]>([
    ['a discount', { orders: [{ id: 'o1', discountBps: 1000 }] },
      'Only someone who can bill may give a discount or add a service charge'],
    ['a service charge', { orders: [{ id: 'o1', serviceChargeBps: 500 }] },
      'Only someone who can bill may give a discount or add a service charge'],
    ['a discount on a new order', { orders: [{ id: 'o_new', orderType: 'TAKEAWAY', discountPaise: 2000 }] },
      'Only someone who can bill may give a discount or add a service charge'],
    ['a pre-bill print', { orders: [{ id: 'o1', status: 'BILL_PRINTED' }] }, 'Only someone who can bill may print or close a bill'],
    ['a table move', { orders: [{ id: 'o1', tableId: 't9' }] }, 'Only someone who can bill may move a table'],
    ['a merge', { orders: [{ id: 'o2', mergedIntoId: 'o1', status: 'CANCELLED' }] },
      'Only someone who can bill may print or close a bill'],
    ['a merge of a KOT', { kots: [{ id: 'k1', orderId: 'o2' }] }, 'Only someone who can bill may merge tables'],
    ['cancelling a sent dish', { items: [{ id: 'd_sent', orderId: 'o1', status: 'VOID', voidReason: 'Guest left' }] },
      'Only someone who can bill may cancel a dish already sent to the kitchen'],
    ['reducing a sent dish', { items: [{ id: 'd_sent', orderId: 'o1', quantity: '1', voidReason: 'Too much' }] },
      'Only someone who can bill may reduce a dish already sent to the kitchen'],
    ['moving a dish to another table', { items: [{ id: 'd_new', orderId: 'o2' }] },
      'Only someone who can bill may move dishes between tables'],
  ])('is refused %s', (_what, change, reason) => {
    const r = reduce(change, false);
    expect(r.refused.map((x) => x.reason)).toEqual([reason]);
    // Someone who can bill may do the same.
    expect(reduce(change, true).refused).toEqual([]);
  });

  it('is refused a merge by mergedIntoId alone', () => {
    expect(reduce({ orders: [{ id: 'o2', mergedIntoId: 'o1' }] }, false).refused[0].reason)
      .toBe('Only someone who can bill may merge tables');
  });

  it('cancels a dish not yet sent, with a reason', () => {
    const r = reduce({ items: [{ id: 'd_new', orderId: 'o1', status: 'VOID', voidReason: ' Wrong table ' }] }, false);
    expect(r.orders.get('o1')!.items[0]).toMatchObject({ status: 'VOID', voidReason: 'Wrong table' });
  });
});

describe('order statuses', () => {
  it('a dish added to a printed bill puts the order back to OPEN, and the order goes out again', () => {
    const orders = floor().map((o) => (o.id === 'o1' ? { ...o, status: 'BILL_PRINTED' as const } : o));
    const r = reduce({ items: [{ id: 'd9', orderId: 'o1', productId: 'p_dal', quantity: '1' }] }, false, orders);
    const o1 = r.orders.get('o1')!;
    expect(o1.status).toBe('OPEN');
    expect(Object.keys(o1._dirty).sort()).toEqual(['d9', 'o1']);
  });

  it('a dish for a billed order is refused', () => {
    const r = reduce({ items: [{ id: 'd9', orderId: 'o_billed', productId: 'p_dal', quantity: '1' }] });
    expect(r.refused).toEqual([{ id: 'd9', reason: 'This table was already billed. Add the dish to a new order.' }]);
  });

  it('a billed or cancelled order keeps its status', () => {
    for (const status of ['OPEN', 'BILL_PRINTED', 'CANCELLED'] as const) {
      const r = reduce({ orders: [{ id: 'o_billed', status }] });
      expect(r.refused).toEqual([]);
      expect(r.orders.has('o_billed')).toBe(false);
    }
  });

  it('cancelling an order marks it deleted; printing stamps the time', () => {
    const r = reduce({ orders: [{ id: 'o1', status: 'CANCELLED' }, { id: 'o2', status: 'BILL_PRINTED' }] });
    expect(r.orders.get('o1')).toMatchObject({ status: 'CANCELLED', deletedAt: '2026-03-03T07:37:00.000Z', _sync: 'pending' });
    expect(r.orders.get('o2')).toMatchObject({ status: 'BILL_PRINTED', billPrintedAt: '2026-03-03T07:37:00.000Z' });
  });

  it('money and the discount reason of a closed order cannot change, its guests can', () => {
    expect(reduce({ orders: [{ id: 'o_billed', discountBps: 500 }] }).refused[0].reason).toBe('This order is already closed');
    expect(reduce({ orders: [{ id: 'o_billed', discountReason: 'Regular' }] }).refused[0].reason).toBe('This order is already closed');
    expect(reduce({ orders: [{ id: 'o_billed', guests: 5 }] }).orders.get('o_billed')!.guests).toBe(5);
  });
});

describe('new orders', () => {
  it.each<[string, RestaurantChange['orders'], string]>([
    ['without a type', [{ id: 'n1' }], 'A new order needs its type'],
    ['at no table', [{ id: 'n1', orderType: 'DINE_IN' }], 'A table order needs its table'],
    ['at a removed table', [{ id: 'n1', orderType: 'DINE_IN', tableId: 't_gone' }], 'That table was removed'],
    ['at a table with an open order', [{ id: 'n1', orderType: 'DINE_IN', tableId: 't1' }],
      'T1 already has an open order. Add the dishes to it, or bill or merge it first.'],
  ])('is refused %s', (_what, orders, reason) => {
    expect(reduce({ orders }).refused).toEqual([{ id: 'n1', reason }]);
  });

  it('is made with its defaults, takes its first dishes in the same change, texts trimmed', () => {
    const r = reduce({
      orders: [{ id: 'n1', orderType: 'TAKEAWAY', tableId: 't9', tokenNumber: 7.9, customerName: '  ', customerPhone: ' 98250 ' }],
      items: [{ id: 'n1d', orderId: 'n1', productId: 'p_kebab', quantity: '1.50' }],
    }, false);
    expect(r.refused).toEqual([]);
    const n1 = r.orders.get('n1')!;
    expect(n1).toMatchObject({
      tableId: null, tokenNumber: 7, customerName: null, customerPhone: '98250', status: 'OPEN', source: 'STAFF',
      tipPaise: 0, discountBps: 0, serverId: null, openedAt: '2026-03-03T07:37:00.000Z', _sync: 'pending',
    });
    expect(n1.items[0]).toMatchObject({ name: 'Seekh kebab', quantity: '1.50', unitPricePaise: 32_000, status: 'NEW' });
    expect(Object.keys(n1._dirty).sort()).toEqual(['n1', 'n1d']);
    expect(new Set(Object.values(n1._dirty)).size).toBe(2);
  });

  it('a table whose order was billed or cancelled is free again', () => {
    expect(reduce({ orders: [{ id: 'n1', orderType: 'DINE_IN', tableId: 't9' }] }).refused).toEqual([]);
  });
});

describe('dishes', () => {
  it.each<[string, RestaurantChange['items'], string]>([
    ['for an order not here', [{ id: 'x', orderId: 'o_none', productId: 'p_dal' }], 'The order for this dish is not here yet'],
    ['off the menu', [{ id: 'x', orderId: 'o1', productId: 'p_gone' }], 'That item is not on the menu any more'],
    ['without a price', [{ id: 'x', orderId: 'o1', productId: 'p_free' }], '"Water" has no price'],
    ['starting as ready', [{ id: 'x', orderId: 'o1', productId: 'p_dal', status: 'READY' }], 'A new dish starts as not sent or sent'],
    ['cancelled without a reason', [{ id: 'd_new', orderId: 'o1', status: 'VOID', voidReason: ' ' }], 'Say why this dish is cancelled'],
    ['reduced without a reason', [{ id: 'd_sent', orderId: 'o1', quantity: '1' }], 'Say why the quantity is reduced'],
    ['reduced to nothing', [{ id: 'd_sent', orderId: 'o1', quantity: '0', voidReason: 'x' }],
      'To remove the whole dish, cancel it with a reason'],
    ['moved to a billed table', [{ id: 'd_new', orderId: 'o_billed' }], 'That table was already billed'],
  ])('is refused %s', (_what, items, reason) => {
    expect(reduce({ items }).refused.map((x) => x.reason)).toEqual([reason]);
  });

  it('is refused when finished for today', () => {
    const r = reduceRestaurantChange(floor(), { items: [{ id: 'x', orderId: 'o1', productId: 'p_dal' }] },
      testContext({ soldOut: ['p_dal'] }));
    expect(r.refused[0].reason).toBe('"Dal fry" is finished for today');
  });

  it('a bad quantity fails the whole change', () => {
    expect(() => reduce({ items: [{ id: 'x', orderId: 'o1', productId: 'p_dal', quantity: '1,5' }] }))
      .toThrow('Bad quantity "1,5"');
  });

  it('never moves back: READY to SENT and VOID to anything change nothing and are not refused', () => {
    const orders = floor();
    orders[0].items.push(dishRow({ id: 'd_void', orderId: 'o1', status: 'VOID', voidReason: 'x' }));
    const r = reduce({ items: [
      { id: 'd_ready', orderId: 'o1', status: 'SENT' }, { id: 'd_void', orderId: 'o1', status: 'NEW' },
      { id: 'd_sent', orderId: 'o1', status: 'NEW' },
    ] }, true, orders);
    expect(r).toEqual({ orders: new Map(), refused: [] });
  });

  it('a sent dish: a larger quantity is left out, a smaller one with a reason is taken', () => {
    expect(reduce({ items: [{ id: 'd_sent', orderId: 'o1', quantity: '3' }] }).orders.size).toBe(0);
    const r = reduce({ items: [{ id: 'd_sent', orderId: 'o1', quantity: '1.5', voidReason: 'Half portion' }] });
    expect(r.orders.get('o1')!.items[1]).toMatchObject({ quantity: '1.5', voidReason: null, status: 'SENT' });
  });

  it('a dish not yet sent takes a new quantity and note; the same quantity written otherwise is no change', () => {
    expect(reduce({ items: [{ id: 'd_new', orderId: 'o1', quantity: '1.000' }] }).orders.size).toBe(0);
    const r = reduce({ items: [{ id: 'd_new', orderId: 'o1', quantity: '3', note: 'Less oil' }] }, false);
    expect(r.orders.get('o1')!.items[0]).toMatchObject({ quantity: '3', note: 'Less oil' });
  });

  it('the price: a biller may name it, a captain gets the menu price through the price rules', () => {
    const rules = [{ id: 'r', name: 'Terrace', areaId: 'a_ground', fromMin: null, toMin: null, adjustBps: 1000 }];
    const change: RestaurantChange = { items: [{ id: 'x', orderId: 'o1', productId: 'p_dal', unitPricePaise: 100 }] };
    const price = (canBill: boolean) =>
      reduceRestaurantChange(floor(), change, testContext({ canBill, rules })).orders.get('o1')!.items[3].unitPricePaise;
    expect([price(true), price(false)]).toEqual([100, 19_800]);
  });

  it('a dish moved to another table leaves its order with its unsent change, both orders go out', () => {
    const orders = floor();
    orders[0]._dirty = { d_sent: 1 };
    const r = reduce({ items: [{ id: 'd_sent', orderId: 'o2' }] }, true, orders);
    expect(r.orders.get('o1')!.items.map((d) => d.id)).toEqual(['d_new', 'd_ready']);
    expect(r.orders.get('o2')!.items).toMatchObject([{ id: 'd_sent', orderId: 'o2', status: 'SENT' }]);
    expect(Object.keys(r.orders.get('o1')!._dirty)).toEqual(['o1']);
    expect(Object.keys(r.orders.get('o2')!._dirty)).toEqual(['d_sent']);
  });
});

describe('a change refused in part', () => {
  it('collects every refusal and leaves the input rows as they were', () => {
    const orders = floor();
    const before = JSON.stringify(orders);
    const r = reduce({
      orders: [{ id: 'o1', discountBps: 100 }],
      items: [{ id: 'x', orderId: 'o1', productId: 'p_dal' }, { id: 'y', orderId: 'o_none', productId: 'p_dal' }],
    }, false, orders);
    expect(r.refused.map((x) => x.id)).toEqual(['o1', 'y']);
    expect(JSON.stringify(orders)).toBe(before);
  });
});

describe('KOTs', () => {
  it('one send for two stations makes two KOTs numbered n and n + 1', () => {
    const orders = floor();
    orders[0].items = [
      dishRow({ id: 'a', orderId: 'o1', stationId: 'grill' }), dishRow({ id: 'b', orderId: 'o1', stationId: 'kitchen' }),
      dishRow({ id: 'c', orderId: 'o1', stationId: 'grill' }),
    ];
    let n = 0;
    const r = reduce(kitchenSendChange(orders[0], () => `k${(n += 1) + 1}`), false, orders);
    expect(r.orders.get('o1')!.kots.map((k) => [k.id, k.stationId, k.kotNumber])).toEqual([
      ['k1', null, 4], ['k2', 'grill', 5], ['k3', 'kitchen', 6],
    ]);
    expect(r.orders.get('o1')!.items.map((d) => d.kotId)).toEqual(['k2', 'k3', 'k2']);
  });

  it('a KOT for an order not here is refused; a ready mark is taken once', () => {
    expect(reduce({ kots: [{ id: 'kx', orderId: 'o_none' }] }).refused[0].reason).toBe('The order for this KOT is not here yet');
    const r = reduce({ kots: [{ id: 'k1', orderId: 'o1', status: 'READY' }] }, false);
    expect(r.orders.get('o1')!.kots[0].status).toBe('READY');
    expect(reduce({ kots: [{ id: 'k1', orderId: 'o1', status: 'OPEN' }] }).orders.size).toBe(0);
  });

  it('a merge moves the KOT to the other order', () => {
    const r = reduce({ kots: [{ id: 'k1', orderId: 'o2' }] });
    expect(r.orders.get('o1')!.kots).toEqual([]);
    expect(r.orders.get('o2')!.kots).toMatchObject([{ id: 'k1', orderId: 'o2', kotNumber: 4 }]);
  });
});
