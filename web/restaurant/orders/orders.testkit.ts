// Small fixtures of the restaurant tests: a context without a database, and order rows.
import type { OrderDish, RestaurantContext, RestaurantOrder } from './types';
import { applyPriceRules } from './rules';
import type { PriceRule } from './types';

export const MENU: Record<string, { name: string; pricePaise: number | null }> = {
  p_dal: { name: 'Dal fry', pricePaise: 18_000 },
  p_naan: { name: 'Butter naan', pricePaise: 6_000 },
  p_kebab: { name: 'Seekh kebab', pricePaise: 32_000 },
  p_free: { name: 'Water', pricePaise: null },
};

export const TABLES: Record<string, { name: string; areaId: string }> = {
  t1: { name: 'T1', areaId: 'a_ground' },
  t2: { name: 'T2', areaId: 'a_ground' },
  t9: { name: 'Terrace 9', areaId: 'a_terrace' },
};

export function testContext(fields: Partial<RestaurantContext> & { soldOut?: string[]; rules?: PriceRule[] } = {}):
  RestaurantContext {
  const now = fields.now ?? '2026-03-03T07:37:00.000Z';
  let stamp = Date.parse(now) * 1000;
  const { soldOut = [], rules = [], ...rest } = fields;
  return {
    canBill: true,
    now,
    dish: (id) => MENU[id] ?? null,
    tableName: (id) => TABLES[id]?.name ?? null,
    finished: (id) => soldOut.includes(id),
    priceFor: (_id, price, tableId) => applyPriceRules(price, rules, tableId ? TABLES[tableId]?.areaId ?? null : null, Date.parse(now)),
    stamp: () => { stamp += 1; return stamp; },
    ...rest,
  };
}

export function dishRow(fields: Partial<OrderDish> & { id: string; orderId: string }): OrderDish {
  return {
    productId: 'p_dal', name: 'Dal fry', quantity: '1', unitPricePaise: 18_000, note: null, status: 'NEW', kotId: null,
    stationId: null, source: 'STAFF', voidReason: null, seat: null, sentAt: null, readyAt: null,
    createdAt: '2026-03-03T07:00:00.000Z', ...fields,
  };
}

export function orderRow(fields: Partial<RestaurantOrder> & { id: string }): RestaurantOrder {
  return {
    serverId: fields.id, orderType: 'DINE_IN', tableId: 't1', tokenNumber: null, status: 'OPEN', guests: 2,
    customerName: null, customerPhone: null, deliveryAddress: null, guestFlag: null, deliveryPerson: null,
    discountReason: null, tipPaise: 0, serviceChargeBps: 0, discountBps: 0, discountPaise: 0, source: 'STAFF',
    aggregatorOrderRef: null, openedAt: '2026-03-03T07:00:00.000Z', billPrintedAt: null, billedAt: null, invoiceIds: [],
    mergedIntoId: null, chargedToStayId: null, items: [], kots: [], deletedAt: null, _dirty: {}, _sync: 'synced',
    _error: null, updatedAt: '2026-03-03T07:00:00.000Z', ...fields,
  };
}
