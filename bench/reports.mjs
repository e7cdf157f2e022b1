// The sale report and the stock summary in Chromium at a big shop's scale, against the same at a
// small one: 100,000 bills of this month and 100,000 items in one stand-in cloud, 1,000 of each in
// another. Timed: the report's card pressed in the catalogue to its first rows painted (the code
// loaded, each round a new run), and the stand-in's time to answer the calls the report makes. Aim:
// the big shop within three times the small one. Each figure is printed with the load average
// beside it. Talks only to its own stand-in clouds on free loopback ports.
// Settings: BIG (default 100000), SMALL (default 1000), ROUNDS (default 5).
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser } from '../e2e/lib.mjs';
import { DEVCLOUD_SEED, startDevcloud } from '../e2e/devcloud.mjs';
import { serveFramePage } from '../e2e/framePage.mjs';
import { bigShopItems } from './lib/pulled.mjs';
import { spread } from './lib/coldOpen.mjs';

const BIG = Number(process.env.BIG) || 100_000;
const SMALL = Number(process.env.SMALL) || 1_000;
const ROUNDS = Number(process.env.ROUNDS) || 5;
const SHOP = 'biz_ganesh';
const loadNow = () => loadavg().map((v) => v.toFixed(2)).join(' ');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const work = mkdtempSync(join(tmpdir(), 'palvento-bench-reports-'));
mkdirSync(join(ROOT, 'build'), { recursive: true });
const frame = join(ROOT, 'build', `bench-reports-frame-${process.pid}.tsx`);
writeFileSync(frame, `import { deskFrame } from ${JSON.stringify(join(ROOT, 'e2e/deskFrame.testkit'))};\nexport default deskFrame([['Reports', 'reports']]);\n`);

/** A stand-in with `size` items in stock at a cost and `size` bills of today, and the reports desk served against it. */
async function shopOfSize(size) {
  const seed = JSON.parse(readFileSync(DEVCLOUD_SEED, 'utf8'));
  const shop = seed.businesses.find((b) => b.id === SHOP);
  for (const item of bigShopItems(size, (i) => ({ openingStock: String(1 + (i % 40)), purchasePricePaise: 800 + (i % 300) }))) shop.products.push(item);
  const seedFile = join(work, `seed-${size}.json`);
  writeFileSync(seedFile, JSON.stringify(seed));
  const cloud = await startDevcloud({ port: await freePort(), seed: seedFile, timeoutMs: 120000 });
  const owner = cloud.users.find((u) => u.role === 'owner' && u.shop === SHOP);
  const { accessToken } = await cloud.login(owner.email);
  const call = async (method, path, body) => {
    const r = await cloud.request(method, path, body, accessToken);
    if (r.status !== 200 && r.status !== 201) throw new Error(`${method} ${path}: ${r.status} ${JSON.stringify(r.body)}`);
    return r.body.data;
  };
  const t0 = performance.now();
  const draft = await call('POST', '/invoices', { contactId: 'ct_mehta', lines: [{ productId: 'pr_sugar', quantity: '2' }, { productId: 'pr_tea', quantity: '1' }] });
  await call('POST', `/invoices/${draft.id}/issue`, {});
  const have = (await call('GET', '/invoices?limit=1')).pagination.total;
  // In parts, so no single control call runs for minutes on a loaded machine.
  for (let left = size - have; left > 0; left -= 10_000) {
    await cloud.control('copyBills', { shopId: SHOP, invoiceId: draft.id, count: Math.min(10_000, left) });
  }
  const total = (await call('GET', '/invoices?limit=1')).pagination.total;
  if (total !== size) throw new Error(`expected ${size} bills, the list says ${total}`);
  const web = await serveFramePage({ frame, apiBase: cloud.apiBase, name: `bench-reports-${size}` });
  console.log(`  ${size} bills and ${size} items ready (${((performance.now() - t0) / 1000).toFixed(1)} s to add the bills); load ${loadNow()}`);
  return { size, cloud, web, owner, accessToken };
}

// From the card pressed to the first rows of the report's table painted, and to the second table's rows when it has one.
const openCard = (page, card, region, second) => page.evaluate(([cardRe, name, secondName]) => new Promise((resolve, reject) => {
  const re = new RegExp(cardRe);
  const button = [...document.querySelectorAll('[aria-label="All Reports"] button')].find((b) => re.test(b.textContent.trim()));
  if (!button) { reject(new Error(`no card ${cardRe}`)); return; }
  const start = performance.now();
  let first = null;
  const rowsOf = (n) => document.querySelector(`section[aria-label="${n}"] tbody tr`);
  const check = () => {
    if (first === null && rowsOf(name)) first = performance.now() - start;
    if (first !== null && (!secondName || rowsOf(secondName))) {
      mo.disconnect();
      const all = performance.now() - start;
      requestAnimationFrame(() => setTimeout(() => resolve([first, all, document.querySelectorAll('tbody tr').length]), 0));
    }
  };
  const mo = new MutationObserver(check);
  mo.observe(document.body, { subtree: true, childList: true, characterData: true });
  button.click();
}), [card, region, second]);

const REPORTS = [
  { name: 'sale report', card: '^Sale Report', region: 'Sale Report', second: 'Sale Report - bills and returns',
    calls: (from, to) => [`/billing-reports/dashboard?from=${new Date(`${from}T00:00:00+05:30`).toISOString()}&to=${new Date(`${to}T23:59:59.999+05:30`).toISOString()}`, `/insights/sale-bills?from=${from}&to=${to}`] },
  { name: 'stock summary', card: '^Stock Summary', region: 'Stock Summary', second: null,
    calls: () => ['/inventory-items/stock-value?rows=true'] },
];

const shops = [];
let browser;
try {
  for (const size of [SMALL, BIG]) shops.push(await shopOfSize(size));
  browser = await launchBrowser();
  const pages = [];
  for (const shop of shops) {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.goto(shop.web.url);
    await page.getByLabel('Email or mobile number').fill(shop.owner.email);
    await page.getByLabel('Password', { exact: true }).fill(shop.cloud.password);
    await page.getByRole('button', { name: 'Sign In' }).click();
    await page.getByRole('button', { name: 'Reports', exact: true }).click({ timeout: 60000 });
    await page.getByRole('region', { name: 'All Reports' }).getByRole('button', { name: /^Sale Report/ }).first().waitFor({ timeout: 30000 });
    pages.push(page);
  }
  const now = new Date(Date.now() + 5.5 * 3600e3).toISOString().slice(0, 10);
  const from = `${now.slice(0, 8)}01`;
  const results = REPORTS.map(() => shops.map(() => ({ first: [], all: [], rows: 0, cloud: [], load: '' })));
  for (let round = 0; round < ROUNDS + 1; round++) {
    for (const [r, report] of REPORTS.entries()) {
      for (let k = 0; k < shops.length; k++) {
        // The sizes take turns going first, so a busy moment of the machine falls on both alike.
        const s = (round + k) % shops.length;
        const page = pages[s];
        const [first, all, rows] = await openCard(page, report.card, report.region, report.second);
        await page.getByRole('button', { name: '← All reports' }).click();
        await page.locator('[aria-label="All Reports"]').waitFor();
        const t0 = performance.now();
        for (const path of report.calls(from, now)) {
          const res = await fetch(`${shops[s].cloud.apiBase}${path}`, { headers: { Authorization: `Bearer ${shops[s].accessToken}` } });
          await res.arrayBuffer();
          if (!res.ok) throw new Error(`GET ${path}: ${res.status}`);
        }
        const cloudMs = performance.now() - t0;
        // The first round loads the report's code and warms the stand-in: not counted.
        if (round === 0) continue;
        const out = results[r][s];
        out.first.push(first); out.all.push(all); out.rows = rows; out.cloud.push(cloudMs); out.load = loadNow();
      }
    }
  }
  console.log(`reports, ${ROUNDS} runs each at ${SMALL} and ${BIG} bills and items (aim: ${BIG} within 3x of ${SMALL}):`);
  for (const [r, report] of REPORTS.entries()) {
    for (const [s, shop] of shops.entries()) {
      const o = results[r][s];
      console.log(`  ${report.name} at ${shop.size}: card to first rows ${spread(o.first)}; to all its tables ${spread(o.all)}; ${o.rows} rows drawn; load ${o.load}`);
      console.log(`  ${report.name} at ${shop.size}: the stand-in's answer ${spread(o.cloud)}; load ${o.load}`);
    }
    const [a, b] = results[r];
    const ratio = (x, y) => (median(y) / median(x)).toFixed(2);
    console.log(`  ${report.name}: ${BIG} over ${SMALL}: first rows ${ratio(a.first, b.first)}x, all tables ${ratio(a.all, b.all)}x, the stand-in ${ratio(a.cloud, b.cloud)}x; load ${loadNow()}`);
  }
} finally {
  await browser?.close();
  for (const s of shops) { s.web.stop(); await s.cloud.stop(); }
  rmSync(work, { recursive: true, force: true });
  rmSync(frame, { force: true });
}
