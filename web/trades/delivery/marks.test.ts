import { afterEach, describe, expect, it } from 'vitest';
import {
  addMark, applyMarksReply, backdateProblem, countPendingMarks, deliveryWeekday, effectiveMark, outgoing, pendingMarks, queueOf,
  saveSheet, sendDeliveryMarks, setMarkDeps, updateDeliveryMarks, type DeliveryMark, type DeliveryMarkQueue, type MarksReply,
} from './marks';

const IST = (day: string) => Date.parse(`${day}T06:00:00+05:30`);
const mark = (sub: string, day: string, at: number, extra: Partial<DeliveryMark> = {}): DeliveryMark =>
  ({ subscriptionId: sub, day, status: 'DELIVERED', at, ...extra });

function fakeCloud(opts: { loseReply?: number[] } = {}) {
  const calls: Omit<DeliveryMark, 'at'>[][] = [];
  const held = new Map<string, Omit<DeliveryMark, 'at'>>();
  let stored: unknown = null;
  setMarkDeps({
    shop: () => 'biz_a',
    read: async () => stored,
    write: async (q) => { stored = JSON.parse(JSON.stringify(q)); },
    now: () => IST('2026-12-17'),
    put: async (marks) => {
      calls.push(marks);
      for (const m of marks) held.set(`${m.subscriptionId}|${m.day}`, m);
      if (opts.loseReply?.includes(calls.length)) throw new Error('connection lost');
      return { applied: marks.map(({ subscriptionId, day }) => ({ subscriptionId, day })), rejected: [] } satisfies MarksReply;
    },
  });
  return { calls, held, stored: () => stored };
}

afterEach(() => setMarkDeps(null));

describe('the mark queue', () => {
  it('replaces the mark of the same customer and day and reads anything else as an empty queue', () => {
    let q = addMark(queueOf(null), 's', mark('a', '2026-12-16', 1));
    q = addMark(q, 's', mark('a', '2026-12-16', 2, { status: 'SKIPPED' }));
    q = addMark(q, 's', mark('b', '2026-12-16', 3));
    expect(pendingMarks(q, 's').map((m) => [m.subscriptionId, m.status])).toEqual([['a', 'SKIPPED'], ['b', 'DELIVERED']]);
    expect(countPendingMarks(q)).toBe(2);
    for (const bad of ['{x', '"text"', { v: 2, shops: {} }, { v: 1 }, [], 7]) expect(queueOf(bad)).toEqual({ v: 1, shops: {} });
    const kept = Array.from({ length: 8 }, (_, i) => i).reduce<DeliveryMarkQueue>((acc, i) => saveSheet(acc, 's', `d${i}|`, { items: [], routes: [] }, i), q);
    expect(Object.keys(kept.shops.s.sheets).sort()).toEqual(['d2|', 'd3|', 'd4|', 'd5|', 'd6|', 'd7|']);
    // Two reads of one day crossing: the one begun first answers last and is dropped.
    const fresh = { items: [], routes: ['Ward 4'] };
    const crossed = saveSheet(saveSheet(kept, 's', 'd7|', fresh, 20), 's', 'd7|', { items: [], routes: [] }, 10);
    expect(crossed.shops.s.sheets['d7|']).toEqual({ sheet: fresh, at: 20 });
  });

  it('keeps a mark remade after it was sent, and turns a rejected one into a refused entry', () => {
    const sent = [mark('a', '2026-12-16', 1), mark('b', '2026-12-16', 1)];
    let q = addMark(addMark(queueOf(null), 's', sent[0]), 's', sent[1]);
    q = addMark(q, 's', mark('a', '2026-12-16', 5, { status: 'SKIPPED' }));
    q = applyMarksReply(q, 's', sent, { applied: [{ subscriptionId: 'a', day: '2026-12-16' }], rejected: [{ subscriptionId: 'b', day: '2026-12-16', reason: 'No such delivery customer' }] });
    expect(pendingMarks(q, 's').map((m) => m.status)).toEqual(['SKIPPED']);
    expect(q.shops.s.refused).toEqual([{ mark: sent[1], reason: 'No such delivery customer' }]);
    expect(addMark(q, 's', mark('b', '2026-12-16', 9)).shops.s.refused).toEqual([]);
  });

  it('shows a pending skip as marked with nothing delivered', () => {
    const row = { subscriptionId: 'a', mark: null } as never;
    expect(effectiveMark(row, '2026-12-16', [mark('a', '2026-12-16', 1, { status: 'SKIPPED' })], '1.5'))
      .toEqual({ mark: { status: 'SKIPPED', quantity: '0', cansReturned: 0 }, waiting: true });
    expect(effectiveMark(row, '2026-12-15', [mark('a', '2026-12-16', 1)], '1.5')).toEqual({ mark: null, waiting: false });
  });
});

describe('days of the round', () => {
  it.each([
    ['2026-12-14', 1], ['2026-12-17', 4], ['2026-12-19', 6], ['2026-12-20', 7], ['2024-02-29', 4],
  ])('%s is weekday %i (1 Monday to 7 Sunday)', (day, n) => expect(deliveryWeekday(day)).toBe(n));

  it('asks a reason only more than 7 days back, and a late send of an on-time mark says so', () => {
    expect(backdateProblem('2026-12-10', '2026-12-17', '')).toBeNull();
    expect(backdateProblem('2026-12-09', '2026-12-17', ' ab ')).toBe('A mark more than 7 days back needs a reason');
    expect(backdateProblem('2026-12-09', '2026-12-17', 'abc')).toBeNull();
    expect(backdateProblem('2026-02-30', '2026-12-17', '')).toBeNull();
    // Marked 6 days back offline, sent 9 days after its day.
    expect(outgoing(mark('a', '2026-12-08', IST('2026-12-14')), '2026-12-17')).toEqual({ subscriptionId: 'a', day: '2026-12-08', status: 'DELIVERED', backdateReason: 'Marked on time, sent late' });
    expect(outgoing(mark('a', '2026-12-08', IST('2026-12-17'), { backdateReason: 'phone was off' }), '2026-12-17').backdateReason).toBe('phone was off');
  });
});

describe('sending the marks', () => {
  it('sends 1,200 marks oldest first in requests of 500, 500 and 200', async () => {
    const cloud = fakeCloud();
    await updateDeliveryMarks((q) => Array.from({ length: 1200 }, (_, i) => i).reduce(
      (acc, i) => addMark(acc, 'biz_a', mark(`s${i}`, '2026-12-16', 1200 - i)), q));
    expect(await sendDeliveryMarks()).toBe(0);
    expect(cloud.calls.map((c) => c.length)).toEqual([500, 500, 200]);
    expect(cloud.calls[0][0].subscriptionId).toBe('s1199');
    expect(cloud.calls[0][0]).not.toHaveProperty('at');
  });

  it('stops after 10 requests and answers what is left, counted up to 500', async () => {
    const cloud = fakeCloud();
    await updateDeliveryMarks((q) => Array.from({ length: 5700 }, (_, i) => i).reduce((acc, i) => addMark(acc, 'biz_a', mark(`s${i}`, '2026-12-16', i)), q));
    expect(await sendDeliveryMarks()).toBe(500);
    expect(cloud.calls).toHaveLength(10);
    expect(await sendDeliveryMarks()).toBe(0);
  });

  it('keeps every mark across a lost reply and sends it again, so the cloud holds it once', async () => {
    const cloud = fakeCloud({ loseReply: [1] });
    await updateDeliveryMarks((q) => addMark(addMark(q, 'biz_a', mark('a', '2026-12-16', 1)), 'biz_a', mark('b', '2026-12-16', 2)));
    await expect(sendDeliveryMarks()).rejects.toThrow('connection lost');
    expect(countPendingMarks(queueOf(cloud.stored()))).toBe(2);
    expect(await sendDeliveryMarks()).toBe(0);
    expect(cloud.calls.map((c) => c.map((m) => m.subscriptionId))).toEqual([['a', 'b'], ['a', 'b']]);
    expect(cloud.held.size).toBe(2);
    expect(countPendingMarks(queueOf(cloud.stored()))).toBe(0);
  });

  it('gives a call during a run the same run', async () => {
    const cloud = fakeCloud();
    await updateDeliveryMarks((q) => addMark(q, 'biz_a', mark('a', '2026-12-16', 1)));
    const [a, b] = [sendDeliveryMarks(), sendDeliveryMarks()];
    expect(a).toBe(b);
    await a;
    expect(cloud.calls).toHaveLength(1);
  });
});
