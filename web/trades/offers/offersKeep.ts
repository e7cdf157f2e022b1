// The shop's offers kept on this computer for offline bills, and the cloud calls of the offers.
// One copy per shop: keyed by the shop and stamped with it, so a copy never serves another shop,
// and the key's prefix is among those a sign-out wipes.
import { getJson, p, query } from '../../cloud/endpoints/request';
import type { Coupon, LoyaltyBalance, LoyaltySettings, OffersCache, Scheme } from './offers';

export const OFFERS_KEY = 'vq.w5h.offers';
const keyOf = (shop: string) => `${OFFERS_KEY}.${shop}`;

type Kept = OffersCache & { shop: string };

const listOf = <T>(v: unknown): T[] => {
  const items = (v as { items?: unknown } | null)?.items;
  return Array.isArray(items) ? items as T[] : [];
};

export function readOffers(shop: string | null | undefined, storage: Storage = localStorage): OffersCache | null {
  if (!shop) return null;
  try {
    const raw = storage.getItem(keyOf(shop));
    if (!raw) return null;
    const v = JSON.parse(raw) as Partial<Kept>;
    if (v.shop !== shop || !Array.isArray(v.schemes) || !Array.isArray(v.coupons)) return null;
    return { schemes: v.schemes, coupons: v.coupons, loyalty: v.loyalty ?? null, savedAt: String(v.savedAt ?? '') };
  } catch { return null; }
}

function keep(shop: string, c: OffersCache, storage: Storage): void {
  try { storage.setItem(keyOf(shop), JSON.stringify({ ...c, shop } satisfies Kept)); } catch { /* a full store keeps the old copy */ }
}

export interface OffersCloud {
  schemes(): Promise<unknown>;
  coupons(): Promise<unknown>;
  loyaltySettings(): Promise<unknown>;
}

export const offersCloud: OffersCloud = {
  schemes: () => getJson('/offers/schemes'),
  coupons: () => getJson('/offers/coupons'),
  loyaltySettings: () => getJson('/loyalty/settings'),
};

/**
 * Reads the three lists together and keeps them. When the schemes fail the kept copy stands; a
 * coupon list or settings that fail keep what was kept before (none when nothing was), so an
 * offline counter still knows a coupon it once read.
 */
export async function refreshOffers(shop: string, cloud: OffersCloud = offersCloud, storage: Storage = localStorage,
  now = () => new Date()): Promise<OffersCache | null> {
  const [s, c, l] = await Promise.allSettled([cloud.schemes(), cloud.coupons(), cloud.loyaltySettings()]);
  const before = readOffers(shop, storage);
  if (s.status === 'rejected') return before;
  const loyalty = l.status === 'fulfilled'
    ? (l.value && typeof l.value === 'object' ? l.value as LoyaltySettings : null)
    : before?.loyalty ?? null;
  const fresh: OffersCache = {
    schemes: listOf<Scheme>(s.value), coupons: c.status === 'fulfilled' ? listOf<Coupon>(c.value) : before?.coupons ?? [], loyalty, savedAt: now().toISOString(),
  };
  keep(shop, fresh, storage);
  return fresh;
}

export function checkCoupon(code: string, basePaise: number, contactId: string | null | undefined, signal?: AbortSignal): Promise<unknown> {
  return getJson(`/offers/coupons/check${query({ code, basePaise, contactId: contactId ?? undefined })}`, { signal });
}

export function loyaltyBalance(contactId: string, signal?: AbortSignal): Promise<LoyaltyBalance> {
  return getJson<LoyaltyBalance>(p`/loyalty/customers/${contactId}`, { signal });
}
