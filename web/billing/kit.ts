// A kit of items sold at one price: flat discounts per line that bring the bill to the kit price.
import { priceLine, spreadByLargestRemainder, type LineCalcInput, type LineMoney } from './arithmetic';
import { sumSafe } from './round';

export interface KitDiscounts {
  discounts: number[];
  listPaise: number;
  payPaise: number;
}

type Price = (input: LineCalcInput) => LineMoney;

export function kitPriceDiscounts(
  lines: readonly LineCalcInput[],
  kitPricePaise: number,
  price: Price = priceLine,
): KitDiscounts {
  const bare = lines.map((l) => ({ ...l, discountPaise: 0 }));
  const totalWith = (i: number, d: number): number => price({ ...bare[i], discountPaise: d }).totalPaise;
  const list = bare.map((_, i) => totalWith(i, 0));
  const listPaise = sumSafe(list);
  const none = { discounts: lines.map(() => 0), listPaise, payPaise: listPaise };
  if (listPaise <= 0 || !Number.isInteger(kitPricePaise) || kitPricePaise < 0 || kitPricePaise >= listPaise) return none;

  const targets = spreadByLargestRemainder(list, listPaise - kitPricePaise);
  const discounts = targets.map((target, i) => {
    if (target <= 0) return 0;
    const r = list[i];
    const drop = (d: number): number => r - totalWith(i, d);
    let lo = 0;
    let hi = Math.max(r, 1);
    while (lo < hi) {
      const mid = Math.floor((lo + hi) / 2);
      if (drop(mid) >= target) hi = mid;
      else lo = mid + 1;
    }
    if (lo > 0 && Math.abs(drop(lo - 1) - target) < Math.abs(drop(lo) - target)) return lo - 1;
    return lo;
  });

  const billTotal = (): number => sumSafe(discounts.map((d, i) => totalWith(i, d)));
  let big = 0;
  for (let i = 1; i < list.length; i++) if (list[i] > list[big]) big = i;
  let pay = billTotal();
  for (let pass = 0; pass < 8 && pay !== kitPricePaise; pass++) {
    const dir = pay > kitPricePaise ? 1 : -1;
    let best = discounts[big];
    let bestPay = pay;
    for (const step of [1, 2, 3]) {
      const d = discounts[big] + dir * step;
      if (d < 0) continue;
      const p = pay - totalWith(big, discounts[big]) + totalWith(big, d);
      if (Math.abs(p - kitPricePaise) < Math.abs(bestPay - kitPricePaise)) {
        best = d;
        bestPay = p;
      }
    }
    if (best === discounts[big]) break;
    discounts[big] = best;
    pay = bestPay;
  }
  return { discounts, listPaise, payPaise: pay };
}
