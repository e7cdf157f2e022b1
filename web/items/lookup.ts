// Code lookups in the local store: they work offline and read only the kept items. A snapshot of
// the rows (and so the code index built over it) is kept until the store changes.
import { allRaw, versionOf } from '../cloud/localdb';
import { matchCodeOrName, matchProductCode, matchScaleCode, readScaleLayout, type ScaleHit } from './codes';
import type { Product } from './product';
import { productSource, type ProductSource } from './productSource';

const LOCAL_PRODUCTS: ProductSource = {
  rows: () => allRaw('products'),
  version: () => versionOf('products'),
};

type View = 'all' | 'synced' | 'sale' | 'saleSynced';
const snapshots = new Map<View, { version: number; source: ProductSource; rows: Product[] }>();

function isSynced(r: Product): boolean {
  return r._sync === 'synced' || Boolean(r.serverId);
}

async function rowsOf(view: View): Promise<Product[]> {
  const src = productSource() ?? LOCAL_PRODUCTS;
  const version = src.version?.();
  const kept = snapshots.get(view);
  if (version !== undefined && kept && kept.version === version && kept.source === src) return kept.rows;
  const raw = (await src.rows()) as Product[];
  const synced = view === 'synced' || view === 'saleSynced';
  const sale = view === 'sale' || view === 'saleSynced';
  const rows = raw.filter(
    (r) => !r.deletedAt && (!synced || isSynced(r)) && (!sale || (r.isActive !== false && r.notForSale !== true)),
  );
  if (version !== undefined) snapshots.set(view, { version, source: src, rows });
  return rows;
}

export async function productByCode(code: string, syncedOnly = false): Promise<Product | null> {
  try {
    return matchProductCode(await rowsOf(syncedOnly ? 'synced' : 'all'), code);
  } catch {
    return null;
  }
}

export async function productByScaleCode(code: string, syncedOnly = false): Promise<ScaleHit | null> {
  try {
    return matchScaleCode(await rowsOf(syncedOnly ? 'saleSynced' : 'sale'), code, readScaleLayout());
  } catch {
    return null;
  }
}

export async function productByCodeOrName(text: string, syncedOnly = false): Promise<Product | null> {
  try {
    return matchCodeOrName(await rowsOf(syncedOnly ? 'saleSynced' : 'sale'), text);
  } catch {
    return null;
  }
}

export function forgetLookupSnapshots(): void {
  snapshots.clear();
}
