import { describe, expect, it } from 'vitest';
import { priceTableBill, rateTableLine, RESTAURANT_SAC, tableGoodsAtDishRate, tableRateOf, type TableItem } from './tableBill';
import { discountLimitCheck, parsePercentOrZero, parseRupeesOrZero } from './discount';

const dal: TableItem = { name: 'Dal makhani', hsnCode: '996331', defaultGstRateBps: 500 };
const water: TableItem = { name: 'Water bottle', hsnCode: '2201', defaultGstRateBps: 1800, defaultCessBps: 0 };
const cola: TableItem = { name: 'Cola', hsnCode: '2202', defaultGstRateBps: 2800, defaultCessBps: 1200 };

function lineFor(item: TableItem, pricePaise: number, atDishRate: boolean, items: TableItem[]) {
  const r = rateTableLine(item, 1000, pricePaise, { atDishRate, tableRateBps: tableRateOf(items), pricesIncludeTax: false });
  if (!r.ok) throw new Error(r.why);
  return r.line;
}

describe('table goods', () => {
  it('bills a bottle of water at the dish rate with the restaurant code, or at its own rate when overridden', () => {
    const items = [dal, water];
    expect(lineFor(water, 2000, true, items)).toMatchObject({ gstRateBps: 500, cessRateBps: 0, hsnCode: RESTAURANT_SAC, tableGood: true });
    expect(lineFor(water, 2000, false, items)).toMatchObject({ gstRateBps: 1800, hsnCode: '2201', tableGood: false });
    // a goods line with cess loses it at the table rate
    expect(lineFor(cola, 5000, true, [dal, cola])).toMatchObject({ gstRateBps: 500, cessRateBps: 0 });
    expect(lineFor(cola, 5000, false, [dal, cola])).toMatchObject({ gstRateBps: 2800, cessRateBps: 1200 });

    const bill = priceTableBill([lineFor(dal, 10000, true, items), lineFor(water, 2000, true, items)],
      { discountBps: 0, discountPaise: 0, serviceChargeBps: 0, roundOff: false });
    expect(bill.priced.bill.taxPaise).toBe(600);
    expect(bill.serviceCharge).toBeNull();
  });

  it('takes the highest dish rate as the table rate, 5 % when no dish has one, and reads the override', () => {
    const rich = { name: 'Buffet', hsnCode: '996332', defaultGstRateBps: 1800 };
    const exempt = { name: 'Free meal', hsnCode: '9963', isGstExempt: true, defaultGstRateBps: 2800 };
    expect(tableRateOf([dal, rich, exempt, water])).toBe(1800);
    expect(tableRateOf([water, { name: 'No rate', hsnCode: '996331' }])).toBe(500);
    expect(tableGoodsAtDishRate({ ruleOverrides: ['TABLE_GOODS_RATE'] })).toBe(false);
    expect(tableGoodsAtDishRate({ ruleOverrides: ['FSSAI_MISSING'] })).toBe(true);
    expect(tableGoodsAtDishRate(null)).toBe(true);
  });

  it('refuses a dish without a rate and one rated by its piece price', () => {
    const o = { atDishRate: true, tableRateBps: 500, pricesIncludeTax: false };
    expect(rateTableLine({ name: 'Thali', hsnCode: '996331' }, 1000, 100, o)).toEqual({ ok: false, why: 'noRate' });
    expect(rateTableLine({ name: 'Shirt', hsnCode: '6205', defaultGstRateBps: 500 }, 1000, 100, o)).toEqual({ ok: false, why: 'pieceRate' });
    // without the rule, goods without a rate cannot be billed either
    expect(rateTableLine({ name: 'Juice', hsnCode: '2009' }, 1000, 100, { ...o, atDishRate: false })).toEqual({ ok: false, why: 'noRate' });
    expect(rateTableLine({ name: 'Juice', hsnCode: '2009' }, 1000, 100, o).ok).toBe(true);
  });
});

describe('priceTableBill', () => {
  const at = (price: number, rate: number) => ({ qtyMillis: 1000, unitPricePaise: price, gstRateBps: rate, cessRateBps: 0, priceIncludesTax: false });

  it('adds the service charge on the value after the discount, as a line at the highest rate', () => {
    // Rs 1,000 of dishes, Rs 100 off, 10 %: Rs 90 of service charge at 18 %
    const bill = priceTableBill([at(60000, 500), at(40000, 1800)], { discountBps: 0, discountPaise: 10000, serviceChargeBps: 1000, roundOff: false });
    expect(bill.serviceCharge).toEqual({ name: 'Service charge', amountPaise: 9000, gstRateBps: 1800, sacCode: RESTAURANT_SAC });
    expect(bill.priced.charges).toHaveLength(1);
    expect(bill.priced.charges[0]).toMatchObject({ taxablePaise: 9000, taxPaise: 1620 });
    const taxable = bill.priced.items.reduce((s, m) => s + m.taxablePaise, 0);
    expect(taxable).toBe(90000);
    expect(bill.priced.bill.totalPaise).toBe(90000 + 9000 + bill.priced.bill.taxPaise);
  });

  it('works the charge on the taxable value of tax-inclusive prices, and keeps CGST and SGST even', () => {
    const inclusive = { qtyMillis: 1000, unitPricePaise: 10500, gstRateBps: 500, cessRateBps: 0, priceIncludesTax: true };
    const bill = priceTableBill([inclusive], { discountBps: 0, discountPaise: 0, serviceChargeBps: 1000, roundOff: true });
    expect(bill.priced.items[0].taxablePaise).toBe(10000);
    expect(bill.serviceCharge?.amountPaise).toBe(1000);
    for (const m of [...bill.priced.items, ...bill.priced.charges]) expect(m.taxPaise % 2).toBe(0);
  });

  it('has no service charge line at 0 % or on a bill discounted to nothing', () => {
    expect(priceTableBill([at(10000, 500)], { discountBps: 0, discountPaise: 0, serviceChargeBps: 0, roundOff: false }).serviceCharge).toBeNull();
    const free = priceTableBill([at(10000, 500)], { discountBps: 10000, discountPaise: 0, serviceChargeBps: 1000, roundOff: false });
    expect(free.serviceCharge).toBeNull();
    expect(free.priced.bill.totalPaise).toBe(0);
  });
});

describe('discount typed on a table', () => {
  it.each([
    ['', 0, 0], ['10', 1000, 1000], ['12.5', 1250, 1250], ['100', 10000, 10000], ['100.01', null, 10001],
    ['1000', null, 100000], ['-5', null, null], ['1.234', null, null], ['abc', null, null],
  ])('"%s" is %s bps and %s paise', (text, bps, paise) => {
    expect(parsePercentOrZero(text)).toBe(bps);
    expect(parseRupeesOrZero(text)).toBe(paise);
  });

  const ask = { menuPaise: 100000, discountBps: 0, discountPaise: 0, reason: 'Regular guest', limitBps: 1000 as number | null, mayExceed: false };

  it('needs a reason for any discount, and holds staff to the limit on percent and rupees together', () => {
    expect(discountLimitCheck({ ...ask, discountBps: 500, reason: '  ' })).toBe('Say why the discount is given');
    expect(discountLimitCheck({ ...ask, reason: '' })).toBeNull();
    expect(discountLimitCheck({ ...ask, discountBps: 1000 })).toBeNull();
    expect(discountLimitCheck({ ...ask, discountBps: 500, discountPaise: 5000 })).toBeNull();
    expect(discountLimitCheck({ ...ask, discountBps: 500, discountPaise: 5001 }))
      .toBe('A discount above 10% of the bill needs the owner or an admin');
    expect(discountLimitCheck({ ...ask, limitBps: 1250, discountPaise: 20000 }))
      .toBe('A discount above 12.5% of the bill needs the owner or an admin');
    expect(discountLimitCheck({ ...ask, discountBps: 5000, mayExceed: true })).toBeNull();
    expect(discountLimitCheck({ ...ask, discountBps: 5000, limitBps: null })).toBeNull();
  });
});
