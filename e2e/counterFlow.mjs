// The counter's walk shared by end-to-end tests: sign in, fill the local store as a sync pull
// leaves it, unlock with a staff PIN, scan one product and pay it in cash.
import assert from 'node:assert/strict';
import { launchBrowser, startPreview } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';

export const TEA_BARCODE = '8901030865279';

/** The stand-in cloud on a free port, the built interface served, and a browser whose calls to the
 *  build's cloud address reach that cloud. */
export async function startBuiltStand(pin) {
  process.env.DEVCLOUD_DEMO_PIN = pin;
  const stand = { cloud: null, web: null, browser: null };
  stand.stop = async () => { await stand.browser?.close(); stand.web?.stop(); await stand.cloud?.stop(); };
  try {
    stand.cloud = await startDevcloud();
    stand.web = await startPreview();
    stand.browser = await launchBrowser({ apiBase: stand.cloud.apiBase });
  } catch (error) {
    await stand.stop();
    throw error;
  }
  return stand;
}

/** The cloud's calls as one signed-in user, each failing the test unless it answers below 300. */
export function checkedApi(cloud, token) {
  return async (method, path, body) => {
    const r = await cloud.request(method, path, body, token);
    assert.ok(r.status < 300, `${method} ${path}: ${r.status} ${JSON.stringify(r.body)}`);
    return r.body?.data;
  };
}

/** Puts the cloud's rows into the page's local store, as a sync pull leaves them. */
export async function seedLocalStore(page, rows) {
  await page.evaluate(async (list) => {
    const stores = ['contacts', 'products', 'invoices', 'payments', 'itemCategories', 'customFields',
      'restaurantAreas', 'restaurantTables', 'restaurantStations', 'restaurantOrders'];
    const db = await new Promise((resolve, reject) => {
      const r = indexedDB.open('quorvel-local'); // the version the app opened it at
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

/** Signs the owner in, seeds products and contacts, and unlocks the counter as Kiran (or the
 *  staff named), then waits for the tile named by `ready`. */
export async function openCounter(page, { cloud, url, email, pin, staff = 'Kiran', ready = /Assam tea 250 g/ }) {
  const owner = await cloud.login(email);
  const listed = await cloud.request('GET', '/products?page=1&limit=100', undefined, owner.accessToken);
  const products = listed.body.data.items ?? listed.body.data;
  const contacts = (await cloud.request('GET', '/contacts?page=1&limit=100', undefined, owner.accessToken)).body.data;
  await page.goto(url);
  await page.getByLabel('Email or mobile number').fill(email);
  await page.getByLabel('Password', { exact: true }).fill(cloud.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
  await seedLocalStore(page, { products, contacts: contacts.items ?? contacts });
  await page.reload();
  // Locked again after the reload: the person at the counter is never stored.
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: new RegExp(staff) }).click();
  await page.keyboard.type(pin);
  await page.keyboard.press('Enter');
  await page.getByRole('button', { name: ready }).first().waitFor({ timeout: 15000 });
  return owner;
}

/** A built stand with one 1440 x 900 page at the counter of `email`'s shop, `staff` at it; the
 *  owner's session and a reader of the cloud's data come with it. */
export async function standAtCounter(pin, { email, staff }) {
  const stand = await startBuiltStand(pin);
  const page = await stand.browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  const owner = await openCounter(page, { cloud: stand.cloud, url: stand.web.url, email, pin, staff });
  const get = async (path) => (await stand.cloud.request('GET', path, undefined, owner.accessToken)).body.data;
  return { ...stand, page, owner, get };
}

/** Signs in with a password, seeds the local store with `rows`, unlocks the counter as the staff
 *  member named by `who` and opens Create Invoice from the counter's rail. */
export async function openInvoiceEditor(page, { cloud, url, email, pin, who, rows }) {
  await page.goto(url);
  await page.getByLabel('Email or mobile number').fill(email);
  await page.getByLabel('Password', { exact: true }).fill(cloud.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
  await seedLocalStore(page, rows);
  await page.reload();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: who }).click();
  await page.keyboard.type(pin);
  await page.keyboard.press('Enter');
  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: 'Create Invoice' }).click();
  await page.getByRole('heading', { name: 'Create Invoice' }).waitFor({ timeout: 15000 });
}

/** Scans the tea into the cart and opens "Take payment"; resolves with the dialog. */
export async function scanTeaAndPay(page) {
  await page.getByRole('button', { name: /Assam tea 250 g/ }).first().focus();
  await page.keyboard.type(TEA_BARCODE, { delay: 0 });
  await page.keyboard.press('Enter');
  await page.locator('.pos-line').first().waitFor();
  await page.getByRole('button', { name: /^Pay ₹/ }).click();
  const dialog = page.getByRole('dialog', { name: 'Take payment' });
  await dialog.waitFor();
  return dialog;
}

/** Pays the cart's total in cash from its Pay button; resolves with the "Sale saved" dialog. */
export async function payExactCash(page, payButton = /^Pay ₹/) {
  await page.getByRole('button', { name: payButton }).click();
  const pay = page.getByRole('dialog', { name: 'Take payment' });
  await pay.getByRole('button', { name: 'Exact' }).click();
  await pay.getByLabel('Cash given').press('Enter');
  const saved = page.getByRole('dialog', { name: 'Sale saved' });
  await saved.waitFor({ timeout: 20000 });
  return saved;
}

/** Scans the tea and pays the exact amount in cash; resolves with the "Sale saved" dialog. */
export async function sellTeaForCash(page, { beforeSave } = {}) {
  const dialog = await scanTeaAndPay(page);
  await dialog.getByRole('button', { name: 'Exact' }).click();
  if (beforeSave) await beforeSave(dialog);
  await dialog.getByLabel('Cash given').press('Enter');
  const saved = page.getByRole('dialog', { name: 'Sale saved' });
  await saved.waitFor({ timeout: 15000 });
  return saved;
}

/** The lines of every cart kept in the page's local store (the meta store's counter carts). */
export async function keptCartLines(page) {
  return page.evaluate(async () => {
    const db = await new Promise((resolve, reject) => { const r = indexedDB.open('quorvel-local'); r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });
    const rows = await new Promise((resolve) => { const q = db.transaction('meta').objectStore('meta').getAll(); q.onsuccess = () => resolve(q.result); });
    db.close();
    return rows.filter((r) => String(r.key).startsWith('vq.pos.cart.')).flatMap((r) => r.value?.lines ?? []);
  });
}

/** Fails unless the element lies wholly inside the window, as drawn (after the counter's zoom). */
export async function assertInView(page, locator, what) {
  await locator.waitFor();
  const box = await locator.boundingBox();
  const view = page.viewportSize();
  assert.ok(box, `${what}: not drawn`);
  const inside = box.x >= 0 && box.y >= 0 && box.x + box.width <= view.width + 0.5 && box.y + box.height <= view.height + 0.5;
  assert.ok(inside, `${what} at ${view.width}x${view.height} is outside the window: ${JSON.stringify(box)}`);
  // Nothing covers it: the point at its centre belongs to it.
  const hit = await locator.evaluate((el) => {
    const r = el.getBoundingClientRect();
    const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return top === el || el.contains(top);
  });
  assert.ok(hit, `${what} at ${view.width}x${view.height} is covered`);
}
