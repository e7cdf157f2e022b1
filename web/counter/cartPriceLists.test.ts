import { describe, expect, it } from 'vitest';
import { priceCart, type CartItem, type CartLine, type CounterPriceContext } from './cart';
import { localBillLines, onlineDraftOf, type SaleInput } from './payment/sale';
import type { RulePriceList } from '../billing/priceRule';

const shop = { registrationType: 'regular', gstin: '24AAKFG5310M1ZE', stateCode: '24' };
const festival: RulePriceList = {
  id: 'pl_diwali', isActive: true, festival: true, validFrom: '2026-11-01T00:00:00+05:30', validTo: '2026-11-05T23:59:59.999+05:30',
  defaultOffBps: null, brandOffs: [], items: [{ productId: 'pr_tea', pricePaise: 12000, minQuantity: 1 }],
};
const wholesale: RulePriceList = { ...festival, id: 'pl_whole', festival: false, validFrom: null, validTo: null, defaultOffBps: 1000, items: [] };
const tea: CartItem = { id: 'local-tea', serverId: 'pr_tea', name: 'Tea', sellingPricePaise: 14000, defaultGstRateBps: 500, priceIncludesTax: true };
const line = (extra: Partial<CartLine> = {}): CartLine => ({ key: 'k', item: tea, quantity: '1', ...extra });
const ctxOn = (day: string, over: Partial<CounterPriceContext> = {}): CounterPriceContext => ({
  business: shop, gstBusiness: shop, customer: null, roundOff: false, online: true, day, priceLists: [festival, wholesale], ...over,
});

describe('the counter prices a cart line through the price lists', () => {
  const asha = { id: 'c1', name: 'Asha', priceListId: 'pl_whole' };
  const cases: [string, CounterPriceContext, Partial<CartLine>, number][] = [
    ['the festival price on its first day', ctxOn('2026-11-01'), {}, 12000],
    ['the festival price on its last day', ctxOn('2026-11-05'), {}, 12000],
    ['the item\'s own rate the day after', ctxOn('2026-11-06'), {}, 14000],
    ['the customer\'s own list during the festival', ctxOn('2026-11-02', { customer: asha }), {}, 12600],
    ['a price typed at the counter beats every list', ctxOn('2026-11-02'), { unitPricePaise: 13500 }, 13500],
    ['no lists read: the item\'s own rate', ctxOn('2026-11-02', { priceLists: [] }), {}, 14000],
  ];
  it.each(cases)('%s', (_name, ctx, extra, rate) => {
    expect(priceCart([line(extra)], ctx)!.bill.totalPaise).toBe(rate);
    expect(localBillLines([line(extra)], ctx)[0].unitPricePaise).toBe(rate);
  });

  it('the bill sent to the cloud carries the rate the cart showed, and none when the item sells at its own', () => {
    const input = (day: string) => ({ cart: { lines: [line()], customerId: null }, ctx: ctxOn(day) }) as unknown as SaleInput;
    expect((onlineDraftOf(input('2026-11-03'), 'ct_1', ['pr_tea'], '24').lines as Record<string, unknown>[])[0].unitPricePaise).toBe(12000);
    expect((onlineDraftOf(input('2026-11-06'), 'ct_1', ['pr_tea'], '24').lines as Record<string, unknown>[])[0]).not.toHaveProperty('unitPricePaise');
  });
});
