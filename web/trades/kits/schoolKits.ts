// School kits: class-wise book lists sold as one set, kept by the cloud and cached per shop on
// this computer for offline bills; the kit's lines that can be billed and the ones left out.
import { getJson } from '../../cloud/endpoints/request';
import { rupeesText, toPaise } from '../../shell/format';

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

// ---- the kit form ----

export interface KitFormLine { productId: string; name: string; quantity: string }
export interface KitForm { name: string; classLabel: string; price: string; lines: KitFormLine[] }
export interface KitBody { name: string; classLabel?: string; kitPricePaise?: number; lines: { productId: string; quantity: string }[] }

const KIT_QTY = /^\d{1,6}(?:\.\d{1,3})?$/;

export function kitFormOf(kit: SchoolKit | null): KitForm {
  if (!kit) return { name: '', classLabel: '', price: '', lines: [] };
  return {
    name: kit.name, classLabel: kit.classLabel ?? '',
    price: typeof kit.kitPricePaise === 'number' ? rupeesText(kit.kitPricePaise) : '',
    lines: kit.lines.map((l) => ({ productId: l.productId, name: (l.name ?? '').trim() || '?', quantity: l.quantity })),
  };
}

/** A kit quantity: 1-6 digits, up to 3 decimals, above zero. */
export function kitQuantityOk(text: string): boolean {
  const t = text.trim();
  return KIT_QTY.test(t) && Number(t) > 0;
}

/** The body to send, or null while the form cannot be saved (no name, no line, a bad quantity or price). */
export function kitBodyOf(f: KitForm): KitBody | null {
  const name = f.name.trim();
  const price = f.price.trim();
  if (!name || name.length > 120 || f.classLabel.trim().length > 40 || !f.lines.length) return null;
  if (f.lines.some((l) => !kitQuantityOk(l.quantity))) return null;
  if (price && toPaise(price) === null) return null;
  const body: KitBody = { name, lines: f.lines.map((l) => ({ productId: l.productId, quantity: l.quantity.trim() })) };
  if (f.classLabel.trim()) body.classLabel = f.classLabel.trim();
  if (price) body.kitPricePaise = toPaise(price)!;
  return body;
}

/** An item added from the search: quantity 1, and only once. */
export function withKitItem(f: KitForm, item: { id: string; name: string }): KitForm {
  if (f.lines.some((l) => l.productId === item.id)) return f;
  return { ...f, lines: [...f.lines, { productId: item.id, name: item.name, quantity: '1' }] };
}
