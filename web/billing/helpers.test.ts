import { describe, expect, it } from 'vitest';
import { priceLine, type LineCalcInput } from './arithmetic';
import {
  aboveMrpExcess, belowMrpSaving, billMargin, costAtPrice, isBelowMinPrice, lineMargin, parseQtyMillis, qtyText, signedMoney,
} from './helpers';
import { kitPriceDiscounts } from './kit';
import { isPromoterConstruction, marginSchemeInput, usedMarginOf } from './margin';

describe('quantities', () => {
  it.each([
    ['1.5', 1500], [' 2 ', 2000], ['0.001', 1], ['999999999.999', 999999999999], ['0', null], ['0.000', null],
    ['1.2345', null], ['abc', null], ['1.', null], ['.5', null], ['-1', null], ['1e3', null], ['', null],
    ['9007199254740.991', 9007199254740991], ['9007199254740.992', null],
  ])('parseQtyMillis(%j) = %j', (text, want) => {
    expect(parseQtyMillis(text)).toBe(want);
  });

  it.each([[1500, '1.5'], [2000, '2'], [250, '0.25'], [1, '0.001'], [0, '0']])('qtyText(%i) = %s', (m, want) => {
    expect(qtyText(m)).toBe(want);
  });

  it('signs money with a real minus sign', () => {
    const f = (p: number) => `₹${(p / 100).toFixed(2)}`;
    expect(signedMoney(40, f)).toBe('+ ₹0.40');
    expect(signedMoney(-40, f)).toBe('\u2212 ₹0.40');
    expect(signedMoney(0, f)).toBe('₹0.00');
  });
});

describe('MRP, lowest price and margins', () => {
  const inc = priceLine({ qtyMillis: 2000, unitPricePaise: 9000, gstRateBps: 1800, priceIncludesTax: true });
  const exc = priceLine({ qtyMillis: 2000, unitPricePaise: 9000, gstRateBps: 1800, priceIncludesTax: false });

  it('compares with the MRP in the sale unit', () => {
    expect(belowMrpSaving(inc, 2000, 1000, 10000, true)).toBe(2000);
    expect(belowMrpSaving(inc, 2000, 1000, 10000, false)).toBeNull();
    expect(belowMrpSaving(inc, 2000, 1000, 9000, true)).toBeNull();
    expect(aboveMrpExcess(exc, 2000, 1000, 10000, false)).toBe(1240);
    expect(aboveMrpExcess(inc, 2000, 1000, 10000, true)).toBeNull();
    expect(aboveMrpExcess(exc, 2000, 1000, null, false)).toBeNull();
    // a box of 12 pieces at the piece MRP
    expect(belowMrpSaving(inc, 2000, 12000, 1000, true)).toBe(6000);
  });

  it('warns below the lowest selling price only when one is set', () => {
    expect(isBelowMinPrice(17999, 2000, 1000, 9000)).toBe(true);
    expect(isBelowMinPrice(18000, 2000, 1000, 9000)).toBe(false);
    expect(isBelowMinPrice(1, 2000, 1000, 0)).toBe(false);
    expect(isBelowMinPrice(1, 2000, 1000, null)).toBe(false);
    expect(costAtPrice(1500, 1000, 333)).toBe(500);
    expect(costAtPrice(1500, 1000, null)).toBeNull();
  });

  it('adds margins only over rows with a cost', () => {
    expect(lineMargin(10000, 7000)).toBe(3000);
    expect(lineMargin(10000, null)).toBeNull();
    expect(billMargin([{ taxablePaise: 10000, costPaise: 7000 }, { taxablePaise: 5000 }, { taxablePaise: 100, costPaise: 300 }])).toBe(2800);
    expect(billMargin([{ taxablePaise: 10000 }])).toBeNull();
  });
});

describe('kit price', () => {
  const l = (price: number, gst = 0): LineCalcInput => ({ qtyMillis: 1000, unitPricePaise: price, gstRateBps: gst, priceIncludesTax: false });

  it('spreads the cut by list total with the leftover to the largest remainder', () => {
    expect(kitPriceDiscounts([l(10000), l(20000), l(30000)], 50000)).toEqual({ discounts: [1667, 3333, 5000], listPaise: 60000, payPaise: 50000 });
  });

  it('lands on the kit price through taxed lines', () => {
    const lines = [l(10000, 1800), l(20000, 1800), l(30000, 1800)];
    const k = kitPriceDiscounts(lines, 60000);
    expect(k.listPaise).toBe(70800);
    const pay = lines.reduce((s, x, i) => s + priceLine({ ...x, discountPaise: k.discounts[i] }).totalPaise, 0);
    expect(pay).toBe(k.payPaise);
    expect(Math.abs(k.payPaise - 60000)).toBeLessThanOrEqual(1);
  });

  it.each([[70000, 'at the list price'], [80000, 'above it'], [-1, 'negative'], [100.5, 'not whole']])('gives nothing for a kit price %s (%s)', (kit) => {
    const k = kitPriceDiscounts([l(30000), l(40000)], kit);
    expect(k).toEqual({ discounts: [0, 0], listPaise: 70000, payPaise: 70000 });
  });
});

describe('untaxed portions', () => {
  const base: LineCalcInput = { qtyMillis: 1000, unitPricePaise: 500000, gstRateBps: 1200, priceIncludesTax: true };

  it('reads a used vehicle entry and taxes the margin at 18 % or 12 %', () => {
    const f = { vMarginCostRs: '4000.5', vMarginSource: ' private ', vMarginRate: '18', vMarginItc: '1' };
    expect(usedMarginOf(f)).toMatchObject({ kind: 'VEHICLE', costPaise: 400050, source: 'PRIVATE', rateBps: 1800, itcNotClaimed: true });
    const input = marginSchemeInput(base, f);
    expect(input).toMatchObject({ landDeduction: true, landFixedPaise: 400050, gstRateBps: 1800, priceIncludesTax: false });
    expect(priceLine(input)).toMatchObject({ taxablePaise: 99950, landPaise: 400050, taxPaise: 17991 });
    expect(usedMarginOf({ vMarginCostRs: '100', vMarginSource: 'REGISTERED' })?.rateBps).toBe(1200);
  });

  it('refuses unusable entries', () => {
    expect(marginSchemeInput(base, { vMarginCostRs: '4000', vMarginSource: 'DEALER' })).toBe(base);
    expect(marginSchemeInput(base, { vMarginCostRs: '0', vMarginSource: 'PRIVATE' })).toBe(base);
    expect(marginSchemeInput(base, { vMarginCostRs: '1234567890', vMarginSource: 'PRIVATE' })).toBe(base);
    expect(marginSchemeInput(base, null)).toBe(base);
    expect(usedMarginOf({ uMarginCostRs: '250', uMarginItc: true })).toMatchObject({ kind: 'GOODS', costPaise: 25000, rateBps: 1800, itcNotClaimed: true });
  });

  it('knows a promoter construction line', () => {
    expect(isPromoterConstruction('9954.11', 'promoter_other', true, false)).toBe(true);
    expect(isPromoterConstruction('995411', 'default', true, false)).toBe(false);
    expect(isPromoterConstruction('995411', 'promoter_affordable', false, false)).toBe(false);
    expect(isPromoterConstruction('9963', 'promoter_affordable', true, false)).toBe(false);
  });
});
