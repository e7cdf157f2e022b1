// The item list in Chromium at a big shop's scale: 100,000 items put into the stand-in cloud and
// pulled by the app's own sync. In fresh pages (reloaded with the cache off, so no desk's code is
// loaded), with the CPU as it is and slowed four times: the stock tools opened from the counter,
// the list opened from them, timed from the click to its first rows painted, a first key typed at
// once into its search, and the list opened again; the median and the worst of the rounds. Then a
// search typed one key at a time, timed from each key to the rows changing and to the first paint
// after the key was handled. Aims: first rows under 300 ms (400 ms slowed); a key under 50 ms. Talks only to its own
// stand-in cloud on a free loopback port. With BENCH_PROFILE=<folder> each open and the typing are profiled
// (a CPU profile, the long tasks, each key's start and time to its rows, the store reads and where whole reads and stock
// sweeps began are saved there).
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, startPreview } from '../e2e/lib.mjs';
import { DEVCLOUD_SEED, startDevcloud } from '../e2e/devcloud.mjs';
import { loadavg } from 'node:os';
import { bigShopItems, pct, signInToCounter, timeKeystrokes, waitForPull } from './lib/pulled.mjs';
import { coldSession, openProfiled, spread } from './lib/coldOpen.mjs';

const ITEMS = Number(process.env.BENCH_ITEMS) || 100_000;
const PIN = '4826';
const PROFILE_DIR = process.env.BENCH_PROFILE || '';
const SHOP = 'biz_ganesh';
const ROUNDS = Number(process.env.ROUNDS) || 3;

/** Milliseconds from pressing the button named `text` to `selector` first matching, painted. */
const timeFirstRows = (page, selector, buttons, text, also = null) => page.evaluate(([sel, btn, name, other]) => new Promise((resolve) => {
  const start = performance.now();
  const there = () => (other ? [...document.querySelectorAll(sel)].some((b) => b.textContent.trim() === other) : document.querySelector(sel));
  const mo = new MutationObserver(() => {
    if (!there()) return;
    mo.disconnect();
    requestAnimationFrame(() => setTimeout(() => { window.__marks.push({ shown: name, at: performance.now() }); resolve(performance.now() - start); }, 0));
  });
  mo.observe(document.body, { subtree: true, childList: true });
  (window.__marks ??= []).push({ click: name, at: start });
  const all = [...document.querySelectorAll(btn)];
  (all.find((b) => b.textContent.trim() === name) ?? all.find((b) => b.textContent.includes(name))).click();
}), [selector, buttons, text, also]);

/** One key typed into the item search: milliseconds to the list's rows changing, and to the first paint after it was handled. */
async function firstKey(page, ch) {
  const box = page.getByLabel('Search items');
  await box.focus();
  await page.evaluate(() => {
    const w = window;
    w.__first = {};
    window.addEventListener('keydown', () => { w.__first.at = performance.now(); }, { capture: true, once: true });
    window.addEventListener('input', () => { const at = w.__first.at; requestAnimationFrame(() => setTimeout(() => { w.__first.paint = performance.now() - at; }, 0)); }, { once: true });
    const mo = new MutationObserver(() => {
      if (w.__first.at === undefined) return;
      mo.disconnect();
      const at = w.__first.at;
      requestAnimationFrame(() => setTimeout(() => { w.__first.rows = performance.now() - at; }, 0));
    });
    mo.observe(document.querySelector('.item-list'), { subtree: true, childList: true, characterData: true });
  });
  await page.keyboard.type(ch);
  await page.waitForFunction(() => window.__first.rows !== undefined && window.__first.paint !== undefined, null, { timeout: 60000 });
  return page.evaluate(() => [window.__first.rows, window.__first.paint]);
}

const work = mkdtempSync(join(tmpdir(), 'palvento-bench-items-'));
const seed = JSON.parse(readFileSync(DEVCLOUD_SEED, 'utf8'));
const shop = seed.businesses.find((b) => b.id === SHOP);
for (const item of bigShopItems(ITEMS)) shop.products.push(item);
const seedFile = join(work, 'seed.json');
writeFileSync(seedFile, JSON.stringify(seed));

process.env.DEVCLOUD_DEMO_PIN = PIN;
const cloud = await startDevcloud({ seed: seedFile, timeoutMs: 120000 });
const web = await startPreview();
const browser = await launchBrowser({ apiBase: cloud.apiBase });

try {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  // When the items' store was last read a slice at a time, to tell when a page has read them all.
  await page.addInitScript(() => {
    const getAll = IDBObjectStore.prototype.getAll;
    IDBObjectStore.prototype.getAll = function (...args) {
      if (this.name === 'products') window.__itemsReadAt = performance.now();
      return getAll.apply(this, args);
    };
  });
  if (PROFILE_DIR) {
    // Where whole reads of a store and stock sweeps start, with their awaited callers, and every
    // store read while typing, so what lands inside a keystroke can be told apart.
    await page.addInitScript(() => {
      const w = window;
      Error.stackTraceLimit = 40;
      w.__starts = [];
      w.__reads = null;
      const callers = () => (new Error().stack || '').split('\n').slice(3, 30).map((l) => l.trim()).join(' < ');
      const note = (what) => { if (w.__starts.length < 5000) w.__starts.push({ what, at: performance.now(), from: callers() }); };
      const fetch0 = window.fetch;
      window.fetch = function (input, init) {
        const url = String(input instanceof Request ? input.url : input);
        if (url.includes('/inventory-items')) note(`fetch ${url.replace(/^.*\/api\/v1/, '')}`);
        return fetch0.call(this, input, init);
      };
      // Write transactions over the items: one waiting behind a long read holds every later read of them.
      const tx0 = IDBDatabase.prototype.transaction;
      IDBDatabase.prototype.transaction = function (scope, mode, ...rest) {
        const names = typeof scope === 'string' ? [scope] : [...scope];
        if (mode === 'readwrite' && names.includes('products')) note(`readwrite ${names.join('+')}`);
        return tx0.call(this, scope, mode, ...rest);
      };
      // Writes of the items' store: each one drops the list kept in memory, so the next screen reads it whole.
      for (const name of ['put', 'add', 'delete', 'clear']) {
        const write = IDBObjectStore.prototype[name];
        IDBObjectStore.prototype[name] = function (...args) {
          if (this.name === 'products') note(`${name} products`);
          return write.apply(this, args);
        };
      }
      for (const proto of [IDBObjectStore.prototype, IDBIndex.prototype]) {
        const getAll = proto.getAll;
        proto.getAll = function (...args) {
          const req = getAll.apply(this, args);
          const store = this.objectStore ? `${this.objectStore.name}.${this.name}` : this.name;
          if (args[0] === undefined) note(`read ${store}`);
          // When each store's reads began and ended, and how many rows they brought.
          const span = (w.__spans ??= {})[store] ??= { from: performance.now(), to: 0, rows: 0 };
          req.addEventListener('success', () => { span.to = performance.now(); span.rows += req.result.length; });
          if (w.__reads) {
            const at = performance.now();
            req.addEventListener('success', () => w.__reads.push({ store, at, ms: performance.now() - at, rows: req.result.length }));
          }
          return req;
        };
      }
    });
  }
  await signInToCounter(page, web.url, 'ramesh@ganesh-kirana.example', cloud.password);
  await waitForPull(page, ITEMS);
  const session = await coldSession(page);
  const opened = [];
  for (const rate of [1, 4]) {
    const hub = []; const firsts = []; const key = []; const keyPaint = []; const again = [];
    for (let round = 0; round < ROUNDS; round += 1) {
      await session.freshCounter({ staff: /Ramesh/, pin: PIN, rate, ready: page.getByRole('button', { name: 'Stock count' }).first() });
      hub.push(await timeFirstRows(page, 'button', 'button', 'Stock count', '← Inventory'));
      // With BENCH_PROFILE the opens are profiled, with the fetches they made.
      const profiled = (name, fn) => openProfiled(page, session.cdp, PROFILE_DIR, `${name}-${rate}x-${round}`, fn);
      firsts.push(await profiled('first-open', () => timeFirstRows(page, '.item-row', 'button', '← Inventory')));
      // The first key typed as soon as the rows are there, before the list has finished preparing its search.
      const [rows, painted] = await firstKey(page, 'h');
      key.push(rows); keyPaint.push(painted);
      await page.getByLabel('Search items').fill('');
      await page.getByRole('button', { name: 'Stock tools' }).click();
      await page.getByRole('button', { name: '← Inventory' }).waitFor({ timeout: 30000 });
      again.push(await profiled('reopen', () => timeFirstRows(page, '.item-row', 'button', '← Inventory')));
      if (PROFILE_DIR) {
        writeFileSync(join(PROFILE_DIR, `starts-${rate}x-${round}.json`), JSON.stringify(await page.evaluate(() => ({
          starts: window.__starts, spans: window.__spans, marks: window.__marks,
          perf: performance.getEntriesByType("mark").map((m) => [m.name, Math.round(m.startTime)]) }))));
      }
    }
    opened.push([rate, { hub, firsts, key, keyPaint, again }]);
  }
  await session.restore();
  await page.locator('.item-row').first().waitFor();
  // The typing is timed on the list with its items read from this computer: the last fresh page may
  // still be reading them (a list that shows its first rows sooner is typed on sooner), and the one
  // task that takes them in would then be timed as some key's, in one build and not the other.
  const readFrom = Date.now();
  await page.waitForFunction(() => performance.now() - (window.__itemsReadAt ?? 0) > 1000, null, { timeout: 120000, polling: 50 });
  const readMs = Date.now() - readFrom;

  // Each key's own time to its rows, with the search it made, so the slowest can be named.
  await page.evaluate(() => {
    const w = window;
    w.__keys = [];
    window.addEventListener('keydown', (e) => w.__keys.push({ key: e.key, search: `${e.target?.value ?? ''}${e.key}`, start: performance.now() }), true);
    new MutationObserver(() => {
      const k = w.__keys[w.__keys.length - 1];
      if (!k || k.rows !== undefined) return;
      k.rows = null;
      requestAnimationFrame(() => setTimeout(() => { k.rows = performance.now() - k.start; }, 0));
    }).observe(document.querySelector('.item-list'), { subtree: true, childList: true, characterData: true });
  });
  const cdp = PROFILE_DIR ? await browser.context.newCDPSession(page) : null;
  if (cdp) {
    await page.evaluate(() => {
      const w = window;
      w.__long = []; w.__reads = [];
      new PerformanceObserver((list) => { for (const e of list.getEntries()) w.__long.push({ start: e.startTime, ms: e.duration }); })
        .observe({ type: 'longtask', buffered: false });
    });
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
  }
  const { lat, paint } = await timeKeystrokes(page, '.item-list', page.getByLabel('Search items'), ['parle biscuits 9', 'amul', 'b9999', 'tea 12 g']);
  const keys = await page.evaluate(() => window.__keys.filter((k) => typeof k.rows === 'number'));
  const slowest = [...keys].sort((a, b) => b.rows - a.rows).slice(0, 3);
  if (cdp) {
    const { profile } = await cdp.send('Profiler.stop');
    const seen = await page.evaluate(() => ({ long: window.__long, keys: window.__keys, reads: window.__reads, starts: window.__starts, lat: window.__lat, origin: performance.timeOrigin }));
    mkdirSync(PROFILE_DIR, { recursive: true });
    writeFileSync(join(PROFILE_DIR, 'typing.cpuprofile'), JSON.stringify(profile));
    writeFileSync(join(PROFILE_DIR, 'typing-tasks.json'), JSON.stringify(seen, null, 1));
    console.log(`profile and long tasks saved in ${PROFILE_DIR}`);
  }
  console.log(`items: ${ITEMS}`);
  console.log(`load ${loadavg().map((v) => v.toFixed(2)).join(' ')}; ${ROUNDS} fresh pages for each CPU speed`);
  for (const [rate, r] of opened) {
    console.log(` CPU ${rate === 1 ? 'not slowed' : `slowed ${rate}x`}:`);
    console.log(`  Stock count pressed in a fresh page to the stock hub        ${spread(r.hub)}`);
    console.log(`  the item list's first open, to its first rows (aim ${rate === 1 ? 300 : 400} ms)  ${spread(r.firsts)}`);
    console.log(`  first key at once on the new list, to its rows (aim 50 ms)  ${spread(r.key)}`);
    console.log(`  first key, to its rows painted                            ${spread(r.keyPaint)}`);
    console.log(`  the list opened again, code loaded, to first rows          ${spread(r.again)}`);
  }
  console.log(`typing began once the list's items were read from this computer (waited ${readMs} ms after the list was open)`);
  console.log(`search keystroke to rows: median ${pct(lat, 0.5).toFixed(1)} ms, p95 ${pct(lat, 0.95).toFixed(1)} ms, worst ${Math.max(...lat).toFixed(1)} ms over ${lat.length} keys (aim p95 under 50 ms)`);
  console.log(`slowest keys to their rows: ${slowest.map((k) => `"${k.key}" making "${k.search}" ${k.rows.toFixed(1)} ms`).join(', ')}`);
  console.log(`search keystroke to its rows painted: median ${pct(paint, 0.5).toFixed(1)} ms, p95 ${pct(paint, 0.95).toFixed(1)} ms, worst ${Math.max(...paint).toFixed(1)} ms over ${paint.length} keys (aim p95 under 50 ms)`);
} finally {
  await browser.close();
  web.stop();
  await cloud.stop();
  rmSync(work, { recursive: true, force: true });
}
