// Offline numbers, local bills and the sync end to end: the interface's own modules bundled and
// run in Chromium (real IndexedDB, real Web Locks), against the stand-in cloud over real HTTP,
// with its fault switches. Two browsers are two counters with their own install ids.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { randomBytes } from 'node:crypto';
import { build } from 'vite';
import { ROOT, freePort, launchBrowser } from './lib.mjs';

const PASSWORD = `pw-${randomBytes(6).toString('hex')}`;
const CONTROL = randomBytes(12).toString('hex');
const OWNER = 'ramesh@ganesh-kirana.example';

function devcloudBinary() {
  for (const p of [process.env.DEVCLOUD_BIN, join(ROOT, 'build/devcloud'), join(ROOT, 'build/native/devcloud')]) {
    if (p && existsSync(p)) return p;
  }
  throw new Error('devcloud is not built: run make build');
}

async function waitFor(url, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    try { const r = await fetch(url); if (r.status < 500) return; } catch { /* not up yet */ }
    if (Date.now() > end) throw new Error(`timed out waiting for ${url}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const ENTRY = `
import * as api from ${JSON.stringify(join(ROOT, 'web/cloud/api.ts'))};
import * as session from ${JSON.stringify(join(ROOT, 'web/cloud/session.ts'))};
import * as catalogue from ${JSON.stringify(join(ROOT, 'web/cloud/endpoints/index.ts'))};
import * as localdb from ${JSON.stringify(join(ROOT, 'web/cloud/localdb.ts'))};
import * as device from ${JSON.stringify(join(ROOT, 'web/cloud/sync/device.ts'))};
import * as run from ${JSON.stringify(join(ROOT, 'web/cloud/sync/run.ts'))};
import * as online from ${JSON.stringify(join(ROOT, 'web/cloud/sync/online.ts'))};
import * as bill from ${JSON.stringify(join(ROOT, 'web/billing/offlineBill.ts'))};
window.sync = { api, session, catalogue, localdb, device, run, online, bill };
`;

// Helpers that run in the page.
const PAGE_HELPERS = `
window.helpers = {
  async signIn(identifier, password) {
    const { api, session } = window.sync;
    const reply = await api.publicRequest('/auth/login/password', { method: 'POST', body: JSON.stringify({ identifier, password }) });
    session.sessionFromTokens(reply);
  },
  async sale(productIds, count = 1) {
    const { localdb, bill } = window.sync;
    const walkIn = (await localdb.all('contacts')).find((c) => c.displayName === 'Walk-in customer');
    const products = await localdb.all('products');
    const lines = productIds.map((id) => {
      const p = products.find((x) => x.id === id);
      return { productLocalId: p.id, name: p.name, quantity: String(count), unitPricePaise: p.sellingPricePaise,
        gstRateBps: p.defaultGstRateBps ?? 0, priceIncludesTax: p.priceIncludesTax === true, hsnCode: p.hsnCode };
    });
    const row = await bill.createLocalInvoice({ contactLocalId: walkIn.id, lines, placeOfSupply: '24', numbered: true });
    await bill.queueFullPayment(row.id, null, 'CASH');
    return { id: row.id, number: row.invoiceNumber, totalPaise: row.totalPaise };
  },
};
`;

let cloud;
let web;
let counters = [];
let work;
let cloudPort;

async function control(body) {
  const r = await fetch(`http://127.0.0.1:${cloudPort}/__devcloud/control`, {
    method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Control-Token': CONTROL }, body: JSON.stringify(body),
  });
  const env = await r.json();
  if (!env.success) throw new Error(`control ${body.action}: ${env.error}`);
  return env.data;
}

async function openCounter() {
  const browser = await launchBrowser();
  const page = await browser.context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(`http://127.0.0.1:${web.address().port}/`);
  try {
    await page.waitForFunction(() => Boolean(window.sync && window.helpers), null, { timeout: 15000 });
  } catch (e) {
    throw new Error(`the modules did not load: ${problems.join('; ') || e.message}`);
  }
  await page.evaluate(({ u, p }) => window.helpers.signIn(u, p), { u: OWNER, p: PASSWORD });
  return { browser, page };
}

/** The cloud's bills, straight from its API with the owner's token. */
async function cloudInvoices() {
  const base = `http://127.0.0.1:${cloudPort}/api/v1`;
  const login = await (await fetch(`${base}/auth/login/password`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ identifier: OWNER, password: PASSWORD }),
  })).json();
  const token = login.data.accessToken;
  const out = [];
  for (let page = 1; page < 50; page += 1) {
    const r = await (await fetch(`${base}/invoices?page=${page}&limit=100`, { headers: { Authorization: `Bearer ${token}` } })).json();
    out.push(...r.data.items);
    if (page >= (r.data.pagination?.totalPages ?? 1)) break;
  }
  return out;
}

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'palvento-e2e-offline-'));
  cloudPort = await freePort();
  cloud = spawn(devcloudBinary(), ['--port', String(cloudPort), '--data', join(work, 'cloud.db'),
    '--seed', join(ROOT, 'devcloud/seed/demo.json'), '--control-token', CONTROL],
  { env: { ...process.env, DEVCLOUD_DEMO_PASSWORD: PASSWORD, DEVCLOUD_DEMO_PIN: '4826' }, stdio: 'ignore' });
  await waitFor(`http://127.0.0.1:${cloudPort}/api/v1/health`);

  writeFileSync(join(work, 'entry.js'), ENTRY);
  writeFileSync(join(work, 'helpers.js'), PAGE_HELPERS);
  writeFileSync(join(work, 'index.html'),
    '<!doctype html><meta charset="utf-8"><title>sync</title><script type="module" src="./sync.js"></script><script type="module" src="./helpers.js"></script>');
  process.env.VITE_API_BASE = `http://127.0.0.1:${cloudPort}/api/v1`;
  await build({
    configFile: false, root: work, logLevel: 'warn',
    define: { 'process.env.NODE_ENV': JSON.stringify('production') },
    build: { outDir: join(work, 'out'), emptyOutDir: true, lib: { entry: join(work, 'entry.js'), formats: ['es'], fileName: () => 'sync.js' } },
  });
  const webFiles = (url) => {
    if (url === '/') return [join(work, 'index.html'), 'text/html'];
    if (url === '/helpers.js') return [join(work, 'helpers.js'), 'text/javascript'];
    const m = /^\/([\w.-]+\.m?js)$/.exec(url ?? '');
    const f = m && join(work, 'out', m[1]);
    return f && existsSync(f) ? [f, 'text/javascript'] : null;
  };
  web = createServer((req, res) => {
    const f = webFiles(req.url);
    if (!f) { res.writeHead(404).end(); return; }
    res.writeHead(200, { 'Content-Type': f[1] }).end(readFileSync(f[0]));
  });
  await new Promise((r) => web.listen(0, '127.0.0.1', r));
  counters = [await openCounter(), await openCounter()];
  // The first run registers each counter and brings the shop's parties and items.
  for (const c of counters) await c.page.evaluate(() => window.sync.run.syncNow());
});

after(async () => {
  for (const c of counters) await c.browser?.close();
  web?.close();
  cloud?.kill('SIGTERM');
  if (work) rmSync(work, { recursive: true, force: true });
});

test('each counter gets its own offline number line from the cloud', async () => {
  const lines = await Promise.all(counters.map((c) => c.page.evaluate(() => window.sync.localdb.meta('offlineLine'))));
  assert.ok(lines[0]?.series && lines[1]?.series);
  assert.notEqual(lines[0].series, lines[1].series);
});

test('an online cash sale is created and issued once and its payment settles it', async () => {
  const before = (await cloudInvoices()).length;
  const r = await counters[0].page.evaluate(async () => {
    const { online, bill, run } = window.sync;
    const sold = await online.createAndIssue({
      contactId: 'ct_walkin', reverseCharge: false, placeOfSupplyStateCode: '24',
      lines: [{ productId: 'pr_sugar', quantity: '2', priceIncludesTax: true }],
    });
    await bill.queueFullPayment(sold.id, sold.id, 'CASH');
    await run.syncNow();
    return sold;
  });
  const all = await cloudInvoices();
  assert.equal(all.length, before + 1);
  const one = all.find((i) => i.id === r.id);
  assert.equal(one.status, 'ISSUED');
  assert.equal(one.invoiceNumber, r.number);
  assert.equal(one.balanceDuePaise, 0);
});

test('with the cloud refusing everything, sales on two counters get consecutive offline numbers; back online each is issued once, in order', async () => {
  await control({ action: 'offline', on: true });
  const made = [];
  for (const c of counters) {
    const three = [];
    // Concurrent sales in one window take the numbers one after another under the lock.
    three.push(...await c.page.evaluate(() => Promise.all([
      window.helpers.sale(['pr_sugar']), window.helpers.sale(['pr_toor'], 2), window.helpers.sale(['pr_sugar', 'pr_toor']),
    ])));
    made.push(three);
  }
  for (const three of made) {
    const seqs = three.map((b) => Number(/(\d+)$/.exec(b.number)[1])).sort((a, b) => a - b);
    assert.deepEqual(seqs.map((s) => s - seqs[0]), [0, 1, 2], `consecutive: ${three.map((b) => b.number)}`);
  }
  // The page reloads in the middle of the offline day: nothing is lost.
  await counters[0].page.reload();
  await counters[0].page.waitForFunction(() => Boolean(window.sync && window.helpers));
  const kept = await counters[0].page.evaluate(async () => (await window.sync.localdb.pending('invoices')).length);
  assert.equal(kept, 3);

  await control({ action: 'reset' });
  await counters[0].page.evaluate(({ u, p }) => window.helpers.signIn(u, p), { u: OWNER, p: PASSWORD });
  for (const c of counters) {
    await c.page.evaluate(async () => { await window.sync.api.checkHealth(); await window.sync.run.syncNow(); });
  }
  const all = await cloudInvoices();
  for (const three of made) {
    for (const b of three) {
      const found = all.filter((i) => i.invoiceNumber === b.number);
      assert.equal(found.length, 1, `${b.number} once in the cloud`);
      assert.equal(found[0].status, 'ISSUED');
      assert.equal(found[0].balanceDuePaise, 0, `${b.number} settled by its queued cash`);
    }
  }
  const local = await Promise.all(counters.map((c) => c.page.evaluate(async () => {
    const rows = await window.sync.localdb.allRaw('invoices');
    return rows.filter((r) => r._sync !== 'synced').length + (await window.sync.localdb.pending('payments')).length;
  })));
  assert.deepEqual(local, [0, 0]);
});

test('the cloud commits a create but the connection drops before its answer: the local bill that follows is created under the same key, one bill', async () => {
  const before = (await cloudInvoices()).length;
  const r = await counters[1].page.evaluate(async () => {
    const { online, bill, localdb } = window.sync;
    // The create reaches the cloud and is committed; its answer and everything after it are lost.
    const realFetch = window.fetch;
    let cut = false;
    window.fetch = async (input, init) => {
      if (cut) throw new TypeError('Failed to fetch');
      const res = await realFetch(input, init);
      if (String(input).endsWith('/invoices') && (init?.method ?? 'GET') === 'POST') { cut = true; throw new TypeError('Failed to fetch'); }
      return res;
    };
    try {
      await online.createAndIssue({
        contactId: 'ct_walkin', reverseCharge: false, lines: [{ productId: 'pr_toor', quantity: '1', priceIncludesTax: true }],
      });
      return { error: 'none' };
    } catch (e) {
      const products = await localdb.all('products');
      const p = products.find((x) => x.id === 'pr_toor');
      const row = await bill.createLocalInvoice({
        contactLocalId: 'ct_walkin', placeOfSupply: '24', numbered: true, createAttempt: e.attempt,
        lines: [{ productLocalId: p.id, name: p.name, quantity: '1', unitPricePaise: p.sellingPricePaise, gstRateBps: p.defaultGstRateBps,
          priceIncludesTax: true, hsnCode: p.hsnCode }],
      });
      return { error: e.name, number: row.invoiceNumber };
    } finally {
      window.fetch = realFetch;
    }
  });
  assert.equal(r.error, 'CreateUnanswered');
  assert.equal((await cloudInvoices()).length, before + 1, 'the cloud holds the draft');
  await counters[1].page.evaluate(async () => { await window.sync.api.checkHealth(); await window.sync.run.syncNow(); });
  const all = await cloudInvoices();
  assert.equal(all.length, before + 1, 'one bill, never two');
  const one = all.find((i) => i.invoiceNumber === r.number);
  assert.equal(one?.status, 'ISSUED');
});
