// The pre-bill of a running order: its live dishes grouped by item and price, priced as a table
// bill. None when a dish cannot be priced here (no rate, a rate by the piece price).
import { useMemo } from 'react';
import { istDay } from '../../shell/format';
import { sumSafe } from '../../billing/round';
import { billingPrefs, roundOffOn } from '../../billing/settings';
import { millisToQty, qtyToMillis, type OrderDish, type RestaurantOrder } from '../orders';
import { priceTableBill, rateTableLine, tableRateOf, type TableItem } from '../bill';

export interface PreBillLine {
  productId: string;
  name: string;
  qty: string;
  qtyMillis: number;
  unitPricePaise: number;
  /** Before the discount, as the bill shows it. */
  amountPaise: number;
}

export interface TablePreBill {
  lines: PreBillLine[];
  subtotalPaise: number;
  discountPaise: number;
  serviceChargePaise: number;
  /** GST and cess together. */
  taxPaise: number;
  roundOffPaise: number;
  totalPaise: number;
}

export interface PreBillOptions {
  atDishRate: boolean;
  pricesIncludeTax: boolean;
  roundOff: boolean;
  day?: string;
}

const LIVE = new Set(['NEW', 'SENT', 'READY']);

/** The dishes that will be billed, grouped by item and unit price (quantities added). */
export function groupLiveDishes(dishes: readonly OrderDish[]): Array<{ productId: string; name: string; unitPricePaise: number; qtyMillis: number }> {
  const out = new Map<string, { productId: string; name: string; unitPricePaise: number; qtyMillis: number }>();
  for (const d of dishes) {
    if (!LIVE.has(d.status)) continue;
    const key = `${d.productId}\u0000${d.unitPricePaise}`;
    const q = qtyToMillis(d.quantity);
    const had = out.get(key);
    if (had) had.qtyMillis += q;
    else out.set(key, { productId: d.productId, name: d.name, unitPricePaise: d.unitPricePaise, qtyMillis: q });
  }
  return [...out.values()];
}

export function preBillOf(order: RestaurantOrder, itemOf: (productId: string) => TableItem | null, o: PreBillOptions): TablePreBill | null {
  try {
    const groups = groupLiveDishes(order.items);
    const items = groups.map((g) => itemOf(g.productId));
    if (items.some((i) => i === null)) return null;
    const known = items as TableItem[];
    const tableRateBps = tableRateOf(known, o.day);
    const rated = [];
    for (let i = 0; i < groups.length; i++) {
      const r = rateTableLine(known[i], groups[i].qtyMillis, groups[i].unitPricePaise,
        { atDishRate: o.atDishRate, tableRateBps, pricesIncludeTax: o.pricesIncludeTax, day: o.day });
      if (!r.ok) return null;
      rated.push(r.line);
    }
    const { priced, serviceCharge } = priceTableBill(rated, {
      discountBps: order.discountBps, discountPaise: order.discountPaise, serviceChargeBps: order.serviceChargeBps, roundOff: o.roundOff,
    });
    const lines = groups.map((g, i) => ({
      productId: g.productId, name: g.name, qty: millisToQty(g.qtyMillis), qtyMillis: g.qtyMillis,
      unitPricePaise: g.unitPricePaise, amountPaise: priced.items[i].grossPaise,
    }));
    return {
      lines,
      subtotalPaise: sumSafe(lines.map((l) => l.amountPaise)),
      discountPaise: sumSafe(priced.items.map((m) => m.grossPaise - m.taxablePaise)),
      serviceChargePaise: serviceCharge?.amountPaise ?? 0,
      taxPaise: priced.bill.taxPaise + priced.bill.cessPaise,
      roundOffPaise: priced.bill.roundOffPaise,
      totalPaise: priced.bill.totalPaise,
    };
  } catch {
    return null;
  }
}

/** The pre-bill of the order with the shop's round-off and tax-inclusive settings of today. */
export function usePreBill(order: RestaurantOrder | null | undefined, itemOf: (productId: string) => TableItem | null,
  atDishRate: boolean): TablePreBill | null {
  return useMemo(() => (order
    ? preBillOf(order, itemOf, { atDishRate, pricesIncludeTax: billingPrefs().priceIncludesTaxDefault, roundOff: roundOffOn(), day: istDay() })
    : null), [order, itemOf, atDishRate]);
}
