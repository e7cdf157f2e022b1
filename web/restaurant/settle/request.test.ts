import { describe, expect, it } from 'vitest';
import type { RestaurantOrder } from '../orders';
import { dishRow, orderRow } from '../orders/orders.testkit';
import { attemptFor } from './online';
import { billCount, EMPTY_FORM, plainBill, readSettleReply, settleRequestOf, type SettleForm } from './request';

const dine = orderRow({
  id: 'o1',
  items: [
    dishRow({ id: 'thali', orderId: 'o1', quantity: '6', unitPricePaise: 25_000, status: 'SENT', seat: 1 }),
    dishRow({ id: 'lassi', orderId: 'o1', quantity: '2', unitPricePaise: 9_000, status: 'READY', seat: 2 }),
    dishRow({ id: 'gone', orderId: 'o1', quantity: '1', status: 'VOID', voidReason: 'Spilled' }),
  ],
});
const delivery: RestaurantOrder = { ...dine, orderType: 'DELIVERY', tableId: null };
const form = (fields: Partial<SettleForm>): SettleForm => ({ ...EMPTY_FORM, ...fields });
const body = (fields: Partial<SettleForm>, order: RestaurantOrder = dine, terms: string | null = null) =>
  settleRequestOf(form(fields), order, { appOrder: false, terms });

describe('the settle request', () => {
  it.each<[string, Partial<SettleForm>, RestaurantOrder, Record<string, unknown>]>([
    ['one bill, nothing chosen', {}, dine, { split: 'NONE' }],
    ['one bill with every extra and cash', {
      contactId: 'c_9', delivery: '40', packing: '15.5', coupon: ' FEST10 ', points: '120', tip: '50', pay: 'CASH', cash: '2000',
    }, delivery, {
      split: 'NONE', contactId: 'c_9', deliveryChargePaise: 4000, packingChargePaise: 1550, tipPaise: 5000, couponCode: 'FEST10',
      loyaltyPointsRedeem: 120, payments: [{ mode: 'CASH' }], cashTenderedPaise: 200_000,
    }],
    ['a dine-in table sends no delivery or packing charge', { delivery: '40', packing: '15' }, dine, { split: 'NONE' }],
    ['UPI takes no cash handed over', { pay: 'UPI', cash: '500' }, dine, { split: 'NONE', payments: [{ mode: 'UPI' }] }],
    ['equal: the count and one pay mode per bill', { split: 'EQUAL', count: '3', pay: 'CARD', tip: '20', coupon: 'X' }, dine, {
      split: 'EQUAL', parts: 3, tipPaise: 2000, payModes: ['CARD', 'CARD', 'CARD'],
    }],
    ['by dishes: the 6 thalis cut 3 + 3', { split: 'ITEMS', dishQty: { thali: ['3', '3'], lassi: ['2', '0'] } }, dine, {
      split: 'ITEMS', bills: [{ lines: [{ itemId: 'thali', quantity: '3' }, { itemId: 'lassi', quantity: '2' }] }, { lines: [{ itemId: 'thali', quantity: '3' }] }],
    }],
    ['by amount', { split: 'AMOUNT', count: '2', amounts: ['600', '1080.50'], pay: 'UPI' }, dine, {
      split: 'AMOUNT', amountsPaise: [60_000, 108_050], payModes: ['UPI', 'UPI'],
    }],
    ['by seat: one pay mode per seat', { split: 'SEAT', pay: 'OTHER', delivery: '40' }, dine, { split: 'SEAT', payModes: ['OTHER', 'OTHER'] }],
  ])('%s', (_what, fields, order, expected) => {
    expect(body(fields, order)).toEqual(expected);
  });

  it('carries the default terms, and an app order is one bill with nothing else', () => {
    expect(body({}, dine, 'Goods once served are not taken back.')).toEqual({ split: 'NONE', terms: 'Goods once served are not taken back.' });
    expect(settleRequestOf(form({ split: 'EQUAL', tip: '50', contactId: 'c_9', pay: 'CASH' }), { ...dine, source: 'SWIGGY' }, { appOrder: true }))
      .toEqual({ split: 'NONE' });
  });

  it.each<[string, Partial<SettleForm>, RestaurantOrder, string]>([
    ['a delivery charge in words', { delivery: 'forty' }, delivery, 'Delivery charge: type a plain amount.'],
    ['a packing charge with 3 decimals', { packing: '1.555' }, delivery, 'Packing charge: type a plain amount.'],
    ['a negative tip', { tip: '-5' }, dine, 'Tip: type a plain amount.'],
    ['cash handed over in words', { pay: 'CASH', cash: 'lots' }, dine, 'Cash handed over: type a plain amount.'],
    ['points of 0', { points: '0' }, dine, 'Points: type a whole number.'],
    ['points of 9 digits', { points: '123456789' }, dine, 'Points: type a whole number.'],
    ['a guest with no amount', { split: 'AMOUNT', amounts: ['500', ''] }, dine, 'Type what each guest will pay.'],
    ['a thali short of the order', { split: 'ITEMS', dishQty: { thali: ['3', '2'] } }, dine, 'Every dish must be on exactly one bill, in full'],
    ['a quantity in words', { split: 'ITEMS', dishQty: { thali: ['six', '0'] } }, dine, 'Bad quantity in the split'],
    ['a dish without a seat', { split: 'SEAT' }, { ...dine, items: dine.items.map((d) => (d.id === 'lassi' ? { ...d, seat: null } : d)) },
      'Give every dish a seat (at least two seats), or split another way.'],
    ['one seat only', { split: 'SEAT' }, { ...dine, items: dine.items.map((d) => ({ ...d, seat: 1 })) },
      'Give every dish a seat (at least two seats), or split another way.'],
    ['more bills than dishes can make', { split: 'EQUAL', count: '20' }, { ...dine, items: [dishRow({ id: 'd', orderId: 'o1', quantity: '1', unitPricePaise: 2501, status: 'SENT' })] },
      'Too few dishes to split that many ways'],
  ])('stops on %s', (_what, fields, order, message) => {
    expect(() => body(fields, order)).toThrow(message);
  });

  it.each([['', 2], ['abc', 2], ['0', 2], ['1', 2], ['-4', 2], ['7', 7], ['21', 20], ['3.9', 3]])('"How many bills" of %j is %i', (text, n) => {
    expect(billCount(text)).toBe(n);
  });

  it('counts a bill as plain only without a split, charges, coupon or points', () => {
    expect(plainBill(form({ pay: 'CASH', tip: '20' }), delivery)).toBe(true);
    expect(plainBill(form({ delivery: '40' }), delivery)).toBe(false);
    expect(plainBill(form({ delivery: '40' }), dine)).toBe(true);
    expect(plainBill(form({ coupon: 'X' }), dine)).toBe(false);
    expect(plainBill(form({ split: 'EQUAL' }), dine)).toBe(false);
  });

  it('keeps one key while the request stays the same', () => {
    const first = attemptFor({ split: 'NONE' }, null);
    expect(attemptFor({ split: 'NONE' }, first)).toBe(first);
    expect(attemptFor({ split: 'NONE', tipPaise: 100 }, first).key).not.toBe(first.key);
  });

  it('reads the reply, leaving out what is missing or odd', () => {
    expect(readSettleReply({ invoices: [{ id: 'inv_1' }, { id: 'inv_2' }], changePaise: 6950, paymentError: 'Card declined' }))
      .toEqual({ invoices: [{ id: 'inv_1' }, { id: 'inv_2' }], changePaise: 6950, paymentError: 'Card declined' });
    expect(readSettleReply({ invoices: [null, { id: '' }], changePaise: -5, paymentError: '  ' })).toEqual({ invoices: [], changePaise: 0, paymentError: null });
    expect(readSettleReply(null)).toEqual({ invoices: [], changePaise: 0, paymentError: null });
  });
});
