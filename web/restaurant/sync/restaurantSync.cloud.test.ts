// Orders taken while the cloud was out of reach, sent to the stand-in cloud over loopback HTTP by
// the restaurant's own apply and push: 250 takeaway orders, each with a KOT and three dishes, go in
// calls within the batch limits, and the cloud ends with each order, KOT and dish once, even when
// the reply of the first call is lost after the cloud wrote it.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { installOfflineKeep } from '../../cloud/api';
import { putRows, resetLocalDbForTests, setMeta, type LocalRow } from '../../cloud/localdb';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { instantScheduler } from '../../cloud/sync/sync.testkit';
import { apiBase, resetTransportForTests, useScheduler } from '../../cloud/transport';
import { applyRestaurantLocally, restaurantOrders, type RestaurantChange } from '../orders';
import { RESTAURANT_BATCH_LIMITS } from './batch';
import { pushRestaurantChanges } from './send';

const BIN = process.env.DEVCLOUD_BIN || join(__dirname, '..', '..', '..', 'build', 'devcloud');
const OWNER = 'prakash@annapoorna-kitchen.example';
const SHOP = 'biz_annapoorna';
const ORDERS = 250;
const DISHES = ['pr_an_dosa', 'pr_an_coffee', 'pr_an_paneer_tikka'];

interface Cloud {
  apiBase: string;
  request: (method: string, path: string, body?: unknown, token?: string) => Promise<{ status: number; body: { data: Record<string, unknown> } }>;
  login: (email: string) => Promise<{ accessToken: string; refreshToken: string }>;
  control: (action: string, extra?: Record<string, unknown>) => Promise<unknown>;
  stop: () => Promise<void>;
}

let cloud: Cloud | null = null;

beforeAll(async () => {
  if (!existsSync(BIN)) return;
  const helper = join(__dirname, '..', '..', '..', 'e2e', 'devcloud.mjs');
  const { startDevcloud } = await import(/* @vite-ignore */ helper) as { startDevcloud: (o: unknown) => Promise<Cloud> };
  process.env.DEVCLOUD_BIN = BIN;
  cloud = await startDevcloud({});
}, 30_000);

afterAll(async () => {
  await cloud?.stop();
  vi.unstubAllGlobals();
});

type Row = Record<string, unknown>;

/** Every restaurant order the cloud holds for the shop, read the way a counter pulls them. */
async function cloudOrders(c: Cloud, token: string): Promise<Row[]> {
  const out: Row[] = [];
  let since = '1970-01-01T00:00:00.000Z';
  let sinceId = '';
  for (let page = 0; page < 100; page += 1) {
    const q = new URLSearchParams({ since, sinceId });
    const r = await c.request('GET', `/sync/changes?${q.toString()}`, undefined, token);
    expect(r.status).toBe(200);
    const data = r.body.data as { changes: Record<string, Row[]>; nextCursor: { since: string; sinceId: string | null }; hasMore: boolean };
    out.push(...(data.changes.restaurantOrders ?? []));
    if (!data.hasMore) break;
    since = data.nextCursor.since;
    sinceId = data.nextCursor.sinceId ?? '';
  }
  return out;
}

const IN_CI = /^(1|true|yes)$/i.test(process.env.CI ?? '');
if (!existsSync(BIN) && IN_CI) {
  it('the restaurant sync against the stand-in cloud needs it built', () => {
    throw new Error(`no stand-in cloud at ${BIN}: CI builds it before the unit tests (make build)`);
  });
}

describe.skipIf(!existsSync(BIN))('restaurant orders kept offline reach the cloud', () => {
  it('250 orders go in calls within the limits, and the cloud holds each order, KOT and dish once', async () => {
    const c = cloud!;
    const tokens = await c.login(OWNER);
    const claims = JSON.parse(atob(tokens.accessToken.split('.')[1].replace(/-/g, '+').replace(/_/g, '/'))) as Record<string, unknown>;
    expect(claims.businessId).toBe(SHOP);

    await resetLocalDbForTests();
    resetTransportForTests();
    resetSessionForTests();
    useScheduler(instantScheduler());
    installOfflineKeep(null);
    setSession({ accessToken: tokens.accessToken, refreshToken: tokens.refreshToken, expiresAt: Date.now() + 600_000,
      businessId: SHOP, vaulted: false });
    await setMeta('business_id', SHOP);
    await setMeta('owner_user_id', String(claims.sub));
    const menu = (await c.request('GET', '/products?page=1&limit=100', undefined, tokens.accessToken)).body.data;
    const products = ((menu.items ?? menu) as Row[]).filter((p) => DISHES.includes(String(p.id)));
    expect(products).toHaveLength(DISHES.length);
    await putRows('products', products.map((p) => ({ ...p, serverId: p.id, _sync: 'synced', _error: null, deletedAt: null })) as LocalRow[]);

    // No call reaches the cloud while the orders are taken.
    const posts: Array<{ orders: number; kots: number; items: number }> = [];
    const realFetch = globalThis.fetch;
    let reachable = false;
    vi.stubGlobal('fetch', (url: string, init?: RequestInit) => {
      if (!reachable) return Promise.reject(new TypeError('Failed to fetch'));
      const href = String(url);
      const to = href.startsWith(apiBase()) ? c.apiBase + href.slice(apiBase().length) : href;
      if (to.endsWith('/restaurant/sync') && init?.method === 'POST') {
        const b = JSON.parse(String(init.body)) as { orders: unknown[]; kots: unknown[]; items: unknown[] };
        posts.push({ orders: b.orders.length, kots: b.kots.length, items: b.items.length });
      }
      return realFetch(to, init);
    });

    const ids: string[] = [];
    const at = new Date().toISOString();
    for (let i = 0; i < ORDERS; i += 1) {
      const id = crypto.randomUUID();
      const kotId = crypto.randomUUID();
      ids.push(id);
      const change: RestaurantChange = {
        orders: [{ id, orderType: 'TAKEAWAY', status: 'OPEN', openedAt: at, customerName: `Guest ${i + 1}` }],
        kots: [{ id: kotId, orderId: id, kotNumber: i + 1, stationId: 'ks_an_kitchen' }],
        items: DISHES.map((productId) => ({ id: crypto.randomUUID(), orderId: id, productId, quantity: '1', status: 'SENT' as const, kotId, stationId: 'ks_an_kitchen' })),
      };
      await applyRestaurantLocally(change);
    }
    await expect(pushRestaurantChanges()).rejects.toThrow();
    expect(posts).toEqual([]);

    // Back in reach; the cloud writes the first call but its reply never arrives.
    reachable = true;
    await c.control('dropReplies', { count: 1, pathEnds: '/restaurant/sync' });
    for (let round = 0; round < 10; round += 1) {
      const r = await pushRestaurantChanges().catch(() => ({ sent: -1, reasons: [] }));
      expect(r.reasons).toEqual([]);
      if (r.sent === 0) break;
    }
    expect(posts.length).toBeGreaterThanOrEqual(2);
    for (const p of posts) {
      expect(p.orders).toBeLessThanOrEqual(RESTAURANT_BATCH_LIMITS.orders);
      expect(p.kots).toBeLessThanOrEqual(RESTAURANT_BATCH_LIMITS.kots);
      expect(p.items).toBeLessThanOrEqual(RESTAURANT_BATCH_LIMITS.items);
    }
    expect(posts[0]).toEqual({ orders: 200, kots: 200, items: 500 });
    // The first 200 went twice (their answer was lost), the last 50 once.
    expect(posts.reduce((n, p) => n + p.orders, 0)).toBe(ORDERS + 200);

    const local = await restaurantOrders();
    expect(local.filter((o) => Object.keys(o._dirty ?? {}).length > 0)).toEqual([]);

    const held = (await cloudOrders(c, tokens.accessToken)).filter((o) => ids.includes(String(o.id)));
    expect(held).toHaveLength(ORDERS);
    expect(new Set(held.map((o) => o.id)).size).toBe(ORDERS);
    const shapes = held.map((o) => {
      const items = o.items as Row[];
      const kots = o.kots as Row[];
      return { items: items.length, distinct: new Set(items.map((d) => d.id)).size, kots: kots.length, status: o.status };
    });
    expect(new Set(shapes.map((s) => JSON.stringify(s)))).toEqual(new Set([JSON.stringify({ items: 3, distinct: 3, kots: 1, status: 'OPEN' })]));
    const localToken = new Map(local.map((o) => [o.id, o.tokenNumber]));
    expect(held.filter((o) => o.tokenNumber !== localToken.get(String(o.id)))).toEqual([]);
  }, 60_000);
});
