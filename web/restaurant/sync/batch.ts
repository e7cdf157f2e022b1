// What goes to the cloud in one restaurant sync call, and how its answer lands on the local rows.
// The unit is the entity (an order, a KOT, a dish), each stamped in its order's dirty map; an
// entity stops being dirty only when the answer is for the very stamp that was sent.
import type { KitchenTicket, OrderDish, RestaurantOrder } from '../orders';

export const RESTAURANT_BATCH_LIMITS = { orders: 200, kots: 200, items: 500 } as const;

export interface RestaurantSyncBatch {
  orders: Array<Record<string, unknown>>;
  kots: Array<Record<string, unknown>>;
  items: Array<Record<string, unknown>>;
}

export interface RestaurantSyncReply {
  applied?: string[];
  rejected?: Array<{ id: string; reason: string }>;
  ignored?: Array<{ id: string }>;
}

function orderEntry(o: RestaurantOrder): Record<string, unknown> {
  const entry: Record<string, unknown> = {
    id: o.id, orderType: o.orderType, tableId: o.tableId ?? null, tokenNumber: o.tokenNumber ?? null, status: o.status,
    guests: o.guests ?? null, customerName: o.customerName ?? null, customerPhone: o.customerPhone ?? null,
    deliveryAddress: o.deliveryAddress ?? null, guestFlag: o.guestFlag ?? null, deliveryPerson: o.deliveryPerson ?? null,
    discountReason: o.discountReason ?? null, serviceChargeBps: o.serviceChargeBps ?? 0, discountBps: o.discountBps ?? 0,
    discountPaise: o.discountPaise ?? 0, openedAt: o.openedAt ?? null, mergedIntoId: o.mergedIntoId ?? null,
  };
  if (o.source && o.source !== 'STAFF' && o.source !== 'QR') {
    entry.source = o.source;
    entry.aggregatorOrderRef = o.aggregatorOrderRef ?? null;
  }
  return entry;
}

function kotEntry(k: KitchenTicket, orderId: string): Record<string, unknown> {
  return { id: k.id, orderId, kotNumber: k.kotNumber, stationId: k.stationId ?? null, status: k.status };
}

function dishEntry(d: OrderDish, orderId: string, productId: string): Record<string, unknown> {
  const entry: Record<string, unknown> = {
    id: d.id, orderId, productId, quantity: d.quantity, unitPricePaise: d.unitPricePaise, note: d.note ?? null,
    status: d.status, kotId: d.kotId ?? null, stationId: d.stationId ?? null, voidReason: d.voidReason ?? null,
    seat: d.seat ?? null,
  };
  if (d.pinProof) entry.pinProof = d.pinProof;
  return entry;
}

// A PIN proof serves the one cancel it was typed for: once the cloud answered it, it is dropped.
function withoutProof(d: OrderDish): OrderDish {
  if (d.pinProof === undefined) return d;
  const { pinProof: _proof, ...rest } = d;
  return rest;
}

/**
 * The next call's body and the stamp of every id in it. What does not fit stays dirty for the
 * next call. `productServerId` names the cloud's id of an item a dish took while it had only a
 * local one.
 */
export function buildRestaurantBatch(orders: readonly RestaurantOrder[],
  productServerId: (productId: string) => string = (id) => id): { body: RestaurantSyncBatch; sent: Map<string, number> } {
  const body: RestaurantSyncBatch = { orders: [], kots: [], items: [] };
  const sent = new Map<string, number>();
  for (const o of orders) {
    const dirty = o._dirty ?? {};
    if (Object.keys(dirty).length === 0) continue;
    if (dirty[o.id] !== undefined && body.orders.length < RESTAURANT_BATCH_LIMITS.orders) {
      body.orders.push(orderEntry(o));
      sent.set(o.id, dirty[o.id]);
    }
    for (const k of o.kots ?? []) {
      if (dirty[k.id] === undefined || body.kots.length >= RESTAURANT_BATCH_LIMITS.kots) continue;
      body.kots.push(kotEntry(k, o.id));
      sent.set(k.id, dirty[k.id]);
    }
    for (const d of o.items ?? []) {
      if (dirty[d.id] === undefined || body.items.length >= RESTAURANT_BATCH_LIMITS.items) continue;
      body.items.push(dishEntry(d, o.id, productServerId(d.productId)));
      sent.set(d.id, dirty[d.id]);
    }
  }
  return { body, sent };
}

/** The rows the reply changes; a row whose answered entries all changed again meanwhile is left as it is. */
export function applyRestaurantReply(orders: readonly RestaurantOrder[], sent: ReadonlyMap<string, number>,
  reply: RestaurantSyncReply, now: string): RestaurantOrder[] {
  const rejected = new Set((Array.isArray(reply.rejected) ? reply.rejected : []).map((r) => String(r.id)));
  const answered = new Set<string>(rejected);
  for (const id of Array.isArray(reply.applied) ? reply.applied : []) answered.add(String(id));
  for (const r of Array.isArray(reply.ignored) ? reply.ignored : []) answered.add(String(r.id));
  const out: RestaurantOrder[] = [];
  for (const o of orders) {
    const dirty = o._dirty ?? {};
    const remaining: Record<string, number> = {};
    const dropped = new Set<string>();
    for (const [id, stamp] of Object.entries(dirty)) {
      if (answered.has(id) && sent.get(id) === stamp) dropped.add(id); else remaining[id] = stamp;
    }
    if (dropped.size === 0) continue;
    const refusedHere = (id: string) => dropped.has(id) && rejected.has(id);
    // A refused ticket may already be on the kitchen's paper: its number stays used for the day.
    const spent = (o.kots ?? []).filter((k) => refusedHere(k.id)).map((k) => ({ kotNumber: k.kotNumber, createdAt: k.createdAt }));
    let row: RestaurantOrder = {
      ...o,
      _dirty: remaining,
      _sync: Object.keys(remaining).length > 0 ? 'pending' : 'synced',
      serverId: o.id,
      items: (o.items ?? []).filter((d) => !refusedHere(d.id)).map((d) => (dropped.has(d.id) ? withoutProof(d) : d)),
      kots: (o.kots ?? []).filter((k) => !refusedHere(k.id)),
    };
    if (spent.length > 0) row._spentKots = [...(o._spentKots ?? []), ...spent];
    if (refusedHere(o.id) && !o.serverId && !o.mergedIntoId) {
      // A new order the cloud would not take leaves this computer; what else of it waits can never land.
      row = { ...row, serverId: null, deletedAt: now, _dirty: {}, _sync: 'synced' };
    }
    out.push(row);
  }
  return out;
}

/** How many unsent changes the orders still on the floor hold. */
export function waitingChanges(orders: readonly RestaurantOrder[]): number {
  let n = 0;
  for (const o of orders) if (!o.deletedAt) n += Object.keys(o._dirty ?? {}).length;
  return n;
}
