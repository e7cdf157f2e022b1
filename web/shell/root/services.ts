// Everything the application root needs from the cloud connection and the local store, as one
// record, so the root's state machine can be driven by a fake in tests.
import { OwnerMismatch, ensureTenant, leaveLocalData, wipeIfNothingUnsent, discardHeldWork, type LeaveAdapter, type OwnerStamp } from '../../cloud/owner';
import { countUnsynced, wipe, rememberUserName, rememberBusinessNames, type UnsyncedCounts } from '../../cloud/localdb';
import { businessName } from '../../cloud/endpoints/businesses';
import { currentSession, currentUserId, currentRole, vaultReadSettled } from '../../cloud/session';
import { listMyBusinesses, type Business } from '../../cloud/endpoints/businesses';
import { recordUnsentDiscarded } from '../../cloud/endpoints/devices';
import { getCurrentUser, logout } from '../../auth/service';
import { snapshotStore, type Snapshots } from '../state/snapshots';
import { syncNow } from '../../cloud/sync/now';
import { useSync } from '../../cloud/sync/useSync';
import { clearResponseCache } from '../../cloud/cache/responseCache';

export type { Business, OwnerStamp, UnsyncedCounts };
export { OwnerMismatch };

export type SessionView = { businessId: string | null; userId: string | null; role: string | null };

export type RootServices = {
  session: () => SessionView | null;
  ensureTenant: () => Promise<unknown>;
  listMyBusinesses: () => Promise<Business[]>;
  getCurrentUser: () => Promise<{ name?: unknown }>;
  rememberUserName: (userId: string | null, name: string | null) => void;
  rememberBusinessNames: (list: Business[]) => void;
  snapshots: Snapshots;
  countUnsynced: () => Promise<UnsyncedCounts>;
  wipe: () => Promise<void>;
  /** One sync run; rejects when it failed. */
  syncNow: () => Promise<unknown>;
  browserOnline: () => boolean;
  logout: () => Promise<void>;
  deviceStatus: () => Promise<'active' | 'signedOut'>;
  recordUnsentDiscarded: (body: Record<string, unknown>) => Promise<unknown>;
  clearResponseCache: () => Promise<void> | void;
  now: () => number;
  /** The sync loop of the open shop (a hook). */
  useShopSync: (enabled: boolean, shopKey: string | null) => void;
};

export const liveServices: RootServices = {
  session: () => {
    const s = currentSession();
    return s ? { businessId: s.businessId, userId: currentUserId(), role: currentRole() } : null;
  },
  ensureTenant: () => ensureTenant(),
  listMyBusinesses,
  getCurrentUser: () => getCurrentUser(),
  rememberUserName: (u, n) => rememberUserName(u, n),
  rememberBusinessNames: (list) => rememberBusinessNames(list.map((b) => ({ id: b.id, name: businessName(b) }))),
  snapshots: snapshotStore,
  countUnsynced,
  wipe,
  syncNow: () => syncNow(),
  browserOnline: () => (typeof navigator === 'undefined' ? true : navigator.onLine !== false),
  logout: () => logout(vaultReadSettled),
  // Asked after sign-in only: the device's line code loads then.
  deviceStatus: () => import('../../cloud/sync/device').then((m) => m.deviceStatus()),
  recordUnsentDiscarded,
  clearResponseCache: () => clearResponseCache(),
  now: () => Date.now(),
  useShopSync: (enabled, shopKey) => { useSync(enabled, shopKey); },
};

/** The local store as the leave checks see it: one push is a sync run, counted as reaching the server when it resolves. */
export function leaveAdapter(s: RootServices): LeaveAdapter {
  return {
    unsynced: () => s.countUnsynced(),
    push: async () => {
      if (!s.browserOnline()) return false;
      try { await s.syncNow(); return true; } catch { return false; }
    },
    wipe: () => s.wipe(),
  };
}

export function pushBeforeShopChange(s: RootServices, role: string | null, discard = false) {
  return leaveLocalData(leaveAdapter(s), { role, discard });
}

export function wipeIfNothingUnsentNow(s: RootServices) {
  return wipeIfNothingUnsent({ unsynced: () => s.countUnsynced(), wipe: () => s.wipe() });
}

export function discardHeld(s: RootServices, held: OwnerStamp | null) {
  return discardHeldWork({
    myShops: () => s.listMyBusinesses(),
    unsynced: () => s.countUnsynced(),
    record: (body) => s.recordUnsentDiscarded(body),
    wipe: () => s.wipe(),
  }, held);
}
