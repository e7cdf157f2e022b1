// The counter in Chromium at a big shop's scale: 100,000 items put into the stand-in cloud and
// pulled by the app's own sync (so they are sellable), then, at full speed and again with the
// page's CPU slowed four times (as on a slow computer): the sale screen opened from the lock
// screen and right after a reload, and 200 scans timed from the scanner's last key (Enter) to the
// cart line painted, with a real cash sale saved every 20 scans and the next item scanned right
// after it. Each scan is typed from the page in one go, every key and Enter in one task as a
// keyboard-wedge scanner types it. The main thread is watched the whole time (a 5 ms interval that
// fires late was held up by a block, and the browser's long-task entries), never paused: printed
// are the longest block while the items were pulled, while each sale was saved and synced (its
// saving and the 4 s after), and in the scans between. Aims: sale screen open under 300 ms (the
// app's share; the cloud's PIN check is printed beside it); scan-to-cart p95 under 30 ms and p99
// under 50 ms; no block over 50 ms during a sale and the sync after it, nor during the pull.
// BENCH_CPU=1 or =4 runs one speed only. Talks only to its own stand-in cloud on a free loopback
// port (the build's cloud address is routed to it).
import { writeFileSync, readFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { bigShopCounter, cashSale, codeOf, COUNTER_PIN, scanFromPage, storedProducts, throttleCpu } from './lib/pulled.mjs';
import { profiler, topFunctions } from './lib/profile.mjs';

const ITEMS = Number(process.env.BENCH_ITEMS) || 100_000;
const SCANS = Number(process.env.BENCH_SCANS) || 200;
const PER_SALE = 20;
const RATES = (process.env.BENCH_CPU || '1,4').split(',').map(Number).filter((n) => n >= 1);

// The main-thread watch, on from the page's start to its end: every late interval over 8 ms kept
// with when it began, the browser's long tasks, and frames held over 50 ms with their scripts.
const WATCH = `(() => {
  window.__gaps = [];
  let last = performance.now();
  setInterval(() => { const n = performance.now(); if (n - last - 5 > 8) window.__gaps.push([last, n - last - 5]); last = n; }, 5);
  window.__worstIn = (t0, t1 = Infinity) => {
    let worst = [0, 0];
    for (const g of window.__gaps) if (g[0] + g[1] >= t0 && g[0] <= t1 && g[1] > worst[1]) worst = g;
    return { at: worst[0], ms: worst[1] };
  };
  window.__long = [];
  try {
    new PerformanceObserver((list) => { for (const e of list.getEntries()) window.__long.push([e.startTime, e.duration]); })
      .observe({ type: 'longtask', buffered: true });
  } catch {}
  window.__longIn = (t0, t1 = Infinity) => window.__long.filter(([s]) => s >= t0 && s <= t1).map(([, d]) => d);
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
  window.__framesIn = (t0, t1 = Infinity) => window.__frames.filter((f) => f.at >= t0 && f.at <= t1);
  // The bench's own steps of a sale, with when each began, to tell what a block fell in.
  window.__steps = [];
  window.__step = (name) => window.__steps.push([name, performance.now()]);
})();`;

// BENCH_PROFILE=dir saves CPU profiles (the pull, each speed's opens, first scan and scans with sales);
// BENCH_TRACE=file saves a browser trace of the second sale at the first speed and the 4 s after.
const PROFILE_DIR = process.env.BENCH_PROFILE || null;
const profiling = profiler(PROFILE_DIR);
const profileStart = profiling.start;
// Each saved profile's busiest functions by their own time, the collector's pauses among them.
async function profileStop(name) {
  const profile = await profiling.stop(name);
  if (!profile) return;
  const top = topFunctions(profile, 12).filter((f) => !f.name.startsWith('(idle)'));
  console.log(`counter-scan: profile ${name}: ${top.map((f) => `${f.name} ${f.ms.toFixed(0)} ms`).join('; ')}`);
}
const TRACE_FILE = process.env.BENCH_TRACE || null;
let tracing = null;
async function traceStart(page) {
  if (!TRACE_FILE) return;
  tracing = await page.context().newCDPSession(page);
  await tracing.send('Tracing.start', { transferMode: 'ReturnAsStream', traceConfig: { includedCategories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8.execute', 'v8', 'blink', 'toplevel'] } });
}
async function traceStop() {
  if (!tracing) return;
  const session = tracing;
  tracing = null;
  const done = new Promise((resolve) => session.once('Tracing.tracingComplete', resolve));
  await session.send('Tracing.end');
  const { stream } = await done;
  const parts = [];
  for (;;) {
    const { data, eof, base64Encoded } = await session.send('IO.read', { handle: stream, size: 1 << 20 });
    parts.push(base64Encoded ? Buffer.from(data, 'base64').toString('utf8') : data);
    if (eof) break;
  }
  await session.send('IO.close', { handle: stream });
  writeFileSync(TRACE_FILE, parts.join(''));
}

const q = (list, p) => { const s = [...list].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.max(0, Math.ceil(p * s.length) - 1))]; };
const loadText = () => `load average ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')} on ${availableParallelism()} cores`;
const longText = (list) => (list.length ? `${list.length} over 50 ms, longest ${Math.max(...list).toFixed(0)} ms` : 'none over 50 ms');

// The open's total and the part of it the cloud spent checking the PIN (the verify request's
// resource timing, from sending it to its answer's end), with the worst block meanwhile.
async function unlock(page, name) {
  await page.getByRole('button', { name: /Ramesh/ }).click();
  await page.keyboard.type(COUNTER_PIN);
  await profileStart(page);
  const t = Date.now();
  // The sync's requests fill the page's timing buffer; emptied so the verify request is kept.
  const from = await page.evaluate(() => { performance.clearResourceTimings(); return performance.now(); });
  await page.keyboard.press('Enter');
  await page.locator('.pos-tile').first().waitFor({ timeout: 60000 });
  const total = Date.now() - t;
  await profileStop(name);
  const { pin, block } = await page.evaluate((t0) => {
    const e = performance.getEntriesByType('resource').filter((r) => /\/pos\/staff\/[^/]+\/verify/.test(r.name) && r.startTime >= t0 - 5).at(-1);
    return { pin: e ? e.responseEnd - e.startTime : null, block: window.__worstIn(t0).ms };
  }, from);
  return { total, pin, block };
}
const openText = (o) => `${o.total} ms (the cloud's PIN check ${o.pin === null ? 'not seen' : `${o.pin.toFixed(0)} ms`}, the app ${o.pin === null ? '?' : `${Math.max(0, o.total - o.pin).toFixed(0)} ms`}; longest block ${o.block.toFixed(0)} ms)`;

/** One speed's run: the two opens, the first scan after the reload, then the scans with sales. */
async function run(page, rate) {
  const tag = `counter-scan [cpu ${rate === 1 ? 'full speed' : `slowed ${rate}x`}]`;
  const cdp = await throttleCpu(page, rate);
  const name = (n) => `${n}${rate === 1 ? '' : `-x${rate}`}`;

  // From the lock screen after a few quiet seconds, then cold right after a reload.
  await page.getByRole('button', { name: 'Lock', exact: true }).click();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
  await new Promise((r) => setTimeout(r, 3000));
  const warm = await unlock(page, name('open-lock'));
  await page.reload();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 60000 });
  const coldFrom = await page.evaluate(() => performance.now());
  const cold = await unlock(page, name('open-reload'));
  await profileStart(page);
  const firstAt = Date.now();
  await scanFromPage(page, codeOf(ITEMS - 1));
  await page.locator('.pos-cart-lines').getByText(`pack ${ITEMS - 1}`).first().waitFor({ timeout: 60000 });
  const firstScan = Date.now() - firstAt;
  await new Promise((r) => setTimeout(r, 3000));
  await profileStop(name('first-scan'));
  const coldLong = await page.evaluate((t) => window.__longIn(t), coldFrom);

  // Scan latency: from the Enter that ends a scan to the next frame after the cart line changed.
  await page.evaluate(() => {
    const w = window;
    w.__lat = [];
    w.__t0 = null;
    w.__armed = false;
    window.addEventListener('keydown', (e) => { if (e.key === 'Enter' && w.__armed) { w.__armed = false; w.__t0 = performance.now(); } }, true);
    new MutationObserver(() => {
      if (w.__t0 === null) return;
      const start = w.__t0;
      w.__t0 = null;
      requestAnimationFrame(() => setTimeout(() => { w.__lat.push(performance.now() - start); }, 0));
    }).observe(document.querySelector('.pos-cart-lines'), { subtree: true, childList: true, characterData: true });
  });
  let rnd = 7;
  const rand = () => { rnd = (rnd * 1103515245 + 12345) % 2147483648; return rnd; };
  const scanAt = [];
  const afterSale = [];
  const sales = [];
  let sale = null;
  const step = (n) => page.evaluate((x) => window.__step(x), n);
  // A sale's watch covers its saving and the 4 s after it (the sync it starts).
  const closeSale = async () => {
    await new Promise((r) => setTimeout(r, Math.max(0, 4000 - (Date.now() - sale.savedAt))));
    sales.push(await page.evaluate((t0) => {
      const w = window.__worstIn(t0, performance.now());
      const inStep = [...window.__steps].reverse().find(([, t]) => t <= w.at);
      return { ms: w.ms, step: inStep ? `${inStep[0]} (+${(w.at - inStep[1]).toFixed(0)} ms)` : 'before the sale', long: window.__longIn(t0), frames: window.__framesIn(t0) };
    }, sale.from));
    sale = null;
    await traceStop();
  };
  const scansFrom = await page.evaluate(() => performance.now());
  await profileStart(page);
  for (let s = 0; s < SCANS; s += 1) {
    if (s > 0 && s % PER_SALE === 0) {
      if (sale) await closeSale();
      if (s === 2 * PER_SALE && rate === RATES[0]) await traceStart(page);
      const from = await page.evaluate(() => { window.__steps = []; return performance.now(); });
      sale = { from, savedAt: await cashSale(page, step) };
    }
    const before = await page.evaluate(() => { window.__armed = true; return window.__lat.length; });
    await scanFromPage(page, codeOf(rand() % ITEMS));
    await page.waitForFunction((n) => window.__lat.length > n, before, { timeout: 20000, polling: 'raf' });
    const ms = await page.evaluate(() => window.__lat.at(-1));
    scanAt.push({ ms, nth: s % PER_SALE, since: sale ? Date.now() - sale.savedAt : null });
    if (sale && Date.now() - sale.savedAt < 1000) afterSale.push(ms);
    if (sale && Date.now() - sale.savedAt > 4000) await closeSale();
    await new Promise((r) => setTimeout(r, 30));
  }
  if (sale) await closeSale();
  await profileStop(name('scans'));
  const scansBlock = await page.evaluate((t0) => window.__worstIn(t0).ms, scansFrom);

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
    return out;
  });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  await cdp.detach();

  const lat = scanAt.map((x) => x.ms);
  console.log(`${tag}: sale screen open with tiles after the PIN from the lock screen ${openText(warm)}, right after a reload ${openText(cold)} (aim: the app under 300 ms)`);
  console.log(`${tag}: first scan right after that open to its cart line: ${firstScan} ms; long tasks from the reload's lock screen to 3 s after: ${longText(coldLong)}`);
  const slowest = [...scanAt].sort((a, b) => b.ms - a.ms).slice(0, 4)
    .map((x) => `${x.ms.toFixed(0)} ms (${x.nth === 0 ? 'a sale\'s first scan' : `scan ${x.nth + 1} of its sale`}${x.since === null ? '' : `, ${(x.since / 1000).toFixed(1)} s after the last save`})`);
  console.log(`${tag}: scan to cart line painted over ${lat.length} scans with ${sales.length} cash sales saved: median ${q(lat, 0.5).toFixed(1)} ms, p95 ${q(lat, 0.95).toFixed(1)} ms, p99 ${q(lat, 0.99).toFixed(1)} ms, max ${q(lat, 1).toFixed(1)} ms (aim: p95 under 30 ms, p99 under 50 ms); slowest ${slowest.join(', ')}`);
  if (afterSale.length) console.log(`${tag}: ${afterSale.length} scans within 1 s of a saved sale: median ${q(afterSale, 0.5).toFixed(1)} ms, p95 ${q(afterSale, 0.95).toFixed(1)} ms, p99 ${q(afterSale, 0.99).toFixed(1)} ms`);
  const worst = sales.reduce((a, b) => (b.ms > a.ms ? b : a));
  const long = sales.flatMap((x) => x.long);
  const held = sales.flatMap((x) => x.frames).filter((f) => f.ms > 50).sort((a, b) => b.ms - a.ms).slice(0, 3);
  if (held.length) console.log(`${tag}: longest frames during the sales: ${held.map((f) => `${f.ms.toFixed(0)} ms [${f.scripts.join('; ') || 'no script over 5 ms'}]`).join(', ')}`);
  console.log(`${tag}: longest main-thread block while a sale was saved and synced, the scans typed meanwhile included: ${worst.ms.toFixed(1)} ms over ${sales.length} sales (in the bench's step: ${worst.step}; each sale's: ${sales.map((b) => b.ms.toFixed(0)).join(', ')} ms); long tasks meanwhile: ${longText(long)}; longest block over all the scans and sales: ${scansBlock.toFixed(0)} ms (aim: under 50 ms)`);
  console.log(`${tag}: bare figure, a key the app ignores to the next frame: median ${q(bare, 0.5).toFixed(1)} ms, p99 ${q(bare, 0.99).toFixed(1)} ms`);
  console.log(`${tag}: ${loadText()}`);
}

const stand = await bigShopCounter({ items: ITEMS, init: WATCH });
try {
  const { page } = stand;
  // The app's sync pulls the items (a pull takes at most 200 pages; "online" asks for the next run).
  const t0 = Date.now();
  const pullFrom = await page.evaluate(() => performance.now());
  await profileStart(page);
  for (;;) {
    const n = await storedProducts(page);
    if (n >= ITEMS) break;
    if (Date.now() - t0 > 600_000) throw new Error(`only ${n} items pulled in 10 minutes`);
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
    await new Promise((r) => setTimeout(r, 2000));
  }
  const pulled = Date.now() - t0;
  await profileStop('pull');
  const pull = await page.evaluate((from) => ({ block: window.__worstIn(from).ms, long: window.__longIn(from) }), pullFrom);
  console.log(`counter-scan: ${ITEMS} items pulled from the stand-in cloud by the app's sync in ${(pulled / 1000).toFixed(1)} s at full speed (longest main-thread block meanwhile ${pull.block.toFixed(0)} ms; long tasks: ${longText(pull.long)}); ${loadText()}`);
  // The counter sits locked while the items come in: open it once so each speed starts from the sale screen.
  await page.getByRole('button', { name: /Ramesh/ }).click();
  await page.keyboard.type(COUNTER_PIN);
  await page.keyboard.press('Enter');
  await page.locator('.pos-tile').first().waitFor({ timeout: 60000 });
  for (const rate of RATES) await run(page, rate);
} finally {
  await stand.stop();
}
