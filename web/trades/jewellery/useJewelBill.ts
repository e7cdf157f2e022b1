// The board that prices a jewellery bill: the kept one at first, today's once read, and for a
// bill dated before today the board of that day while online.
import { useEffect, useMemo, useState } from 'react';
import { cachedRateBoard, loadRateBoard, rateBoardOn, type KeptBoard } from './rateBoard';
import type { RateBoard } from './ornamentPricing';

export interface BillBoard { board: RateBoard | null; readAt: number | null }

export function useBillBoard(on: boolean, shop: string | null, billDay: string, today: string, online: boolean): BillBoard {
  const [current, setCurrent] = useState<KeptBoard | null>(() => (on ? cachedRateBoard(shop) : null));
  const [dayBoard, setDayBoard] = useState<{ day: string; board: RateBoard | null } | null>(null);
  useEffect(() => {
    if (!on) return;
    setCurrent(cachedRateBoard(shop));
    if (!online) return;
    let live = true;
    void loadRateBoard(shop).then((b) => { if (live && b) setCurrent(b); });
    return () => { live = false; };
  }, [on, shop, online]);
  const earlier = billDay < today;
  useEffect(() => {
    if (!on || !earlier || !online) return;
    let live = true;
    setDayBoard(null);
    // A failed read leaves no board for that day.
    rateBoardOn(billDay).then((b) => { if (live) setDayBoard({ day: billDay, board: b }); }, () => { if (live) setDayBoard({ day: billDay, board: null }); });
    return () => { live = false; };
  }, [on, earlier, online, billDay]);
  const board = !on ? null : !earlier || !online ? current?.board ?? null : dayBoard?.day === billDay ? dayBoard.board : null;
  const readAt = on && (!earlier || !online) ? current?.at ?? null : null;
  return useMemo(() => ({ board, readAt }), [board, readAt]);
}
