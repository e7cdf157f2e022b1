import { describe, expect, it } from 'vitest';
import {
  millisToQty, nextDayNumber, nextKotNumbers, nextOrderToken, nextTokenNumber, qtyToMillis, serviceChargeOf,
} from './numbers';
import { orderRow } from './orders.testkit';
import { applyPriceRules, priceRuleApplies, stationFor } from './rules';
import type { KitchenStation, PriceRule } from './types';

// India time is UTC+05:30: 18:30 UTC is midnight.
const ist = (hhmm: string, day = '2026-03-03') => Date.parse(`${day}T${hhmm}:00+05:30`);

describe('quantities and the service charge', () => {
  it.each([['1', 1000], [' 2.5 ', 2500], ['0.125', 125], ['10.000', 10_000], ['0', 0]])('%s is %i thousandths', (t, n) => {
    expect(qtyToMillis(t)).toBe(n);
  });

  it.each(['', '1.2345', '-1', '1,5', 'abc', '.5', '1.', '1e3'])('"%s" is refused', (t) => {
    expect(() => qtyToMillis(t)).toThrow(`Bad quantity "${t}"`);
  });

  it.each([[1500, '1.5'], [2000, '2'], [125, '0.125'], [0, '0'], [1010, '1.01']])('%i is written %s', (n, t) => {
    expect(millisToQty(n)).toBe(t);
  });

  it.each([[10_000, 500, 500], [333, 1000, 33], [335, 1000, 34], [0, 1000, 0], [10_000, 0, 0], [-100, 500, 0]])(
    'service on %i at %i bps is %i', (base, bps, out) => {
      expect(serviceChargeOf(base, bps)).toBe(out);
    });
});

describe('numbers of the India-time day', () => {
  it('the first KOT after midnight India time is 1, even ten minutes after number 87', () => {
    const used = [{ n: 86, at: ist('23:40', '2026-03-02') }, { n: 87, at: ist('23:55', '2026-03-02') }];
    expect(nextDayNumber(used, ist('00:05'))).toBe(1);
    expect(nextDayNumber(used, ist('23:59', '2026-03-02'))).toBe(88);
    // 23:55 IST is still 18:25 UTC: a UTC day would have called it the same day as 00:05.
    expect(nextDayNumber([{ n: 5, at: ist('05:29') }], ist('05:31'))).toBe(6);
  });

  it('tickets of a cancelled order still count, so no number comes round twice', () => {
    const at = new Date(ist('12:00')).toISOString();
    const orders = [
      orderRow({ id: 'a', kots: [{ id: 'k1', orderId: 'a', kotNumber: 1, stationId: null, status: 'OPEN', createdAt: at }] }),
      orderRow({ id: 'b', status: 'CANCELLED', deletedAt: at,
        kots: [{ id: 'k2', orderId: 'b', kotNumber: 2, stationId: null, status: 'OPEN', createdAt: at }] }),
    ];
    expect(nextKotNumbers(orders, 2, ist('13:00'))).toEqual([3, 4]);
  });

  it('tokens: one line, or takeaway and delivery apart; a cancelled order\'s token counts', () => {
    const at = new Date(ist('12:00')).toISOString();
    const orders = [
      orderRow({ id: 'a', orderType: 'TAKEAWAY', tokenNumber: 1, openedAt: at, tableId: null }),
      orderRow({ id: 'b', orderType: 'TAKEAWAY', tokenNumber: 2, openedAt: at, tableId: null, deletedAt: at, status: 'CANCELLED' }),
      orderRow({ id: 'c', orderType: 'DINE_IN', tokenNumber: null }),
    ];
    expect(nextOrderToken(orders, 'DELIVERY', false, ist('13:00'))).toBe(3);
    expect(nextOrderToken(orders, 'DELIVERY', true, ist('13:00'))).toBe(1);
    expect(nextOrderToken(orders, 'TAKEAWAY', true, ist('13:00'))).toBe(3);
    expect(nextTokenNumber([], 'TAKEAWAY', true, ist('13:00'))).toBe(1);
  });
});

describe('price rules', () => {
  const rule = (fields: Partial<PriceRule>): PriceRule =>
    ({ id: 'r', name: 'r', areaId: null, fromMin: null, toMin: null, adjustBps: -1000, ...fields });
  const late = rule({ fromMin: 22 * 60, toMin: 2 * 60 });

  it.each([['23:30', true], ['01:59', true], ['02:00', false], ['22:00', true], ['21:59', false], ['12:00', false]])(
    'a window 22:00-02:00 at %s: %s', (t, applies) => {
      expect(priceRuleApplies(late, null, ist(t))).toBe(applies);
    });

  it('a window within the day holds its start, not its end', () => {
    const lunch = rule({ fromMin: 12 * 60, toMin: 15 * 60 });
    expect([ist('12:00'), ist('14:59'), ist('15:00')].map((t) => priceRuleApplies(lunch, null, t))).toEqual([true, true, false]);
  });

  it('an area rule only for that area\'s tables, never takeaway', () => {
    const terrace = rule({ areaId: 'a_terrace' });
    expect([priceRuleApplies(terrace, 'a_terrace', 0), priceRuleApplies(terrace, 'a_ground', 0), priceRuleApplies(terrace, null, 0)])
      .toEqual([true, false, false]);
  });

  it('-60 % and -50 % on one table price a Rs 100 dish at Rs 10, not below', () => {
    const rules = [rule({ areaId: 'a1', adjustBps: -6000 }), rule({ areaId: 'a1', adjustBps: -5000 })];
    expect(applyPriceRules(10_000, rules, 'a1', 0)).toBe(1000);
    expect(applyPriceRules(10_000, rules, 'a2', 0)).toBe(10_000);
  });

  it('adds up and rounds half up; rules that cancel out leave the price', () => {
    expect(applyPriceRules(999, [rule({ areaId: 'a1', adjustBps: 1500 })], 'a1', 0)).toBe(1149);
    expect(applyPriceRules(999, [rule({ areaId: 'a1', adjustBps: 1500 }), rule({ areaId: 'a1', adjustBps: -1500 })], 'a1', 0)).toBe(999);
  });

  it('a garbled rule is left out', () => {
    for (const bad of [rule({}), rule({ areaId: 'a1', adjustBps: 0 }), rule({ areaId: 'a1', adjustBps: -20000 }),
      rule({ fromMin: 60, toMin: 60 }), rule({ fromMin: 60, toMin: null })]) {
      expect(priceRuleApplies(bad, 'a1', ist('01:00'))).toBe(false);
    }
  });
});

describe('stations', () => {
  const st = (id: string, categoryIds: string[], fields: Partial<KitchenStation> = {}): KitchenStation =>
    ({ id, name: id, categoryIds, isDefault: false, deletedAt: null, ...fields });
  const stations = [st('gone', ['c_tandoor'], { deletedAt: 'x' }), st('grill', ['c_tandoor']), st('bar', ['c_drinks']),
    st('main', [], { isDefault: true })];

  it.each([
    ['c_tandoor', null, 'grill'], ['c_lassi', 'c_drinks', 'bar'], ['c_rice', 'c_main', 'main'], [null, null, 'main'],
  ])('category %s (parent %s) cooks at %s', (cat, parent, station) => {
    expect(stationFor(cat, parent, stations)).toBe(station);
  });

  it('no station when none holds it and none is the default', () => {
    expect(stationFor('c_rice', null, stations.slice(0, 3))).toBeNull();
  });
});
