// Opening the app on a till whose local database is of the version before the customers' name
// order, holding a big shop's parties (50,000 by default): the database is built in the page as
// that version held it, then the app is loaded and timed from the navigation to the lock screen's
// first paint, with the longest task meanwhile; the same database opened again (nothing left to
// upgrade) is timed beside it. Aim: the lock screen within 1 s, the re-keying of the parties done
// in slices behind it. Talks only to its own stand-in cloud on a free loopback port. With
// BENCH_PROFILE=<folder> each open is also profiled there.
import { loadavg } from 'node:os';
import { launchBrowser, startPreview } from '../e2e/lib.mjs';
import { startDevcloud } from '../e2e/devcloud.mjs';
import { keepAsVersion } from './lib/oldDatabase.mjs';
import { profiler } from './lib/profile.mjs';
import { pct, signInToCounter, waitForCaughtUp } from './lib/pulled.mjs';

const PARTIES = Number(process.env.BENCH_PARTIES) || 50_000;
const ROUNDS = Number(process.env.ROUNDS) || 3;
const PROFILE_DIR = process.env.BENCH_PROFILE || '';
const PREVIOUS = 9;
const WORDS = ['Shree', 'Ganesh', 'Mahalaxmi', 'Patel', 'Shah', 'Traders', 'Stores', 'Caterers', 'Hardware', 'Medical'];
const load = () => loadavg().map((v) => v.toFixed(2)).join(' ');

/** The database as version PREVIOUS held it, with `count` kept customers added. */
async function keepOldDatabase(page, url, count) {
  const contacts = Array.from({ length: count }, (_, i) => ({
    id: `ct_up_${i}`, tenantId: 'biz_ganesh', type: i % 10 === 0 ? 'BOTH' : 'CUSTOMER',
    displayName: `${WORDS[i % WORDS.length]} ${WORDS[(i * 7 + 3) % WORDS.length]} ${i}`,
    phone: `98${String(10000000 + i).padStart(8, '0')}`, stateCode: '24', isActive: true, billingAddress: { city: 'Surat' }, tags: [],
  }));
  await keepAsVersion(page, url, { contacts }, PREVIOUS);
}

/** Loads the app and answers the ms from the navigation to the lock screen's first paint and the longest task meanwhile. */
async function timeLockScreen(page, url) {
  await page.goto(url);
  await page.getByText('Who is at the counter?').waitFor({ timeout: 120000 });
  return page.evaluate(() => window.__lockPainted.then((ms) => ({ ms, longest: window.__longest })));
}

const { start: profileStart, stop: profileStop } = profiler(PROFILE_DIR);
const cloud = await startDevcloud({ timeoutMs: 120000 });
const web = await startPreview();
const browser = await launchBrowser({ apiBase: cloud.apiBase });
console.log(`load average before: ${load()}`);
try {
  const page = await browser.context.newPage();
  await signInToCounter(page, web.url, 'ramesh@ganesh-kirana.example', cloud.password);
  await waitForCaughtUp(page);
  // Each page load: its longest task, and the lock screen's first paint after navigation start.
  await page.addInitScript(() => {
    window.__longest = 0;
    try {
      new PerformanceObserver((l) => { for (const e of l.getEntries()) window.__longest = Math.max(window.__longest, e.duration); }).observe({ type: 'longtask', buffered: true });
    } catch { /* no long task timing */ }
    window.__lockPainted = new Promise((resolve) => {
      const seen = () => document.body && document.body.textContent.includes('Who is at the counter?');
      const mo = new MutationObserver(() => {
        if (!seen()) return;
        mo.disconnect();
        requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0));
      });
      mo.observe(document, { subtree: true, childList: true, characterData: true });
    });
  });
  const upgrades = [];
  const again = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    await keepOldDatabase(page, web.url, PARTIES);
    await profileStart(page);
    upgrades.push(await timeLockScreen(page, web.url));
    await profileStop(`upgrade-${round}`);
    // The re-keying behind the lock screen: until it ends, the parties keep their old order.
    const t0 = Date.now();
    while (await page.evaluate(() => new Promise((resolve) => {
      const r = indexedDB.open('quorvel-local');
      r.onsuccess = () => {
        const g = r.result.transaction('meta').objectStore('meta').get('party_keys_owed');
        g.onsuccess = () => { r.result.close(); resolve(g.result?.value === true); };
      };
    }))) {
      if (Date.now() - t0 > 180_000) throw new Error('the kept parties did not get their name order in 3 minutes');
      await new Promise((r) => setTimeout(r, 250));
    }
    const filled = Date.now() - t0;
    await profileStart(page);
    again.push(await timeLockScreen(page, web.url));
    await profileStop(`again-${round}`);
    console.log(`round ${round + 1}: upgrade ${upgrades[round].ms.toFixed(0)} ms to the lock screen (longest task ${upgrades[round].longest.toFixed(0)} ms), keys given ${filled} ms after; opened again ${again[round].ms.toFixed(0)} ms (longest task ${again[round].longest.toFixed(0)} ms)`);
  }
  const ms = (l) => l.map((r) => r.ms);
  console.log(`parties: ${PARTIES}; ${ROUNDS} rounds`);
  console.log(`lock screen after an upgrade from version ${PREVIOUS}: median ${pct(ms(upgrades), 0.5).toFixed(0)} ms, worst ${Math.max(...ms(upgrades)).toFixed(0)} ms, longest task ${Math.max(...upgrades.map((r) => r.longest)).toFixed(0)} ms (aim under 1000 ms)`);
  console.log(`lock screen with nothing to upgrade: median ${pct(ms(again), 0.5).toFixed(0)} ms, worst ${Math.max(...ms(again)).toFixed(0)} ms`);
} finally {
  console.log(`load average after: ${load()}`);
  await browser.close();
  web.stop();
  await cloud.stop();
}
