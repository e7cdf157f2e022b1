// Paying at the counter in Chromium against the stand-in cloud: a cash sale is created and issued
// in the cloud exactly once; with the cloud unreachable, the next sale is kept on this computer.
// Talks only to the stand-in cloud on 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, screenshot, startPreview } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';

const CLOUD_PORT = 8787;
const PIN = '4826';

/** Puts the cloud's rows into the page's local store, as a sync pull leaves them. */
async function seedLocalStore(page, rows) {
  await page.evaluate(async (list) => {
    const stores = ['contacts', 'products', 'invoices', 'payments', 'itemCategories', 'customFields',
      'restaurantAreas', 'restaurantTables', 'restaurantStations', 'restaurantOrders'];
    const db = await new Promise((resolve, reject) => {
      const r = indexedDB.open('quorvel-local', 5);
      r.onupgradeneeded = () => {
        for (const s of stores) {
          if (!r.result.objectStoreNames.contains(s)) r.result.createObjectStore(s, { keyPath: 'id' }).createIndex('serverId', 'serverId', { unique: false });
        }
        if (!r.result.objectStoreNames.contains('meta')) r.result.createObjectStore('meta', { keyPath: 'key' });
      };
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    await new Promise((resolve, reject) => {
      const tx = db.transaction(Object.keys(list), 'readwrite');
      for (const [store, items] of Object.entries(list)) {
        for (const it of items) tx.objectStore(store).put({ ...it, id: it.id, serverId: it.id, _sync: 'synced', _error: null, deletedAt: null, updatedAt: it.updatedAt ?? new Date().toISOString() });
      }
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
    db.close();
  }, rows);
}

let cloud; let web; let browser;
before(async () => {
  const busy = await fetch(`http://127.0.0.1:${CLOUD_PORT}/api/v1/health`).then(() => true, () => false);
  if (busy) throw new Error(`port ${CLOUD_PORT} is already in use; stop the other stand-in cloud first`);
  process.env.DEVCLOUD_DEMO_PIN = PIN;
  cloud = await startDevcloud({ port: CLOUD_PORT });
  web = await startPreview();
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a cash sale is issued in the cloud once; with the cloud unreachable it is kept here', { timeout: 120000 }, async () => {
  const owner = await cloud.login('ramesh@ganesh-kirana.example');
  const listed = await cloud.request('GET', '/products?page=1&limit=100', undefined, owner.accessToken);
  const products = listed.body.data.items ?? listed.body.data;
  const contacts = (await cloud.request('GET', '/contacts?page=1&limit=100', undefined, owner.accessToken)).body.data;
  const invoices = async () => {
    const r = await cloud.request('GET', '/invoices?page=1&limit=100', undefined, owner.accessToken);
    return r.body.data.items ?? r.body.data;
  };
  const before = (await invoices()).length;

  const page = await browser.context.newPage();
  await page.goto(web.url);
  await page.getByLabel('Email or mobile number').fill('ramesh@ganesh-kirana.example');
  await page.getByLabel('Password', { exact: true }).fill(cloud.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
  await seedLocalStore(page, { products, contacts: contacts.items ?? contacts });
  await page.reload();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: /Kiran/ }).click();
  await page.keyboard.type(PIN);
  await page.keyboard.press('Enter');
  await page.getByRole('button', { name: /Assam tea 250 g/ }).first().waitFor({ timeout: 15000 });

  const sell = async () => {
    await page.getByRole('button', { name: /Assam tea 250 g/ }).first().focus();
    await page.keyboard.type('8901030865279', { delay: 0 });
    await page.keyboard.press('Enter');
    await page.locator('.pos-line').first().waitFor();
    await page.getByRole('button', { name: /^Pay ₹/ }).click();
    const dialog = page.getByRole('dialog', { name: 'Take payment' });
    await dialog.waitFor();
    await dialog.getByRole('button', { name: 'Exact' }).click();
    await screenshot(page, 'payment-dialog');
    await dialog.getByLabel('Cash given').press('Enter');
    const saved = page.getByRole('dialog', { name: 'Sale saved' });
    await saved.waitFor({ timeout: 15000 });
    return saved;
  };

  // Online: one bill, created and issued in the cloud.
  const first = await sell();
  const line = (await first.locator('.sale-bill').textContent()).trim();
  assert.match(line, /^Bill \S+/);
  await screenshot(page, 'payment-online-saved');
  await first.getByRole('button', { name: 'New sale' }).click();
  const after = await invoices();
  assert.equal(after.length, before + 1);
  const made = after.find((i) => line.endsWith(i.invoiceNumber));
  assert.ok(made, `no cloud bill numbered as shown: ${line}`);
  assert.equal(made.status === 'DRAFT', false);
  assert.equal(await page.locator('.pos-line').count(), 0);

  // UPI: Show QR issues the bill; closing the dialog keeps the cart, and paying again resumes that bill.
  await page.getByRole('button', { name: /Assam tea 250 g/ }).first().focus();
  await page.keyboard.type('8901030865279', { delay: 0 });
  await page.keyboard.press('Enter');
  await page.getByRole('button', { name: /^Pay ₹/ }).click();
  let pay = page.getByRole('dialog', { name: 'Take payment' });
  await pay.getByRole('button', { name: 'UPI', exact: true }).click();
  await pay.getByRole('button', { name: 'Show QR' }).click();
  await pay.getByText(/is issued\. Press Received when the money arrives\./).waitFor({ timeout: 15000 });
  await page.keyboard.press('Escape');
  await pay.waitFor({ state: 'detached' });
  assert.equal(await page.locator('.pos-line').count(), 1);
  assert.equal((await invoices()).length, before + 2);
  await page.getByRole('button', { name: /^Pay ₹/ }).click();
  pay = page.getByRole('dialog', { name: 'Take payment' });
  await pay.getByRole('button', { name: 'Received' }).click();
  const upiSaved = page.getByRole('dialog', { name: 'Sale saved' });
  await upiSaved.waitFor({ timeout: 15000 });
  await upiSaved.getByRole('button', { name: 'New sale' }).click();
  assert.equal((await invoices()).length, before + 2, 'paying again must not issue a second bill');

  // The cloud cannot be reached: the sale is kept on this computer with its own number.
  await cloud.control('offline', { on: true });
  const second = await sell();
  const offlineLine = (await second.locator('.sale-bill').textContent()).trim();
  assert.match(offlineLine, /^Bill \S+|^The bill (gets its number when the internet is back|is saved\. Its number comes in a moment)\.$/);
  await screenshot(page, 'payment-offline-saved');
  console.log(`online: ${line}; offline: ${offlineLine}`);
  const local = await page.evaluate(async () => {
    const db = await new Promise((resolve, reject) => { const r = indexedDB.open('quorvel-local'); r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });
    const rows = await new Promise((resolve) => { const q = db.transaction('invoices').objectStore('invoices').getAll(); q.onsuccess = () => resolve(q.result); });
    const pays = await new Promise((resolve) => { const q = db.transaction('payments').objectStore('payments').getAll(); q.onsuccess = () => resolve(q.result); });
    db.close();
    return { bills: rows.filter((r) => r._sync !== 'synced').map((r) => ({ number: r.invoiceNumber, total: r.totalPaise })), pays: pays.length };
  });
  assert.equal(local.bills.length, 1, JSON.stringify(local));
  assert.ok(local.pays >= 1);
  await cloud.control('offline', { on: false });
  await page.close();
});
