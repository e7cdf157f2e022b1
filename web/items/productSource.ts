// Where the code lookups read the kept items. The local store's "products" rows are read through
// this small seam, so a lookup keeps one snapshot per change of the store instead of reading and
// indexing every row on every scan.
export interface LocalRowFields {
  id?: string;
  serverId?: string | null;
  _sync?: 'pending' | 'synced' | 'error';
  _error?: string | null;
  updatedAt?: string;
  deletedAt?: string | null;
  _patch?: Record<string, unknown> | null;
  _base?: string | null;
  _delete?: boolean | null;
  imageDataUrl?: string;
  _imagePending?: boolean;
}

export interface ProductSource {
  /** Every row of the store, deleted ones included. */
  rows(): Promise<LocalRowFields[]>;
  /** A number that changes whenever the store changes; without it every lookup reads again. */
  version?(): number;
}

let source: ProductSource | null = null;

export function setProductSource(s: ProductSource | null): void {
  source = s;
}

export function productSource(): ProductSource | null {
  return source;
}
