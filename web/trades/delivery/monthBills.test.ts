import { describe, expect, it } from 'vitest';
import {
  advancesToApply, billDateToSend, pricePaise, canWhatsApp, collectionCsvName, monthBillMessages, overLimitToAsk, previousMonth, rateSaveOk, walletLines,
  type MonthBillRow,
} from './monthBills';

const money = (p: number) => `₹${(p / 100).toFixed(2)}`;
const row = (over: Omit<Partial<MonthBillRow>, 'bill'> & { bill?: Partial<MonthBillRow['bill']> } = {}): MonthBillRow => ({
  contactId: 'c1', customerName: 'Asha', customerPhone: '98765 43210', lines: [], walletPaise: 0, ...over,
  bill: { state: 'none', invoiceId: null, invoiceNumber: null, totalPaise: null, balanceDuePaise: null, ...over.bill },
});

describe('the month billed and its bill date', () => {
  it.each([['2026-12-17', '2026-11'], ['2027-01-01', '2026-12'], ['2026-03-31', '2026-02']])('on %s the default month is %s', (d, m) =>
    expect(previousMonth(d)).toBe(m));
  it('sends a bill date only when one other than the last day was picked', () => {
    expect(billDateToSend('', '2026-11-30')).toBeUndefined();
    expect(billDateToSend('2026-11-30', '2026-11-30')).toBeUndefined();
    expect(billDateToSend('2026-11-28', '2026-11-30')).toBe('2026-11-28');
  });
});

describe('drafts past the credit limit and advances', () => {
  it('asks only about drafts over the limit that the shop does not stop', () => {
    const rows = [
      row({ bill: { state: 'draft' }, overLimit: { blocked: true, afterBillPaise: 9, limitPaise: 5 } }),
      row({ bill: { state: 'draft' }, overLimit: { blocked: false, afterBillPaise: 9, limitPaise: 5 } }),
      row({ bill: { state: 'draft' } }),
      row({ bill: { state: 'issued' }, overLimit: { blocked: false, afterBillPaise: 9, limitPaise: 5 } }),
    ];
    expect(overLimitToAsk(rows)).toBe(1);
  });
  it('offers to put advances only against an issued bill that owes, of a household holding one', () => {
    expect(advancesToApply([row({ walletPaise: 100, bill: { state: 'issued', balanceDuePaise: 500 } })])).toBe(true);
    expect(advancesToApply([row({ walletPaise: 100, bill: { state: 'issued', balanceDuePaise: 0 } })])).toBe(false);
    expect(advancesToApply([row({ walletPaise: 100, bill: { state: 'draft', balanceDuePaise: 500 } })])).toBe(false);
    expect(advancesToApply([row({ walletPaise: 0, bill: { state: 'issued', balanceDuePaise: 500 } })])).toBe(false);
  });
});

describe('WhatsApp messages of a month bill', () => {
  const issued = { state: 'issued' as const, invoiceId: 'in_1', invoiceNumber: 'INV/26-27/0007', totalPaise: 186000 };
  it('a bill that owes offers the ready message and a reminder, with the pay link', () => {
    const m = monthBillMessages(row({ payLink: 'https://pay.example/x', bill: { ...issued, balanceDuePaise: 36000 } }), '2026-11', 'Gopal Dairy', money);
    expect(m.map((x) => x.label)).toEqual(['Bill ready on WhatsApp', 'Remind on WhatsApp']);
    expect(m[0].text.split('\n')[0]).toBe('Namaste Asha, your delivery bill for 2026-11 is ready: ₹1860.00 (bill INV/26-27/0007). Pay here: https://pay.example/x Thank you — Gopal Dairy');
    expect(m[1].text.split('\n')[0]).toBe('Namaste Asha, your delivery bill for 2026-11 is ₹360.00 (bill INV/26-27/0007). Pay here: https://pay.example/x Thank you — Gopal Dairy');
    expect(m[0].text.split('\n')).toHaveLength(2);  // the share footer
    expect(m[0].href.startsWith('https://wa.me/919876543210?text=')).toBe(true);
  });
  it('a paid bill offers only the thank-you, and a nameless customer is "Customer"', () => {
    const m = monthBillMessages(row({ customerName: ' ', bill: { ...issued, balanceDuePaise: 0 } }), '2026-11', 'Gopal Dairy', money);
    expect(m.map((x) => x.label)).toEqual(['Paid, thank you on WhatsApp']);
    expect(m[0].text.split('\n')[0]).toBe('Namaste Customer, we received ₹1860.00 for your delivery bill for 2026-11 (bill INV/26-27/0007). Nothing is due. Thank you — Gopal Dairy');
  });
  it('a draft has no message, and a phone without a WhatsApp form disables the buttons', () => {
    expect(monthBillMessages(row({ bill: { state: 'draft' } }), '2026-11', 'x', money)).toEqual([]);
    expect(canWhatsApp('12345')).toBe(false);
    expect(canWhatsApp(null)).toBe(false);
    expect(canWhatsApp('098765 43210')).toBe(true);
  });
});

describe('the collection CSV and price changes', () => {
  it.each([['', 'collection-by-route.csv'], ['Ward 4/B', 'collection-by-route-Ward_4_B.csv'], ['  Old  town -- east ', 'collection-by-route-Old_town_east.csv'],
    ['गली 2', 'collection-by-route-गली_2.csv']])('route %j is saved as %s', (r, name) => expect(collectionCsvName(r)).toBe(name));
  it.each([['65', 6500], ['0', 0], ['65.5', 6550], ['999999999.99', 99999999999], [' 12.05 ', 1205], ['1,000', null], ['1234567890', null], ['1.234', null], ['-5', null], ['', null]])(
    'price %j is %j paise', (t, p) => expect(pricePaise(t)).toBe(p));
  const ok = { online: true, productId: 'p1', ratePaise: 0, fromDay: '2026-12-20', today: '2026-12-17' };
  it('a price of 0 for a coming day is accepted; a start before today, no item, no price or offline is not', () => {
    expect(rateSaveOk(ok)).toBe(true);
    expect(rateSaveOk({ ...ok, fromDay: '2026-12-17' })).toBe(true);
    for (const bad of [{ fromDay: '2026-12-16' }, { productId: '' }, { ratePaise: null }, { online: false }, { fromDay: '' }]) expect(rateSaveOk({ ...ok, ...bad })).toBe(false);
  });
});

describe('the wallet card', () => {
  it.each([
    [{ walletPaise: 50000, monthSoFarPaise: 30000, leftPaise: 20000, shortPaise: 0 }, ['This month so far (priced like the bill): ₹300.00', 'Left in the wallet: ₹200.00']],
    [{ walletPaise: 10000, monthSoFarPaise: 30000, leftPaise: 0, shortPaise: 20000 }, ['This month so far (priced like the bill): ₹300.00', 'The wallet is short by ₹200.00']],
    [{ walletPaise: 10000, monthSoFarPaise: null, monthSoFarNote: 'An item delivered this month has no price: set it in Items.', leftPaise: null, shortPaise: null },
      ['An item delivered this month has no price: set it in Items.']],
    [{ walletPaise: 10000, monthSoFarPaise: null, leftPaise: null, shortPaise: null }, ['This month could not be priced yet.']],
  ])('%j reads %j', (w, lines) => expect(walletLines(w, money)).toEqual(lines));
});
