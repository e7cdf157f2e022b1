import { describe, expect, it } from 'vitest';
import { deliveryBillMessage, deliveryPaidMessage, parseMonthDay, scheduleBody, scheduleForm, scheduleValid } from './rounds';
import { fill } from '../../i18n/translate';

describe('delivery schedules', () => {
  it.each([
    [{ monthDay: 5 }, { kind: 'monthly', days: [1, 2, 3, 4, 5, 6, 7], monthDay: '5' }],
    [{ days: [7, 6, 5, 4, 3, 2, 1] }, { kind: 'every', days: [1, 2, 3, 4, 5, 6, 7], monthDay: '' }],
    [{ days: [5, 1, 3] }, { kind: 'weekdays', days: [1, 3, 5], monthDay: '' }],
    [null, { kind: 'weekdays', days: [], monthDay: '' }],
  ])('%j is the form %j', (schedule, want) => {
    expect(scheduleForm(schedule)).toEqual(want);
  });

  it.each([
    [{ kind: 'monthly', days: [], monthDay: ' 31 ' }, true, { monthDay: 31 }],
    [{ kind: 'monthly', days: [], monthDay: '32' }, false, null],
    [{ kind: 'monthly', days: [], monthDay: '0' }, false, null],
    [{ kind: 'every', days: [], monthDay: '' }, true, { days: [1, 2, 3, 4, 5, 6, 7], monthDay: null }],
    [{ kind: 'weekdays', days: [6, 2], monthDay: '' }, true, { days: [2, 6], monthDay: null }],
    [{ kind: 'weekdays', days: [], monthDay: '' }, false, null],
  ] as const)('%j: valid %s, sent as %j', (form, valid, body) => {
    expect(scheduleValid({ ...form, days: [...form.days] })).toBe(valid);
    expect(scheduleBody({ ...form, days: [...form.days] })).toEqual(body);
  });

  it('reads a day of the month', () => {
    expect(['1', '07', ' 31', '32', '1.5', '', '100'].map(parseMonthDay)).toEqual([1, 7, 31, null, null, null, null]);
  });
});

describe('delivery bill messages', () => {
  const tw = (text: string, ...v: unknown[]) => fill(text, v);
  it('fills each sentence and leaves out the payment link when there is none', () => {
    const m = { customer: 'Asha', month: 'March 2026', total: '₹1,240.00', invoiceNo: 'DL-12', shop: 'Gokul Dairy' };
    expect(deliveryBillMessage(tw, { ...m, payLink: 'https://pay.example/x' }))
      .toBe('Namaste Asha, your delivery bill for March 2026 is ready: ₹1,240.00 (bill DL-12). Pay here: https://pay.example/x Thank you — Gokul Dairy');
    expect(deliveryBillMessage(tw, { ...m, payLink: null }))
      .toBe('Namaste Asha, your delivery bill for March 2026 is ready: ₹1,240.00 (bill DL-12). Thank you — Gokul Dairy');
    expect(deliveryPaidMessage(tw, { customer: 'Asha', paid: '₹1,240.00', month: 'March 2026', invoiceNo: 'DL-12', shop: 'Gokul Dairy' }))
      .toBe('Namaste Asha, we received ₹1,240.00 for your delivery bill for March 2026 (bill DL-12). Nothing is due. Thank you — Gokul Dairy');
  });
});
