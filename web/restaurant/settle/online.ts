// Settling in the cloud: one call that makes the bill or bills, takes the payment and frees the
// table. The call goes with an idempotency key, kept for as long as the request stays the same,
// so a retry after a lost answer is recognised by the cloud and bills once.
import { markText, translate } from '../../i18n/translate';
import { newIdempotencyKey } from '../../cloud/api';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { pullAgain } from '../../cloud/sync/pull';
import { restaurantOrders, type RestaurantOrder } from '../orders';
import { pushRestaurantChanges } from '../sync';
import { readSettleReply, type SettleReply } from './request';

export const NOT_SENT_YET = markText('Some changes to this order have not reached the cloud yet. Try again in a moment.');

/** The key of one settle request: the same body keeps its key, another body takes a new one. */
export interface SettleAttempt {
  key: string;
  sig: string;
}

export function attemptFor(body: Record<string, unknown>, last: SettleAttempt | null): SettleAttempt {
  const sig = JSON.stringify(body);
  return last && last.sig === sig ? last : { key: newIdempotencyKey(), sig };
}

const unsent = (o: RestaurantOrder | undefined) => Object.keys(o?._dirty ?? {}).length > 0;

/**
 * Posts the settle. The cloud bills what it holds, so this computer's unsent changes to the order
 * go first; the pull afterwards brings the order back billed (its failure is left to the next sync).
 */
export async function settleOnline(order: RestaurantOrder, body: Record<string, unknown>, key: string): Promise<SettleReply> {
  const find = async () => (await restaurantOrders()).find((o) => o.id === order.id);
  if (unsent(await find())) {
    await pushRestaurantChanges();
    if (unsent(await find())) throw new Error(translate(NOT_SENT_YET));
  }
  const reply = readSettleReply(await tradeCalls.settleRestaurantOrder(order.serverId || order.id, body, { key }));
  try { await pullAgain(); } catch { /* the next sync pulls */ }
  return reply;
}
