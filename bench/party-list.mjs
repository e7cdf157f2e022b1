// The customer list in Chromium at a big shop's scale: 50,000 customers in the stand-in cloud and
// kept on this computer, the list opened from the counter's Customers, timed from the click to its
// first rows painted, and a search typed one key at a time, timed from each key to its rows
// painted (see typeSearches). Aims: first rows under 300 ms at the worst open; keystroke p95 under
// 50 ms. Talks only to its own stand-in cloud on a free loopback port. The app's sync first pulls
// the whole shop, so the till is timed as one in use (its pull caught up), not while the cloud's
// change feed still brings every party. The parties are then kept as a till of the version before
// held them, so opening the app also times the step that adds the list's name order to every kept
// party. With BENCH_PROFILE=<folder> the opens and the typing are also profiled there (CPU
// profiles to open in Chromium's DevTools). BENCH_OPENS sets how many times the list is opened
// (12); with BENCH_EARLY=1 the list is opened at once after the lock, while the kept parties still
// lack their name order; with BENCH_WARM=1 another desk is opened first (the first desk of a
// session also waits on the desks' shared code and on the reveal after its loading state). After
// the typing the app is opened again and the list's first rows timed once more, as on the next
// day's start. Every figure is printed with the load average beside it.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, startPreview } from '../e2e/lib.mjs';
import { DEVCLOUD_SEED, startDevcloud } from '../e2e/devcloud.mjs';
import { keepAsVersion } from './lib/oldDatabase.mjs';
import { profiler } from './lib/profile.mjs';
import { pct, signInToCounter, timeFirstRows, waitForCaughtUp } from './lib/pulled.mjs';

// The cloud's page is asked 300 ms after the last key at the soonest, so a change of the rows
// sooner than that is the key's own (the kept parties' answer).
const KEY_WINDOW_MS = 300;

/**
 * Types each text into the search box one key at a time, 120 ms apart, the box emptied between
 * texts outside any key's time. Each key is timed from its keydown to the first paint after its
 * rows (the table's body, or the empty state) changed, or, when they did not change, to its
 * first paint (the rows shown were already its own). A change of the rows later than the window
 * (the cloud's page, or local work that slow) is listed apart.
 */
async function typeSearches(page, box, texts) {
  await page.evaluate((windowMs) => {
    const w = window;
    const rowsText = () => (document.querySelector('.party-table tbody') ?? document.querySelector('.party-list .empty'))?.textContent ?? '';
    const after = (fn) => requestAnimationFrame(() => setTimeout(fn, 0));
    w.__keys = []; w.__late = []; w.__typing = false;
    window.addEventListener('keydown', () => {
      if (w.__typing) w.__keys.push({ t0: performance.now(), snap: rowsText(), rows: null, paint: null });
    }, true);
    window.addEventListener('input', () => {
      const k = w.__keys[w.__keys.length - 1];
      if (w.__typing && k && k.paint === null) { k.paint = -1; after(() => { k.paint = performance.now() - k.t0; }); }
    });
    new MutationObserver(() => {
      const k = w.__keys[w.__keys.length - 1];
      if (!w.__typing || !k || k.rows !== null || rowsText() === k.snap) return;
      const ms = performance.now() - k.t0;
      if (ms > windowMs) { k.rows = -2; w.__late.push(Math.round(ms)); return; }
      k.rows = -1;
      after(() => { k.rows = performance.now() - k.t0; });
    }).observe(document.querySelector('.party-list'), { subtree: true, childList: true, characterData: true });
  }, KEY_WINDOW_MS);
  for (const text of texts) {
    await page.evaluate(() => { window.__typing = false; });
    await box.fill('');
    await page.waitForTimeout(600);
    await box.focus();
    await page.evaluate(() => { window.__typing = true; });
    for (const ch of text) {
      await page.keyboard.type(ch);
      await page.waitForTimeout(120);
    }
    await page.waitForTimeout(600);
  }
  return page.evaluate(() => ({
    lat: window.__keys.map((k) => (k.rows !== null && k.rows >= 0 ? k.rows : k.paint)).filter((ms) => ms !== null && ms >= 0),
    keys: window.__keys.length,
    changed: window.__keys.filter((k) => k.rows !== null && k.rows >= 0).length,
    late: window.__late,
  }));
}

const PARTIES = Number(process.env.BENCH_PARTIES) || 50_000;
const PROFILE_DIR = process.env.BENCH_PROFILE || '';
const OPENS = Number(process.env.BENCH_OPENS) || 12;
const EARLY = process.env.BENCH_EARLY === '1';
const WARM = process.env.BENCH_WARM === '1';
const SEARCHES = ['ganesh 4', '9810004', 'caterers 12', 'medical'];
const load = () => `load ${loadavg().map((v) => v.toFixed(2)).join(' ')}`;
const PIN = '4826';
const SHOP = 'biz_ganesh';
const CITIES = ['Surat', 'Ahmedabad', 'Vadodara', 'Rajkot', 'Mumbai', 'Pune', 'Indore', 'Jaipur'];
const WORDS = ['Shree', 'Ganesh', 'Mahalaxmi', 'Patel', 'Shah', 'Traders', 'Stores', 'Caterers', 'Hardware', 'Medical'];

const { start: profileStart, stop: profileStop } = profiler(PROFILE_DIR);

function customersWithCities(count) {
  return Array.from({ length: count }, (_, i) => ({
    id: `ct_bench_${i}`, type: i % 10 === 0 ? 'BOTH' : 'CUSTOMER',
    displayName: `${WORDS[i % WORDS.length]} ${WORDS[(i * 7 + 3) % WORDS.length]} ${i}`,
    phone: `98${String(10000000 + i).padStart(8, '0')}`, stateCode: '24', isActive: true,
    billingAddress: { city: CITIES[i % CITIES.length] }, tags: i % 50 === 0 ? ['wholesale'] : [],
  }));
}

const work = mkdtempSync(join(tmpdir(), 'palvento-bench-parties-'));
const seed = JSON.parse(readFileSync(DEVCLOUD_SEED, 'utf8'));
const shop = seed.businesses.find((b) => b.id === SHOP);
const parties = customersWithCities(PARTIES);
shop.contacts.push(...parties);
const seedFile = join(work, 'seed.json');
writeFileSync(seedFile, JSON.stringify(seed));

process.env.DEVCLOUD_DEMO_PIN = PIN;
console.log(`before: ${load()}`);
const cloud = await startDevcloud({ seed: seedFile, timeoutMs: 120000 });
const web = await startPreview();
const browser = await launchBrowser({ apiBase: cloud.apiBase });

try {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await signInToCounter(page, web.url, 'ramesh@ganesh-kirana.example', cloud.password);
  // The till first pulls the shop as the app does, so what it keeps is what the cloud sent and the
  // pull is caught up, as on a till in use; then those rows are kept as the version before held them.
  const pulledMs = await waitForCaughtUp(page);
  await keepAsVersion(page, web.url, {});
  // The longest task while the app opens the kept database (and brings it to its own version).
  await page.addInitScript(() => {
    window.__longest = 0;
    new PerformanceObserver((l) => { for (const e of l.getEntries()) window.__longest = Math.max(window.__longest, e.duration); }).observe({ type: 'longtask', buffered: true });
  });
  const opening = Date.now();
  await page.goto(web.url);
  await page.getByText('Who is at the counter?').waitFor({ timeout: 60000 });
  const openMs = Date.now() - opening;
  const longest = await page.evaluate(() => window.__longest);
  // The name order is given to the kept parties after the app opens; the list is timed once it has.
  const filling = Date.now();
  const owed = () => page.evaluate(() => new Promise((resolve) => {
    const r = indexedDB.open('quorvel-local');
    r.onsuccess = () => {
      const db = r.result;
      const g = db.transaction('meta').objectStore('meta').get('party_keys_owed');
      g.onsuccess = () => { db.close(); resolve(g.result?.value === true); };
      g.onerror = () => { db.close(); resolve(true); };
    };
    r.onerror = () => resolve(true);
  }));
  while (!EARLY && await owed()) {
    if (Date.now() - filling > 180_000) throw new Error('the kept parties did not get their name order in 3 minutes');
    await new Promise((r) => setTimeout(r, 500));
  }
  const fillMs = Date.now() - filling;
  const unlock = async () => {
    await page.getByRole('button', { name: /Ramesh/ }).click();
    await page.keyboard.type(PIN);
    await page.keyboard.press('Enter');
    await page.locator('.pos-tile').first().waitFor({ timeout: 60000 });
  };
  await unlock();

  const firsts = [];
  // With BENCH_WARM=1 another desk is opened first, so the desks' shared code is loaded before the
  // list is timed (the first desk opened in a session waits on it).
  if (WARM) {
    await page.locator('.pos-nav button').filter({ hasText: 'Bill history' }).first().click();
    await page.waitForTimeout(1500);
  }
  const owedAtOpen = await owed();
  for (let round = 0; round < OPENS; round += 1) {
    await page.getByRole('button', { name: 'New sale' }).first().click();
    await page.locator('.pos-tile').first().waitFor({ timeout: 30000 });
    await profileStart(page);
    const ms = await timeFirstRows(page, '.party-table tbody tr', '.pos-nav button', 'Customers');
    firsts.push(ms);
    await page.locator('.party-table tbody tr').first().waitFor();
    await profileStop(`open-${round}`);
  }

  await profileStart(page);
  const { lat, changed, late, keys } = await typeSearches(page, page.getByLabel('Search customers'), SEARCHES);
  await profileStop('typing');
  // The next day's start: the app opened again on the same kept parties, the list opened once.
  await page.goto(web.url);
  await page.getByText('Who is at the counter?').waitFor({ timeout: 60000 });
  await unlock();
  if (WARM) {
    await page.locator('.pos-nav button').filter({ hasText: 'Bill history' }).first().click();
    await page.waitForTimeout(1500);
    await page.getByRole('button', { name: 'New sale' }).first().click();
    await page.locator('.pos-tile').first().waitFor({ timeout: 30000 });
  }
  await page.waitForTimeout(1000);
  await profileStart(page);
  const restartMs = await timeFirstRows(page, '.party-table tbody tr', '.pos-nav button', 'Customers');
  await profileStop('restart');
  const worst = (l) => Math.max(...l).toFixed(1);
  console.log(`parties: ${PARTIES}, pulled by the app's sync in ${(pulledMs / 1000).toFixed(1)} s`);
  console.log(`opening the app on the parties kept by the version before: ${openMs} ms to the lock screen, longest task ${longest.toFixed(0)} ms; name order given to them ${EARLY ? 'later (not waited for)' : `${fillMs} ms later`}`);
  console.log(`first rows after opening the list${owedAtOpen ? ' (name order still owed)' : ''}${WARM ? ' (another desk opened first)' : ''}: ${firsts.map((v) => v.toFixed(0)).join(' ')} ms`);
  console.log(`  median ${pct(firsts, 0.5).toFixed(1)} ms, p95 ${pct(firsts, 0.95).toFixed(1)} ms, worst ${worst(firsts)} ms of ${firsts.length} opens (aim worst under 300 ms); ${load()}`);
  console.log(`first rows after the app opened again: ${restartMs.toFixed(1)} ms; ${load()}`);
  console.log(`keys to rows: ${lat.map((v) => v.toFixed(0)).join(' ')} (${changed} of ${keys} keys changed the rows; later changes: ${late.join(' ') || 'none'})${PROFILE_DIR ? `; profiles in ${PROFILE_DIR}` : ''}`);
  console.log(`search keystroke to rows: median ${pct(lat, 0.5).toFixed(1)} ms, p95 ${pct(lat, 0.95).toFixed(1)} ms, worst ${worst(lat)} ms over ${lat.length} keys (aim p95 under 50 ms); ${load()}`);
} finally {
  await browser.close();
  web.stop();
  await cloud.stop();
  rmSync(work, { recursive: true, force: true });
}
