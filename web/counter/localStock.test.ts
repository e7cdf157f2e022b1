import { describe, expect, it } from 'vitest';
import { followCountingBills, shownStock, stockMoves, type BillReads, type StockBill } from './localStock';

const READ = Date.parse('2026-12-15T10:00:00.000Z');
const before = '2026-12-15T09:59:59.000Z';
const after = '2026-12-15T10:00:01.000Z';
const tea = (quantity = '2', more: Record<string, unknown> = {}) => [{ productLocalId: 'l-tea', quantity, ...more }];
const keyOf = (l: { productId?: unknown; productLocalId?: unknown }) =>
  typeof l.productId === 'string' ? l.productId : l.productLocalId === 'l-tea' ? 'pr_tea' : null;

describe('stock the cloud figure does not hold yet', () => {
  it.each<[string, StockBill, number | null, number | undefined]>([
    ['a bill saved here and not sent takes its quantity off', { _sync: 'pending', lines: tea() }, READ, -2000],
    ['so does a bill the cloud refused: its goods are gone', { _sync: 'error', lines: tea() }, READ, -2000],
    ['and one whose cloud draft is made but not issued', { _sync: 'pending', serverId: 'inv_1', lines: tea() } as StockBill, READ, -2000],
    ['sent after the figure was asked for: still off', { _sync: 'synced', _sentAt: after, lines: tea() }, READ, -2000],
    ['sent before the figure was asked for: the figure holds it', { _sync: 'synced', _sentAt: before, lines: tea() }, READ, undefined],
    ['sent, and the figure’s age unknown: never taken twice', { _sync: 'synced', _sentAt: after, lines: tea() }, null, undefined],
    ['a bill that came from the cloud', { _sync: 'synced', lines: [{ productId: 'pr_tea', quantity: '2' }] }, READ, undefined],
    ['a change of a sent bill waiting to go is no new sale', { _sync: 'pending', _patch: { notes: 'x' }, _sentAt: before, lines: tea() }, READ, undefined],
    ['a bill removed before it was sent', { _sync: 'pending', deletedAt: before, lines: tea() }, READ, undefined],
    ['a cancelled bill', { _sync: 'synced', status: 'CANCELLED', _sentAt: after, lines: tea() }, READ, undefined],
    ['a return gives the quantity back', { _sync: 'pending', documentType: 'CREDIT_NOTE', lines: tea('1.5') }, READ, 1500],
    ['free quantity leaves the shelf too; charges and unknown items are skipped',
      { _sync: 'pending', lines: [...tea('2', { freeQuantity: '1' }), { isCharge: true, productLocalId: 'l-tea', quantity: '5' }, { productLocalId: 'l-new', quantity: '4' }] }, READ, -3000],
    ['a quantity that does not read is skipped', { _sync: 'pending', lines: tea('two') }, READ, undefined],
    ['the cloud id of a line sent back by the cloud names the item', { _sync: 'synced', _sentAt: after, lines: [{ productId: 'pr_tea', quantity: '0.25' }] }, READ, -250],
  ])('%s', (_name, bill, readAt, want) => {
    expect(stockMoves([bill], readAt, keyOf).get('pr_tea')).toBe(want);
  });

  it('adds up every bill and applies the moves to the figure, leaving items without a figure alone', () => {
    const moves = stockMoves([
      { _sync: 'pending', lines: tea('2') },
      { _sync: 'synced', _sentAt: after, lines: [{ productId: 'pr_oil', quantity: '1.25' }, { productId: 'pr_new', quantity: '1' }] },
      { _sync: 'synced', _sentAt: before, lines: tea('7') },
    ], READ, keyOf);
    const figure = { pr_tea: { onHand: 36, reorderLevel: 10 }, pr_oil: { onHand: 3.5, reorderLevel: null }, pr_atta: { onHand: 30, reorderLevel: null } };
    expect(shownStock(figure, moves)).toEqual({
      pr_tea: { onHand: 34, reorderLevel: 10 }, pr_oil: { onHand: 2.25, reorderLevel: null }, pr_atta: { onHand: 30, reorderLevel: null },
    });
    expect(figure.pr_tea.onHand).toBe(36);
    expect(shownStock(figure, new Map())).toBe(figure);
  });
});

describe('the bills kept for the shown stock', () => {
  type Bill = StockBill & { id: string };
  // A bill store whose reads answer only when told, so the order of answers can be chosen.
  function billStore(rows: Bill[]) {
    const now = new Map(rows.map((r) => [r.id, r]));
    const asked: Array<{ ids: readonly string[] | null; answer: () => void }> = [];
    const reads: BillReads<Bill> = {
      all: () => new Promise((resolve) => { asked.push({ ids: null, answer: () => resolve([...now.values()]) }); }),
      some: (ids) => new Promise((resolve) => { asked.push({ ids, answer: () => resolve(ids.map((id) => now.get(id))) }); }),
    };
    const settle = async () => { for (let i = 0; i < 5; i += 1) await Promise.resolve(); };
    // Answers reads as they are asked until none waits.
    const answerAll = async () => {
      await settle();
      while (asked.length) { asked.shift()!.answer(); await settle(); }
    };
    return { now, asked, reads, answerAll, settle };
  }
  const sale = (id: string, quantity: string, more: Partial<Bill> = {}): Bill => ({ id, _sync: 'pending', lines: tea(quantity), ...more });
  const teaOff = (bills: Bill[] | undefined, readAt: number | null) => (bills ? stockMoves(bills, readAt, keyOf).get('pr_tea') ?? 0 : undefined);

  it('reads every bill once, then only the bills a write names, each counted once however often it is read', async () => {
    const db = billStore([sale('b1', '2'), { id: 'old', _sync: 'synced', _sentAt: before, lines: tea('9') }]);
    let shown: Bill[] | undefined;
    const f = followCountingBills(db.reads, READ, (b) => { shown = b; });
    await db.answerAll();
    expect(teaOff(shown, READ)).toBe(-2000);
    // Kept in memory: only what can count.
    expect(shown!.map((b) => b.id)).toEqual(['b1']);

    db.now.set('b2', sale('b2', '1'));
    f.changed(['b2']);
    f.changed(['b2']);
    await db.settle();
    expect(db.asked.map((a) => a.ids)).toEqual([['b2']]);
    await db.answerAll();
    expect(teaOff(shown, READ)).toBe(-3000);

    // Sent after the figure was asked for, then again read: still once.
    db.now.set('b1', sale('b1', '2', { _sync: 'synced', _sentAt: after }));
    f.changed(['b1']);
    await db.answerAll();
    f.changed(['b1']);
    await db.answerAll();
    expect(teaOff(shown, READ)).toBe(-3000);

    // Removed: no longer off.
    db.now.delete('b2');
    f.changed(['b2']);
    await db.answerAll();
    expect(teaOff(shown, READ)).toBe(-2000);
  });

  it('misses no bill written while every bill is being read, and counts it once', async () => {
    const db = billStore([sale('b1', '2')]);
    let shown: Bill[] | undefined;
    const f = followCountingBills(db.reads, READ, (b) => { shown = b; });
    await db.settle();
    // The whole read is asked for, then a sale is saved before it answers.
    db.now.set('b2', sale('b2', '1'));
    f.changed(['b2']);
    await db.answerAll();
    expect(teaOff(shown, READ)).toBe(-3000);
    expect(shown!.filter((b) => b.id === 'b2')).toHaveLength(1);
  });

  it.each<[string, number | null, number | null, number]>([
    // A figure read after the send holds the sale: dropped without a read.
    ['a newer figure drops what it holds', READ, READ + 60_000, 0],
    // An older figure lacks more: the sent bill it lacks is read back in.
    ['an older figure reads every bill again', READ + 60_000, READ, -2000],
    // A figure of unknown age leaves sent bills out; once its age is known they are read again.
    ['a first figure of known age reads every bill again', null, READ, -2000],
  ])('%s', async (_name, first, next, want) => {
    const sent = { id: 's1', _sync: 'synced', _sentAt: new Date(READ + 30_000).toISOString(), lines: tea('2') } as Bill;
    const db = billStore([sent]);
    let shown: Bill[] | undefined;
    const f = followCountingBills(db.reads, first, (b) => { shown = b; });
    await db.answerAll();
    const reads = db.asked.length;
    f.figureAt(next);
    await db.settle();
    if (want === 0) expect(db.asked.length).toBe(reads);
    await db.answerAll();
    expect(teaOff(shown, next)).toBe(want);
  });

  it('a newer figure arriving while a read is under way leaves out what that figure holds', async () => {
    const db = billStore([]);
    let shown: Bill[] | undefined;
    const f = followCountingBills(db.reads, READ, (b) => { shown = b; });
    await db.answerAll();
    db.now.set('b1', { id: 'b1', _sync: 'synced', _sentAt: after, lines: tea('2') });
    f.changed(['b1']);
    await db.settle();
    // The figure asked for after the send comes in before the bill's read answers.
    f.figureAt(READ + 60_000);
    await db.answerAll();
    expect(shown!.map((b) => b.id)).toEqual([]);
  });
});
