// The cloud connection end to end: the interface's own client modules, bundled and run in
// Chromium, against the stand-in cloud over real HTTP (CORS, preflights, envelope, idempotency,
// refresh, fault switches) and the browser's own IndexedDB.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { randomBytes } from 'node:crypto';
import { build } from 'vite';
import { ROOT, devcloudBinary, freePort, launchBrowser, waitForHttp } from './lib.mjs';

const PASSWORD = `pw-${randomBytes(6).toString('hex')}`;
const CONTROL = randomBytes(12).toString('hex');
const OWNER = 'ramesh@ganesh-kirana.example';

function builtDevcloud() {
  const bin = devcloudBinary();
  if (!bin) throw new Error('devcloud is not built: run make build');
  return bin;
}

// The client modules as the interface bundles them, exposed to the test on window.
const ENTRY = `
import * as api from ${JSON.stringify(join(ROOT, 'web/cloud/api.ts'))};
import * as session from ${JSON.stringify(join(ROOT, 'web/cloud/session.ts'))};
import * as catalogue from ${JSON.stringify(join(ROOT, 'web/cloud/endpoints/index.ts'))};
import * as localdb from ${JSON.stringify(join(ROOT, 'web/cloud/localdb/index.ts'))};
import * as owner from ${JSON.stringify(join(ROOT, 'web/cloud/owner.ts'))};
window.cloud = { api, session, catalogue, localdb, owner };
`;

let cloud;
let web;
let browser;
let page;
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

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'palvento-e2e-cloud-'));
  cloudPort = await freePort();
  cloud = spawn(builtDevcloud(), ['--port', String(cloudPort), '--data', join(work, 'cloud.db'),
    '--seed', join(ROOT, 'devcloud/seed/demo.json'), '--control-token', CONTROL],
  { env: { ...process.env, DEVCLOUD_DEMO_PASSWORD: PASSWORD, DEVCLOUD_DEMO_PIN: '4826' }, stdio: 'ignore' });
  await waitForHttp(`http://127.0.0.1:${cloudPort}/api/v1/health`);

  writeFileSync(join(work, 'entry.js'), ENTRY);
  writeFileSync(join(work, 'index.html'), '<!doctype html><meta charset="utf-8"><title>cloud</title><script type="module" src="./cloud.js"></script>');
  process.env.VITE_API_BASE = `http://127.0.0.1:${cloudPort}/api/v1`;
  await build({
    configFile: false, root: work, logLevel: 'warn',
    build: { outDir: join(work, 'out'), emptyOutDir: true, lib: { entry: join(work, 'entry.js'), formats: ['es'], fileName: () => 'cloud.js' } },
  });
  // The page, and the bundle with whatever chunks it was split into; nothing else.
  const webFiles = (url) => {
    if (url === '/') return [join(work, 'index.html'), 'text/html'];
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
  browser = await launchBrowser();
  page = await browser.context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  await page.goto(`http://127.0.0.1:${web.address().port}/`);
  try {
    await page.waitForFunction(() => Boolean(window.cloud), null, { timeout: 15000 });
  } catch (e) {
    throw new Error(`the client modules did not load: ${problems.join('; ') || e.message}`);
  }
});

after(async () => {
  await browser?.close();
  web?.close();
  cloud?.kill('SIGTERM');
  if (work) rmSync(work, { recursive: true, force: true });
});

test('signs in, lists shops, parties and items, creates a party once under one key', async () => {
  const r = await page.evaluate(async ({ identifier, password }) => {
    const { api, session, catalogue } = window.cloud;
    const reply = await api.publicRequest('/auth/login/password',
      { method: 'POST', body: JSON.stringify({ identifier, password }) });
    session.sessionFromTokens(reply);
    const shops = await catalogue.listMyBusinesses();
    const parties = await catalogue.listContacts();
    const suppliers = await catalogue.listContacts({ side: 'VENDOR' });
    const items = await catalogue.listProducts();
    const key = api.newIdempotencyKey();
    const name = `Asha Traders ${Date.now()}`;
    const made = await catalogue.createContact({ displayName: name, type: 'CUSTOMER', phone: '9825012345' }, key);
    const again = await catalogue.createContact({ displayName: name, type: 'CUSTOMER', phone: '9825012345' }, key);
    const found = await catalogue.listContacts({ search: name });
    const one = await catalogue.getContact(String(made.id));
    return {
      role: session.currentRole(), shopId: session.currentBusinessId(), shops: shops.map((s) => catalogue.businessName(s)),
      parties: parties.items.length, suppliers: suppliers.items.length, items: items.items.length,
      madeId: made.id, againId: again.id, found: found.items.map((c) => c.id), oneName: one.displayName, name,
    };
  }, { identifier: OWNER, password: PASSWORD });
  assert.equal(r.role, 'owner');
  assert.ok(r.shopId);
  assert.ok(r.shops.length >= 1, 'at least one shop');
  assert.ok(r.parties > 0, 'the seed has parties');
  assert.ok(r.suppliers > 0, 'the seed has suppliers');
  assert.ok(r.items > 0, 'the seed has items');
  assert.equal(r.againId, r.madeId, 'the same key is replayed, not applied twice');
  assert.deepEqual(r.found, [r.madeId]);
  assert.equal(r.oneName, r.name);
});

test('an expired token is refreshed once for many requests at once', async () => {
  const r = await page.evaluate(async () => {
    const { session, catalogue } = window.cloud;
    const realFetch = window.fetch;
    let refreshes = 0;
    window.fetch = (input, init) => { if (String(input).endsWith('/auth/token/refresh')) refreshes += 1; return realFetch(input, init); };
    try {
      const s = session.currentSession();
      session.setSession({ ...s, expiresAt: Date.now() - 1000 });
      const lists = await Promise.all(Array.from({ length: 8 }, () => catalogue.listProducts()));
      return { refreshes, lists: lists.length, fresh: session.currentSession().expiresAt > Date.now() };
    } finally {
      window.fetch = realFetch;
    }
  });
  assert.deepEqual(r, { refreshes: 1, lists: 8, fresh: true });
});

test('rides out 503s on a read, reports offline when the cloud drops, and finds it again', async () => {
  await control({ action: 'fail', count: 2, status: 503 });
  const read = await page.evaluate(async () => (await window.cloud.catalogue.listContacts()).items.length);
  assert.ok(read > 0, 'the read succeeded after two 503s');

  await control({ action: 'offline', on: true });
  const down = await page.evaluate(async () => {
    const { api, catalogue } = window.cloud;
    try { await catalogue.listProducts(); return { error: 'none' }; } catch (e) {
      return { name: e.name, message: e.message, reachable: api.isReachable() };
    }
  });
  assert.equal(down.name, 'OfflineError');
  assert.match(down.message, /^Can't reach Quorvel right now/);
  assert.equal(down.reachable, false);

  await control({ action: 'reset' });
  const back = await page.evaluate(async () => window.cloud.api.checkHealth());
  assert.equal(back, true);
});

test('refusals arrive as ApiError with the cloud text and code', async () => {
  const r = await page.evaluate(async () => {
    const { catalogue, api } = window.cloud;
    try { await catalogue.getContact('no-such-party'); return null; } catch (e) {
      return { name: e.name, status: e.status, message: e.message, refusal: api.isRefusal(e) };
    }
  });
  assert.equal(r.name, 'ApiError');
  assert.equal(r.status, 404);
  assert.ok(r.message.length > 0);
  assert.equal(r.refusal, true);
});

test('pulled items land in the browser IndexedDB, stamped with their owner', async () => {
  const r = await page.evaluate(async () => {
    const { catalogue, localdb, owner } = window.cloud;
    await owner.ensureTenant();
    const list = await catalogue.listProducts();
    const n = await localdb.applyServerRows('products', list.items.map(localdb.normalise));
    const rows = await localdb.all('products');
    const stamp = await localdb.meta('business_id');
    const unsent = await localdb.countUnsynced();
    const made = await localdb.createLocal('contacts', { displayName: 'Walk-in offline' });
    const after = await localdb.countUnsynced();
    return { n, rows: rows.length, listed: list.items.filter((p) => p.isActive !== false).length, stamp,
      shop: window.cloud.session.currentBusinessId(), unsent, after, pending: made._sync };
  });
  assert.ok(r.n >= r.rows);
  assert.equal(r.rows, r.listed);
  assert.equal(r.stamp, r.shop);
  assert.deepEqual(r.unsent, { bills: 0, other: 0 });
  assert.deepEqual(r.after, { bills: 0, other: 1 });
  assert.equal(r.pending, 'pending');
});
