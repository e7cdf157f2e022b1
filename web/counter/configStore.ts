// Where this counter keeps its configuration (per shop, store and computer), this counter's place,
// and the refresh from the cloud that respects the busy flag.
import { ApiError } from '../cloud/errors';
import { sanitiseCounterConfig, type CounterConfig } from './config';

export type ServerState = 'unknown' | 'fresh' | 'older' | 'offline' | 'refused';

export interface StoredCounterConfig {
  config: unknown;
  version: number;
  scope: string;
  pending: unknown;
  pendingScope: 'device' | 'store';
}

function readJson(key: string): unknown {
  try {
    const raw = localStorage.getItem(key);
    return raw === null ? null : JSON.parse(raw);
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try { localStorage.setItem(key, value); } catch { /* storage full or blocked */ }
}

function readText(key: string): string | null {
  try { return localStorage.getItem(key); } catch { return null; }
}

export function configKey(shop: string | null, store: string | null, device: string): string {
  return `vq.pos.config.${shop || '-'}.${store || '-'}.${device}`;
}

export interface CounterPlace { storeId: string | null; counterName: string | null; storeName: string | null }

export function readPlace(shop: string | null): CounterPlace {
  const s = shop || '-';
  return {
    storeId: readText(`vq.pos.store.${s}`) || null,
    counterName: readText(`vq.pos.counterName.${s}`) || null,
    storeName: readText(`vq.pos.storeName.${s}`) || null,
  };
}

export function savePlace(shop: string | null, place: Partial<CounterPlace>): void {
  const s = shop || '-';
  if (place.storeId !== undefined && place.storeId !== null) write(`vq.pos.store.${s}`, place.storeId);
  if (place.counterName !== undefined && place.counterName !== null) write(`vq.pos.counterName.${s}`, place.counterName.slice(0, 40));
  if (place.storeName !== undefined && place.storeName !== null) write(`vq.pos.storeName.${s}`, place.storeName);
}

/** "Store · Counter", the counter name falling back to "Counter 1". */
export function counterChip(place: CounterPlace, fallbackName: string): string {
  return [place.storeName, place.counterName || fallbackName].filter(Boolean).join(' · ');
}

export function readStored(key: string, trade: string | null, sections: readonly string[]): StoredCounterConfig | null {
  const o = readJson(key);
  if (!o || typeof o !== 'object') return null;
  const r = o as Record<string, unknown>;
  if (typeof r.version !== 'number') return null;
  if (!sanitiseCounterConfig(r.config, trade, sections)) return null;
  return {
    config: r.config,
    version: r.version,
    scope: typeof r.scope === 'string' ? r.scope : 'default',
    pending: r.pending ?? null,
    pendingScope: r.pendingScope === 'device' ? 'device' : 'store',
  };
}

/** The stored copy (its pending copy first), else the trade defaults; cleaned for this trade. */
export function effectiveConfig(stored: StoredCounterConfig | null, trade: string | null, sections: readonly string[]): CounterConfig | null {
  const raw = stored ? (stored.pending ?? stored.config) : null;
  return sanitiseCounterConfig(raw, trade, sections);
}

export function thisDevice(rows: unknown, install: string): Record<string, unknown> | null {
  const list = Array.isArray(rows) ? rows : (rows && typeof rows === 'object' && Array.isArray((rows as { devices?: unknown }).devices) ? (rows as { devices: unknown[] }).devices : []);
  const objs = list.filter((r): r is Record<string, unknown> => Boolean(r) && typeof r === 'object');
  return objs.find((r) => r.isThisInstall === true) ?? objs.find((r) => r.deviceId === install) ?? null;
}

export interface RefreshCalls {
  devices: () => Promise<unknown>;
  stores: () => Promise<unknown>;
  config: (q: { storeId?: string; deviceId?: string }) => Promise<unknown>;
}

export interface RefreshResult { state: ServerState; error: string | null }

/** One refresh: re-reads this counter's place, then the record; storage is written as it goes. */
export async function refreshCounterConfig(shop: string | null, install: string, trade: string | null,
  sections: readonly string[], calls: RefreshCalls): Promise<RefreshResult> {
  const before = readPlace(shop);
  try {
    const row = thisDevice(await calls.devices(), install);
    if (row) {
      if (typeof row.storeId === 'string' && row.storeId && row.storeId !== before.storeId) savePlace(shop, { storeId: row.storeId });
      if (typeof row.label === 'string' && row.label && row.label.slice(0, 40) !== before.counterName) savePlace(shop, { counterName: row.label });
    }
    const storeId = readPlace(shop).storeId;
    if (storeId) {
      const reply = await calls.stores();
      const list = Array.isArray(reply) ? reply : ((reply as { items?: unknown[] } | null)?.items ?? []);
      const hit = (list as Record<string, unknown>[]).find((s) => s && s.id === storeId);
      if (hit && typeof hit.name === 'string') savePlace(shop, { storeName: hit.name });
    }
  } catch { /* the place stays as stored */ }
  const place = readPlace(shop);
  const key = configKey(shop, place.storeId, install);
  try {
    const reply = (await calls.config({ storeId: place.storeId ?? undefined, deviceId: install })) as Record<string, unknown> | null;
    const cfg = reply?.config;
    if (sanitiseCounterConfig(cfg, trade, sections) && cfg && typeof cfg === 'object') {
      const kept = readStored(key, trade, sections);
      const version = typeof reply?.version === 'number' ? reply.version : 0;
      write(key, JSON.stringify({ config: cfg, version, scope: typeof reply?.scope === 'string' ? reply.scope : 'default',
        pending: kept?.pending ?? null, pendingScope: kept?.pendingScope ?? 'store' }));
    }
    return { state: 'fresh', error: null };
  } catch (e) {
    const status = e instanceof ApiError ? e.status : undefined;
    if (status === 404) return { state: 'older', error: null };
    if (!status || status >= 500) return { state: 'offline', error: null };
    return { state: 'refused', error: e instanceof Error ? e.message : String(e) };
  }
}
