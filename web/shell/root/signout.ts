// The two ways out: the local sign-out (no questions) and the counter's checked sign-out, which
// never loses unsent bills without the owner's yes.
import { translateWith } from '../../i18n/translate';
import { removeKeysStarting } from '../state/snapshots';
import { pushBeforeShopChange, wipeIfNothingUnsentNow, type RootServices } from './services';
import type { LeaveCheck } from '../../cloud/owner';
import { appLockHooks } from '../../auth/lock/appLock';
import { resetPalette } from '../look/theme';
import type { Dialogs } from '../kit/dialogs';

export const APPLOCK_PENDING_PREFIX = 'morvanta.applock.pending.v1.';
export const TRADE_KEY = 'morvanta.trade';

/** Signs out on this computer at once; the wipe and the server call run on their own. */
export function signOutLocally(s: RootServices, afterwards: () => void): void {
  const userId = s.session()?.userId ?? null;
  try { appLockHooks.signOutStep(userId); } catch { /* the lock records are best effort */ }
  removeKeysStarting(APPLOCK_PENDING_PREFIX);
  void wipeIfNothingUnsentNow(s).catch(() => {});
  void s.logout().catch(() => {});
  void Promise.resolve(s.clearResponseCache()).catch(() => {});
  s.snapshots.forgetAll();
  removeKeysStarting('vq.services.');
  try { localStorage.removeItem(TRADE_KEY); } catch { /* blocked */ }
  resetPalette(null);
  afterwards();
}

export function unsentWorkMessage(r: Extract<LeaveCheck, { ok: false }>): string {
  const { bills, other } = r.unsynced;
  return r.reachedServer
    ? translateWith('The server has not accepted {0} bill(s) and {1} other record(s). Fix or remove them first — see the notice at the top.', bills, other)
    : translateWith('You have {0} bill(s) and {1} other record(s) not yet sent — connect to the internet first.', bills, other);
}

/** The counter's sign-out: true when it signed out. */
export async function signOutChecked(s: RootServices, dialogs: Dialogs, afterwards: () => void): Promise<boolean> {
  const role = s.session()?.role ?? null;
  const first = await pushBeforeShopChange(s, role);
  if (!first.ok) {
    const text = unsentWorkMessage(first);
    if (!first.canDiscard) {
      await dialogs.tell(text);
      return false;
    }
    const yes = await dialogs.ask(translateWith('{0} You own this shop: discard them and sign out anyway? They will be deleted from this computer for good.', text));
    if (!yes) return false;
    const again = await pushBeforeShopChange(s, role, true);
    if (!again.ok) return false;
  }
  signOutLocally(s, afterwards);
  return true;
}
