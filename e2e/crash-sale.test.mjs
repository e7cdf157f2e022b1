// A hard kill right after an offline sale loses nothing: Chromium on a profile of its own sells
// with the stand-in cloud refusing everything, the browser process is killed with SIGKILL within
// 100 ms of "Sale saved", its browser storage is thrown away as a crash may lose it, and the same
// profile started again, with the cloud back, issues that bill once under its offline number with
// its payment recorded. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ROOT, overDevTools, screenshot, startPreview } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { openCounter, sellTeaForCash } from './counterFlow.mjs';

const PIN = '4826';
const EMAIL = 'ramesh@ganesh-kirana.example';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let cloud; let web; let work;
const browsers = [];

/** The interface built against this test's cloud, so no fixed port is needed. */
function buildInterface(apiBase, outDir) {
  execFileSync(process.execPath, [join(ROOT, 'node_modules/vite/bin/vite.js'), 'build', '--logLevel', 'error', '--outDir', outDir, '--emptyOutDir'],
    { cwd: ROOT, env: { ...process.env, VITE_API_BASE: apiBase }, stdio: ['ignore', 'ignore', 'inherit'] });
}

/** Chromium on the given profile, started here so its process id is known; joined over CDP. */
async function startChromium(profile) {
  const bin = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  const child = spawn(bin, ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--window-size=1440,900',
    '--remote-debugging-address=127.0.0.1', '--remote-debugging-port=0', `--user-data-dir=${profile}`, 'about:blank'],
  // A group of its own, so the helpers it leaves behind after the kill are ended with it.
  { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  const entry = { child, dead: false };
  browsers.push(entry);
  child.once('exit', () => { entry.dead = true; });
  const { browser, page } = await overDevTools(child);
  await page.setViewportSize({ width: 1440, height: 900 });
  return { child, browser, page };
}

function endGroup(entry, signal = 'SIGKILL') {
  try { process.kill(-entry.child.pid, signal); } catch { /* already gone */ }
}

async function waitUntil(what, fn, ms = 30000) {
  for (const end = Date.now() + ms; ; await sleep(200)) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
  }
}

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'palvento-crash-'));
  process.env.DEVCLOUD_DEMO_PIN = PIN;
  cloud = await startDevcloud();
  buildInterface(cloud.apiBase, join(work, 'web'));
  web = await startPreview(join(work, 'web'));
});

after(async () => {
  for (const b of browsers) endGroup(b);
  web?.stop();
  await cloud?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

test('SIGKILL within 100 ms of an offline sale, browser storage lost: after a restart on the same profile the bill is issued once under its offline number, paid', { timeout: 240000 }, async () => {
  const profile = join(work, 'profile');
  const first = await startChromium(profile);
  const owner = await openCounter(first.page, { cloud, url: web.url, email: EMAIL, pin: PIN });
  // The counter's first sync brings its offline number line.
  await waitUntil('the offline number line', () => first.page.evaluate(() => new Promise((resolve) => {
    const r = indexedDB.open('quorvel-local');
    r.onsuccess = () => {
      const q = r.result.transaction('meta').objectStore('meta').get('offlineLine');
      q.onsuccess = () => { resolve(Boolean(q.result?.value?.series)); r.result.close(); };
      q.onerror = () => { resolve(false); r.result.close(); };
    };
    r.onerror = () => resolve(false);
  })));
  const invoices = async () => {
    const r = await cloud.request('GET', '/invoices?page=1&limit=100', undefined, (await cloud.login(EMAIL)).accessToken);
    return r.body.data.items ?? r.body.data;
  };
  const before = await invoices();

  await cloud.control('offline', { on: true });
  await sellTeaForCash(first.page);
  const shown = await first.page.evaluate(() => document.querySelector('[role=dialog] .sale-bill')?.textContent?.trim() ?? '');
  const savedAt = Date.now();
  process.kill(first.child.pid, 'SIGKILL');
  const killedAfter = Date.now() - savedAt;
  endGroup(browsers[0]);
  await waitUntil('the browser to end', () => browsers[0].dead, 10000);
  assert.ok(killedAfter < 100, `killed ${killedAfter} ms after "Sale saved"`);
  const number = /^Bill (\S+)$/.exec(shown)?.[1];
  assert.ok(number, `the sale showed its offline number: "${shown}"`);

  // Browser storage is written lazily, so a kill loses its latest writes; how many depends on its
  // timers. Losing all of it is the worst case, made certain here: the profile keeps only what
  // the local database committed.
  const lost = join(profile, 'Default', 'Local Storage');
  assert.ok(existsSync(lost), 'the profile has browser storage to lose');
  rmSync(lost, { recursive: true, force: true });

  // The same profile again, with the cloud back.
  await cloud.control('offline', { on: false });
  const second = await startChromium(profile);
  await second.page.goto(web.url);
  const signIn = second.page.getByLabel('Email or mobile number');
  const locked = second.page.getByText('Who is at the counter?');
  await signIn.or(locked).first().waitFor({ timeout: 30000 });
  if (await signIn.isVisible()) {
    // The session went with browser storage: signing in again is all it costs.
    await signIn.fill(EMAIL);
    await second.page.getByLabel('Password', { exact: true }).fill(cloud.password);
    await second.page.getByRole('button', { name: 'Sign In' }).click();
    await locked.waitFor({ timeout: 30000 });
  }
  const found = await waitUntil(`bill ${number} issued and paid in the cloud`, async () => {
    const list = (await invoices()).filter((i) => i.invoiceNumber === number);
    return list.length === 1 && list[0].status === 'ISSUED' && list[0].balanceDuePaise === 0 ? list : null;
  }, 60000);
  await screenshot(second.page, 'crash-sale-restarted');
  assert.equal(found[0].totalPaise > 0, true);
  assert.equal(found[0].offline?.number, number, 'issued under its offline number');
  const history = await cloud.request('GET', `/payments/invoices/${found[0].id}/history`, undefined, owner.accessToken);
  assert.deepEqual(history.body.data.items.map((h) => [h.payment.source, h.amountPaise]), [['CASH', found[0].totalPaise]]);
  // One bill more than before the sale: no stray draft beside it.
  const now = await invoices();
  assert.equal(now.length, before.length + 1, JSON.stringify(now.map((i) => [i.invoiceNumber, i.status])));

  // The counter opens on an empty cart: the sale's emptying of it survived the kill too.
  await second.page.getByRole('button', { name: /Kiran/ }).click();
  await second.page.keyboard.type(PIN);
  await second.page.keyboard.press('Enter');
  await second.page.getByRole('button', { name: /Assam tea 250 g/ }).first().waitFor({ timeout: 15000 });
  assert.equal(await second.page.locator('.pos-line').count(), 0);
  await second.browser.close().catch(() => undefined);
});
