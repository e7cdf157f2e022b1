// The item list in Chromium at a big shop's scale: 100,000 items put into the stand-in cloud and
// pulled by the app's own sync, then the list opened from the stock tools, timed from the click to
// its first rows painted, and a search typed one key at a time, timed from each key to the rows
// changing and to the first paint after the key was handled. Aims: first rows under 300 ms; keystroke p95 under 50 ms. Talks only to its own
// stand-in cloud on a free loopback port.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, startPreview } from '../e2e/lib.mjs';
import { DEVCLOUD_SEED, startDevcloud } from '../e2e/devcloud.mjs';
import { bigShopItems, pct, signInToCounter, timeFirstRows, timeKeystrokes, waitForPull } from './lib/pulled.mjs';

const ITEMS = Number(process.env.BENCH_ITEMS) || 100_000;
const PIN = '4826';
const SHOP = 'biz_ganesh';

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
  await signInToCounter(page, web.url, 'ramesh@ganesh-kirana.example', cloud.password);
  await waitForPull(page, ITEMS);
  await page.getByRole('button', { name: /Ramesh/ }).click();
  await page.keyboard.type(PIN);
  await page.keyboard.press('Enter');
  await page.locator('.pos-tile').first().waitFor({ timeout: 60000 });

  const firsts = [];
  for (let round = 0; round < 3; round += 1) {
    await page.getByRole('button', { name: 'Stock count' }).first().click();
    await page.getByRole('button', { name: '← Inventory' }).waitFor({ timeout: 30000 });
    const ms = await timeFirstRows(page, '.item-row', 'button', '← Inventory');
    firsts.push(ms);
    await page.locator('.item-row').first().waitFor();
  }

  const { lat, paint } = await timeKeystrokes(page, '.item-list', page.getByLabel('Search items'), ['parle biscuits 9', 'amul', 'b9999', 'tea 12 g']);
  console.log(`items: ${ITEMS}`);
  console.log(`first rows after opening the list: median ${pct(firsts, 0.5).toFixed(1)} ms, worst ${Math.max(...firsts).toFixed(1)} ms (aim under 300 ms)`);
  console.log(`search keystroke to rows: median ${pct(lat, 0.5).toFixed(1)} ms, p95 ${pct(lat, 0.95).toFixed(1)} ms over ${lat.length} keys (aim p95 under 50 ms)`);
  console.log(`search keystroke to its rows painted: median ${pct(paint, 0.5).toFixed(1)} ms, p95 ${pct(paint, 0.95).toFixed(1)} ms over ${paint.length} keys (aim p95 under 50 ms)`);
} finally {
  await browser.close();
  web.stop();
  await cloud.stop();
  rmSync(work, { recursive: true, force: true });
}
