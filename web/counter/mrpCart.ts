// A regular customer's discount on MRP at the counter, worked by the same rule as the invoice
// editor: each medicine line once, priced GST-inclusive at the MRP less the customer's percent.
import { useEffect, useRef } from 'react';
import { toPaise } from '../shell/format';
import { mrpPrices, type MrpRow } from '../trades/pharmacy/billChecks';
import { mrpDiscountOf } from '../trades/pharmacy/medicineRules';
import { knownBatches } from './batchMemory';
import type { CartLine, CounterCart } from './cart';

function lineMrp(l: CartLine): number | null {
  const batches = l.item.serverId ? knownBatches(l.item.serverId) : undefined;
  const batch = l.batchId ? batches?.find((b) => b.id === l.batchId) : undefined;
  const mrp = typeof batch?.mrpPaise === 'number' ? batch.mrpPaise : l.item.mrpPaise;
  return typeof mrp === 'number' && mrp > 0 ? mrp : null;
}

/** The cart lines that take the customer's MRP discount now, as the editor's rule sees them. */
export function cartMrpRows(lines: readonly CartLine[]): MrpRow<string>[] {
  return lines.map((l) => ({
    key: l.key, hasItem: true, ownUnit: true, typedPrice: l.unitPricePaise === undefined ? '' : String(l.unitPricePaise), discount: '', discountPct: '',
    schedule: l.item.drugSchedule, mrpPaise: lineMrp(l),
    batchesRead: !l.item.tracksBatches || (l.item.serverId ? knownBatches(l.item.serverId) !== undefined : false),
  }));
}

/** Applies the chosen customer's MRP discount to a chemist's cart; answers the percent (0 when none). */
export function useCounterMrpDiscount(on: boolean, customer: { tradeFields?: unknown } | null, cart: CounterCart,
  setCart: (fn: (c: CounterCart) => CounterCart) => void): number {
  const pct = on ? mrpDiscountOf(customer) : 0;
  const done = useRef(new Set<string>());
  const sig = cart.lines.map((l) => `${l.key}:${l.unitPricePaise ?? ''}:${l.batchId ?? ''}`).join('|');
  useEffect(() => {
    if (pct <= 0) return;
    const due = mrpPrices(cartMrpRows(cart.lines), pct, done.current);
    if (!due.length) return;
    for (const d of due) done.current.add(d.key);
    setCart((c) => ({ ...c, lines: c.lines.map((l) => {
      const d = due.find((x) => x.key === l.key);
      return d ? { ...l, unitPricePaise: toPaise(d.price) ?? undefined, item: { ...l.item, priceIncludesTax: true } } : l;
    }) }));
  }, [pct, sig]); // eslint-disable-line react-hooks/exhaustive-deps
  return pct;
}
