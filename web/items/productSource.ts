// Where the code lookups read the kept items. The local store's "products" rows are read through
// this small seam, so a lookup keeps one snapshot per change of the store instead of reading and
// indexing every row on every scan.
import type { LocalRow } from '../cloud/localdb';
/** The local database's own fields of a row, each of them optional on an item record. */
export type LocalRowFields = Partial<Pick<LocalRow, 'id' | 'serverId' | '_sync' | '_error' | 'updatedAt' | 'deletedAt' | '_patch' | '_base'
  | '_delete' | 'imageDataUrl' | '_imagePending'>>;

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
