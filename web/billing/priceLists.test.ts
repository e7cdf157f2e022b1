import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, fakeFetch, tokenWith } from '../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../cloud/session';
import { readPriceLists } from './priceLists';

beforeEach(() => {
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { vi.unstubAllGlobals(); resetSessionForTests(); });

describe('the counter reads the shop\'s price lists', () => {
  it('takes every page of a list\'s item prices, and answers nothing when a read fails', async () => {
    const page = (n: number) => Array.from({ length: n === 1 ? 100 : 3 }, (_, i) => ({ id: `i${n}-${i}`, productId: `p${n}-${i}`, pricePaise: 100 + i, minQuantity: 1 }));
    const { seen } = fakeFetch((req) => {
      if (req.path.startsWith('/price-lists?')) return envelope({ items: [{ id: 'pl_1', name: 'Diwali', isActive: true }] });
      const n = Number(/[?&]page=(\d+)/.exec(req.path)?.[1]);
      return envelope({ items: page(n), pagination: { page: n, limit: 100, total: 103, totalPages: 2 } });
    });
    const lists = await readPriceLists();
    expect(lists?.[0].items).toHaveLength(103);
    expect(seen.filter((r) => r.path.startsWith('/price-lists/pl_1/items')).length).toBe(2);
    fakeFetch((req) => (req.path.startsWith('/price-lists?') ? envelope({ items: [{ id: 'pl_1' }] }) : new Response('{}', { status: 503 })));
    expect(await readPriceLists()).toBeNull();
  }, 20_000);
});
