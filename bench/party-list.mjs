// The customer list in Chromium at a big shop's scale: 50,000 customers in the stand-in cloud and
// kept on this computer, the list opened from the counter's Customers, timed from the click to its
// first rows painted, and a search typed one key at a time, timed from each key to the rows
// changing. Aims: first rows under 300 ms; keystroke p95 under 50 ms. Talks only to its own
// stand-in cloud on a free loopback port. The shop's items are kept on this computer too, as on a
// till in use: the cloud's change feed brings them only after every party, so a till that had to
// pull them first would be timing the pull, not the list.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, startPreview } from '../e2e/lib.mjs';
import { DEVCLOUD_SEED, startDevcloud } from '../e2e/devcloud.mjs';
import { seedLocalStore } from '../e2e/counterFlow.mjs';
import { pct, signInToCounter, timeFirstRows, timeKeystrokes } from './lib/pulled.mjs';

const PARTIES = Number(process.env.BENCH_PARTIES) || 50_000;
const PIN = '4826';
const SHOP = 'biz_ganesh';
const CITIES = ['Surat', 'Ahmedabad', 'Vadodara', 'Rajkot', 'Mumbai', 'Pune', 'Indore', 'Jaipur'];
const WORDS = ['Shree', 'Ganesh', 'Mahalaxmi', 'Patel', 'Shah', 'Traders', 'Stores', 'Caterers', 'Hardware', 'Medical'];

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
const cloud = await startDevcloud({ seed: seedFile, timeoutMs: 120000 });
const web = await startPreview();
const browser = await launchBrowser({ apiBase: cloud.apiBase });

try {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await signInToCounter(page, web.url, 'ramesh@ganesh-kirana.example', cloud.password);
  await seedLocalStore(page, { contacts: parties, products: shop.products });
  await page.reload();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 60000 });
  await page.getByRole('button', { name: /Ramesh/ }).click();
  await page.keyboard.type(PIN);
  await page.keyboard.press('Enter');
  await page.locator('.pos-tile').first().waitFor({ timeout: 60000 });

  const firsts = [];
  for (let round = 0; round < 3; round += 1) {
    await page.getByRole('button', { name: 'New sale' }).first().click();
    await page.locator('.pos-tile').first().waitFor({ timeout: 30000 });
    const ms = await timeFirstRows(page, '.party-table tbody tr', '.pos-nav button', 'Customers');
    firsts.push(ms);
    await page.locator('.party-table tbody tr').first().waitFor();
  }

  const { lat } = await timeKeystrokes(page, '.party-list', page.getByLabel('Search customers'), ['ganesh 4', '9810004', 'caterers 12', 'medical']);
  console.log(`parties: ${PARTIES}`);
  console.log(`first rows after opening the list: median ${pct(firsts, 0.5).toFixed(1)} ms, worst ${Math.max(...firsts).toFixed(1)} ms (aim under 300 ms)`);
  console.log(`search keystroke to rows: median ${pct(lat, 0.5).toFixed(1)} ms, p95 ${pct(lat, 0.95).toFixed(1)} ms over ${lat.length} keys (aim p95 under 50 ms)`);
} finally {
  await browser.close();
  web.stop();
  await cloud.stop();
  rmSync(work, { recursive: true, force: true });
}
