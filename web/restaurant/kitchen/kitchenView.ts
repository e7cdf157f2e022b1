// What the kitchen screen shows, as plain data: the live tickets of the chosen station oldest first,
// the old ones held back, their ages, the change that marks dishes ready, and when to beep.
import {
  OPEN_ORDER_STATUSES, type KitchenTicket, type OrderDish, type RestaurantChange, type RestaurantOrder,
} from '../orders';

export const KITCHEN_REFRESH_MS = 10_000;
/** A live ticket older than this is taken for one forgotten, not one to cook. */
export const OLD_TICKET_MINUTES = 720;

export interface TicketView {
  ticket: KitchenTicket;
  order: RestaurantOrder;
  dishes: OrderDish[];
  /** Every dish of it is cancelled. */
  cancelled: boolean;
  old: boolean;
}

export interface KitchenView {
  /** What the screen shows, oldest first. */
  shown: TicketView[];
  /** Live old tickets of the station, shown or not. */
  oldCount: number;
}

const createdMs = (t: KitchenTicket) => {
  const ms = Date.parse(t.createdAt);
  return Number.isFinite(ms) ? ms : 0;
};

/** Whole minutes since the ticket was made, never below 0. */
export function ticketMinutes(ticket: KitchenTicket, now: number): number {
  return Math.max(0, Math.floor((now - createdMs(ticket)) / 60_000));
}

/** The colour of a ticket's age: red from 20 minutes, amber from 10, green below. */
export function ageTone(minutes: number): 'late' | 'slow' | 'fresh' {
  return minutes >= 20 ? 'late' : minutes >= 10 ? 'slow' : 'fresh';
}

const orderOpen = (o: RestaurantOrder) => !o.deletedAt && OPEN_ORDER_STATUSES.includes(o.status);

/** The live tickets of every local order for the station (null: all), old ones only when asked. */
export function kitchenView(orders: readonly RestaurantOrder[], station: string | null, showOld: boolean, now: number): KitchenView {
  const live: TicketView[] = [];
  for (const order of orders) {
    if (!orderOpen(order)) continue;
    for (const ticket of order.kots ?? []) {
      if (ticket.status !== 'OPEN') continue;
      if (station !== null && ticket.stationId !== station) continue;
      const dishes = (order.items ?? []).filter((d) => d.kotId === ticket.id);
      live.push({
        ticket, order, dishes,
        cancelled: dishes.length > 0 && dishes.every((d) => d.status === 'VOID'),
        old: now - createdMs(ticket) > OLD_TICKET_MINUTES * 60_000,
      });
    }
  }
  const shown = live.filter((v) => showOld || !v.old);
  shown.sort((a, b) => createdMs(a.ticket) - createdMs(b.ticket) || a.ticket.kotNumber - b.ticket.kotNumber);
  return { shown, oldCount: live.filter((v) => v.old).length };
}

/**
 * Marks the given dishes ready (only those still SENT), and the ticket itself when the whole
 * ticket is meant.
 */
export function readyChange(view: Pick<TicketView, 'ticket'>, dishes: readonly OrderDish[], wholeTicket: boolean): RestaurantChange {
  const { ticket } = view;
  return {
    kots: wholeTicket ? [{ id: ticket.id, orderId: ticket.orderId, kotNumber: ticket.kotNumber, status: 'READY' }] : [],
    items: dishes.filter((d) => d.status === 'SENT')
      .map((d) => ({ id: d.id, orderId: d.orderId, productId: d.productId, quantity: d.quantity, status: 'READY' as const })),
  };
}

/**
 * Tells whether a drawing shows tickets the screen had not shown before. The first drawing, and
 * the first after the station changes, only remember what they show.
 */
export function newTicketWatcher(): (shownIds: readonly string[], station: string | null) => boolean {
  let last: Set<string> | null = null;
  let lastStation: string | null = null;
  return (shownIds, station) => {
    const fresh = last !== null && station === lastStation && shownIds.some((id) => !last!.has(id));
    last = new Set(shownIds);
    lastStation = station;
    return fresh;
  };
}
