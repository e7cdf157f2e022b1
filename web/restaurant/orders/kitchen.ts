// Sending an order's new dishes to the kitchen: one KOT per station.
import { randomUuid } from '../../cloud/ids';
import { groupNewByStation } from './rules';
import type { RestaurantChange, RestaurantOrder } from './types';

/**
 * The change that puts every dish not yet sent onto a KOT of its station. The KOTs carry no
 * number: the rule set numbers them in turn from the orders as they are when it runs, so two
 * quick sends never take the same number.
 */
export function kitchenSendChange(order: Pick<RestaurantOrder, 'id' | 'items'>, newId: () => string = randomUuid):
  RestaurantChange {
  const kots: NonNullable<RestaurantChange['kots']> = [];
  const items: NonNullable<RestaurantChange['items']> = [];
  for (const group of groupNewByStation(order.items ?? [])) {
    const kotId = newId();
    kots.push({ id: kotId, orderId: order.id, stationId: group.stationId, status: 'OPEN' });
    for (const d of group.items) items.push({ id: d.id, orderId: order.id, status: 'SENT', kotId, stationId: group.stationId });
  }
  return { kots, items };
}
