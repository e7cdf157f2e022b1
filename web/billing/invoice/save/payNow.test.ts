import { describe, expect, it, vi } from 'vitest';
import { addTender, blankPayNow, newTender, payNowChip, payNowValid, takePayments, type PayNow } from './payNow';

const pay = (first: string, ...more: string[]): PayNow => ({
  on: true, first: { ...newTender('CASH'), amount: first }, more: more.map((a) => ({ ...newTender('UPI'), amount: a })),
});

describe('paid now', () => {
  it.each([
    ['blank first amount: the whole bill', pay(''), 10_000, true],
    ['part of the bill', pay('40'), 10_000, true],
    ['cash plus UPI up to the total', pay('60', '40'), 10_000, true],
    ['not rupees', pay('4o'), 10_000, false],
    ['zero', pay('0'), 10_000, false],
    ['above the total', pay('100.01'), 10_000, false],
    ['above the total with no total known yet', pay('100.01'), null, true],
    ['a second tender while the first is blank', pay('', '40'), 10_000, false],
    ['a blank second tender', pay('40', ''), 10_000, false],
    ['tenders that together pass the total', pay('60', '30', '20'), 10_000, false],
  ])('%s', (_name, p, total, valid) => {
    expect(payNowValid(p, total)).toBe(valid);
  });

  it('a further tender starts as cash after UPI, else UPI; at most two more; the chip names the modes', () => {
    let p: PayNow = { ...blankPayNow(), on: true };
    p = addTender(addTender(addTender(p)));
    expect(p.more.map((t) => t.source)).toEqual(['UPI', 'UPI']);
    expect(addTender({ ...p, first: newTender('UPI'), more: [] }).more[0].source).toBe('CASH');
    expect(payNowChip(p)).toBe('Cash + UPI + UPI ▾');
  });

  it('a blank first amount settles the bill in full; typed amounts are queued one by one', async () => {
    const q = { queuePayment: vi.fn(async (_p: { source?: string; receivedPaise: number }) => ({}) as never), queueFullPayment: vi.fn(async (..._a: unknown[]) => ({}) as never) };
    await takePayments(pay(''), 'loc1', null, q);
    expect(q.queueFullPayment).toHaveBeenCalledWith('loc1', null, 'CASH');
    await takePayments(pay('60', '40'), 'in_1', 'in_1', q);
    expect(q.queuePayment.mock.calls.map(([a]) => [a.source, a.receivedPaise]))
      .toEqual([['CASH', 6000], ['UPI', 4000]]);
    await takePayments({ ...pay('60'), on: false }, 'x', null, q);
    expect(q.queuePayment).toHaveBeenCalledTimes(2);
  });
});
