// Emptying the local database and the shop's browser storage for a new owner.
import { INSTALL_ID_KEY } from '../ids';
import { bump, cachedAt, cachedLists } from './changes';
import { COUNT_FIGURES, KEEP_STORES, localDb, META, type MetaEntry, STORES } from './schema';

export const SHOP_STORAGE_PREFIXES: readonly string[] = [
  'vq-unsent-invoice', 'morvanta.billingPrefs', 'morvanta.invoiceRoundOff', 'morvanta.counterShift', 'vq.w5h.offers',
  'vq.w5f.count.', 'vq.guide.queue', 'vq.recentSearches', 'morvanta.godown.', 'morvanta.hsnDigits', 'vq.snap.',
  'vq.services.', 'vq.kits.', 'vq.tds.payer.', 'morvanta.gstRateNotices.v1', 'morvanta.partyRules',
  'morvanta.tradePrefs', 'morvanta.suggestedTerms.', 'morvanta.barcodeAnswer', 'morvanta.vehicleList.v1', 'vq.pos.',
  'vq.floor.', 'vq.cash-open.', 'vq.held-bills.', 'vq.rest.course.',
];
export const SHOP_SESSION_PREFIXES: readonly string[] = ['vq.parked-bill:'];

const wipeListeners = new Set<() => void>();
let responseCacheEmptier: (() => Promise<void> | void) | null = null;

export function onWipe(listener: () => void): void {
  wipeListeners.add(listener);
}

/** The response cache registers how to empty itself on a wipe. */
export function setResponseCacheEmptier(fn: (() => Promise<void> | void) | null): void {
  responseCacheEmptier = fn;
}

export function forgetShopStorage(storage: Storage = localStorage, prefixes: readonly string[] = SHOP_STORAGE_PREFIXES): void {
  try {
    const doomed: string[] = [];
    for (let i = 0; i < storage.length; i += 1) {
      const k = storage.key(i);
      if (k !== null && prefixes.some((p) => k.startsWith(p))) doomed.push(k);
    }
    for (const k of doomed) {
      try { storage.removeItem(k); } catch { /* blocked */ }
    }
  } catch {
    /* storage unavailable */
  }
}

export async function wipe(): Promise<void> {
  const db = await localDb();
  const tx = db.transaction([...STORES, ...KEEP_STORES, COUNT_FIGURES, META], 'readwrite');
  const metaStore = tx.objectStore(META);
  // The install id names this computer, not the shop: it outlives every wipe.
  const id = (await metaStore.get(INSTALL_ID_KEY)) as MetaEntry | undefined;
  await Promise.all([...[...STORES, ...KEEP_STORES, COUNT_FIGURES].map((s) => tx.objectStore(s).clear()), metaStore.clear(),
    ...(id ? [metaStore.put(id)] : []), tx.done]);
  cachedLists.clear();
  cachedAt.clear();
  for (const l of [...wipeListeners]) l();
  forgetShopStorage(localStorage, SHOP_STORAGE_PREFIXES);
  try { forgetShopStorage(sessionStorage, SHOP_SESSION_PREFIXES); } catch { /* unavailable */ }
  if (responseCacheEmptier) {
    try { await responseCacheEmptier(); } catch { /* the cache is only a cache */ }
  }
  for (const s of STORES) bump(s);
}

export function forgetWipeHooks(): void {
  wipeListeners.clear();
  responseCacheEmptier = null;
}
