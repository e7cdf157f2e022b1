// What the start begins before the rest of the main chunk is evaluated (openEarly.ts, imported first
// by main.tsx): the local database starts opening and the offline stores' chunk starts loading
// while that code still runs, rather than after it. Boot then reads the kept records and joins the
// stores as before, and finds the open under way and the chunk fetched. The customer window opens
// neither.
import { localDb } from '../../cloud/localdb/schema';

export function isCustomerWindow(search: string): boolean {
  return new URLSearchParams(search).get('app') === 'customer';
}

export function startEarly(search: string, open: () => Promise<unknown> = localDb,
  fetchStores: () => Promise<unknown> = () => import('../offlineStores')): void {
  if (isCustomerWindow(search)) return;
  // A failure here is boot's to meet: it asks for the same open and the same chunk again.
  open().catch(() => undefined);
  fetchStores().catch(() => undefined);
}
