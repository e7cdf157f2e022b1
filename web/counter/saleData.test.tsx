import { act, renderHook, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { markSynced, putRows, resetLocalDbForTests, type LocalRow } from '../cloud/localdb';

const levels = vi.fn();
vi.mock('../cloud/endpoints/products', async (orig) => ({
  ...(await orig<typeof import('../cloud/endpoints/products')>()),
  stockByProduct: () => levels(),
}));
const { refreshStock, useShownStock } = await import('./saleData');

const SHOP = 'b-stock';
const products = [{ id: 'l-tea', serverId: 'pr_tea', name: 'Assam tea 250 g' }, { id: 'l-oil', serverId: 'pr_oil', name: 'Oil' }] as never;
const figure = (tea: number) => ({ levels: new Map([['pr_tea', { onHand: tea, reorderLevel: null }], ['pr_oil', { onHand: 48, reorderLevel: null }]]), truncated: false });

beforeEach(async () => {
  await resetLocalDbForTests();
  localStorage.clear();
});

describe('the stock the counter shows', () => {
  it('takes off a sale kept here at once, keeps it off once sent, and stops when a figure read after the send arrives', async () => {
    const readAt = Date.now() - 60_000;
    localStorage.setItem(`vq.pos.stock.${SHOP}`, JSON.stringify({ pr_tea: { onHand: 36, reorderLevel: null }, pr_oil: { onHand: 48, reorderLevel: null } }));
    localStorage.setItem(`vq.pos.stockAt.${SHOP}`, String(readAt));
    const { result } = renderHook(() => useShownStock(SHOP, products));
    // No figure until the bills kept here are read: it could be too high.
    expect(result.current.pr_tea).toBeUndefined();
    await waitFor(() => expect(result.current.pr_tea?.onHand).toBe(36));

    const bill: LocalRow = { id: 'b1', serverId: null, _sync: 'pending', _error: null, updatedAt: new Date().toISOString(), status: 'DRAFT',
      lines: [{ productLocalId: 'l-tea', quantity: '2' }] };
    await act(async () => { await putRows('invoices', [bill]); });
    await waitFor(() => expect(result.current.pr_tea.onHand).toBe(34));
    expect(result.current.pr_oil.onHand).toBe(48);

    // Sent after the kept figure was read: that figure still lacks it.
    const sentAt = new Date(readAt + 30_000).toISOString();
    await act(async () => { await markSynced('invoices', 'b1', 'inv_1', { _sentAt: sentAt, lines: [{ productId: 'pr_tea', productLocalId: 'l-tea', quantity: '2' }] }); });
    await new Promise((r) => setTimeout(r, 20));
    expect(result.current.pr_tea.onHand).toBe(34);

    // The cloud's next figure holds the sale: it is not taken off a second time.
    levels.mockResolvedValueOnce(figure(34));
    await act(async () => { await refreshStock(SHOP); });
    await waitFor(() => expect(Number(localStorage.getItem(`vq.pos.stockAt.${SHOP}`))).toBeGreaterThan(readAt));
    await new Promise((r) => setTimeout(r, 20));
    expect(result.current.pr_tea.onHand).toBe(34);
  });
  it('an older ask answered last does not replace the newer figure', async () => {
    let answerFirst: (v: unknown) => void = () => undefined;
    levels.mockReturnValueOnce(new Promise((r) => { answerFirst = r; }));
    const first = refreshStock(SHOP);
    await new Promise((r) => setTimeout(r, 5));
    levels.mockResolvedValueOnce(figure(32));
    await refreshStock(SHOP);
    const newest = Number(localStorage.getItem(`vq.pos.stockAt.${SHOP}`));
    // The first ask began before a sale reached the cloud; its answer comes in last.
    answerFirst(figure(30));
    await first;
    expect(JSON.parse(localStorage.getItem(`vq.pos.stock.${SHOP}`)!).pr_tea.onHand).toBe(32);
    expect(Number(localStorage.getItem(`vq.pos.stockAt.${SHOP}`))).toBe(newest);
  });
});
