// The day's rate board as the cloud gives it, and the copy kept on this computer so that bills
// made offline are priced from the last board read.
import { getJson } from '../../cloud/endpoints/request';
import { snapshotStore, type Snapshots } from '../../shell/state/snapshots';
import type { RateBoard } from './ornamentPricing';

const KEPT = 'metalBoard';

export interface KeptBoard { board: RateBoard; at: number }

function asBoard(v: unknown): RateBoard | null {
  const b = v as RateBoard | null;
  return b && typeof b === 'object' && Array.isArray(b.items) ? b : null;
}

export function cachedRateBoard(shop: string | null, store: Snapshots = snapshotStore): KeptBoard | null {
  const snap = store.read(shop, KEPT);
  const board = asBoard(snap?.data);
  return snap && board ? { board, at: snap.at } : null;
}

export function keepRateBoard(shop: string | null, board: RateBoard, store: Snapshots = snapshotStore): KeptBoard {
  store.write(shop, KEPT, board);
  return { board, at: Date.now() };
}

/** Today's board, kept; on any failure the kept one, or null. */
export async function loadRateBoard(shop: string | null, store: Snapshots = snapshotStore): Promise<KeptBoard | null> {
  try {
    const board = asBoard(await getJson('/metal-rates'));
    if (board) return keepRateBoard(shop, board, store);
  } catch { /* the kept board serves */ }
  return cachedRateBoard(shop, store);
}

/** The board of an earlier day (each rate the latest set on or before it); never kept. */
export async function rateBoardOn(day: string): Promise<RateBoard | null> {
  return asBoard(await getJson(`/metal-rates?on=${encodeURIComponent(day)}`));
}
