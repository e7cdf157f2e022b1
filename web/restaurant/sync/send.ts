// Sending the restaurant's unsent changes to the cloud and landing its answer. Building the batch
// and applying the answer are steps of the restaurant queue; the call itself is not, so a tap
// waits for the local store, never for the network. One call is out at a time.
import { ApiError } from '../../cloud/api';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { getMany, type LocalRow, putRows } from '../../cloud/localdb';
import { pullAgain, resetPullCursor } from '../../cloud/sync/pull';
import { registerPushStep } from '../../cloud/sync/run';
import { isReachable, platformOnline } from '../../cloud/transport';
import {
  applyRestaurantLocally, restaurantOrders, restaurantQueue, type RestaurantChange, type RestaurantOrder,
} from '../orders';
import { applyRestaurantReply, buildRestaurantBatch, type RestaurantSyncReply } from './batch';
import { keepRestaurantRefusals } from './refusals';

export interface SendResult {
  reasons: string[];
  sent: number;
}

/** Server ids of the items dishes took while the items had only local ids. */
async function productServerIds(orders: readonly RestaurantOrder[]): Promise<Map<string, string>> {
  const ids = new Set<string>();
  for (const o of orders) {
    const dirty = o._dirty ?? {};
    for (const d of o.items ?? []) if (dirty[d.id] !== undefined) ids.add(d.productId);
  }
  const list = [...ids];
  const rows = await getMany('products', list);
  const out = new Map<string, string>();
  list.forEach((id, i) => {
    const sid = rows[i]?.serverId;
    if (typeof sid === 'string' && sid && sid !== id) out.set(id, sid);
  });
  return out;
}

let sending: Promise<unknown> = Promise.resolve();

async function sendOnce(): Promise<SendResult> {
  const batch = await restaurantQueue(async () => {
    const orders = await restaurantOrders();
    const known = await productServerIds(orders);
    return buildRestaurantBatch(orders, (id) => known.get(id) ?? id);
  });
  if (batch.sent.size === 0) return { reasons: [], sent: 0 };
  const reply = ((await tradeCalls.syncRestaurant(batch.body)) ?? {}) as RestaurantSyncReply;
  const rejected = Array.isArray(reply.rejected) ? reply.rejected : [];
  await restaurantQueue(async () => {
    const changed = applyRestaurantReply(await restaurantOrders(), batch.sent, reply, new Date().toISOString());
    await putRows('restaurantOrders', changed as unknown as LocalRow[]);
  });
  // The next pull starts over, so what this computer dropped comes back as the cloud holds it.
  if (rejected.length > 0) await resetPullCursor();
  return { reasons: rejected.map((r) => String(r.reason ?? '')), sent: batch.sent.size };
}

/** One call with what waits (up to the batch limits): the reasons of whatever the cloud refused. */
export function sendRestaurantBatch(): Promise<SendResult> {
  const run = sending.then(() => sendOnce());
  sending = run.catch(() => undefined);
  return run;
}

/** The sync run's step, and the delayed send's: send, and keep whatever was refused. */
export async function pushRestaurantChanges(): Promise<SendResult> {
  const result = await sendRestaurantBatch();
  await keepRestaurantRefusals(result.reasons);
  return result;
}

/** Whether the screens should send a change at once: the browser is online and the cloud answers. */
export function canSendRestaurantNow(): boolean {
  return platformOnline() && isReachable();
}

// These failures leave the change waiting for the next sync; any other refusal is the screen's to show.
function waitsQuietly(error: unknown): boolean {
  if (!(error instanceof ApiError)) return true;
  const s = error.status;
  return s === 0 || s === 401 || s === 408 || s === 429 || s >= 500;
}

/**
 * Applies the change here, then, when asked, sends at once. Local refusals, an API refusal of the
 * call (such as 409) and the cloud's refusals of entities are thrown; the last are kept too.
 */
export async function applyRestaurantChange(change: RestaurantChange, sendNow: boolean = canSendRestaurantNow()):
  Promise<RestaurantOrder[]> {
  const rows = await applyRestaurantLocally(change);
  if (!sendNow) return rows;
  let result: SendResult;
  try {
    result = await pushRestaurantChanges();
  } catch (error) {
    if (waitsQuietly(error)) return rows;
    throw error;
  }
  try { await pullAgain(); } catch { /* the next sync pulls */ }
  if (result.reasons.length > 0) throw new Error(result.reasons.join(' · '));
  return rows;
}

export const SEND_SOON_MS = 350;
let soon: ReturnType<typeof setTimeout> | null = null;

/** Applies the change here, then sends 350 ms after the last such call: quick taps go in one call. */
export async function applyRestaurantChangeSoon(change: RestaurantChange, sendNow: boolean = canSendRestaurantNow()):
  Promise<RestaurantOrder[]> {
  const rows = await applyRestaurantLocally(change);
  if (!sendNow) return rows;
  if (soon !== null) clearTimeout(soon);
  soon = setTimeout(() => {
    soon = null;
    void pushRestaurantChanges().then(() => pullAgain()).catch(() => undefined);
  }, SEND_SOON_MS);
  return rows;
}

// Every sync run sends what waits once the restaurant's code is loaded (each restaurant screen
// loads it); the run ignores the step's failure.
registerPushStep('restaurant', pushRestaurantChanges);
