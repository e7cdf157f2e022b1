// Settling a restaurant's tables in Chromium against the stand-in cloud, as the owner of
// biz_annapoorna: four dishes and a bottle of water settled into one bill, the water at the dish
// rate, for the running order's own total; another order split three ways that add up to it; an
// offline settle cut short by killing the browser, billed once after the restart; and a ticket
// marked ready on the kitchen screen of a second profile, seen on the running order. The settle,
// kitchen and settlements panels are pictured at both window sizes. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BUILD_API_BASE, launchBrowser, overDevTools, screenshotsAtSizes, startPreview, until } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { EMAIL, PIN, openTables as openRestaurantTables } from './restaurant.mjs';

const WATER = 'Packaged drinking water 1 L';

let cloud; let web; let work; let token;
const browsers = [];
const killed = [];

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'palvento-rest-settle-'));
  process.env.DEVCLOUD_DEMO_PIN = PIN;
  cloud = await startDevcloud();
  web = await startPreview();
  token = (await cloud.login(EMAIL)).accessToken;
});

after(async () => {
  for (const b of browsers) await b.close().catch(() => undefined);
  for (const k of killed) { try { process.kill(-k.pid, 'SIGKILL'); } catch { /* gone */ } }
  web?.stop();
  await cloud?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

/** Every record of the shop the counters pull, by stream. */
async function cloudRows() {
  const out = {};
  let since = '1970-01-01T00:00:00.000Z'; let sinceId = '';
  for (;;) {
    const q = `/sync/changes?since=${encodeURIComponent(since)}${sinceId ? `&sinceId=${encodeURIComponent(sinceId)}` : ''}`;
    const r = await cloud.request('GET', q, undefined, token);
    assert.equal(r.status, 200, JSON.stringify(r.body));
    const d = r.body.data;
    for (const [k, rows] of Object.entries(d.changes)) {
      out[k] ??= new Map();
      for (const row of rows) out[k].set(row.id, row);
    }
    if (!d.hasMore) break;
    ({ since, sinceId } = d.nextCursor);
  }
  return Object.fromEntries(Object.entries(out).map(([k, m]) => [k, [...m.values()]]));
}

const ordersOn = async (tableId) => ((await cloudRows()).restaurantOrders ?? []).filter((o) => o.tableId === tableId);
const billsOf = async (orderId) => ((await cloudRows()).invoices ?? []).filter((i) => i.restaurantOrderId === orderId && i.status !== 'CANCELLED');
const paise = (text) => Number(String(text).replace(/[^\d]/g, ''));

const openTables = (page, waitMs) => openRestaurantTables(page, web.url, cloud.password, waitMs);

/** Opens a free table, picks the dishes from the menu and sends them to the kitchen; resolves with
 *  the cloud's copy of the order once every dish is there, sent. */
async function orderAtTable(page, table, dishes) {
  await page.getByRole('button', { name: new RegExp(`^${table.name}\\s*Free`) }).click();
  await page.getByRole('region', { name: 'Menu' }).waitFor();
  for (const [i, name] of dishes.entries()) {
    await page.locator('.ro-card-main', { hasText: name }).first().click();
    await page.locator('.ro-order li').nth(i).waitFor();
  }
  await page.getByRole('button', { name: `Send KOT (${dishes.length})` }).click();
  await page.getByText(/KOT [\d, ]+ sent to the kitchen\./).waitFor();
  return until(`the order of table ${table.name} in the cloud`, async () => {
    const o = (await ordersOn(table.id)).find((x) => x.status === 'OPEN');
    return o && o.items.filter((d) => d.status === 'SENT').length === dishes.length ? o : null;
  }, 20000);
}

const totalSoFar = async (page) => paise(await page.getByLabel('Total so far').locator('.ro-total.strong .num').textContent());

test('four dishes and a bottle of water settle into one bill: the water at the dish rate, the total as the running order showed it', { timeout: 120000 }, async () => {
  const browser = await launchBrowser({ apiBase: cloud.apiBase });
  browsers.push(browser);
  const page = await browser.context.newPage();
  await openTables(page);
  const order = await orderAtTable(page, { name: '2', id: 'rt_an_2' }, ['Masala dosa', 'Idli vada', 'South Indian thali', 'Filter coffee', WATER]);
  const shown = await totalSoFar(page);
  assert.equal(shown, 9000 + 7000 + 18000 + 3500 + 2000, 'prices include tax: the total is the menu prices');

  await page.getByRole('button', { name: 'Settle', exact: true }).click();
  const panel = page.getByRole('dialog', { name: 'Settle the bill' });
  await panel.getByRole('button', { name: 'Paid by card' }).click();
  await screenshotsAtSizes(page, 'restaurant-settle-panel');
  await panel.getByRole('button', { name: 'Make the bill and free the table' }).click();
  await panel.waitFor({ state: 'detached' });

  const bills = await until('the order billed in the cloud', async () => {
    const o = (await ordersOn('rt_an_2')).find((x) => x.id === order.id);
    return o?.status === 'BILLED' ? billsOf(order.id) : null;
  }, 20000);
  assert.equal(bills.length, 1, JSON.stringify(bills.map((b) => b.invoiceNumber)));
  const [bill] = bills;
  assert.equal(bill.status, 'ISSUED');
  assert.equal(bill.totalPaise, shown, 'the bill is what the running order said');
  assert.equal(bill.balanceDuePaise, 0, 'paid by card');
  const water = bill.lines.find((l) => l.name === WATER);
  assert.deepEqual([water.gstRateBps, water.hsnCode, water.cessPaise], [500, '996331', 0], 'the water goes at the dish rate');
  assert.ok(bill.lines.filter((l) => !l.isCharge).every((l) => l.gstRateBps === 500));

  // The card payment is there to be matched against what the bank is paid.
  await page.getByRole('button', { name: 'Tables' }).first().click();
  await page.getByRole('button', { name: 'Card and UPI settlements' }).click();
  const settlements = page.getByRole('region', { name: 'Card and UPI settlements' });
  await settlements.getByText('1 payment in these days').waitFor({ timeout: 15000 });
  await screenshotsAtSizes(page, 'restaurant-settlements-panel');
  await page.close();
});

test('an order split three ways evenly makes three bills that add up exactly to the order', { timeout: 120000 }, async () => {
  const browser = await launchBrowser({ apiBase: cloud.apiBase });
  browsers.push(browser);
  const page = await browser.context.newPage();
  await openTables(page);
  const order = await orderAtTable(page, { name: '3', id: 'rt_an_3' }, ['Chicken biryani', 'Paneer tikka', 'Filter coffee', 'Filter coffee', WATER]);
  const shown = await totalSoFar(page);

  await page.getByRole('button', { name: 'Settle', exact: true }).click();
  const panel = page.getByRole('dialog', { name: 'Settle the bill' });
  await panel.getByRole('button', { name: 'By dishes' }).click();
  await panel.getByLabel('How many bills').fill('3');
  await screenshotsAtSizes(page, 'restaurant-settle-by-dishes');
  await panel.getByRole('button', { name: 'Split equally' }).click();
  await panel.getByLabel('How many bills').fill('3');
  await panel.getByRole('button', { name: 'Make the bill and free the table' }).click();
  await panel.waitFor({ state: 'detached' });

  const bills = await until('three bills of the order', async () => {
    const b = await billsOf(order.id);
    return b.length >= 3 ? b : null;
  }, 20000);
  assert.equal(bills.length, 3);
  assert.equal(bills.reduce((s, b) => s + b.totalPaise, 0), shown, JSON.stringify(bills.map((b) => b.totalPaise)));
  const spread = bills.map((b) => b.totalPaise);
  assert.ok(Math.max(...spread) - Math.min(...spread) <= 200, `even: ${spread}`);
  const waterMillis = bills.flatMap((b) => b.lines).filter((l) => l.name === WATER)
    .reduce((s, l) => s + Math.round(Number(l.quantity) * 1000), 0);
  assert.equal(waterMillis, 1000, 'the bottle is shared out in full');
  const cloudOrder = (await ordersOn('rt_an_3')).find((o) => o.id === order.id);
  assert.equal(cloudOrder.status, 'BILLED');
  assert.deepEqual([...cloudOrder.invoiceIds].sort(), bills.map((b) => b.id).sort());
  await page.close();
});

/** Chromium on a profile of its own, started here so it can be killed; joined over CDP, its calls
 *  to the build's cloud address going to the test's stand-in. */
async function startChromium(profile) {
  const bin = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  const from = new URL(BUILD_API_BASE).host; const to = new URL(cloud.apiBase).host;
  const child = spawn(bin, ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--window-size=1440,900',
    `--host-resolver-rules=MAP ${from} ${to}`, '--remote-debugging-address=127.0.0.1', '--remote-debugging-port=0',
    `--user-data-dir=${profile}`, 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  killed.push(child);
  const { browser, context, page } = await overDevTools(child);
  return { child, browser, context, page };
}

/** The page's local rows of a store. */
const localRows = (page, store) => page.evaluate((name) => new Promise((resolve) => {
  const r = indexedDB.open('quorvel-local');
  r.onsuccess = () => {
    const db = r.result;
    if (!db.objectStoreNames.contains(name)) { db.close(); resolve([]); return; }
    const q = db.transaction(name).objectStore(name).getAll();
    q.onsuccess = () => { resolve(q.result); db.close(); };
    q.onerror = () => { resolve([]); db.close(); };
  };
  r.onerror = () => resolve([]);
}), store);

test('the browser killed during an offline settle: after the restart the order is billed once, here and in the cloud', { timeout: 240000 }, async () => {
  const profile = join(work, 'profile');
  const first = await startChromium(profile);
  await openTables(first.page);
  // The counter's first sync brings its offline number line.
  await until('the offline number line', async () => (await localRows(first.page, 'meta')).some((m) => m.key === 'offlineLine' && m.value?.series));
  const order = await orderAtTable(first.page, { name: '4', id: 'rt_an_4' }, ['Masala dosa', 'Chicken kebab', WATER]);
  const shown = await totalSoFar(first.page);

  await cloud.control('offline', { on: true });
  await first.context.setOffline(true);
  await first.page.getByRole('button', { name: 'Settle', exact: true }).click();
  const panel = first.page.getByRole('dialog', { name: 'Settle the bill' });
  await panel.getByText('You are offline.', { exact: false }).waitFor();
  await panel.getByRole('button', { name: 'Make the bill and free the table' }).click();
  // Killed the moment the bill is on this computer, before anything else of the settle is sure.
  const state = await first.page.evaluate((id) => new Promise((resolve) => {
    const end = Date.now() + 15000;
    const look = () => {
      if (Date.now() > end) { resolve(null); return; }
      const r = indexedDB.open('quorvel-local');
      r.onsuccess = () => {
        const db = r.result;
        const q = db.transaction(['invoices', 'restaurantOrders']).objectStore('invoices').getAll();
        q.onsuccess = () => {
          const bill = q.result.find((b) => b.restaurantOrderId === id);
          db.close();
          if (bill) resolve(bill.id); else setTimeout(look, 5);
        };
      };
    };
    look();
  }), order.id);
  process.kill(-first.child.pid, 'SIGKILL');
  assert.ok(state, 'the bill was made before the kill');
  await until('the browser to end', () => first.child.exitCode !== null || first.child.signalCode !== null, 10000);

  await cloud.control('offline', { on: false });
  const second = await startChromium(profile);
  // After the kill the app first takes back what the browser held; under a full suite's load that is slow.
  await openTables(second.page, 100000);
  let seen = 'nothing';
  const bills = await until('the bill in the cloud and the order billed on it', async () => {
    const b = await billsOf(order.id);
    const o = (await ordersOn('rt_an_4')).find((x) => x.id === order.id);
    seen = `bills ${JSON.stringify(b.map((x) => x.status))}, order ${o?.status} on ${JSON.stringify(o?.invoiceIds)}`;
    return b.length >= 1 && b[0].status === 'ISSUED' && o?.status === 'BILLED' && o.invoiceIds.length >= 1 ? { b, o } : null;
  }, 60000).catch((e) => { throw new Error(`${e.message}; the cloud had ${seen}`); });
  assert.equal(bills.b.length, 1, 'one bill in the cloud');
  assert.deepEqual(bills.o.invoiceIds, [bills.b[0].id], 'the order holds that bill');
  const local = (await localRows(second.page, 'invoices')).filter((b) => b.restaurantOrderId === order.id && !b.deletedAt);
  assert.equal(local.length, 1, 'one bill on this computer');
  // The cloud's bill is the one printed here: the water kept the dish rate.
  const cloudWater = bills.b[0].lines.find((l) => l.name === WATER);
  const localWater = local[0].lines.find((l) => l.name === WATER);
  assert.equal(cloudWater.gstRateBps, 500);
  assert.equal(localWater.gstRateBps, 500);
  assert.equal(bills.b[0].totalPaise, shown);
  assert.equal(bills.b[0].offline?.number, local[0].offline?.number, 'under its offline number');
  // The table is free again on this computer.
  await second.page.getByRole('button', { name: /^4\s*Free/ }).waitFor({ timeout: 30000 });
  await second.browser.close().catch(() => undefined);
  process.kill(-second.child.pid, 'SIGKILL');
});

test('a ticket marked ready on the kitchen screen of a second profile shows as ready on the running order', { timeout: 120000 }, async () => {
  const waiter = await launchBrowser({ apiBase: cloud.apiBase });
  const cook = await launchBrowser({ apiBase: cloud.apiBase });
  browsers.push(waiter, cook);
  const page = await waiter.context.newPage();
  await openTables(page);
  const order = await orderAtTable(page, { name: '5', id: 'rt_an_5' }, ['South Indian thali', 'Idli vada']);

  const kitchen = await cook.context.newPage();
  await openTables(kitchen);
  await kitchen.getByRole('button', { name: 'Kitchen screen' }).click();
  const ticket = kitchen.getByRole('region', { name: /^KOT \d+ · Table 5$/ });
  await ticket.waitFor({ timeout: 20000 });
  await screenshotsAtSizes(kitchen, 'restaurant-kitchen');
  await ticket.getByRole('button', { name: 'All ready' }).click();
  await ticket.waitFor({ state: 'detached' });
  await until('the dishes ready in the cloud', async () => {
    const o = (await ordersOn('rt_an_5')).find((x) => x.id === order.id);
    return o && o.items.every((d) => d.status === 'READY');
  }, 20000);

  // The waiter's tables pull the change; the table and its running order show it.
  await page.getByRole('button', { name: 'Back to tables' }).click();
  const card = page.getByRole('button', { name: /^5\s.*2 ready/s });
  await card.waitFor({ timeout: 20000 });
  await card.click();
  const dishes = page.getByRole('region', { name: 'Dishes' });
  await until('both dishes ready', async () => (await dishes.getByText('Ready', { exact: true }).count()) === 2, 15000);
  await page.close();
  await kitchen.close();
});
