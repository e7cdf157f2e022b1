// Rows the cloud just listed, handed to the editor opened from that list: the form fills from the
// row on its first frame instead of waiting for this computer's store and the cloud to answer
// again (both are still asked, and replace the values while nothing was typed).
import type { Product } from '../product';

const MAX_ROWS = 200;
const rows = new Map<string, Product>();

/** Keeps the cloud's rows by their id; the oldest go first past the limit. */
export function handOver(list: readonly Product[]): void {
  for (const r of list) {
    if (!r || typeof r.id !== 'string') continue;
    rows.delete(r.id);
    rows.set(r.id, r);
  }
  while (rows.size > MAX_ROWS) rows.delete(rows.keys().next().value!);
}

/** The cloud's row handed over for this id, or null. */
export function handedOver(id: string): Product | null {
  return rows.get(id) ?? null;
}

/** Drops a row once it was changed here: the next opening reads afresh. */
export function forgetHandedOver(id: string): void {
  rows.delete(id);
}
