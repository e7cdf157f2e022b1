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
import { profiler } from './lib/profile.mjs';
import { pct, signInToCounter, waitForCaughtUp } from './lib/pulled.mjs';

const PARTIES = Number(process.env.BENCH_PARTIES) || 50_000;
const ROUNDS = Number(process.env.ROUNDS) || 3;
const PROFILE_DIR = process.env.BENCH_PROFILE || '';
const PREVIOUS = 9;
const WORDS = ['Shree', 'Ganesh', 'Mahalaxmi', 'Patel', 'Shah', 'Traders', 'Stores', 'Caterers', 'Hardware', 'Medical'];
const load = () => loadavg().map((v) => v.toFixed(2)).join(' ');

/**
 * Makes the page's local database again as version PREVIOUS held it (its stores and indexes, less
 * the contacts' name order, and its other rows) with `count` kept customers added, from a plain
 * file of the same origin so the app holds no connection meanwhile.
 */
async function keepOldDatabase(page, url, count) {
  await page.goto(new URL('build-id.txt', url).href);
  await page.evaluate(async ([previous, n, words]) => {
    const NAME = 'quorvel-local';
    const req = (r) => new Promise((resolve, reject) => { r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });
    const open = (version, upgrade) => new Promise((resolve, reject) => {
      const r = version ? indexedDB.open(NAME, version) : indexedDB.open(NAME);
      r.onupgradeneeded = () => upgrade?.(r.result);
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
      r.onblocked = () => reject(new Error('the database is held open'));
    });
    let db = await open();
    const stores = [];
    for (const name of db.objectStoreNames) {
      const os = db.transaction(name).objectStore(name);
      const indexes = [...os.indexNames].filter((i) => !(name === 'contacts' && i === 'partyName'))
        .map((i) => { const ix = os.index(i); return { name: i, keyPath: ix.keyPath, unique: ix.unique, multiEntry: ix.multiEntry }; });
      stores.push({ name, keyPath: os.keyPath, indexes, rows: (await req(os.getAll())).map(({ _partyKey, ...r }) => r) });
    }
    db.close();
    await req(indexedDB.deleteDatabase(NAME));
    db = await open(previous, (d) => {
      for (const s of stores) {
        const os = d.createObjectStore(s.name, { keyPath: s.keyPath });
        for (const i of s.indexes) os.createIndex(i.name, i.keyPath, { unique: i.unique, multiEntry: i.multiEntry });
      }
    });
    const tx = db.transaction(stores.map((s) => s.name), 'readwrite');
    for (const s of stores) for (const r of s.rows) tx.objectStore(s.name).put(r);
    const contacts = tx.objectStore('contacts');
    const now = new Date().toISOString();
    for (let i = 0; i < n; i += 1) {
      const id = `ct_up_${i}`;
      contacts.put({
        id, serverId: id, _sync: 'synced', _error: null, deletedAt: null, updatedAt: now, tenantId: 'biz_ganesh',
        type: i % 10 === 0 ? 'BOTH' : 'CUSTOMER', displayName: `${words[i % words.length]} ${words[(i * 7 + 3) % words.length]} ${i}`,
        phone: `98${String(10000000 + i).padStart(8, '0')}`, stateCode: '24', isActive: true, billingAddress: { city: 'Surat' }, tags: [],
      });
    }
    await new Promise((resolve, reject) => { tx.oncomplete = resolve; tx.onerror = () => reject(tx.error); });
    db.close();
  }, [PREVIOUS, count, WORDS]);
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
