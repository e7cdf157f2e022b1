// The counter's ornament lines: priced from the rate board kept on this computer (today's once
// read), the break-up beside the item's name, and a line that cannot be priced held back.
import { useCallback, useEffect } from 'react';
import { formatMoney, formatDateTime, dateText, istDay } from '../shell/format';
import { jewelBillState, type JewelLineState } from '../trades/jewellery/billRules';
import { isJewelStaff, jewelUnitPrice } from '../trades/jewellery/ornamentPricing';
import type { Product } from '../items/product';
import { useBillBoard } from '../trades/jewellery/useJewelBill';
import type { CartLine, CounterCart } from './cart';

const PRICE_KEYS = ['ratePaise', 'metalPaise', 'makingPaise', 'stonePaise', 'wastagePaise', 'makingDiscPaise'] as const;

/** A cart line with its ornament price, break-up and hold in place; the same line when nothing changes. */
export function ornamentLine(l: CartLine, s: JewelLineState): CartLine {
  const n: CartLine = { ...l, item: { ...l.item, priceIncludesTax: false } };
  const fields: Record<string, unknown> = { ...(l.tradeFields ?? {}) };
  for (const k of PRICE_KEYS) delete fields[k];
  if (s.priced.ok) {
    const p = s.priced.price;
    n.unitPricePaise = p.unitPricePaise;
    for (const k of PRICE_KEYS) fields[k] = p[k];
  } else delete n.unitPricePaise;
  if (Object.keys(fields).length) n.tradeFields = fields; else delete n.tradeFields;
  n.detail = s.note;
  if (s.warn) n.blocked = s.note; else delete n.blocked;
  return JSON.stringify(n) === JSON.stringify(l) ? l : n;
}

export function useCounterJewellery(on: boolean, shop: string | null, online: boolean, role: string | null | undefined, capBps: number | null,
  cart: CounterCart, setCart: (fn: (c: CounterCart) => CounterCart) => void): (p: Product) => number | null {
  const today = istDay();
  const board = useBillBoard(on, shop, today, today, online);
  const sig = cart.lines.map((l) => `${l.key}:${l.quantity}:${JSON.stringify(l.tradeFields ?? null)}`).join('|');
  useEffect(() => {
    if (!on) return;
    setCart((c) => {
      const state = jewelBillState({
        lines: c.lines.map((l) => ({ key: l.key, productFields: l.item.tradeFields ?? null, lineFields: l.tradeFields ?? null, unit: l.item.unit, qty: l.quantity })),
        billDay: today, today, board: board.board, boardReadAt: board.readAt, online, isStaff: isJewelStaff(role), capBps,
        money: formatMoney, moment: (ms) => formatDateTime(ms).replace(/,? ?\d{4}/, ''), day: dateText,
      });
      let changed = false;
      const lines = c.lines.map((l) => {
        const s = state.lines.get(l.key);
        const out = s ? ornamentLine(l, s) : l;
        if (out !== l) changed = true;
        return out;
      });
      return changed ? { ...c, lines } : c;
    });
  }, [on, sig, board, online, role, capBps, today]); // eslint-disable-line react-hooks/exhaustive-deps
  // A tile shows an ornament at the day's rate; other items (and ornaments that do not price) at their own price.
  return useCallback((p: Product) => {
    const own = typeof p.sellingPricePaise === 'number' ? p.sellingPricePaise : null;
    return on ? jewelUnitPrice(p.tradeFields ?? null, p.unit, board.board) ?? own : own;
  }, [on, board]);
}
