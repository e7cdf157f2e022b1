import { describe, expect, it } from 'vitest';
import {
  boardColumns, bucketCounts, daySchedule, dueBucket, kitchenSlipHtml, listRows, nextStep, orderNumberRetry,
  orderReadyMessage, pressKey, saleOrderBody, stepButtonLabel, stepOf, stepPill, stepWordsOf, type OrderForm, type SalesOrder,
} from './orders';

const TODAY = '2026-12-16';
let n = 0;
const order = (fields: Partial<SalesOrder> = {}): SalesOrder => ({ id: `so${++n}`, status: 'draft', orderNumber: `SO-${n}`, ...fields });

describe('due buckets and the list tabs', () => {
  it.each([
    [null, 'none'], ['', 'none'], ['soon', 'none'], ['2026-12-15', 'overdue'], ['2026-12-16', 'today'],
    ['2026-12-17', 'week'], ['2026-12-23', 'week'], ['2026-12-24', 'later'], ['2027-01-05', 'later'],
  ])('%s is %s', (date, bucket) => {
    expect(dueBucket(date, TODAY)).toBe(bucket);
  });

  it('counts only open orders that are not delivered, and a tab shows only its bucket', () => {
    const orders = [
      order({ deliveryDueDate: '2026-12-16' }), order({ deliveryDueDate: '2026-12-23' }), order({ deliveryDueDate: '2026-12-24' }),
      order({ deliveryDueDate: '2026-12-10' }), order({ deliveryDueDate: '2026-12-10', workStep: 'DELIVERED' }),
      order({ deliveryDueDate: '2026-12-16', status: 'cancelled' }), order({ deliveryDueDate: '2026-12-16', status: 'billed' }),
    ];
    expect(bucketCounts(orders, TODAY)).toEqual({ overdue: 1, today: 1, week: 1 });
    expect(listRows(orders, 'today', 'newest', TODAY)).toEqual([orders[0]]);
    expect(listRows(orders, 'all', 'newest', TODAY)).toEqual(orders);
  });

  it('sorts by deliver-by with undated orders last and ties in their order, except All with Newest first', () => {
    const a = order({ deliveryDueDate: '2026-12-20' }), b = order(), c = order({ deliveryDueDate: '2026-12-18' }), d = order({ deliveryDueDate: '2026-12-20' });
    expect(listRows([a, b, c, d], 'all', 'due', TODAY)).toEqual([c, a, d, b]);
    expect(listRows([a, b, c, d], 'all', 'newest', TODAY)).toEqual([a, b, c, d]);
    expect(listRows([a, b, c, d], 'week', 'newest', TODAY)).toEqual([c, a, d]);
  });
});

describe('work steps', () => {
  it.each([
    ['common', 'IN_PROGRESS', 'In progress', 'warning'], ['kirana', 'IN_PROGRESS', 'Baking', 'warning'],
    ['optical', 'CONFIRMED', 'Sent to lab', 'warning'], ['optical', 'IN_PROGRESS', 'Received from lab', 'warning'],
    ['kirana', 'READY', 'Ready', 'success'], ['common', 'DELIVERED', 'Delivered', 'neutral'],
  ] as const)('%s %s reads %s', (words, step, label, tone) => {
    expect(stepPill(step, words)).toEqual({ label, tone });
  });

  it('offers only the next step, labelled for the trade, and none after Delivered', () => {
    expect([nextStep('NEW'), nextStep('READY'), nextStep('DELIVERED')]).toEqual(['CONFIRMED', 'DELIVERED', null]);
    expect(stepButtonLabel('CONFIRMED', 'common')).toBe('Confirm order');
    expect(stepButtonLabel('CONFIRMED', 'optical')).toBe('Send to lab');
    expect(stepButtonLabel('DELIVERED', 'common')).toBe('Mark Delivered');
    expect(stepButtonLabel('IN_PROGRESS', 'kirana')).toBe('Mark Baking');
  });

  it('reads an unknown step as New and knows an optical shop only in the retail trade', () => {
    expect([stepOf({ workStep: 'ON_HOLD' }), stepOf({})]).toEqual(['NEW', 'NEW']);
    expect([stepWordsOf('retail', ['optical']), stepWordsOf('pharmacy', ['optical']), stepWordsOf('kirana', null)])
      .toEqual(['optical', 'common', 'kirana']);
  });

  it('puts open orders on the board by step and due day, leaving closed ones off', () => {
    const late = order({ workStep: 'READY', deliveryDueDate: '2026-12-01' }), early = order({ workStep: 'READY', deliveryDueDate: '2026-11-01' });
    const cols = boardColumns([late, order({ status: 'cancelled' }), early, order({ workStep: 'odd' })]);
    expect(cols.READY).toEqual([early, late]);
    expect(cols.NEW).toHaveLength(1);
    expect(cols.DELIVERED).toEqual([]);
  });
});

describe('day sheet', () => {
  it('lists deliveries before fittings, marks late days and today, and keeps undated orders apart', () => {
    const fitToday = order({ workStep: 'DELIVERED', tradeFields: { fittingOn: TODAY } });
    const fitPast = order({ workStep: 'DELIVERED', tradeFields: { fittingOn: '2026-12-01' } });
    const both = order({ deliveryDueDate: TODAY, tradeFields: { fittingOn: TODAY } });
    const late = order({ deliveryDueDate: '2026-12-14' });
    const none = order();
    const deliveredNoDay = order({ workStep: 'DELIVERED' });
    const s = daySchedule([fitToday, fitPast, both, late, none, deliveredNoDay, order({ status: 'cancelled' })], TODAY);
    expect(s.days.map((d) => [d.day, d.late, d.today])).toEqual([['2026-12-14', true, false], [TODAY, false, true]]);
    expect(s.days[1].entries.map((e) => [e.kind, e.order.id])).toEqual([['DELIVER', both.id], ['FIT', fitToday.id], ['FIT', both.id]]);
    expect(s.noDay).toEqual([none]);
  });

  it('ignores a fitting date that is not a day', () => {
    expect(daySchedule([order({ tradeFields: { fittingOn: 'Monday' } })], TODAY).noDay).toHaveLength(1);
  });
});

describe('order-ready message', () => {
  const base = order({ customerName: 'Asha', orderNumber: 'SO/7', itemName: 'Black forest cake' });
  it.each([
    [{ deliveryDueDate: '2026-12-20' }, 'Ganesh', 'Namaste Asha, your Black forest cake (order SO/7) will be ready on 20 Dec 2026. Thank you — Ganesh'],
    [{ deliveryDueDate: TODAY, balancePaise: 50_000 }, 'Ganesh', 'Namaste Asha, your Black forest cake (order SO/7) is ready for pickup. Balance to pay: ₹500.00. Thank you — Ganesh'],
    [{ itemName: '', deliveryDueDate: '2026-12-01' }, '', 'Namaste Asha, your order SO/7 is ready for pickup. Thank you — our shop'],
    [{ itemName: null, deliveryDueDate: '2027-02-01' }, null, 'Namaste Asha, your order SO/7 will be ready on 1 Feb 2027. Thank you — our shop'],
  ])('%o', (fields, shop, text) => {
    expect(orderReadyMessage({ ...base, ...fields }, shop, TODAY)).toBe(text);
  });
});

describe('slips', () => {
  it('escapes every value and writes the message bigger on the box', () => {
    const o = order({ orderNumber: 'SO/1', customerName: 'A & "B"', notes: '<b>no nuts</b>', tradeFields: { orderMessage: 'Happy <3' } });
    const kitchen = kitchenSlipHtml('kitchen', o, 'Shop & Co', [{ name: 'Cake', quantity: '1 KG' }, { name: '', quantity: '2' }]);
    expect(kitchen).toContain('<title>Kitchen slip - SO/1</title>');
    expect(kitchen).toContain('A &amp; &quot;B&quot;');
    expect(kitchen).toContain('Happy &lt;3');
    expect(kitchen).toContain('&lt;b&gt;no nuts&lt;/b&gt;');
    expect(kitchen).not.toContain('<b>no nuts');
    expect(kitchen).toContain('font-size:15pt');
    expect(kitchen.match(/class="it"/g)).toHaveLength(1);
    const box = kitchenSlipHtml('box', o, 'Shop', []);
    expect(box).toContain('font-size:20pt');
    expect(box).not.toContain('no nuts');
    expect(box).not.toContain('class="items"');
    expect(kitchenSlipHtml('box', order({ orderNumber: null }), 'S', [])).toContain('<title>Box slip</title>');
  });
});

describe('save body', () => {
  const form: OrderForm = {
    contactId: 'c1', customerReference: '  ', orderDate: '2026-12-16', deliveryDueDate: '', notes: ' ', terms: '',
    termsTouched: false, savedHadTerms: false, tradeFields: null, lines: [{ productId: 'p1', quantity: '1', tradeFields: { boxGrams: '500' } }],
  };
  it('leaves out empty texts and the line fields the cloud does not take, and clears saved terms with null', () => {
    expect(saleOrderBody(form, { lineTradeFields: false })).toEqual({
      kind: 'SALE_ORDER', contactId: 'c1', orderDate: '2026-12-16', lines: [{ productId: 'p1', quantity: '1' }],
    });
    const full = saleOrderBody({ ...form, customerReference: ' PO-1 ', deliveryDueDate: '2026-12-20', notes: ' eggless ', terms: ' T ', advancePaise: 500 },
      { lineTradeFields: true });
    expect(full).toMatchObject({ customerReference: 'PO-1', deliveryDueDate: '2026-12-20', notes: 'eggless', terms: 'T', advancePaise: 500 });
    expect((full.lines as Array<{ tradeFields?: unknown }>)[0].tradeFields).toEqual({ boxGrams: '500' });
    expect(saleOrderBody({ ...form, savedHadTerms: true }, { lineTradeFields: true }).terms).toBeNull();
  });

  it('retries a refused customer reference once as orderNumber, and nothing else', () => {
    const body = { kind: 'SALE_ORDER', customerReference: 'PO-1' };
    expect(orderNumberRetry(body, 400, 'customerReference is not allowed')).toEqual({ kind: 'SALE_ORDER', orderNumber: 'PO-1' });
    expect(orderNumberRetry(body, 422, 'customerReference is not allowed')).toBeNull();
    expect(orderNumberRetry(body, 400, 'lines are required')).toBeNull();
    expect(orderNumberRetry({ kind: 'SALE_ORDER' }, 400, 'customerReference is not allowed')).toBeNull();
  });
});

describe('advance key', () => {
  it('keeps the key for the same body and makes a new one for another', () => {
    let k = 0;
    const make = () => `k${++k}`;
    const first = pressKey(null, { amountPaise: 50_000, source: 'CASH' }, make);
    expect(pressKey(first, { amountPaise: 50_000, source: 'CASH' }, make).key).toBe('k1');
    expect(pressKey(first, { amountPaise: 50_000, source: 'UPI' }, make).key).toBe('k2');
  });
});
