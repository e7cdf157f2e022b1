// The app lock as the root sees it: filling the root's lock slot, the hook and the screen.
import { installAppLock } from './appLock';
import { isLocked, markSignedIn, onLockChange, setLocked } from './record';
import { resetAppLockOnSignOut } from './serverCopy';

installAppLock({ isLocked, setLocked, markSignedIn: () => markSignedIn(), signOutStep: resetAppLockOnSignOut, subscribe: onLockChange });

export { useAppLock } from './useAppLock';
