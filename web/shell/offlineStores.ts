// Joins the offline keep and the response cache to the API client, the sync run and the local
// database's wipe, once per page.
import { installLookStamp, installOfflineKeep, sendQueuedWrite } from '../cloud/api';
import { allRaw, DELIVERY_MARKS_KEY, meta, onWipe, pending, queueHoldsPending, RX_PHOTOS_KEY, setResponseCacheEmptier } from '../cloud/localdb';
import { currentBusinessId } from '../cloud/session';
import { registerPushStep } from '../cloud/sync/run';
import { clearResponseCache, responseCache } from '../cloud/cache/responseCache';
import { bumpLookStamp, isLookChanging } from '../cloud/cache/lookStamp';
import { installPageCache } from '../print/delivery';
import { configureKeep, dropKeep, flushKeep, queueWrite, readKept } from '../cloud/keep/keep';
import { isKeptReadPath, isQueueableWrite } from '../cloud/keep/rules';
import { localKeepStorage } from '../cloud/keep/store';

export function installOfflineStores(): void {
  configureKeep({ storage: localKeepStorage });
  installOfflineKeep({ isKeptReadPath, readKept, isQueueableWrite, queueWrite });
  installLookStamp({ isLookChanging, raise: (shop) => bumpLookStamp(shop) });
  registerPushStep('deliveryMarks', onceQueued(DELIVERY_MARKS_KEY, () => import('../trades/delivery/marks').then((m) => m.sendDeliveryMarks())));
  registerPushStep('offlineKeep', () => flushKeep(currentBusinessId(), sendQueuedWrite));
  // The queued prescription photos go once their bills are in the cloud.
  registerPushStep('rxPhotos', onceQueued(RX_PHOTOS_KEY, () => import('../trades/pharmacy/rxPhotos').then((m) => m.sendRxPhotos())));
  registerPushStep('restaurant', () => restaurantLeftovers());
  onWipe(dropKeep);
  setResponseCacheEmptier(clearResponseCache);
  const cache = responseCache();
  installPageCache({
    get: (shop, key, opts) => cache.get(shop, key, opts),
    put: async (shop, key, value, opts) => { await cache.put(shop, key, value, opts); },
  });
}

/**
 * A trade queue's sender, whose code is read only once its stored queue holds something: a shop
 * that never queued any does not fetch it on every run (nor while its first desk opens).
 */
export function onceQueued(key: string, send: () => Promise<unknown>, read: (key: string) => Promise<unknown> = meta): () => Promise<unknown> {
  let loaded = false;
  return async () => {
    if (!loaded && !queueHoldsPending(await read(key))) return 0;
    loaded = true;
    return send();
  };
}

/**
 * Restaurant work left by an earlier session goes on the first run: unsent changes, and a settle a
 * restart cut short (its order is marked, not changed, so it owes the cloud nothing yet). The
 * restaurant's code is read only when some waits; its screens register the full step once loaded.
 */
export async function restaurantLeftovers(
  send: () => Promise<unknown> = () => import('../restaurant/settle/offline').then((m) => m.sendRestaurantWork()),
): Promise<boolean> {
  const owed = (await pending('restaurantOrders')).length > 0;
  if (!owed && !(await allRaw('restaurantOrders')).some((o) => o._settle && !o.deletedAt)) return false;
  await send();
  return true;
}
