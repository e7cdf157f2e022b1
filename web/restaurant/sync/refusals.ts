// Changes the cloud would not take, kept with their reasons until someone has seen them.
import { meta, setMeta } from '../../cloud/localdb';
import { restaurantQueue } from '../orders';

export const REFUSALS_KEY = 'restaurant_refusals_v1';
export const KEPT_REFUSALS = 20;

export interface KeptRefusal {
  at: string;
  reason: string;
}

const listeners = new Set<() => void>();

export function onRestaurantRefusals(listener: () => void): () => void {
  listeners.add(listener);
  return () => { listeners.delete(listener); };
}

function told(): void {
  for (const l of [...listeners]) {
    try { l(); } catch { /* one broken listener must not stop the others */ }
  }
}

function isKept(v: unknown): v is KeptRefusal {
  return Boolean(v) && typeof (v as KeptRefusal).reason === 'string' && typeof (v as KeptRefusal).at === 'string';
}

/** The kept refusals, newest first. */
export async function restaurantRefusals(): Promise<KeptRefusal[]> {
  const kept = await meta<unknown>(REFUSALS_KEY);
  return Array.isArray(kept) ? kept.filter(isKept) : [];
}

/** Keeps the reasons as the newest entries, the 20 newest in all. */
export async function keepRestaurantRefusals(reasons: readonly string[], now: Date = new Date()): Promise<void> {
  const fresh = reasons.map((r) => String(r ?? '').trim()).filter((r) => r !== '');
  if (fresh.length === 0) return;
  await restaurantQueue(async () => {
    const at = now.toISOString();
    const next = [...fresh.map((reason) => ({ at, reason })), ...await restaurantRefusals()].slice(0, KEPT_REFUSALS);
    await setMeta(REFUSALS_KEY, next);
  });
  told();
}

export async function clearRestaurantRefusals(): Promise<void> {
  await restaurantQueue(() => setMeta(REFUSALS_KEY, []));
  told();
}
