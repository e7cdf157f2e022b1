// The changes the running order's panels make, as plain data: the guest flag read back, a dish
// moved, the table moved, two orders merged, a dish cancelled or reduced.
import { OPEN_ORDER_STATUSES, type OrderDish, type RestaurantChange, type RestaurantOrder } from '../orders';

/** The switch and the allergy of a stored guest flag ("JAIN, ALLERGY: peanuts"). */
export function readGuestFlag(flag: string | null | undefined): { jain: boolean; allergy: string } {
  let rest = String(flag ?? '').trim();
  const jain = /^jain\s*(,|$)/i.test(rest);
  if (jain) rest = rest.replace(/^jain\s*,?\s*/i, '');
  return { jain, allergy: rest.replace(/^allergy:\s*/i, '').trim() };
}

export const isOpenOrder = (o: Pick<RestaurantOrder, 'status' | 'deletedAt'>): boolean =>
  !o.deletedAt && OPEN_ORDER_STATUSES.includes(o.status);

/** The open order on a table, other than the given one. */
export function openOrderOn(orders: readonly RestaurantOrder[], tableId: string, except?: string): RestaurantOrder | null {
  return orders.find((o) => o.id !== except && o.orderType === 'DINE_IN' && o.tableId === tableId && isOpenOrder(o)) ?? null;
}

/** A dish to another table: onto its open order, or a new dine-in order made in the same change. */
export function moveDishChange(dish: OrderDish, tableId: string, orders: readonly RestaurantOrder[], newId: () => string, now: string): RestaurantChange {
  const target = openOrderOn(orders, tableId, dish.orderId);
  const orderId = target?.id ?? newId();
  return {
    orders: target ? [] : [{ id: orderId, orderType: 'DINE_IN', tableId, status: 'OPEN', openedAt: now }],
    items: [{ id: dish.id, orderId, productId: dish.productId, quantity: dish.quantity, status: dish.status }],
  };
}

export function moveTableChange(order: RestaurantOrder, tableId: string): RestaurantChange {
  return { orders: [{ id: order.id, tableId }] };
}

/** This order closes into the target, which takes every KOT and dish as they are. */
export function mergeChange(order: RestaurantOrder, targetId: string): RestaurantChange {
  return {
    orders: [{ id: order.id, status: 'CANCELLED', mergedIntoId: targetId }],
    kots: order.kots.map((k) => ({ id: k.id, orderId: targetId, kotNumber: k.kotNumber, stationId: k.stationId, status: k.status })),
    items: order.items.map((d) => ({ id: d.id, orderId: targetId, productId: d.productId, quantity: d.quantity, status: d.status, voidReason: d.voidReason })),
  };
}

export function cancelDishChange(dish: OrderDish, reason: string): RestaurantChange {
  return { items: [{ id: dish.id, orderId: dish.orderId, productId: dish.productId, quantity: dish.quantity, status: 'VOID', voidReason: reason.trim() }] };
}

const REDUCED = /^\d+(?:\.\d{1,3})?$/;

/** Thousandths of a smaller quantity typed for a sent dish, or null when it is not one. */
export function reducedMillis(text: string, currentMillis: number): number | null {
  const t = text.trim();
  if (!REDUCED.test(t)) return null;
  const [whole, frac = ''] = t.split('.');
  const millis = Number(whole) * 1000 + Number(frac.padEnd(3, '0'));
  return millis > 0 && millis < currentMillis ? millis : null;
}

export function reduceDishChange(dish: OrderDish, quantity: string, reason: string): RestaurantChange {
  return { items: [{ id: dish.id, orderId: dish.orderId, productId: dish.productId, quantity: quantity.trim(), status: dish.status, voidReason: reason.trim() }] };
}
