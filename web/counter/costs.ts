// Whether the person at the counter may see cost prices. Desk screens leave a cost field out of
// the page altogether while this is set (hiding it by style alone would still put it in the page).
import { useSyncExternalStore } from 'react';

let hidden = true;
const listeners = new Set<() => void>();

export function setCostPricesHidden(flag: boolean): void {
  if (flag === hidden) return;
  hidden = flag;
  for (const l of [...listeners]) l();
}

export function costPricesHidden(): boolean {
  return hidden;
}

export function useCostPricesHidden(): boolean {
  return useSyncExternalStore((cb) => { listeners.add(cb); return () => { listeners.delete(cb); }; }, costPricesHidden, () => true);
}
