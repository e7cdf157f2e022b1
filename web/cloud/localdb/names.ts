// Whose records the local database holds: the signed-in user and shop, with their names as last seen.
import { currentBusinessId, currentUserId } from '../session';
import type { CurrentOwner } from './schema';

const businessNames = new Map<string, string>();
const userNames = new Map<string, string>();

export function rememberBusinessNames(list: ReadonlyArray<{ id?: unknown; name?: unknown }>): void {
  for (const b of list) {
    if (b && b.id !== undefined && b.id !== null && typeof b.name === 'string' && b.name !== '') {
      businessNames.set(String(b.id), b.name);
    }
  }
}

export function rememberUserName(userId: string | null | undefined, name: string | null | undefined): void {
  if (!userId || !name) return;
  userNames.set(userId, name);
}

export function currentOwner(): CurrentOwner {
  const userId = currentUserId();
  const businessId = currentBusinessId();
  return {
    userId,
    businessId,
    name: businessId ? businessNames.get(businessId) ?? null : null,
    userName: userId ? userNames.get(userId) ?? null : null,
  };
}

export function forgetNames(): void {
  businessNames.clear();
  userNames.clear();
}
