// What one send to the kitchen makes: a KOT per station with the day's next numbers, the dishes
// put on them, and a slip for each. Pure, so the screen only applies, clears and queues.
import { fill, markText } from '../../i18n/translate';
import type { KitchenPrintJob } from '../../print';
import { kotBytes } from '../tickets';
import {
  groupNewByStation, nextKotNumbers, stationFor,
  type KitchenStation, type OrderDish, type RestaurantChange, type RestaurantOrder,
} from '../orders';
import type { CourseMark } from './courseMarks';

export interface MenuLookup {
  /** The item of a dish by its server or local id. */
  item(productId: string): { categoryId?: string | null } | null;
  /** The parent of a category. */
  parentOf(categoryId: string): string | null;
}

export interface KotSendInput {
  order: RestaurantOrder;
  /** The dishes to send (not yet sent ones, or a guest's QR order). */
  dishes: readonly OrderDish[];
  /** Every local order, for the day's numbers. */
  orders: readonly RestaurantOrder[];
  stations: readonly KitchenStation[];
  menu: MenuLookup;
  /** Where the order is, in the slip's English. */
  where: string;
  now: number;
  mark: (dishId: string) => CourseMark | null;
  newId: () => string;
}

export interface KotSend {
  change: RestaurantChange;
  jobs: KitchenPrintJob[];
  numbers: number[];
  dishIds: string[];
}

/** The station a dish cooks at: its own, else its item's category (or that category's parent). */
export function dishStation(dish: Pick<OrderDish, 'stationId' | 'productId'>, stations: readonly KitchenStation[], menu: MenuLookup): string | null {
  if (dish.stationId) return dish.stationId;
  const cat = menu.item(dish.productId)?.categoryId ?? null;
  return stationFor(cat, cat ? menu.parentOf(cat) : null, stations);
}

// The slip is plain ASCII: a dot between the parts would print as "?".
function ticketNote(mark: CourseMark | null, note: string | null): string | null {
  const parts = [mark ? fill('Course {0}', [mark.course]) : null, note?.trim() || null].filter((p): p is string => Boolean(p));
  return parts.length ? parts.join(' - ') : null;
}

export function buildKotSend(input: KotSendInput): KotSend {
  const placed = input.dishes.map((d) => ({ ...d, status: 'NEW' as const, stationId: dishStation(d, input.stations, input.menu) }));
  const groups = groupNewByStation(placed);
  const numbers = nextKotNumbers(input.orders, groups.length, input.now);
  const kots: NonNullable<RestaurantChange['kots']> = [];
  const items: NonNullable<RestaurantChange['items']> = [];
  const jobs: KitchenPrintJob[] = [];
  groups.forEach((g, i) => {
    const kotId = input.newId();
    const kotNumber = numbers[i];
    kots.push({ id: kotId, orderId: input.order.id, kotNumber, stationId: g.stationId });
    for (const d of g.items) {
      items.push({ id: d.id, orderId: input.order.id, productId: d.productId, quantity: d.quantity, note: d.note, status: 'SENT', kotId, stationId: g.stationId });
    }
    const station = g.stationId ? input.stations.find((s) => s.id === g.stationId) ?? null : null;
    jobs.push({
      id: input.newId(),
      stationId: g.stationId,
      stationName: station?.name ?? null,
      label: fill('KOT {0}', [kotNumber]),
      bytes: kotBytes({
        kotNumber,
        stationName: station?.name ?? null,
        where: input.where,
        at: input.now,
        flag: input.order.guestFlag,
        items: g.items.map((d) => ({ name: d.name, qty: d.quantity, note: ticketNote(input.mark(d.id), d.note) })),
        cancelled: false,
      }),
    });
  });
  return { change: { kots, items }, jobs, numbers, dishIds: placed.map((d) => d.id) };
}

/** The slip for a sent dish that is cancelled, to the station that has it. */
export function cancelSlipJob(order: RestaurantOrder, dish: OrderDish, reason: string, stations: readonly KitchenStation[],
  where: string, now: number, id: string): KitchenPrintJob {
  const kot = order.kots.find((k) => k.id === dish.kotId);
  const station = dish.stationId ? stations.find((s) => s.id === dish.stationId) ?? null : null;
  return {
    id,
    stationId: dish.stationId,
    stationName: station?.name ?? null,
    label: markText('Cancel slip'),
    bytes: kotBytes({
      kotNumber: kot?.kotNumber ?? 0,
      stationName: station?.name ?? null,
      where,
      at: now,
      flag: null,
      items: [{ name: dish.name, qty: dish.quantity, note: reason }],
      cancelled: true,
    }),
  };
}
