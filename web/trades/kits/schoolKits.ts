// School kits: class-wise book lists sold as one set, kept by the cloud and cached per shop on
// this computer for offline bills; the kit's lines that can be billed and the ones left out.
import { getJson } from '../../cloud/endpoints/request';

export interface KitLine { productId: string; name?: string | null; quantity: string; available?: boolean }
export interface SchoolKit { id: string; name: string; classLabel?: string | null; kitPricePaise?: number | null; lines: KitLine[] }

const keyOf = (shop: string) => `vq.kits.${shop}`;

function kitsOf(v: unknown): SchoolKit[] | null {
  const list = Array.isArray(v) ? v : (v as { items?: unknown } | null)?.items;
  if (!Array.isArray(list)) return null;
  return list.filter((k): k is SchoolKit => Boolean(k) && typeof k === 'object' && typeof (k as SchoolKit).id === 'string'
    && typeof (k as SchoolKit).name === 'string' && Array.isArray((k as SchoolKit).lines));
}

export function cachedKits(shop: string | null | undefined, storage: Storage = localStorage): SchoolKit[] | null {
  if (!shop) return null;
  try {
    const raw = storage.getItem(keyOf(shop));
    return raw ? kitsOf(JSON.parse(raw)) : null;
  } catch { return null; }
}

/** The cloud's kits, cached while the same shop is signed in; on failure the cached list. */
export async function refreshKits(shop: string, stillShop: () => string | null, read: () => Promise<unknown> = () => getJson('/stationery/kits'),
  storage: Storage = localStorage): Promise<SchoolKit[] | null> {
  let kits: SchoolKit[] | null;
  try { kits = kitsOf(await read()); } catch { return cachedKits(shop, storage); }
  if (!kits) return cachedKits(shop, storage);
  if (stillShop() === shop) {
    try { storage.setItem(keyOf(shop), JSON.stringify(kits)); } catch { /* a full store keeps the old copy */ }
  }
  return kits;
}

/** The lines the cloud says can be sold now, and the names of the others. */
export function kitParts(kit: SchoolKit): { ready: KitLine[]; missing: string[] } {
  const ready = kit.lines.filter((l) => l.available !== false);
  const missing = kit.lines.filter((l) => l.available === false).map((l) => (l.name ?? '').trim() || '?');
  return { ready, missing };
}
