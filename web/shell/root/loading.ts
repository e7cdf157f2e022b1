// The root's loading step: check whose data this computer holds, get the shop list (from the
// snapshot at once when there is one), and decide the next state.
import { ApiError } from '../../cloud/errors';
import { OwnerMismatch, type Business, type OwnerStamp, type RootServices, type UnsyncedCounts } from './services';

export type RootState = 'loading' | 'signin' | 'firstrun' | 'held' | 'app';
export type HeldWork = { held: OwnerStamp; unsynced: UnsyncedCounts };

export const ME_FRESH_MS = 21_600_000;

export type LoadingResult =
  | { state: 'app' | 'firstrun'; businesses?: Business[]; background?: Promise<Business[]> }
  | { state: 'held'; held: HeldWork }
  | { state: 'signin'; notice?: string };

export async function loadBusinesses(s: RootServices): Promise<Business[]> {
  const list = await s.listMyBusinesses();
  const session = s.session();
  const shop = session?.businessId ?? null;
  const userId = session?.userId ?? null;
  const me = s.snapshots.read(shop, 'me');
  if (me && s.now() - me.at < ME_FRESH_MS) {
    const name = (me.data as { name?: unknown } | null)?.name;
    s.rememberUserName(userId, typeof name === 'string' ? name : null);
  } else {
    // Not waited for: the owner stamp's user name can follow a moment later.
    s.getCurrentUser().then((u) => {
      s.snapshots.write(shop, 'me', u);
      s.rememberUserName(userId, typeof u?.name === 'string' ? u.name : null);
    }, () => {});
  }
  s.snapshots.write(shop, 'businesses', list);
  return list;
}

/** What a failure of the loading step leads to. */
export function afterLoadingFailure(e: unknown, hasShop: boolean): LoadingResult {
  if (e instanceof OwnerMismatch) {
    if (e.held && e.unsynced) return { state: 'held', held: { held: e.held, unsynced: e.unsynced } };
    return { state: 'signin', notice: e.message };
  }
  if (e instanceof ApiError && e.status === 401) return { state: 'signin' };
  return { state: hasShop ? 'app' : 'firstrun' };
}

export async function runLoading(s: RootServices): Promise<LoadingResult> {
  const shop = s.session()?.businessId ?? null;
  try {
    try {
      await s.ensureTenant();
    } catch (e) {
      if (e instanceof OwnerMismatch) throw e;
    }
    let businesses: Business[] | undefined;
    let background: Promise<Business[]> | undefined;
    if (shop) {
      const snap = s.snapshots.read(shop, 'businesses');
      if (snap && Array.isArray(snap.data)) {
        businesses = snap.data as Business[];
        s.rememberBusinessNames(businesses);
        background = loadBusinesses(s);
      } else {
        businesses = await loadBusinesses(s);
      }
    }
    const state = shop ? 'app' : 'firstrun';
    return background ? { state, businesses, background } : businesses ? { state, businesses } : { state };
  } catch (e) {
    return afterLoadingFailure(e, shop !== null);
  }
}
