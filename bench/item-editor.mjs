// The item editor at a big shop's scale: 100,000 items in the stand-in cloud and in this
// computer's store. A garment is made from the counter's "Add an item"; its grid of 10 sizes by
// 10 colours is pressed once (timed from the press to the reply shown), and then its sizes are
// opened one after another, timed from the click to the form filled with that size's values.
// Aims: the form filled under 200 ms; the grid of 100 saved in a few seconds. Talks only to its
// own stand-in cloud on a free loopback port (the build's cloud address is routed to it).
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { signInToCounter, waitForCaughtUp } from './lib/pulled.mjs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, startPreview } from '../e2e/lib.mjs';
import { DEVCLOUD_SEED, startDevcloud } from '../e2e/devcloud.mjs';
import { seedLocalStore } from '../e2e/counterFlow.mjs';

const ITEMS = Number(process.env.BENCH_ITEMS) || 100_000;
const OPENS = 12;
const PIN = '4826';
const SHOP = 'biz_libas';

const work = mkdtempSync(join(tmpdir(), 'palvento-bench-editor-'));
const seed = JSON.parse(readFileSync(DEVCLOUD_SEED, 'utf8'));
const shop = seed.businesses.find((b) => b.id === SHOP);
const made = [];
for (let i = 0; i < ITEMS; i += 1) {
  made.push({
    id: `pg_${String(i).padStart(6, '0')}`, name: `Cotton shirt ${i}`, hsnCode: '6205', unit: 'PCS', sellingPricePaise: 49900 + (i % 500),
    defaultGstRateBps: 500, priceIncludesTax: true, sku: `G${i}`, barcode: `29${String(i).padStart(11, '0')}`,
  });
}
shop.products.push(...made);
const seedFile = join(work, 'seed.json');
writeFileSync(seedFile, JSON.stringify(seed));

process.env.DEVCLOUD_DEMO_PIN = PIN;
// Seeding 100,000 items takes minutes on a busy machine.
const cloud = await startDevcloud({ seed: seedFile, timeoutMs: 600000 });
const web = await startPreview();
const browser = await launchBrowser({ apiBase: cloud.apiBase });
const q = (list, p) => list[Math.min(list.length - 1, Math.max(0, Math.ceil(p * list.length) - 1))];

try {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await signInToCounter(page, web.url, 'farhan@libas-fashion.example', cloud.password);
  // This computer's store as a pull leaves it, in slices.
  for (let i = 0; i < made.length; i += 10_000) await seedLocalStore(page, { products: made.slice(i, i + 10_000) });
  await page.reload();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 60000 });
  // A computer that has the catalogue: the app's pull of it is finished before anything is timed
  // (the seeded rows carry no pull cursor, so the app reads the whole catalogue once more).
  await waitForCaughtUp(page);
  await page.getByRole('button', { name: /Farhan/ }).click();
  await page.keyboard.type(PIN);
  await page.keyboard.press('Enter');
  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: 'Add an item' }).click({ timeout: 60000 });
  await page.getByLabel('Item name *').fill('Bench kurta');
  await page.getByLabel('HSN / SAC code').fill('6211');
  await page.getByLabel('GST rate (%)').fill('5');
  await page.getByLabel('Sale price (₹)').fill('999');
  await page.getByRole('button', { name: 'Save item' }).click();
  const sizes = page.getByRole('region', { name: 'Size & Colour' });
  await sizes.waitFor({ timeout: 90000 });

  await sizes.getByLabel('Size', { exact: true }).first().fill('XS, S, M, L, XL, XXL, 3XL, 28, 30, 32');
  await sizes.getByLabel('Colour', { exact: true }).first().fill('Navy, White, Black, Red, Blue, Green, Grey, Pink, Olive, Maroon');
  const t0 = Date.now();
  await sizes.getByRole('button', { name: 'Make 100 items' }).click();
  await sizes.getByText('Made 100, skipped 0 already there.').waitFor({ timeout: 60000 });
  const grid = Date.now() - t0;
  const listed = Date.now();
  await sizes.getByRole('button', { name: /Bench kurta · 32 · Maroon/ }).waitFor({ timeout: 30000 });
  const relisted = Date.now() - listed;

  const opens = [];
  const names = ['XS · Navy', 'S · White', 'M · Black', 'L · Red', 'XL · Blue', 'XXL · Green', '3XL · Grey', '28 · Pink', '30 · Olive', '32 · Maroon', 'M · Navy', 'L · White'];
  for (let i = 0; i < OPENS; i += 1) {
    const want = `Bench kurta · ${names[i % names.length]}`;
    // Timed in the page, from the click's own event to the first frame whose name box holds the size.
    await page.evaluate(() => { window.__clickAt = null; document.addEventListener('click', (e) => { window.__clickAt ??= e.timeStamp; }, { capture: true, once: true }); });
    await sizes.getByRole('button', { name: want, exact: false }).first().click();
    opens.push(await page.evaluate((n) => new Promise((resolve) => {
      const look = () => (document.querySelector('#item-name')?.value === n ? resolve(performance.now() - window.__clickAt) : requestAnimationFrame(look));
      look();
    }), want));
    await page.getByRole('button', { name: 'Save changes' }).click();
    await sizes.getByRole('button', { name: /Bench kurta · XS · Navy/ }).waitFor({ timeout: 60000 });
  }
  opens.sort((a, b) => a - b);
  console.log(`item-editor: ${ITEMS} items in the cloud and on this computer`);
  console.log(`item-editor: a grid of 100 sizes and colours saved in ${grid} ms from the press to the reply shown; the list of 100 read again in ${relisted} ms`);
  console.log(`item-editor: a size's form filled over ${opens.length} opens: median ${q(opens, 0.5).toFixed(0)} ms, worst ${opens.at(-1).toFixed(0)} ms (aim: under 200 ms)`);
} finally {
  await browser.close();
  web.stop();
  await cloud.stop();
  rmSync(work, { recursive: true, force: true });
}
