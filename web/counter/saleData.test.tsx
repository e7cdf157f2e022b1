import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { markSynced, putRows, resetLocalDbForTests, type LocalRow } from '../cloud/localdb';
import type { Product } from '../items/product';

const levels = vi.fn();
vi.mock('../cloud/endpoints/products', async (orig) => ({
  ...(await orig<typeof import('../cloud/endpoints/products')>()),
  stockByProduct: () => levels(),
  inventoryByProduct: (id: string) => oneLevel(id),
}));
const oneLevel = vi.fn();
const { refreshSoldStock, refreshStock, stockReadAt, stockSnapshot, useShownStock } = await import('./saleData');
const { ApiError } = await import('../cloud/errors');

const SHOP = 'b-stock';
const products = [{ id: 'l-tea', serverId: 'pr_tea', name: 'Assam tea 250 g' }, { id: 'l-oil', serverId: 'pr_oil', name: 'Oil' }] as never;
const figure = (tea: number) => ({ levels: new Map([['pr_tea', { onHand: tea, reorderLevel: null }], ['pr_oil', { onHand: 48, reorderLevel: null }]]), truncated: false });

// One shop's figure is held at a time: a hook of another shop left mounted would switch it.
afterEach(cleanup);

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

  it('after a sale reads the sold items and those bills here still move, and shows what the whole figure would', async () => {
    const SOLD = 'b-sold';
    // The cloud after the sale: the sold tea and the oil a pending bill moves changed; the atta did not.
    const cloud: Record<string, { quantityOnHand: string; reorderLevel: string | null } | undefined> = {
      pr_tea: { quantityOnHand: '33', reorderLevel: '5' }, pr_oil: { quantityOnHand: '47', reorderLevel: null }, pr_atta: { quantityOnHand: '30', reorderLevel: null },
    };
    oneLevel.mockImplementation(async (id: string) => {
      const row = cloud[id];
      if (!row) throw new ApiError(404, 'This item has no stock row yet');
      return { productId: id, ...row };
    });
    const kept = { pr_tea: { onHand: 36, reorderLevel: 5 }, pr_oil: { onHand: 48, reorderLevel: null }, pr_atta: { onHand: 30, reorderLevel: null }, pr_gone: { onHand: 2, reorderLevel: null } };
    localStorage.setItem(`vq.pos.stock.${SOLD}`, JSON.stringify(kept));
    localStorage.setItem(`vq.pos.stockAt.${SOLD}`, String(Date.now() - 60_000));
    const mine = [...products as Product[], { id: 'l-atta', serverId: 'pr_atta', name: 'Atta' }, { id: 'l-gone', serverId: 'pr_gone', name: 'Gone' }] as never;
    const { result } = renderHook(() => useShownStock(SOLD, mine));
    const bill: LocalRow = { id: 'b2', serverId: null, _sync: 'pending', _error: null, updatedAt: new Date().toISOString(), status: 'DRAFT',
      lines: [{ productLocalId: 'l-oil', quantity: '1' }] };
    await act(async () => { await putRows('invoices', [bill]); });
    await waitFor(() => expect(result.current.pr_oil?.onHand).toBe(47));

    oneLevel.mockClear();
    await act(async () => { await refreshSoldStock(SOLD, ['pr_tea', 'pr_gone']); });
    expect(oneLevel.mock.calls.map(([id]) => id).sort()).toEqual(['pr_gone', 'pr_oil', 'pr_tea']);
    const partial = result.current;
    // The same cloud read whole.
    levels.mockResolvedValueOnce({ levels: new Map(Object.entries(cloud).map(([id, r]) => [id, { onHand: Number(r!.quantityOnHand), reorderLevel: r!.reorderLevel === null ? null : Number(r!.reorderLevel) }])), truncated: false });
    await act(async () => { await refreshStock(SOLD); });
    await new Promise((r) => setTimeout(r, 20));
    expect(partial).toEqual(result.current);
    expect(partial).toMatchObject({ pr_tea: { onHand: 33, reorderLevel: 5 }, pr_oil: { onHand: 46 }, pr_atta: { onHand: 30 } });
    expect(partial.pr_gone).toBeUndefined();
  });

  it('a sale keeps only the items that changed; the next start reads the same figure, and a whole read keeps it whole again', async () => {
    const SHOP2 = 'b-newer';
    const whole = { pr_tea: { onHand: 36, reorderLevel: null }, pr_oil: { onHand: 48, reorderLevel: null } };
    const wholeText = JSON.stringify(whole);
    const keptAt = Date.now() - 60_000;
    localStorage.setItem(`vq.pos.stock.${SHOP2}`, wholeText);
    localStorage.setItem(`vq.pos.stockAt.${SHOP2}`, String(keptAt));
    const cloud: Record<string, number> = { pr_tea: 33, pr_oil: 48 };
    oneLevel.mockImplementation(async (id: string) => ({ productId: id, quantityOnHand: String(cloud[id]), reorderLevel: null }));
    const restart = () => { stockSnapshot('b-elsewhere'); return stockSnapshot(SHOP2); };

    restart();
    await refreshSoldStock(SHOP2, ['pr_tea']);
    expect(localStorage.getItem(`vq.pos.stock.${SHOP2}`)).toBe(wholeText);
    expect(JSON.parse(localStorage.getItem(`vq.pos.stockNew.${SHOP2}`)!).levels).toEqual({ pr_tea: { onHand: 33, reorderLevel: null } });
    const readAt = stockReadAt(SHOP2)!;
    expect(readAt).toBeGreaterThan(keptAt);
    expect(restart()).toEqual({ ...whole, pr_tea: { onHand: 33, reorderLevel: null } });
    expect(stockReadAt(SHOP2)).toBe(readAt);

    // A second sale of the oil adds to the changed items.
    cloud.pr_oil = 47;
    await refreshSoldStock(SHOP2, ['pr_oil']);
    expect(Object.keys(JSON.parse(localStorage.getItem(`vq.pos.stockNew.${SHOP2}`)!).levels).sort()).toEqual(['pr_oil', 'pr_tea']);
    expect(restart()).toEqual({ pr_tea: { onHand: 33, reorderLevel: null }, pr_oil: { onHand: 47, reorderLevel: null } });

    // Read whole: kept whole, the changed items gone with it.
    levels.mockResolvedValueOnce({ levels: new Map([['pr_tea', { onHand: 30, reorderLevel: null }], ['pr_oil', { onHand: 47, reorderLevel: null }]]), truncated: false });
    await refreshStock(SHOP2);
    expect(localStorage.getItem(`vq.pos.stockNew.${SHOP2}`)).toBeNull();
    expect(restart().pr_tea.onHand).toBe(30);

    // Changed items older than the whole figure (a page stopped while keeping it) are not taken.
    localStorage.setItem(`vq.pos.stockNew.${SHOP2}`, JSON.stringify({ at: keptAt, levels: { pr_tea: { onHand: 99, reorderLevel: null } } }));
    expect(restart().pr_tea.onHand).toBe(30);
  });

  it('a failed ask keeps the kept figure; without a figure of known age the whole figure is read', async () => {
    const SOLD = 'b-fail';
    localStorage.setItem(`vq.pos.stock.${SOLD}`, JSON.stringify({ pr_tea: { onHand: 36, reorderLevel: null } }));
    localStorage.setItem(`vq.pos.stockAt.${SOLD}`, String(Date.now() - 60_000));
    const at = localStorage.getItem(`vq.pos.stockAt.${SOLD}`);
    oneLevel.mockRejectedValueOnce(new ApiError(500, 'down'));
    await refreshSoldStock(SOLD, ['pr_tea']);
    expect(localStorage.getItem(`vq.pos.stockAt.${SOLD}`)).toBe(at);

    localStorage.removeItem(`vq.pos.stockAt.${SOLD}`);
    levels.mockClear();
    levels.mockResolvedValueOnce(figure(20));
    await refreshSoldStock('b-fresh', ['pr_tea']);
    expect(levels).toHaveBeenCalledTimes(1);
    expect(JSON.parse(localStorage.getItem('vq.pos.stock.b-fresh')!).pr_tea.onHand).toBe(20);
  });
});
