// Shared set-up of the sync tests: a signed-in shop, a scheduler whose waits pass at once, fresh
// local data and a fake cloud answering by route.
import { createScheduler } from '../scheduler';
import { resetSessionForTests, setSession } from '../session';
import { resetTransportForTests, useScheduler } from '../transport';
import { installOfflineKeep } from '../api';
import { resetLocalDbForTests, setMeta } from '../localdb';
import { tokenWith } from '../testing/fakeCloud';

export function instantScheduler() {
  let t = 0;
  return createScheduler({
    now: () => t,
    sleep: async (ms) => { t += ms; },
    setTimer: (fn, ms) => { t += ms; queueMicrotask(fn); return 0; },
    clearTimer: () => undefined,
  });
}

export function signIn(businessId = 'b1', userId = 'u1') {
  setSession({
    accessToken: tokenWith({ businessId, sub: userId, role: 'owner', ctry: 'IN' }),
    refreshToken: 'r1', expiresAt: Date.now() + 3_600_000, businessId, vaulted: false,
  });
}

export async function freshShop(businessId = 'b1') {
  await resetLocalDbForTests();
  resetTransportForTests();
  resetSessionForTests();
  useScheduler(instantScheduler());
  installOfflineKeep(null);
  signIn(businessId);
  // The owner stamp of this shop, so local writes pass the owner check.
  await setMeta('business_id', businessId);
  await setMeta('owner_user_id', 'u1');
}

export const LINE = { series: 'INVD1', numberFormat: '{SERIES}/{N:4}', fiscalYear: '2026-27', nextNumber: 1 };
