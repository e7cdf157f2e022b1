// The stand-in cloud and counters in Chromium running the interface's own sync modules, shared by
// the offline end-to-end tests. Talks only to 127.0.0.1.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { randomBytes } from 'node:crypto';
import { build } from 'vite';
import { ROOT, devcloudBinary, freePort, launchBrowser, waitForHttp } from './lib.mjs';

export const PASSWORD = `pw-${randomBytes(6).toString('hex')}`;
const CONTROL = randomBytes(12).toString('hex');
export const OWNER = 'ramesh@ganesh-kirana.example';

function builtDevcloud() {
  const bin = devcloudBinary();
  if (!bin) throw new Error('devcloud is not built: run make build');
  return bin;
}

const ENTRY = `
import * as api from ${JSON.stringify(join(ROOT, 'web/cloud/api.ts'))};
import * as session from ${JSON.stringify(join(ROOT, 'web/cloud/session.ts'))};
import * as catalogue from ${JSON.stringify(join(ROOT, 'web/cloud/endpoints/index.ts'))};
import * as localdb from ${JSON.stringify(join(ROOT, 'web/cloud/localdb/index.ts'))};
import * as device from ${JSON.stringify(join(ROOT, 'web/cloud/sync/device.ts'))};
import * as runSteps from ${JSON.stringify(join(ROOT, 'web/cloud/sync/run.ts'))};
import * as runNow from ${JSON.stringify(join(ROOT, 'web/cloud/sync/now.ts'))};
import * as pushItems from ${JSON.stringify(join(ROOT, 'web/cloud/sync/push.ts'))};
import * as pushBills from ${JSON.stringify(join(ROOT, 'web/cloud/sync/pushBills.ts'))};
import * as pushPayments from ${JSON.stringify(join(ROOT, 'web/cloud/sync/pushPayments.ts'))};
// The push and the run are several modules each; the tests and benchmarks reach each as one.
const push = { ...pushItems, ...pushBills, ...pushPayments };
const run = { ...runSteps, ...runNow };
import * as online from ${JSON.stringify(join(ROOT, 'web/cloud/sync/online.ts'))};
import * as bill from ${JSON.stringify(join(ROOT, 'web/billing/offlineBill.ts'))};
import { loadKept } from ${JSON.stringify(join(ROOT, 'web/cloud/kept.ts'))};
import { newInstallId } from ${JSON.stringify(join(ROOT, 'web/cloud/ids.ts'))};
import * as keep from ${JSON.stringify(join(ROOT, 'web/cloud/keep/keep.ts'))};
import { installOfflineStores } from ${JSON.stringify(join(ROOT, 'web/shell/offlineStores.ts'))};
// The offline keep joined to the client and the start's read of the kept records (the install id
// among them), as the app's boot does.
installOfflineStores();
loadKept(newInstallId).then(() => { window.sync = { api, session, catalogue, localdb, device, run, push, online, bill, keep }; });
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
let work;
let cloudPort;

export async function control(body) {
  const r = await fetch(`http://127.0.0.1:${cloudPort}/__devcloud/control`, {
    method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Control-Token': CONTROL }, body: JSON.stringify(body),
  });
  const env = await r.json();
  if (!env.success) throw new Error(`control ${body.action}: ${env.error}`);
  return env.data;
}

export async function openCounter() {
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

/** Every row of a cloud list (such as "/invoices"), straight from its API with the owner's token. */
export async function cloudList(path) {
  const base = `http://127.0.0.1:${cloudPort}/api/v1`;
  const login = await (await fetch(`${base}/auth/login/password`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ identifier: OWNER, password: PASSWORD }),
  })).json();
  const token = login.data.accessToken;
  const out = [];
  for (let page = 1; page < 100; page += 1) {
    const r = await (await fetch(`${base}${path}?page=${page}&limit=100`, { headers: { Authorization: `Bearer ${token}` } })).json();
    out.push(...r.data.items);
    if (page >= (r.data.pagination?.totalPages ?? 1)) break;
  }
  return out;
}

/** The cloud's bills, straight from its API with the owner's token. */
export function cloudInvoices() {
  return cloudList('/invoices');
}

export async function startStand() {
  work = mkdtempSync(join(tmpdir(), 'palvento-e2e-offline-'));
  cloudPort = await freePort();
  cloud = spawn(builtDevcloud(), ['--port', String(cloudPort), '--data', join(work, 'cloud.db'),
    '--seed', join(ROOT, 'devcloud/seed/demo.json'), '--control-token', CONTROL],
  { env: { ...process.env, DEVCLOUD_DEMO_PASSWORD: PASSWORD, DEVCLOUD_DEMO_PIN: '4826' }, stdio: 'ignore' });
  await waitForHttp(`http://127.0.0.1:${cloudPort}/api/v1/health`);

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
}

export async function stopStand(counters) {
  for (const c of counters) await c.browser?.close();
  web?.close();
  cloud?.kill('SIGTERM');
  if (work) rmSync(work, { recursive: true, force: true });
}

/** The stand, two counters of their own, each registered and holding the shop's parties and items. */
export async function startTwoCounters() {
  await startStand();
  const counters = [await openCounter(), await openCounter()];
  for (const c of counters) await c.page.evaluate(() => window.sync.run.syncNow());
  return counters;
}
