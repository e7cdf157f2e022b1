// The app lock's part in the root: a slot the lock module fills when it is present. Until then
// nothing is ever locked and signing in or out has no lock records to touch.
export type AppLockHooks = {
  isLocked: (userId: string | null) => boolean;
  setLocked: (locked: boolean) => void;
  markSignedIn: () => void;
  signOutStep: (userId: string | null) => void;
  subscribe: (listener: () => void) => () => void;
};

export const appLockHooks: AppLockHooks = {
  isLocked: () => false,
  setLocked: () => {},
  markSignedIn: () => {},
  signOutStep: () => {},
  subscribe: () => () => {},
};

export function installAppLock(hooks: Partial<AppLockHooks>): void {
  Object.assign(appLockHooks, hooks);
}
