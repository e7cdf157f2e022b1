// Two one-slot hooks an open bill fills: "is a bill on screen" (updates wait) and the
// navigation guard (the bill decides whether leaving is fine).
import type { Route } from './route';

type BillCheck = () => boolean;
type NavigationGuard = (route: Route) => boolean;

let billCheck: BillCheck | null = null;
let navGuard: NavigationGuard | null = null;

export function setBillOnScreenCheck(check: BillCheck | null): void {
  billCheck = check;
}

export function isBillOnScreen(): boolean {
  if (!billCheck) return false;
  try {
    return billCheck();
  } catch {
    // Unsure means a bill may be open: hold the update back.
    return true;
  }
}

export function setNavigationGuard(guard: NavigationGuard | null): void {
  navGuard = guard;
}

/** True when the guard took the navigation over; the caller then does not navigate. */
export function askNavigationGuard(route: Route): boolean {
  return navGuard ? navGuard(route) : false;
}
