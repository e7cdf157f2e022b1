// A stand-in for the cloud and the local store, for the root's tests.
import { vi } from 'vitest';
import type { Business, RootServices, SessionView } from './services';
import type { Snapshot } from '../state/snapshots';

export function fakeServices(over: Partial<RootServices> & { sessionView?: SessionView | null } = {}) {
  let session: SessionView | null = over.sessionView === undefined ? { businessId: 'shop-1', userId: 'u1', role: 'owner' } : over.sessionView;
  const snaps = new Map<string, Snapshot>();
  let unsynced = { bills: 0, other: 0 };
  const s: RootServices & { setUnsynced: (b: number, o: number) => void; snaps: Map<string, Snapshot>; signIn: (v: SessionView) => void } = {
    session: () => session,
    ensureTenant: vi.fn(async () => false),
    listMyBusinesses: vi.fn(async (): Promise<Business[]> => [{ id: 'shop-1', tradeName: 'Asha Stores', role: 'owner', industryType: 'kirana' }]),
    getCurrentUser: vi.fn(async () => ({ name: 'Asha' })),
    rememberUserName: vi.fn(),
    rememberBusinessNames: vi.fn(),
    snapshots: {
      read: (shop, name) => snaps.get(`${shop}.${name}`) ?? null,
      write: (shop, name, data) => { snaps.set(`${shop}.${name}`, { at: Date.now(), data }); },
      forgetAll: () => snaps.clear(),
    },
    countUnsynced: vi.fn(async () => unsynced),
    wipe: vi.fn(async () => { unsynced = { bills: 0, other: 0 }; }),
    syncNow: vi.fn(async () => undefined),
    browserOnline: () => true,
    logout: vi.fn(async () => { session = null; }),
    deviceStatus: vi.fn(async () => 'active' as const),
    recordUnsentDiscarded: vi.fn(async () => ({})),
    clearResponseCache: vi.fn(),
    now: () => Date.now(),
    useShopSync: () => {},
    ...over,
    setUnsynced: (b, o) => { unsynced = { bills: b, other: o }; },
    snaps,
    signIn: (v) => { session = v; },
  };
  return s;
}
