// All Invoices in Chromium at a big shop's scale: 500 bills kept on this computer by the app's own
// sync, then 100,000 bills in the stand-in cloud (the sync held back from pulling them). Timed:
// Bill history pressed in a fresh page (reloaded with the cache off, so the list's code is not
// loaded yet) to the first rows painted and to the cloud's page shown, the same opened again, the
// next page and a change of tab; each with the CPU as it is and slowed four times, the median and
// the worst of the rounds. Aims: first rows under 300 ms, under 400 ms slowed. Talks only to its own stand-in cloud on a free
// loopback port. With BENCH_PROFILE=<folder> each first open is profiled there.
import { launchBrowser, startPreview } from '../e2e/lib.mjs';
import { startDevcloud } from '../e2e/devcloud.mjs';
import { signInToCounter, storedRows } from './lib/pulled.mjs';
import { coldSession, loadedScripts, openProfiled, spread } from './lib/coldOpen.mjs';
import { loadavg } from 'node:os';

const CLOUD_BILLS = Number(process.env.BENCH_BILLS) || 100_000;
const LOCAL_BILLS = 500;
const ROUNDS = Number(process.env.ROUNDS) || 5;
const PIN = '4826';
// With BENCH_PROFILE=<folder> each first open is profiled there, with the fetches it made.
const PROFILE_DIR = process.env.BENCH_PROFILE || '';

process.env.DEVCLOUD_DEMO_PIN = PIN;
const cloud = await startDevcloud({ timeoutMs: 120000 });
const web = await startPreview();
const browser = await launchBrowser({ apiBase: cloud.apiBase });

const keptBills = (page) => storedRows(page, 'invoices');

// From a press in the page to the moment `done` first holds, painted.
const timed = (page, press, done) => page.evaluate(([pressJs, doneJs]) => new Promise((resolve) => {
  // eslint-disable-next-line no-new-func
  const isDone = new Function(`return (${doneJs})`);
  const start = performance.now();
  const mo = new MutationObserver(() => {
    if (!isDone()) return;
    mo.disconnect();
    requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
  });
  mo.observe(document.body, { subtree: true, childList: true, characterData: true });
  // eslint-disable-next-line no-new-func
  new Function(pressJs)();
}), [press, done]);

const pressButton = (label) => `[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(label)}).click()`;
const pressTab = (label) => `[...document.querySelectorAll('[role=tab]')].find((b) => b.textContent.startsWith(${JSON.stringify(label)})).click()`;
const firstNumber = "document.querySelector('[data-testid=invoice-row] b')?.textContent ?? ''";
const loadNow = () => loadavg().map((v) => v.toFixed(2)).join(' ');

// Bill history pressed to its first rows painted, and to the cloud's page shown.
const openBills = (page) => page.evaluate(() => new Promise((resolve) => {
  const start = performance.now();
  let rowsAt = null;
  const mo = new MutationObserver(() => {
    if (rowsAt === null && document.querySelector('[data-testid=invoice-row]')) rowsAt = performance.now() - start;
    if (rowsAt !== null && document.querySelector('[data-testid=invoice-footer]')?.textContent?.startsWith('Showing')) {
      mo.disconnect();
      const pageAt = performance.now() - start;
      requestAnimationFrame(() => setTimeout(() => resolve([rowsAt, pageAt]), 0));
    }
  });
  mo.observe(document.body, { subtree: true, childList: true, characterData: true });
  [...document.querySelectorAll('nav[aria-label=Counter] button')].find((b) => b.textContent.trim() === 'Bill history').click();
}));

try {
  const owner = cloud.users.find((u) => u.role === 'owner' && u.shop === 'biz_ganesh');
  const { accessToken } = await cloud.login(owner.email);
  const headers = { Authorization: `Bearer ${accessToken}`, 'Content-Type': 'application/json' };
  const call = async (method, path, body) => {
    const r = await fetch(`${cloud.apiBase}${path}`, { method, headers, body: body ? JSON.stringify(body) : undefined });
    const json = await r.json();
    if (!r.ok) throw new Error(`${method} ${path}: ${r.status} ${JSON.stringify(json)}`);
    return json.data;
  };
  const made = await call('POST', '/invoices', { contactId: 'ct_mehta', lines: [{ productId: 'pr_sugar', quantity: '1' }] });
  await call('POST', `/invoices/${made.id}/issue`, {});
  const seeded = (await call('GET', '/invoices?limit=1')).pagination.total;
  if (seeded < LOCAL_BILLS) await cloud.control('copyBills', { shopId: 'biz_ganesh', invoiceId: made.id, count: LOCAL_BILLS - seeded });

  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await signInToCounter(page, web.url, owner.email, cloud.password);
  for (const t0 = Date.now(); (await keptBills(page)) < LOCAL_BILLS;) {
    if (Date.now() - t0 > 300_000) throw new Error('the 500 bills were not pulled in 5 minutes');
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
    await new Promise((r) => setTimeout(r, 1000));
  }
  // From here the sync finds nothing new, so the cloud's 100,000 bills stay in the cloud.
  await page.route(/\/sync\/changes/, (route) => {
    const q = new URL(route.request().url()).searchParams;
    void route.fulfill({ contentType: 'application/json', body: JSON.stringify({ success: true, data: {
      changes: {}, nextCursor: { since: q.get('since'), sinceId: q.get('sinceId') || null }, hasMore: false } }) });
  });
  const t0 = performance.now();
  // In parts, so no single control call runs for minutes on a loaded machine.
  for (let left = CLOUD_BILLS - LOCAL_BILLS; left > 0; left -= 10_000) {
    await cloud.control('copyBills', { shopId: 'biz_ganesh', invoiceId: made.id, count: Math.min(10_000, left) });
  }
  console.log(`  ${CLOUD_BILLS} bills in the cloud (${((performance.now() - t0) / 1000).toFixed(1)} s to add), ${await keptBills(page)} on this computer`);

  const session = await coldSession(page);
  const rail = page.getByRole('navigation', { name: 'Counter' });
  const report = [];
  for (const rate of [1, 4]) {
    const firstRows = []; const cloudPage = []; const nextPage = []; const tabChange = []; const reopen = [];
    for (let round = 0; round < ROUNDS; round += 1) {
      await session.freshCounter({ staff: /Ramesh/, pin: PIN, rate, ready: rail.getByRole('button', { name: 'Bill history' }) });
      const atCounter = await loadedScripts(page);
      const [rows, shown] = await openProfiled(page, session.cdp, PROFILE_DIR, `first-open-${rate}x-${round}`, () => openBills(page));
      firstRows.push(rows); cloudPage.push(shown);
      if (rate === 1 && round === 0) {
        const opened = (await loadedScripts(page)).filter((f) => !atCounter.includes(f));
        console.log(`  scripts at the counter: ${atCounter.join(' ')}`);
        console.log(`  scripts the bill list brought: ${opened.join(' ')}`);
      }
      const before = await page.evaluate(firstNumber);
      nextPage.push(await timed(page, pressButton('2'), `(${firstNumber}) !== ${JSON.stringify(before)}`));
      const beforeTab = await page.evaluate(firstNumber);
      tabChange.push(await timed(page, pressTab('Unpaid'), `document.querySelector('[role=tab][aria-selected=true]')?.textContent.startsWith('Unpaid') && (${firstNumber}) !== ${JSON.stringify(beforeTab)} && !document.querySelector('[role=status][aria-label=Loading]')`));
      // Back to the counter and in again: the code is loaded now.
      await rail.getByRole('button').first().click();
      await page.locator('[data-testid=invoice-row]').first().waitFor({ state: 'detached', timeout: 30000 });
      reopen.push((await openBills(page))[0]);
    }
    report.push([rate, { firstRows, cloudPage, nextPage, tabChange, reopen }]);
  }
  await session.restore();
  console.log(`invoice list, ${CLOUD_BILLS} bills in the cloud and ${LOCAL_BILLS} here, ${ROUNDS} rounds each; load ${loadNow()}:`);
  for (const [rate, r] of report) {
    console.log(` CPU ${rate === 1 ? 'not slowed' : `slowed ${rate}x`}:`);
    console.log(`  first open in a fresh page, to first rows (aim: under ${rate === 1 ? 300 : 400} ms)   ${spread(r.firstRows)}`);
    console.log(`  first open, the cloud's first page shown                 ${spread(r.cloudPage)}`);
    console.log(`  opened again, code loaded, to first rows                 ${spread(r.reopen)}`);
    console.log(`  next page                                                ${spread(r.nextPage)}`);
    console.log(`  tab change to Unpaid                                     ${spread(r.tabChange)}`);
  }
} finally {
  await browser.close();
  web.stop();
  await cloud.stop();
}
