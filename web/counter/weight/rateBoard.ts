// The shop's metal rate board as this computer last read it, so ornaments can be priced offline,
// and the read of the day's board from the cloud. A lost copy is only read again.
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import type { BoardRate, RateBoard } from '../../trades/jewellery/ornamentPricing';

export const RATE_BOARD_PREFIX = 'vq.rateBoard.';

export interface KeptRateBoard {
  board: RateBoard;
  /** When it was read, in ms. */
  at: number;
}

function rates(v: unknown, day: string): BoardRate[] {
  if (!Array.isArray(v)) return [];
  return v.flatMap((r) => {
    const o = r as Record<string, unknown> | null;
    if (!o || typeof o.metal !== 'string' || typeof o.purity !== 'string') return [];
    const rate = o.ratePerGramPaise;
    if (typeof rate !== 'number' || !Number.isInteger(rate) || rate < 1) return [];
    return [{ metal: o.metal, purity: o.purity, ratePerGramPaise: rate, rateDay: typeof o.rateDay === 'string' ? o.rateDay : day }];
  });
}

/** A board as the cloud sends it; none when it holds no selling rate. */
export function readRateBoard(raw: unknown): RateBoard | null {
  const o = raw as Record<string, unknown> | null;
  if (!o || typeof o !== 'object') return null;
  const day = typeof o.day === 'string' ? o.day : '';
  const items = rates(o.items, day);
  if (!items.length) return null;
  return { day, items, buyingItems: rates(o.buyingItems, day), bullionItems: rates(o.bullionItems, day) };
}

export function cachedRateBoard(shop: string | null): KeptRateBoard | null {
  if (!shop) return null;
  try {
    const raw = localStorage.getItem(RATE_BOARD_PREFIX + shop);
    if (!raw) return null;
    const kept = JSON.parse(raw) as { board?: unknown; at?: unknown };
    const board = readRateBoard(kept.board);
    return board && typeof kept.at === 'number' ? { board, at: kept.at } : null;
  } catch {
    return null;
  }
}

export function saveRateBoard(shop: string | null, kept: KeptRateBoard): void {
  if (!shop) return;
  try {
    localStorage.setItem(RATE_BOARD_PREFIX + shop, JSON.stringify(kept));
  } catch {
    /* the board is read again next time */
  }
}

/** The board from the cloud when it gives one (and kept), else the kept one, else none. */
export async function loadRateBoard(shop: string | null, now: () => number = Date.now): Promise<KeptRateBoard | null> {
  try {
    const board = readRateBoard(await tradeCalls.getMetalRates());
    if (board) {
      const kept = { board, at: now() };
      saveRateBoard(shop, kept);
      return kept;
    }
  } catch {
    /* offline or refused: the kept board stands */
  }
  return cachedRateBoard(shop);
}
