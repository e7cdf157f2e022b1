import { describe, expect, it } from 'vitest';
import {
  estimateFreight, estimatePurchaseLine, freeQtyMillis, lineDefaultRate, lineDiscounts, lineGstRateBps, lineSlabRate, parseRoundOff,
  purchaseBillTotal, stockIntakeText,
} from './estimate';
import { newPurchaseLine } from './lineForm';

const line = (f: Parameters<typeof newPurchaseLine>[0]) => newPurchaseLine(f);
const SLABS = [{ upToPaise: 250000, rateBps: 500 }, { upToPaise: null, rateBps: 1800 }];

describe('a line estimate', () => {
  it.each([
    // quantity, cost, rate box, default, disc %, disc ₹, taxable, gst
    ['plain', '3', '10.50', '18', 0, '', '', 3150, 567],
    ['half a paisa of GST rounds up', '1', '0.25', '18', 0, '', '', 25, 5],
    ['percent then rupees off', '2', '100', '', 1200, '10', '5', 17500, 2100],
    ['a rupee discount never takes the value below 0', '1', '10', '5', 0, '', '50', 0, 0],
    ['a percent above 100 does not read', '1', '10', '5', 0, '101', '', null, null],
    ['thousandths of a quantity', '1.255', '7.99', '12', 0, '', '', 1003, 120],
  ])('%s', (_w, quantity, unitCost, gstRate, def, discountPct, discountRs, taxable, gst) => {
    const e = estimatePurchaseLine(line({ quantity, unitCost, gstRate, discountPct, discountRs }), def);
    expect(e && [e.taxablePaise, e.gstPaise, e.totalPaise]).toEqual(taxable === null ? null : [taxable, gst, taxable + gst!]);
  });

  it.each([
    ['quantity 0', { quantity: '0' }, false],
    ['quantity blank', { quantity: '' }, false],
    ['unit cost blank', { unitCost: '' }, false],
    ['unit cost with 3 decimals', { unitCost: '1.005' }, false],
    ['a free quantity of 0', { free: '0' }, true],
    ['a free quantity as 00.000', { free: '00.000' }, true],
    ['a free quantity that does not read', { free: 'two' }, false],
    ['a rupee discount that does not read', { discountRs: '1,0' }, false],
  ])('%s: has an estimate %s', (_w, f, has) => {
    expect(estimatePurchaseLine(line({ quantity: '2', unitCost: '10', gstRate: '5', ...f }), 0) !== null).toBe(has);
  });

  it('free goods add nothing to the value', () => {
    expect(estimatePurchaseLine(line({ quantity: '10', unitCost: '5', gstRate: '0', free: '2' }), 0)?.taxablePaise).toBe(5000);
  });

  it('letters in the GST box are no rate at all, never 0 %', () => {
    const l = line({ quantity: '1', unitCost: '100', gstRate: 'abc' });
    expect(lineGstRateBps(l, 1800)).toBeNull();
    expect(estimatePurchaseLine(l, 1800)).toBeNull();
  });

  it('a blank box on an item without a rate has no estimate until any rate, 0 included, is typed', () => {
    const l = line({ quantity: '1', unitCost: '100' });
    expect(estimatePurchaseLine(l, null)).toBeNull();
    expect(estimatePurchaseLine({ ...l, gstRate: '0' }, null)).toEqual({ taxablePaise: 10000, gstPaise: 0, bps: 0, totalPaise: 10000 });
  });

  it('ignores the hidden boxes while the cloud does not take trade fields', () => {
    const l = line({ quantity: '1', unitCost: '100', gstRate: '0', discountPct: '10', free: 'x' });
    expect(estimatePurchaseLine(l, 0, { extras: false })?.taxablePaise).toBe(10000);
    expect(estimatePurchaseLine(l, 0, { freeQty: false })?.taxablePaise).toBe(9000);
  });
});

describe('the rate of a line', () => {
  const shirt = { defaultGstRateBps: 500, gstRateSlabs: SLABS };
  it.each([
    ['at the limit a piece stays in the low slab', '2', '2500', 500],
    ['a paisa above goes up', '2', '2500.01', 1800],
    ['unreadable figures fall back on the item rate', '', '2500', 500],
  ])('%s', (_w, quantity, unitCost, bps) => {
    expect(lineDefaultRate(line({ quantity, unitCost }), shirt, '2026-12-01')).toBe(bps);
  });

  it('walks the slabs in order and takes the last when none holds the value', () => {
    expect(lineSlabRate(line({ quantity: '1', unitCost: '900' }), [{ upToPaise: 10000, rateBps: 500 }, { upToPaise: 50000, rateBps: 1200 }])).toBe(1200);
    expect(lineSlabRate(line({ quantity: '1', unitCost: '9' }), null)).toBeNull();
  });

  it("is the item's rate on the bill day, 0 without an item, null when the item has none", () => {
    const item = { defaultGstRateBps: 1200, gstRateChanges: [{ from: '2025-09-22', rateBps: 500, exempt: false }] };
    expect(lineDefaultRate(line({}), item, '2025-09-21')).toBe(1200);
    expect(lineDefaultRate(line({}), item, '2025-09-22')).toBe(500);
    expect(lineDefaultRate(line({}), null, '2025-09-22')).toBe(0);
    expect(lineDefaultRate(line({}), {}, '2025-09-22')).toBeNull();
  });

  it('a typed rate wins over the default', () => {
    expect(lineGstRateBps(line({ gstRate: ' 12.5 ' }), 500)).toBe(1250);
    expect(lineGstRateBps(line({ gstRate: '' }), null)).toBe(0);
  });
});

describe('reading the boxes', () => {
  it.each([
    ['-0.20', -20], ['-0.2', -20], ['0.99', 99], ['', 0], ['-0', 0], ['.5', null], ['1', null], ['-1.00', null], ['0.999', null], ['+0.20', null],
  ])('round-off %s is %s', (text, paise) => {
    expect(parseRoundOff(text)).toBe(paise);
  });

  it.each([['', 0], ['0', 0], ['00.000', 0], ['2.5', 2500], ['-1', null], ['1.2345', null]])('free %s is %s', (text, millis) => {
    expect(freeQtyMillis(text)).toBe(millis);
  });

  it('reads both discounts or neither', () => {
    expect(lineDiscounts({ discountPct: '', discountRs: '' })).toEqual({ bps: 0, paise: 0 });
    expect(lineDiscounts({ discountPct: '7.5', discountRs: '2' })).toEqual({ bps: 750, paise: 200 });
    expect(lineDiscounts({ discountPct: '7.5', discountRs: 'x' })).toBeNull();
  });

  it('freight: blank is nothing, its GST at the picked rate', () => {
    expect(estimateFreight('', 1800)).toEqual({ freightPaise: 0, gstPaise: 0 });
    expect(estimateFreight('500', 1800)).toEqual({ freightPaise: 50000, gstPaise: 9000 });
    expect(estimateFreight('5oo', 1800)).toBeNull();
  });
});

describe('the bill total', () => {
  const lines = [{ taxablePaise: 10000, gstPaise: 1800, bps: 1800, totalPaise: 11800 }, null];
  it.each([
    ['forward charge', false, 11800 + 50000 + 9000 + 1000 - 20],
    ['under reverse charge the GST is left out', true, 10000 + 50000 + 1000 - 20],
  ])('%s', (_w, rcm, total) => {
    expect(purchaseBillTotal({ lines, rcm, freight: { freightPaise: 50000, gstPaise: 9000 }, tcsPaise: 1000, roundOffPaise: -20 })).toBe(total);
  });
});

describe('what goes into stock', () => {
  it.each([
    ['paid and free', '10', '2', '1', '12'],
    ['boxes of 12', '2', '', '12', '24'],
    ['a part pack rounds half up', '0.333', '', '1.5', '0.5'],
    ['an unreadable quantity', 'ten', '', '1', null],
  ])('%s', (_w, q, free, factor, text) => {
    expect(stockIntakeText(q, free, factor)).toBe(text);
  });
});
