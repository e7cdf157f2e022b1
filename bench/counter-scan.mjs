// The counter in Chromium at a big shop's scale: 100,000 items put into the stand-in cloud and
// pulled by the app's own sync (so they are sellable), then the sale screen opened, and scans
// timed from the scanner's last key (Enter) to the cart line painted, with a real cash sale saved
// every 20 scans and the next item scanned right after it. Printed beside the app's figures: the
// longest main-thread block while each sale is saved and synced (not counting the
// bench's own typing of the scans made meanwhile, which the scans' own times cover), and the bare figure of a key
// press that changes nothing (one frame of this page). Aims: sale screen open under 300 ms;
// scan-to-cart p99 under 50 ms, also for scans within 1 s of a saved sale; no block over 50 ms
// during a sale and the sync after it. Talks only to its own stand-in cloud on a free loopback
// port (the build's cloud address is routed to it).
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, startPreview } from '../e2e/lib.mjs';
import { DEVCLOUD_SEED, startDevcloud } from '../e2e/devcloud.mjs';
import { bigShopItems, storedProducts, signInToCounter } from './lib/pulled.mjs';
import { profiler } from './lib/profile.mjs';

const ITEMS = Number(process.env.BENCH_ITEMS) || 100_000;
const SCANS = 200;
const PER_SALE = 20;
const PIN = '4826';
const SHOP = 'biz_ganesh';

function ean13(twelve) {
  let sum = 0;
  for (let i = 0; i < 12; i += 1) sum += Number(twelve[i]) * (i % 2 ? 3 : 1);
  return twelve + ((10 - (sum % 10)) % 10);
}
const codeOf = (i) => ean13(`890${String(i).padStart(9, '0')}`);

// The demo seed with the items added to the kirana, as its own seed file.
const work = mkdtempSync(join(tmpdir(), 'palvento-bench-scan-'));
const seed = JSON.parse(readFileSync(DEVCLOUD_SEED, 'utf8'));
const shop = seed.businesses.find((b) => b.id === SHOP);
for (const item of bigShopItems(ITEMS, (i) => ({ mrpPaise: null, barcode: codeOf(i), openingStock: '50' }))) shop.products.push(item);
const seedFile = join(work, 'seed.json');
writeFileSync(seedFile, JSON.stringify(seed));

process.env.DEVCLOUD_DEMO_PIN = PIN;
const cloud = await startDevcloud({ seed: seedFile, timeoutMs: 600000 });
const web = await startPreview();
const browser = await launchBrowser({ apiBase: cloud.apiBase });

// Watches the page's main thread two ways: a 5 ms interval that fires late was held up by a block,
// and the browser's own long-task entries (tasks over 50 ms) with when they started.
// While the bench itself types a scan the watch is paused: a burst of keys sent back to back keeps
// the page busy handling them, which is the scan's own time (timed as such), not the sale's.
const WATCH = `window.__watch = () => {
  let last = performance.now(), worst = 0, worstAt = 0, paused = false;
  const t = setInterval(() => { const n = performance.now(); if (!paused && n - last - 5 > worst) { worst = n - last - 5; worstAt = last; } last = n; }, 5);
  window.__pauseWatch = () => { paused = true; };
  window.__resumeWatch = () => { paused = false; last = performance.now(); };
  window.__worstAt = () => worstAt;
  return () => { clearInterval(t); window.__pauseWatch = window.__resumeWatch = () => {}; return Math.max(0, worst); };
};
// The bench's own steps of a sale, with when each began, to tell what a block fell in.
window.__steps = [];
window.__step = (name) => window.__steps.push([name, performance.now()]);
window.__pauseWatch = window.__resumeWatch = () => {};
window.__long = [];
try {
  new PerformanceObserver((list) => { for (const e of list.getEntries()) window.__long.push([e.startTime, e.duration]); })
    .observe({ type: 'longtask', buffered: true });
} catch {}
window.__longSince = (t0) => window.__long.filter(([s]) => s >= t0).map(([, d]) => d);
// Frames held over 50 ms, with the scripts that ran in them (where from, how long), to name a long task's cause.
window.__frames = [];
try {
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) {
      if (e.blockingDuration <= 0) continue;
      const scripts = e.scripts.filter((x) => x.duration >= 5).map((x) => \`\${x.invoker} \${x.sourceFunctionName || ''}@\${String(x.sourceURL).split('/').pop()}:\${x.sourceCharPosition} \${x.duration.toFixed(0)} ms\`);
      window.__frames.push({ at: e.startTime, ms: e.duration, scripts });
    }
  }).observe({ type: 'long-animation-frame', buffered: true });
} catch {}
window.__framesSince = (t0) => window.__frames.filter((f) => f.at >= t0);`;

// BENCH_PROFILE=dir saves CPU profiles of the opens, of the first scan after the reload (and the
// 3 s after it) and of the scans with sales there; BENCH_TRACE=file saves a browser trace (style,
// layout, paint and tasks) of the second sale and the 4 s after it; BENCH_TRACE_OF=first traces the
// first sale's scans and payment instead, BENCH_TRACE_OF=reload the open right after the reload.
const PROFILE_DIR = process.env.BENCH_PROFILE || null;
const { start: profileStart, stop: profileStop } = profiler(PROFILE_DIR);

// The open's total, and the part of it the cloud spent checking the PIN (the verify request's
// resource timing, from sending it to its answer's end).
async function unlock(page, name) {
  await page.getByRole('button', { name: /Ramesh/ }).click();
  await page.keyboard.type(PIN);
  await profileStart(page);
  const t = Date.now();
  // The sync's requests fill the page's timing buffer; emptied so the verify request is kept.
  const from = await page.evaluate(() => { performance.clearResourceTimings(); return performance.now(); });
  await page.keyboard.press('Enter');
  await page.locator('.pos-tile').first().waitFor({ timeout: 60000 });
  const total = Date.now() - t;
  await profileStop(name);
  const pin = await page.evaluate((t0) => {
    const e = performance.getEntriesByType('resource').filter((r) => /\/pos\/staff\/[^/]+\/verify/.test(r.name) && r.startTime >= t0 - 5).at(-1);
    return e ? e.responseEnd - e.startTime : null;
  }, from);
  return { total, pin };
}
const TRACE_FILE = process.env.BENCH_TRACE || null;
// What the trace covers: the second sale (the default), the first one, or the open right after the reload.
const TRACE_OF = ['reload', 'first'].includes(process.env.BENCH_TRACE_OF) ? process.env.BENCH_TRACE_OF : 'sale';
let tracing = null;
async function traceStart(page) {
  if (!TRACE_FILE) return;
  tracing = await page.context().newCDPSession(page);
  await tracing.send('Tracing.start', { transferMode: 'ReturnAsStream', traceConfig: { includedCategories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8.execute', 'blink', 'toplevel'] } });
}
async function traceStop() {
  if (!tracing) return;
  const session = tracing;
  tracing = null;
  const done = new Promise((resolve) => session.once('Tracing.tracingComplete', resolve));
  await session.send('Tracing.end');
  const { stream } = await done;
  let text = '';
  for (;;) {
    const { data, eof, base64Encoded } = await session.send('IO.read', { handle: stream, size: 1 << 20 });
    text += base64Encoded ? Buffer.from(data, 'base64').toString('utf8') : data;
    if (eof) break;
  }
  await session.send('IO.close', { handle: stream });
  writeFileSync(TRACE_FILE, text);
}

const openText = (o) => `${o.total} ms (the cloud's PIN check ${o.pin === null ? 'not seen' : `${o.pin.toFixed(0)} ms`}, the app ${o.pin === null ? '?' : `${Math.max(0, o.total - o.pin).toFixed(0)} ms`})`;

try {
  const page = await browser.context.newPage();
  await page.addInitScript(WATCH);
  await signInToCounter(page, web.url, 'ramesh@ganesh-kirana.example', cloud.password);

  // The app's sync pulls the items (a pull takes at most 200 pages; "online" asks for the next run).
  const t0 = Date.now();
  await page.evaluate(() => { window.__stopPull = window.__watch(); });
  for (;;) {
    const n = await storedProducts(page);
    if (n >= ITEMS) break;
    if (Date.now() - t0 > 600_000) throw new Error(`only ${n} items pulled in 10 minutes`);
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
    await new Promise((r) => setTimeout(r, 2000));
  }
  const pulled = Date.now() - t0;
  const pullBlock = await page.evaluate(() => window.__stopPull());

  // Opened from the lock screen the counter showed while the items came in, and cold after a reload.
  const warm = await unlock(page, 'open-lock');
  await page.reload();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
  const coldFrom = await page.evaluate(() => performance.now());
  if (TRACE_OF === 'reload') await traceStart(page);
  const cold = await unlock(page, 'open-reload');
  // The first scan right after that open: the item is found once every item can be.
  await profileStart(page);
  const firstAt = Date.now();
  await page.locator('.pos-tile').first().focus();
  await page.keyboard.type(codeOf(ITEMS - 1), { delay: 0 });
  await page.keyboard.press('Enter');
  await page.locator('.pos-cart-lines').getByText(`pack ${ITEMS - 1}`).first().waitFor({ timeout: 60000 });
  const firstScan = Date.now() - firstAt;
  await new Promise((r) => setTimeout(r, 3000));
  await profileStop('first-scan');
  if (TRACE_OF === 'reload') await traceStop();
  const coldLong = await page.evaluate((t) => window.__longSince(t), coldFrom);

  await page.evaluate(() => {
    const w = window;
    w.__lat = [];
    w.__t0 = null;
    w.__armed = false;
    // Only the Enter that ends a scan starts the clock (not the one that saves a sale).
    window.addEventListener('keydown', (e) => { if (e.key === 'Enter' && w.__armed) { w.__armed = false; w.__t0 = performance.now(); } }, true);
    const mo = new MutationObserver(() => {
      if (w.__t0 === null) return;
      const start = w.__t0;
      w.__t0 = null;
      requestAnimationFrame(() => setTimeout(() => { w.__lat.push(performance.now() - start); }, 0));
    });
    mo.observe(document.querySelector('.pos-cart-lines'), { subtree: true, childList: true, characterData: true });
  });
  let rnd = 7;
  const rand = () => { rnd = (rnd * 1103515245 + 12345) % 2147483648; return rnd; };
  const afterSale = [];
  // Each scan's time with its place in its sale, so the slowest can be told apart.
  const scanAt = [];
  const saleBlocks = [];
  const saleLong = [];
  const saleFrames = [];
  let savedAt = null;
  await profileStart(page);
  if (TRACE_OF === 'first') await traceStart(page);
  // The block watch of a sale covers its saving and the 4 s after it (the sync it starts).
  const closeSale = async () => {
    await new Promise((r) => setTimeout(r, Math.max(0, 4000 - (Date.now() - savedAt))));
    saleBlocks.push(await page.evaluate(() => {
      const at = window.__worstAt();
      const ms = window.__stopSale();
      const inStep = [...window.__steps].reverse().find(([, t]) => t <= at);
      return { ms, step: inStep ? `${inStep[0]} (+${(at - inStep[1]).toFixed(0)} ms)` : 'before the sale' };
    }));
    saleLong.push(...await page.evaluate(() => window.__longSince(window.__saleFrom)));
    saleFrames.push(...await page.evaluate(() => window.__framesSince(window.__saleFrom)));
    savedAt = null;
    await traceStop();
  };
  for (let s = 0; s < SCANS; s += 1) {
    if (s > 0 && s % PER_SALE === 0) {
      if (savedAt !== null) await closeSale();
      // A real cash sale: pay, save, and the next scan right after "New sale".
      if (s === 2 * PER_SALE && TRACE_OF === 'sale') await traceStart(page);
      // The Pay button is found before the watch starts: finding a button by its name reads the
      // name of every tile on screen, the bench's own work and not the sale's.
      const pay = await page.getByRole('button', { name: /^Pay ₹/ }).elementHandle();
      await page.evaluate(() => { window.__stopSale = window.__watch(); window.__saleFrom = performance.now(); window.__steps = []; window.__step('Pay'); });
      const step = (name) => page.evaluate((n) => window.__step(n), name);
      await pay.click();
      await pay.dispose();
      await step('Exact');
      const dialog = page.getByRole('dialog', { name: 'Take payment' });
      await dialog.getByRole('button', { name: 'Exact' }).click();
      await step('Enter in Cash given');
      await dialog.getByLabel('Cash given').press('Enter');
      await step('waiting for Sale saved');
      const saved = page.getByRole('dialog', { name: 'Sale saved' });
      await saved.waitFor({ timeout: 15000 });
      savedAt = Date.now();
      await step('New sale');
      await saved.getByRole('button', { name: 'New sale' }).click();
      await page.getByRole('dialog', { name: 'Sale saved' }).waitFor({ state: 'detached' });
      await step('scans after the sale');
    }
    const before = await page.evaluate(() => { window.__pauseWatch(); window.__armed = true; return window.__lat.length; });
    await page.locator('.pos-tile').first().focus();
    await page.keyboard.type(codeOf(rand() % ITEMS), { delay: 0 });
    await page.keyboard.press('Enter');
    await page.waitForFunction((n) => window.__lat.length > n, before, { timeout: 10000 });
    await page.evaluate(() => window.__resumeWatch());
    scanAt.push({ ms: await page.evaluate(() => window.__lat.at(-1)), nth: s % PER_SALE, since: savedAt === null ? null : Date.now() - savedAt });
    if (savedAt !== null && Date.now() - savedAt < 1000) afterSale.push(await page.evaluate(() => window.__lat.at(-1)));
    if (savedAt !== null && Date.now() - savedAt > 4000) await closeSale();
    await new Promise((r) => setTimeout(r, 30));
  }
  if (savedAt !== null) await closeSale();
  await profileStop('scans');

  // The bare figure: a key the app ignores, timed by the same probe to the next frame.
  const bare = await page.evaluate(async () => {
    const out = [];
    for (let i = 0; i < 50; i += 1) {
      const t = performance.now();
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Shift' }));
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      out.push(performance.now() - t);
      await new Promise((r) => setTimeout(r, 10));
    }
    return out.sort((a, b) => a - b);
  });

  const lat = (await page.evaluate(() => window.__lat)).sort((a, b) => a - b);
  const q = (list, p) => list[Math.min(list.length - 1, Math.max(0, Math.ceil(p * list.length) - 1))];
  const sortedAfter = [...afterSale].sort((a, b) => a - b);
  console.log(`counter-scan: ${ITEMS} items pulled from the stand-in cloud by the app's sync in ${(pulled / 1000).toFixed(1)} s (longest main-thread block meanwhile ${pullBlock.toFixed(0)} ms)`);
  const longText = (list) => (list.length ? `${list.length} over 50 ms, longest ${Math.max(...list).toFixed(0)} ms` : 'none over 50 ms');
  console.log(`counter-scan: sale screen open with tiles after the PIN from the lock screen ${openText(warm)}, right after a reload ${openText(cold)} (aim: under 300 ms)`);
  console.log(`counter-scan: first scan right after that open to its cart line: ${firstScan} ms; long tasks from the reload's lock screen to 3 s after: ${longText(coldLong)} (aim: none over 50 ms)`);
  const slowest = [...scanAt].sort((a, b) => b.ms - a.ms).slice(0, 4)
    .map((x) => `${x.ms.toFixed(0)} ms (${x.nth === 0 ? 'a sale\'s first scan' : `scan ${x.nth + 1} of its sale`}${x.since === null ? '' : `, ${(x.since / 1000).toFixed(1)} s after the last save`})`);
  console.log(`counter-scan: scan to cart line painted over ${lat.length} scans with ${Math.floor((SCANS - 1) / PER_SALE)} cash sales saved: median ${q(lat, 0.5).toFixed(1)} ms, p99 ${q(lat, 0.99).toFixed(1)} ms, max ${lat.at(-1).toFixed(1)} ms (aim: p99 under 50 ms); slowest ${slowest.join(', ')}`);
  if (sortedAfter.length) {
    console.log(`counter-scan: ${sortedAfter.length} scans within 1 s of a saved sale: median ${q(sortedAfter, 0.5).toFixed(1)} ms, p99 ${q(sortedAfter, 0.99).toFixed(1)} ms`);
  }
  const worstBlock = saleBlocks.reduce((a, b) => (b.ms > a.ms ? b : a));
  const heldFrames = saleFrames.filter((f) => f.ms > 50).sort((a, b) => b.ms - a.ms).slice(0, 3);
  if (heldFrames.length) console.log(`counter-scan: longest frames during the sales: ${heldFrames.map((f) => `${f.ms.toFixed(0)} ms [${f.scripts.join('; ') || 'no script over 5 ms'}]`).join(', ')}`);
  console.log(`counter-scan: longest main-thread block while a sale was saved and synced (the bench's own typing of the next scans left out): ${worstBlock.ms.toFixed(1)} ms over ${saleBlocks.length} sales (in the bench's step: ${worstBlock.step}; each sale's: ${saleBlocks.map((b) => b.ms.toFixed(0)).join(', ')} ms); long tasks meanwhile: ${longText(saleLong)} (aim: under 50 ms)`);
  console.log(`counter-scan: bare figure, a key the app ignores to the next frame: median ${q(bare, 0.5).toFixed(1)} ms, p99 ${q(bare, 0.99).toFixed(1)} ms`);
  console.log(`counter-scan: load average ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')} on ${availableParallelism()} cores`);
} finally {
  await browser.close();
  web.stop();
  await cloud.stop();
  rmSync(work, { recursive: true, force: true });
}
