// Scan-to-cart latency at the counter in Chromium with 100,000 items in the local store: from the
// scanner's last key (Enter) to the cart line painted, median and p99 over 200 scans. The aim is a
// p99 under 50 ms. Talks only to its own stand-in cloud on a free loopback port.
import { launchBrowser, startPreview } from '../e2e/lib.mjs';

import { startDevcloud } from '../e2e/devcloud.mjs';

const ITEMS = 100_000;
const SCANS = 200;
const PER_SALE = 20;
const PIN = '4826';

function ean13(twelve) {
  let sum = 0;
  for (let i = 0; i < 12; i += 1) sum += Number(twelve[i]) * (i % 2 ? 3 : 1);
  return twelve + ((10 - (sum % 10)) % 10);
}

process.env.DEVCLOUD_DEMO_PIN = PIN;
const cloud = await startDevcloud();
const web = await startPreview();
const { url } = web;
const browser = await launchBrowser({ apiBase: cloud.apiBase });
try {
  const page = await browser.context.newPage();
  await page.goto(url);
  await page.getByLabel('Email or mobile number').fill('ramesh@ganesh-kirana.example');
  await page.getByLabel('Password', { exact: true }).fill(cloud.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });

  const t0 = Date.now();
  await page.evaluate(async (n) => {
    const ean = (t) => { let s = 0; for (let i = 0; i < 12; i += 1) s += Number(t[i]) * (i % 2 ? 3 : 1); return t + ((10 - (s % 10)) % 10); };
    const db = await new Promise((resolve, reject) => {
      const r = indexedDB.open('quorvel-local', 5);
      r.onupgradeneeded = () => {
        for (const s of ['contacts', 'products', 'invoices', 'payments', 'itemCategories', 'customFields', 'restaurantAreas', 'restaurantTables', 'restaurantStations', 'restaurantOrders']) {
          if (!r.result.objectStoreNames.contains(s)) r.result.createObjectStore(s, { keyPath: 'id' }).createIndex('serverId', 'serverId', { unique: false });
        }
        if (!r.result.objectStoreNames.contains('meta')) r.result.createObjectStore('meta', { keyPath: 'key' });
      };
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    for (let start = 0; start < n; start += 10000) {
      await new Promise((resolve, reject) => {
        const tx = db.transaction('products', 'readwrite');
        const os = tx.objectStore('products');
        for (let i = start; i < Math.min(n, start + 10000); i += 1) {
          const id = `bp${i}`;
          os.put({ id, serverId: id, _sync: 'synced', _error: null, deletedAt: null, updatedAt: '2026-12-01T00:00:00Z',
            name: `Item number ${i}`, barcode: ean(`890${String(i).padStart(9, '0')}`), unit: 'PCS', hsnCode: '3401',
            sellingPricePaise: 1000 + (i % 500), defaultGstRateBps: 500, priceIncludesTax: true });
        }
        tx.oncomplete = resolve;
        tx.onerror = () => reject(tx.error);
      });
    }
    db.close();
  }, ITEMS);
  const seeded = Date.now() - t0;
  await page.reload();
  await page.getByRole('button', { name: /Ramesh/ }).click();
  await page.keyboard.type(PIN);
  await page.keyboard.press('Enter');
  const t1 = Date.now();
  await page.locator('.pos-tile').first().waitFor({ timeout: 60000 });
  const opened = Date.now() - t1;

  await page.evaluate(() => {
    const w = window;
    w.__lat = [];
    w.__t0 = null;
    window.addEventListener('keydown', (e) => { if (e.key === 'Enter') w.__t0 = performance.now(); }, true);
    const mo = new MutationObserver(() => {
      if (w.__t0 === null) return;
      const start = w.__t0;
      w.__t0 = null;
      requestAnimationFrame(() => setTimeout(() => { w.__lat.push(performance.now() - start); }, 0));
    });
    mo.observe(document.querySelector('.pos-cart-lines'), { subtree: true, childList: true, characterData: true });
  });
  let seed = 7;
  const rand = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed; };
  for (let s = 0; s < SCANS; s += 1) {
    if (s > 0 && s % PER_SALE === 0) {
      await page.getByRole('button', { name: 'Clear' }).click();
      await page.getByText('Scan or tap an item to start a sale.').waitFor();
    }
    const i = rand() % ITEMS;
    await page.locator('.pos-tile').first().focus();
    await page.keyboard.type(ean13(`890${String(i).padStart(9, '0')}`), { delay: 0 });
    await page.keyboard.press('Enter');
    await page.waitForFunction((n) => window.__lat.length >= n, s + 1 - Math.floor(s / PER_SALE) * 0, { timeout: 10000 });
    await new Promise((r) => setTimeout(r, 30));
  }
  const lat = (await page.evaluate(() => window.__lat)).sort((a, b) => a - b);
  const q = (p) => lat[Math.min(lat.length - 1, Math.ceil(p * lat.length) - 1)];
  console.log(`counter-scan: ${ITEMS} items kept (seeded in ${seeded} ms); sale screen open with tiles in ${opened} ms`);
  console.log(`counter-scan: scan to cart line painted over ${lat.length} scans: median ${q(0.5).toFixed(1)} ms, p99 ${q(0.99).toFixed(1)} ms, max ${lat.at(-1).toFixed(1)} ms (aim: p99 under 50 ms)`);
} finally {
  await browser.close();
  web.stop();
  await cloud.stop();
}
