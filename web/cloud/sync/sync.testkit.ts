// Shared set-up of the sync tests: a signed-in shop, a scheduler whose waits pass at once, fresh
// local data and a fake cloud answering by route.
import { createScheduler } from '../scheduler';
import { resetSessionForTests, setSession } from '../session';
import { resetTransportForTests, useScheduler } from '../transport';
import { installOfflineKeep } from '../api';
import { putRows, resetLocalDbForTests, setMeta } from '../localdb';
import { tokenWith } from '../fakeCloud.testkit';

/** A scheduler whose waits pass at once, so retry and back-off rules run without real time. */
export function instantScheduler() {
  let t = 0;
  return createScheduler({
    now: () => t,
    sleep: async (ms) => { t += ms; },
    setTimer: (fn, ms) => { t += ms; queueMicrotask(fn); return 0; },
    clearTimer: () => undefined,
  });
}

export function signIn(businessId = 'b1', userId = 'u1') {
  setSession({
    accessToken: tokenWith({ businessId, sub: userId, role: 'owner', ctry: 'IN' }),
    refreshToken: 'r1', expiresAt: Date.now() + 3_600_000, businessId, vaulted: false,
  });
}

/** What a page load sets up; after a reload (fresh modules) the local database is still there. */
export function pageSetup(businessId = 'b1') {
  useScheduler(instantScheduler());
  installOfflineKeep(null);
  signIn(businessId);
}

export async function freshShop(businessId = 'b1') {
  await resetLocalDbForTests();
  resetTransportForTests();
  resetSessionForTests();
  pageSetup(businessId);
  // The owner stamp of this shop, so local writes pass the owner check.
  await setMeta('business_id', businessId);
  await setMeta('owner_user_id', 'u1');
}

export const LINE = { series: 'INVD1', numberFormat: '{SERIES}/{N:4}', fiscalYear: '2026-27', nextNumber: 1 };

// ---- a small cloud that keeps state: enough of bills, payments, parties and items for the push ----

import type { SeenRequest } from '../fakeCloud.testkit';
import { envelope, failure, fakeFetch } from '../fakeCloud.testkit';

type Row = Record<string, unknown>;
type Pred = (req: SeenRequest) => boolean;

export interface MiniCloud {
  handler: (req: SeenRequest) => Response;
  invoices: Map<string, Row>;
  payments: Map<string, Row>;
  contacts: Map<string, Row>;
  products: Map<string, Row>;
  /** Commit the next matching write, lose its answer on the wire, and stay unreachable until `down` is cleared. */
  dropNext(pred: Pred): void;
  /** Answer the next matching request with a refusal or a server failure. */
  failNext(pred: Pred, status: number, message: string, details?: Row, times?: number): void;
  down: boolean;
  clearFaults(): void;
  writes(): string[];
}

export const is = (method: string, path: RegExp | string): Pred => (req) =>
  req.method === method && (typeof path === 'string' ? req.path === path : path.test(req.path));

export function miniCloud(seen: SeenRequest[] = []): MiniCloud {
  const invoices = new Map<string, Row>();
  const payments = new Map<string, Row>();
  const contacts = new Map<string, Row>();
  const products = new Map<string, Row>();
  const idem = new Map<string, { fp: string; reply: Response }>();
  const lastSeq = new Map<string, number>();
  const numbers = new Set<string>();
  const drops: Pred[] = [];
  const fails: Array<{ pred: Pred; status: number; message: string; details?: Row }> = [];
  let n = 0;
  const id = (p: string) => `${p}${++n}`;
  const stamp = () => new Date(Date.UTC(2026, 10, 3, 6, 0, n)).toISOString();

  function route(req: SeenRequest): Response {
    const b = (req.body ?? {}) as Row;
    const m = req.method;
    const path = req.path.split('?')[0];
    let r: RegExpExecArray | null;
    if (m === 'GET' && path === '/health') return envelope({ ok: true });
    if (m === 'GET' && path === '/businesses/me') return envelope([]);
    if (m === 'POST' && path === '/contacts') {
      const c = { ...b, id: id('ct_'), updatedAt: stamp() };
      contacts.set(c.id, c);
      return envelope(c, 201);
    }
    if (m === 'POST' && path === '/products') {
      const c = { ...b, id: id('pr_'), updatedAt: stamp() };
      products.set(c.id, c);
      return envelope(c, 201);
    }
    if ((r = /^\/(contacts|products)\/([^/]+)$/.exec(path))) {
      const map = r[1] === 'contacts' ? contacts : products;
      const row = map.get(decodeURIComponent(r[2]));
      if (!row) return failure(404, 'Not found');
      if (m === 'DELETE') { map.delete(String(row.id)); return envelope({ ok: true }); }
      if (m === 'PATCH') { Object.assign(row, b, { updatedAt: stamp() }); return envelope(row); }
    }
    if (m === 'POST' && path === '/invoices') {
      if (!contacts.has(String(b.contactId))) return failure(422, 'This customer is not in the shop.', { code: 'CONTACT_UNKNOWN' });
      const lines = ((b.lines ?? []) as Row[]).map((l, i) => {
        if (l.productId && !products.has(String(l.productId))) throw new Error('unknown product');
        const total = Math.round(Number(l.unitPricePaise ?? 0) * Number(l.quantity));
        return { ...l, id: id('ln_'), lineNumber: i + 1, sourceName: `cloud ${i + 1}`, lineTotalPaise: total };
      });
      const total = lines.reduce((s, l) => s + Number(l.lineTotalPaise), 0);
      const inv = { ...b, id: id('in_'), status: 'DRAFT', invoiceNumber: null, series: b.series ?? 'INV', lines,
        subtotalPaise: total, totalTaxPaise: 0, totalPaise: total, cessPaise: 0, amountPaidPaise: 0, balanceDuePaise: total };
      invoices.set(inv.id, inv);
      return envelope(inv, 201);
    }
    if ((r = /^\/invoices\/([^/]+)(\/issue)?$/.exec(path))) {
      const inv = invoices.get(decodeURIComponent(r[1]));
      if (!inv) return failure(404, 'Not found');
      if (m === 'GET') return envelope(inv);
      if (m === 'PATCH') { Object.assign(inv, b); return envelope(inv); }
      if (m === 'POST' && r[2]) {
        if (inv.status !== 'DRAFT') return failure(409, 'This bill is already issued.', { code: 'INVOICE_NOT_DRAFT' });
        const o = b.offline as Row | undefined;
        if (o) {
          const series = String(o.series ?? inv.series);
          if (series !== LINE.series) return failure(403, 'Not yours', { code: 'OFFLINE_LINE_NOT_YOURS' });
          const expected = (lastSeq.get(series) ?? 0) + 1;
          if (numbers.has(String(o.number))) return failure(409, 'Taken', { code: 'OFFLINE_NUMBER_TAKEN' });
          if (Number(o.sequence) > expected) {
            return failure(409, `The server is waiting for offline bill ${expected} of this line first.`, { code: 'OFFLINE_NUMBER_GAP', expected });
          }
          lastSeq.set(series, Math.max(expected - 1, Number(o.sequence)));
          numbers.add(String(o.number));
          Object.assign(inv, { invoiceNumber: o.number, sequenceNumber: o.sequence, series });
        } else {
          const seq = (lastSeq.get('INV') ?? 0) + 1;
          lastSeq.set('INV', seq);
          Object.assign(inv, { invoiceNumber: `INV/${seq}`, sequenceNumber: seq });
        }
        inv.status = 'ISSUED';
        return envelope(inv);
      }
    }
    if (m === 'POST' && path === '/payments') {
      const p = { ...b, id: id('pm_'), unappliedAmountPaise: b.amountPaise, allocations: [] as Row[], status: 'UNMATCHED' };
      payments.set(p.id, p);
      return envelope(p, 201);
    }
    if ((r = /^\/payments\/([^/]+)(\/allocate|\/cancel)?$/.exec(path))) {
      const p = payments.get(decodeURIComponent(r[1]));
      if (!p) return failure(404, 'Not found');
      if (m === 'GET') return envelope(p);
      if (r[2] === '/cancel') { p.status = 'CANCELLED'; p.cancelReason = b.reason; return envelope(p); }
      for (const a of (b.allocations ?? []) as Row[]) {
        const inv = invoices.get(String(a.invoiceId));
        if (!inv) return failure(422, 'A bill named here is not in the shop.');
        if (Number(a.amountPaise) > Number(inv.balanceDuePaise)) return failure(422, 'That is more than the bill still owes.', { code: 'OVER_BALANCE' });
        inv.amountPaidPaise = Number(inv.amountPaidPaise) + Number(a.amountPaise);
        inv.balanceDuePaise = Number(inv.totalPaise) - Number(inv.amountPaidPaise);
        (p.allocations as Row[]).push({ invoiceId: inv.id, amountPaise: a.amountPaise });
        p.unappliedAmountPaise = Number(p.unappliedAmountPaise) - Number(a.amountPaise);
      }
      return envelope(p);
    }
    if (m === 'POST' && path === '/messaging/skip') return envelope({ ok: true });
    return failure(404, `No route ${m} ${path}`);
  }

  const cloud: MiniCloud = {
    invoices, payments, contacts, products, down: false,
    dropNext: (pred) => { drops.push(pred); },
    failNext: (pred, status, message, details, times = 1) => {
      for (let i = 0; i < times; i += 1) fails.push({ pred, status, message, details });
    },
    clearFaults: () => { fails.length = 0; drops.length = 0; cloud.down = false; },
    writes: () => seen.filter((s) => s.method !== 'GET').map((s) => `${s.method} ${s.path}`),
    handler(req) {
      seen.push(req);
      if (cloud.down) throw new TypeError('Failed to fetch');
      const f = fails.findIndex((x) => x.pred(req));
      if (f >= 0) {
        const [x] = fails.splice(f, 1);
        return failure(x.status, x.message, x.details);
      }
      const key = req.headers['idempotency-key'];
      const fp = `${req.method} ${req.path} ${JSON.stringify(req.body)}`;
      let reply: Response;
      const kept = key ? idem.get(key) : undefined;
      if (kept) {
        reply = kept.fp === fp ? kept.reply.clone() : failure(422, 'This Idempotency-Key was already used for a different request.', { code: 'IDEMPOTENCY_KEY_REUSED' });
      } else {
        reply = route(req);
        if (key && reply.status < 300) idem.set(key, { fp, reply: reply.clone() });
      }
      const d = drops.findIndex((x) => x(req));
      if (d >= 0) {
        drops.splice(d, 1);
        cloud.down = true;
        throw new TypeError('Failed to fetch');
      }
      return reply;
    },
  };
  return cloud;
}

/** The mini cloud answering this page's requests, with one party and one item it and this computer know. */
export async function knownShopCloud(): Promise<MiniCloud> {
  const cloud = miniCloud();
  fakeFetch(cloud.handler);
  cloud.contacts.set('ct_1', { id: 'ct_1' });
  cloud.products.set('pr_1', { id: 'pr_1' });
  await putRows('contacts', [{ id: 'ct_1', serverId: 'ct_1', _sync: 'synced', _error: null, updatedAt: 'x' }]);
  await putRows('products', [{ id: 'pr_1', serverId: 'pr_1', _sync: 'synced', _error: null, updatedAt: 'x' }]);
  return cloud;
}
