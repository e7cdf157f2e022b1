// The push with several bills in flight: offline numbers still reach the cloud one at a time in
// number order, each request keeps its key on a retry, and nothing is made twice, against a
// cloud whose answers come back after random delays (so in another order than asked).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createLocalInvoice, queueFullPayment } from '../../billing/offlineBill';
import { all, putRows, setMeta } from '../localdb';
import { fakeFetch, type SeenRequest } from '../fakeCloud.testkit';
import { pushPayments } from './pushPayments';
import { billGate, pushInvoices, setPushLanes } from './pushBills';
import { LINE, freshShop, is, miniCloud, type MiniCloud } from './sync.testkit';

let cloud: MiniCloud;
let seed = 5;
const rand = (n: number) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));
let inFlight: string[] = [];
let most = { all: 0, issues: 0 };
const answers: Array<{ path: string; status: number; code?: string }> = [];

async function slowCloud(req: SeenRequest): Promise<Response> {
  const kind = /\/issue$/.test(req.path) ? 'issue' : 'other';
  inFlight.push(kind);
  most = { all: Math.max(most.all, inFlight.length), issues: Math.max(most.issues, inFlight.filter((k) => k === 'issue').length) };
  try {
    // Arrives late, and its answer goes back late: requests sent together are taken and answered out of order.
    await pause(rand(4));
    const reply = cloud.handler(req);
    await pause(rand(4));
    const body = await reply.clone().json().catch(() => ({}));
    answers.push({ path: req.path, status: reply.status, code: body?.error?.code ?? body?.code });
    return reply;
  } finally {
    inFlight.splice(inFlight.indexOf(kind), 1);
  }
}

async function sales(n: number) {
  for (let i = 0; i < n; i += 1) {
    const row = await createLocalInvoice({
      contactLocalId: 'ct_1', placeOfSupply: '24', numbered: true, roundOn: false,
      lines: [{ productLocalId: 'pr_1', name: 'Rice', quantity: '1', unitPricePaise: 10_000 + i, gstRateBps: 0, priceIncludesTax: false, hsnCode: '1006' }],
    });
    await queueFullPayment(row.id, null, 'CASH');
  }
}

async function pushBoth() {
  const gate = billGate();
  return Promise.all([pushInvoices(gate), pushPayments(gate)]);
}

beforeEach(async () => {
  await freshShop();
  await setMeta('offlineLine', LINE);
  cloud = miniCloud();
  fakeFetch(slowCloud);
  cloud.contacts.set('ct_1', { id: 'ct_1' });
  cloud.products.set('pr_1', { id: 'pr_1' });
  await putRows('contacts', [{ id: 'ct_1', serverId: 'ct_1', _sync: 'synced', _error: null, updatedAt: 'x' }]);
  await putRows('products', [{ id: 'pr_1', serverId: 'pr_1', _sync: 'synced', _error: null, updatedAt: 'x' }]);
  inFlight = [];
  most = { all: 0, issues: 0 };
  answers.length = 0;
  setPushLanes(4);
});
afterEach(() => { vi.unstubAllGlobals(); setPushLanes(4); });

function issuedInOrder() {
  const issued = [...cloud.invoices.values()].filter((i) => i.status === 'ISSUED');
  // The mini cloud hands out its rows in the order they were created; the numbers must follow the issue order.
  return issued.map((i) => Number(i.sequenceNumber));
}

describe('bills and payments with several in flight', () => {
  it('issues one number at a time in order while creates and payments overlap; every bill and payment once', async () => {
    await sales(24);
    const [inv, pay] = await pushBoth();
    expect(inv).toMatchObject({ sent: 24, refused: 0 });
    expect(pay).toMatchObject({ sent: 24, refused: 0 });
    expect(most.issues).toBe(1);
    expect(most.all).toBeGreaterThan(2);
    // No issue ever came before the one the cloud waited for.
    expect(answers.filter((a) => a.code === 'OFFLINE_NUMBER_GAP')).toEqual([]);
    expect(cloud.invoices.size).toBe(24);
    expect(issuedInOrder().sort((a, b) => a - b)).toEqual(Array.from({ length: 24 }, (_, i) => i + 1));
    expect(cloud.payments.size).toBe(24);
    expect([...cloud.invoices.values()].every((i) => i.balanceDuePaise === 0)).toBe(true);
    expect((await all('invoices')).every((r) => r._sync === 'synced' && r.balanceDuePaise === 0)).toBe(true);
    expect((await all('payments')).every((r) => r._sync === 'synced')).toBe(true);
  });

  it('answers lost on the way and a refused bill: the retry sends the same keys, nothing is made twice, the line waits', async () => {
    await sales(12);
    // The answer of the 4th issue is lost after the cloud took it; the run stops there.
    let issues = 0;
    cloud.dropNext((req) => /\/issue$/.test(req.path) && (issues += 1) === 4);
    await pushBoth().catch(() => undefined);
    cloud.down = false;
    // The 7th bill's create is refused once: it is marked, and the bills after it on its line wait.
    let creates = 0;
    cloud.failNext((req) => is('POST', '/invoices')(req) && (creates += 1) === 4, 422, 'Stock is short.', { code: 'STOCK_BLOCK' });
    const [inv] = await pushBoth();
    expect(inv.refused).toBe(1);
    const rows = (await all('invoices')).sort((a, b) => Number((a.offline as { sequence: number }).sequence) - Number((b.offline as { sequence: number }).sequence));
    const state = rows.map((r) => r._sync);
    const firstError = state.indexOf('error');
    expect(firstError).toBeGreaterThan(3);
    expect(state.slice(0, firstError).every((s) => s === 'synced')).toBe(true);
    expect(state.slice(firstError + 1).every((s) => s === 'pending')).toBe(true);
    // Every issued number once, none after the refused one.
    expect(issuedInOrder().sort((a, b) => a - b)).toEqual(Array.from({ length: firstError }, (_, i) => i + 1));
    expect(answers.filter((a) => a.code === 'OFFLINE_NUMBER_GAP')).toEqual([]);
    // One payment per issued bill, whatever was retried.
    expect(cloud.payments.size).toBe(firstError);
    expect(answers.filter((a) => a.code === 'IDEMPOTENCY_KEY_REUSED')).toEqual([]);
    expect([...cloud.invoices.values()].filter((i) => i.status === 'ISSUED').every((i) => i.balanceDuePaise === 0)).toBe(true);
  });

  it('with one lane every request waits for the one before', async () => {
    setPushLanes(1);
    await sales(6);
    await pushInvoices();
    await pushPayments();
    expect(most.all).toBe(1);
    expect(cloud.payments.size).toBe(6);
  });
});
