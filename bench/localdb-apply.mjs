// applyServerRows of 100,000 product rows into IndexedDB in Chromium, handed over in chunks as
// the pull does: rows per second and the longest main-thread block, first into an empty store,
// then again over the same rows (every row found by its serverId; none changed, as when a pull
// starts over), then with every row changed (found, merged and written). Each pass runs bare and
// again with the app's listeners attached as the counter has them (the sale screen's items in name
// order with their code index, and the unsent-bill count), printed side by side. BENCH_CHUNKS
// picks the chunk sizes, BENCH_CPU=4 slows the page's CPU four times.
import { existsSync, mkdtempSync, rmSync, writeFileSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { build } from 'vite';
import { ROOT, launchBrowser } from '../e2e/lib.mjs';

const TOTAL = Number(process.env.BENCH_ROWS) || 100_000;
// 200 rows is a page of the stand-in's pull.
const CHUNKS = (process.env.BENCH_CHUNKS || '200,500,2000').split(',').map(Number).filter((n) => n > 0);
// BENCH_CPU=4 slows the page's CPU four times, as a slow computer runs it.
const RATE = Number(process.env.BENCH_CPU) || 1;

const dir = mkdtempSync(join(tmpdir(), 'palvento-bench-localdb-'));
writeFileSync(join(dir, 'entry.js'), `
import { applyServerRows, normalise, resetLocalDbForTests, allRaw, countUnsentIn, subscribe } from ${JSON.stringify(join(ROOT, 'web/cloud/localdb/index.ts'))};
import { followSaleItems, prepareSaleLists } from ${JSON.stringify(join(ROOT, 'web/counter/saleCatalogue.ts'))};

// What the open counter listens with, as the counter attaches it: its sale items (kept in name
// order; their lists and code index made in slices once a pull's chunks stop coming, or carried
// over a small change) and the count of unsent bills, read again when bills change.
function attachListeners() {
  const layout = { hidden: [], favourites: [] };
  let updates = 0;
  const offItems = followSaleItems((items) => { updates += 1; prepareSaleLists(items, layout); });
  const offCount = subscribe((c) => { if (c.store === 'invoices') void countUnsentIn('invoices'); });
  return () => { offItems(); offCount(); return updates; };
}

function product(i, round) {
  return { id: 100000 + i, name: 'Item ' + i + ' Basmati Rice 5kg', sku: 'SKU' + i, barcode: String(8900000000000 + i),
    hsnCode: '10063020', gstRateBps: 500, sellingPricePaise: 45000 + (i % 900) + round, mrpPaise: 52000, unit: 'PCS',
    categoryId: String(i % 40), tenantId: 'shop-1', isActive: true, updatedAt: '2026-04-0' + (1 + round) + 'T00:00:00.000Z' };
}

// Watches the main thread cheaply: a 5 ms interval that fires late was held up by a block.
function watchMainThread() {
  let last = performance.now(), worst = 0, longTask = 0;
  const timer = setInterval(() => { const t = performance.now(); worst = Math.max(worst, t - last - 5); last = t; }, 5);
  let obs = null;
  try {
    obs = new PerformanceObserver((list) => { for (const e of list.getEntries()) longTask = Math.max(longTask, e.duration); });
    obs.observe({ type: 'longtask', buffered: false });
  } catch {}
  return () => { clearInterval(timer); obs?.disconnect(); return { worstGapMs: Math.max(0, worst), longestTaskMs: longTask }; };
}

async function pass(chunk, round) {
  const stop = watchMainThread();
  const t0 = performance.now();
  let written = 0;
  for (let start = 0; start < ${TOTAL}; start += chunk) {
    const rows = [];
    for (let i = start; i < Math.min(start + chunk, ${TOTAL}); i += 1) rows.push(normalise(product(i, round)));
    written += await applyServerRows('products', rows);
  }
  const ms = performance.now() - t0;
  await new Promise((r) => setTimeout(r, 20));
  return { written, ms, ...stop() };
}

window.runBench = async (chunk, listening) => {
  await resetLocalDbForTests();
  const detach = listening ? attachListeners() : null;
  const empty = await pass(chunk, 0);
  const again = await pass(chunk, 0);
  const changed = await pass(chunk, 1);
  // Let the listeners take in the last chunk before the store is counted.
  await new Promise((r) => setTimeout(r, 200));
  const updates = detach ? detach() : 0;
  const stored = (await allRaw('products')).filter((r) => r.updatedAt.startsWith('2026-04-02')).length;
  return { empty, again, changed, stored, updates };
};
`);
writeFileSync(join(dir, 'index.html'), '<!doctype html><meta charset="utf-8"><title>bench</title><script type="module" src="./bench.js"></script>');

await build({
  configFile: false, root: dir, logLevel: 'warn',
  // React, through the sale items' hooks, reads the mode it was built for.
  define: { 'process.env.NODE_ENV': JSON.stringify('production') },
  build: { outDir: join(dir, 'out'), emptyOutDir: true, lib: { entry: join(dir, 'entry.js'), formats: ['es'], fileName: () => 'bench.js' } },
});

// The page, and the bundle with whatever chunks it was split into; nothing else.
const pageFiles = (url) => {
  if (url === '/') return [join(dir, 'index.html'), 'text/html'];
  const m = /^\/([\w.-]+\.m?js)$/.exec(url ?? '');
  const f = m && join(dir, 'out', m[1]);
  return f && existsSync(f) ? [f, 'text/javascript'] : null;
};
const server = createServer((req, res) => {
  const f = pageFiles(req.url);
  if (!f) { res.writeHead(404).end(); return; }
  res.writeHead(200, { 'Content-Type': f[1] }).end(readFileSync(f[0]));
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const url = `http://127.0.0.1:${server.address().port}/`;

const browser = await launchBrowser();
try {
  const page = await browser.context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(url);
  await page.waitForFunction(() => typeof window.runBench === 'function', null, { timeout: 30000 })
    .catch((e) => { throw new Error(`the bench page did not load: ${problems.join('; ') || e.message}`); });
  await page.waitForFunction(() => typeof window.runBench === 'function');
  if (RATE > 1) await (await page.context().newCDPSession(page)).send('Emulation.setCPUThrottlingRate', { rate: RATE });
  const figure = (p) => `${Math.round((TOTAL / p.ms) * 1000)} rows/s (${Math.round(p.ms)} ms, ${p.written} written), `
    + `longest block ${p.worstGapMs.toFixed(1)} ms (long tasks: ${p.longestTaskMs ? p.longestTaskMs.toFixed(1) + ' ms' : 'none'})`;
  for (const chunk of CHUNKS) {
    const bare = await page.evaluate((c) => window.runBench(c, false), chunk);
    const app = await page.evaluate((c) => window.runBench(c, true), chunk);
    for (const [label, key] of [['empty store', 'empty'], ['same rows again', 'again'], ['every row changed', 'changed']]) {
      console.log(`applyServerRows ${TOTAL} products, chunks of ${chunk}, ${label}${RATE > 1 ? `, CPU slowed ${RATE}x` : ''}:`);
      console.log(`  with the app's listeners: ${figure(app[key])}`);
      console.log(`  bare:                     ${figure(bare[key])}`);
    }
    console.log(`  the sale items took in ${app.updates} changes`);
    for (const r of [bare, app]) if (r.stored !== TOTAL) console.log(`bench: expected ${TOTAL} changed rows stored, found ${r.stored}`);
  }
} finally {
  await browser.close();
  server.close();
  rmSync(dir, { recursive: true, force: true });
}
