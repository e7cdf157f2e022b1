// Single values kept in the local database's meta store.
import { localDb, META, type MetaEntry } from './schema';

// Trade queues kept as one meta value each: {v: 1, shops: {<shop>: {pending: [...]}}}.
export const DELIVERY_MARKS_KEY = 'delivery_marks_v1';
export const RX_PHOTOS_KEY = 'rx_photos_v1';

export async function meta<T = unknown>(key: string): Promise<T | undefined> {
  const entry = (await (await localDb()).get(META, key)) as MetaEntry | undefined;
  return entry?.value as T | undefined;
}

export async function setMeta(key: string, value: unknown): Promise<void> {
  await (await localDb()).put(META, { key, value } satisfies MetaEntry);
}

/** Whether a stored trade queue holds anything waiting to be sent, for any shop. */
export function queueHoldsPending(value: unknown): boolean {
  let v = value;
  if (typeof v === 'string') {
    try { v = JSON.parse(v); } catch { return false; }
  }
  const shops = (v as { shops?: unknown } | null | undefined)?.shops;
  if (!shops || typeof shops !== 'object') return false;
  return Object.values(shops as Record<string, { pending?: unknown }>).some((s) => Array.isArray(s?.pending) && s.pending.length > 0);
}
