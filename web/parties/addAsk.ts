// An ask to open the add form of the party list. The route opens the list with the form; while the
// list is already open the route does not change, so the ask reaches it here.
import { useSyncExternalStore } from 'react';

export type AddPartyType = 'CUSTOMER' | 'VENDOR' | 'BOTH';
export interface AddPartyAsk { n: number; type: AddPartyType | null }

let last: AddPartyAsk = { n: 0, type: null };
const listeners = new Set<() => void>();

export function askToAddParty(type: AddPartyType): void {
  last = { n: last.n + 1, type };
  for (const l of [...listeners]) l();
}

export function lastAddPartyAsk(): AddPartyAsk {
  return last;
}

export function useAddPartyAsk(): AddPartyAsk {
  return useSyncExternalStore((cb) => { listeners.add(cb); return () => { listeners.delete(cb); }; }, lastAddPartyAsk, lastAddPartyAsk);
}
