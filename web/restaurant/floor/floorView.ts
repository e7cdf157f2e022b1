// What the floor shows at a moment, worked out from the local rows and the floor record.
import { OPEN_ORDER_STATUSES, type FloorRecord, type RestaurantOrder } from '../orders';
import { bookingTiming, isLate, minutesSince, sortAreas, sortTables, waitAlertOf, type AreaLike, type TableLike } from './floorRules';

export interface Reservation {
  id: string;
  guestName?: string | null;
  phone?: string | null;
  partySize?: number | null;
  reservedFor?: string | null;
  tableId?: string | null;
  note?: string | null;
  status?: string | null;
}

export interface WaitingParty {
  id: string;
  guestName?: string | null;
  phone?: string | null;
  partySize?: number | null;
  quotedMinutes?: number | null;
  joinedAt?: string | null;
  status?: string | null;
}

export const reservationsOf = (floor: FloorRecord | null | undefined): Reservation[] =>
  (Array.isArray(floor?.reservations) ? floor!.reservations : []) as Reservation[];
export const waitingOf = (floor: FloorRecord | null | undefined): WaitingParty[] =>
  (Array.isArray(floor?.waiting) ? floor!.waiting : []) as WaitingParty[];
const billRequestsOf = (floor: FloorRecord | null | undefined): Array<{ orderId?: unknown }> =>
  (Array.isArray(floor?.billRequests) ? floor!.billRequests : []) as Array<{ orderId?: unknown }>;

export function openOrdersOf(orders: readonly RestaurantOrder[]): RestaurantOrder[] {
  return orders.filter((o) => !o.deletedAt && OPEN_ORDER_STATUSES.includes(o.status));
}

/** Dishes guests ordered from a table's QR code that staff have not yet accepted. */
export function pendingDishCount(open: readonly RestaurantOrder[]): number {
  let n = 0;
  for (const o of open) for (const d of o.items ?? []) if (d.status === 'PENDING') n += 1;
  return n;
}

/** Open orders (status OPEN) whose guests asked for the bill. */
export function billRequestIds(floor: FloorRecord | null | undefined, open: readonly RestaurantOrder[]): Set<string> {
  const asking = new Set(open.filter((o) => o.status === 'OPEN').map((o) => o.id));
  const out = new Set<string>();
  for (const r of billRequestsOf(floor)) if (typeof r.orderId === 'string' && asking.has(r.orderId)) out.add(r.orderId);
  return out;
}

export type TableCard =
  | { kind: 'busy'; table: TableLike; order: RestaurantOrder; orders: number; minutes: number; late: boolean;
    billPrinted: boolean; askedForBill: boolean; pending: number; ready: number }
  | { kind: 'free'; table: TableLike; booking: Reservation | null };

export function tableCards(tables: readonly TableLike[], areas: readonly AreaLike[], open: readonly RestaurantOrder[],
  floor: FloorRecord | null | undefined, now: number, areaFilter: string | null): TableCard[] {
  const waitAlert = waitAlertOf(floor?.settings);
  const asking = billRequestIds(floor, open);
  const booked = reservationsOf(floor).filter((r) => r.status === 'BOOKED' && r.tableId && bookingTiming(r.reservedFor, now) === 'held');
  const shown = sortTables(tables, areas).filter((t) => areaFilter === null || t.areaId === areaFilter);
  return shown.map((table): TableCard => {
    const mine = open.filter((o) => o.orderType === 'DINE_IN' && o.tableId === table.id)
      .sort((a, b) => String(a.openedAt ?? '').localeCompare(String(b.openedAt ?? '')));
    if (mine.length === 0) return { kind: 'free', table, booking: booked.find((r) => r.tableId === table.id) ?? null };
    const order = mine[0];
    const minutes = minutesSince(order.openedAt, now);
    const items = order.items ?? [];
    return {
      kind: 'busy', table, order, orders: mine.length, minutes, late: isLate(minutes, waitAlert),
      billPrinted: order.status === 'BILL_PRINTED', askedForBill: asking.has(order.id),
      pending: items.filter((d) => d.status === 'PENDING').length, ready: items.filter((d) => d.status === 'READY').length,
    };
  });
}

/** Tables with no open order, for seating a party. */
export function freeTables<T extends TableLike>(tables: readonly T[], areas: readonly AreaLike[], open: readonly RestaurantOrder[]): T[] {
  const busy = new Set(open.filter((o) => o.orderType === 'DINE_IN' && o.tableId).map((o) => o.tableId!));
  return sortTables(tables, areas).filter((t) => !busy.has(t.id));
}

export { sortAreas };
