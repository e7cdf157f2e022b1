import { describe, expect, it } from 'vitest';
import { shownStock, stockMoves, type StockBill } from './localStock';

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
