// The counter's sale flow in Chromium against the stand-in cloud: a scan made while "Sale saved"
// shows starts the next sale with that item once; a sale kept on this computer takes its stock off
// the tile at once, after a reload and after the sync, never twice; a bill the cloud refuses to
// number shows the cloud's reason and stays a draft on the cart.
// Talks only to the stand-in cloud on 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from './lib.mjs';
import { TEA_BARCODE, openCounter, payExactCash, sellTeaForCash, startBuiltStand } from './counterFlow.mjs';

const PIN = '4826';
const OWNER = 'ramesh@ganesh-kirana.example';
const OIL_BARCODE = '8906001200118';

let stand; let cloud; let web; let browser; let page; let owner;
before(async () => {
  stand = await startBuiltStand(PIN);
  ({ cloud, web, browser } = stand);
  page = await browser.context.newPage();
  owner = await openCounter(page, { cloud, url: web.url, email: OWNER, pin: PIN });
});
after(async () => { await stand?.stop(); });

const lines = () => page.evaluate(() => [...document.querySelectorAll('.pos-line')].map((l) => [
  l.querySelector('.pos-name').textContent, l.querySelector('input[aria-label="Quantity"]').value]));
const teaTile = () => page.getByRole('button', { name: /Assam tea 250 g/ }).first();
const teaStock = async () => {
  const text = (await teaTile().locator('.pos-stock').textContent()).trim();
  const m = /^In stock: (\d+(?:\.\d+)?)$/.exec(text);
  assert.ok(m, `tea tile stock: ${text}`);
  return Number(m[1]);
};
const cloudTea = async () => {
  const r = await cloud.request('GET', '/inventory-items/by-product/pr_tea', undefined, owner.accessToken);
  return Number(r.body.data.quantityOnHand);
};
const unlock = async () => {
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: /Kiran/ }).click();
  await page.keyboard.type(PIN);
  await page.keyboard.press('Enter');
  await teaTile().waitFor({ timeout: 15000 });
};
const localBills = () => page.evaluate(async () => {
  const db = await new Promise((resolve, reject) => { const r = indexedDB.open('quorvel-local'); r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });
  const rows = await new Promise((resolve) => { const q = db.transaction('invoices').objectStore('invoices').getAll(); q.onsuccess = () => resolve(q.result); });
  db.close();
  return rows.filter((r) => r.contactLocalId).map((r) => ({ id: r.id, sync: r._sync, serverId: r.serverId }));
});

test('a scan while "Sale saved" shows starts the next sale with that item, once', { timeout: 90000 }, async () => {
  // Typed slowly, as a person would, the keys stay ignored while the dialog is up.
  const first = await sellTeaForCash(page);
  await page.keyboard.type(OIL_BARCODE.slice(0, 4), { delay: 150 });
  assert.equal(await first.isVisible(), true);
  assert.deepEqual(await lines(), []);
  await first.getByRole('button', { name: 'New sale' }).click();

  const saved = await sellTeaForCash(page);
  assert.equal(await saved.getByRole('button', { name: 'New sale' }).evaluate((b) => b === document.activeElement), true);
  // The scanner's burst goes in from the page in one go: keys sent one by one from here land
  // further apart than a burst's gap when files run side by side, and read as a person typing.
  await page.evaluate((code) => {
    const at = document.activeElement ?? document.body;
    for (const key of [...code, 'Enter']) at.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  }, OIL_BARCODE);
  await saved.waitFor({ state: 'detached' });
  await page.locator('.pos-line').first().waitFor();
  // Anything taken twice would show as a second line, a quantity of 2 or a dialog still up.
  await new Promise((r) => setTimeout(r, 300));
  assert.deepEqual(await lines(), [['Groundnut oil 1 L pouch', '1']]);
  assert.equal(await page.getByRole('dialog').count(), 0);
  await screenshot(page, 'counter-scan-after-sale');

  const oilSaved = await payExactCash(page, /^Pay ₹195\.00/);
  await oilSaved.getByRole('button', { name: 'New sale' }).click();
});

/** Sells two teas with the cloud unreachable; the tile drops by 2 at once and after a reload. */
async function sellTwoTeasOffline(start) {
  await teaTile().focus();
  for (let i = 0; i < 2; i += 1) { await page.keyboard.type(TEA_BARCODE, { delay: 0 }); await page.keyboard.press('Enter'); }
  await page.getByRole('button', { name: /^Pay ₹280\.00/ }).click();
  const pay = page.getByRole('dialog', { name: 'Take payment' });
  await pay.getByRole('button', { name: 'Exact' }).click();
  await pay.getByLabel('Cash given').press('Enter');
  const saved = page.getByRole('dialog', { name: 'Sale saved' });
  await saved.waitFor({ timeout: 20000 });
  await saved.getByRole('button', { name: 'New sale' }).click();
  const kept = (await localBills()).filter((b) => b.sync !== 'synced');
  assert.equal(kept.length, 1, JSON.stringify(kept));
  await page.waitForFunction((want) => {
    const el = [...document.querySelectorAll('.pos-tile')].find((t) => t.textContent.includes('Assam tea 250 g'))?.querySelector('.pos-stock');
    return el?.textContent === `In stock: ${want}`;
  }, start - 2, { timeout: 10000 });
  await screenshot(page, 'counter-stock-offline');

  await page.reload();
  await unlock();
  assert.equal(await teaStock(), start - 2, 'after a reload');
  return kept[0].id;
}

test('two sold offline come off the tile at once, after a reload and after the sync, and never twice', { timeout: 120000 }, async () => {
  // The figure the counter keeps, read from the cloud when the screen opens.
  await page.reload();
  await unlock();
  await page.waitForFunction(async (want) => {
    const el = [...document.querySelectorAll('.pos-tile')].find((t) => t.textContent.includes('Assam tea 250 g'))?.querySelector('.pos-stock');
    return el?.textContent === `In stock: ${want}`;
  }, await cloudTea(), { timeout: 15000 });
  const start = await teaStock();

  await cloud.control('offline', { on: true });
  let billId;
  try {
    billId = await sellTwoTeasOffline(start);
  } finally {
    await cloud.control('offline', { on: false });
  }

  // Back online: the sync sends the bill and the cloud's figure drops by the same 2.
  await page.evaluate(() => window.dispatchEvent(new Event('online')));
  for (let i = 0; i < 80; i += 1) {
    const mine = (await localBills()).find((b) => b.id === billId);
    if (mine?.sync === 'synced') break;
    await new Promise((r) => setTimeout(r, 250));
  }
  assert.equal((await localBills()).find((b) => b.id === billId)?.sync, 'synced');
  assert.equal(await cloudTea(), start - 2);
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal(await teaStock(), start - 2, 'after the sync');
  // A reload reads the cloud's figure, which holds the sale: it is not taken off again.
  await page.reload();
  await unlock();
  await new Promise((r) => setTimeout(r, 1500));
  assert.equal(await teaStock(), start - 2, 'after the figure that holds the sale');
});

test('a bill the cloud refuses to number shows the reason and stays a draft on the cart', { timeout: 90000 }, async () => {
  const put = await cloud.request('PUT', '/numbering-series', { nextNumber: 10000 }, owner.accessToken);
  assert.equal(put.status, 200, JSON.stringify(put.body));
  const list = async () => {
    const r = await cloud.request('GET', '/invoices?page=1&limit=100', undefined, owner.accessToken);
    return r.body.data.items ?? r.body.data;
  };
  const before = await list();
  await teaTile().focus();
  await page.keyboard.type(TEA_BARCODE, { delay: 0 });
  await page.keyboard.press('Enter');
  await page.getByRole('button', { name: /^Pay ₹/ }).click();
  const pay = page.getByRole('dialog', { name: 'Take payment' });
  await pay.getByRole('button', { name: 'Exact' }).click();
  await pay.getByLabel('Cash given').press('Enter');
  const alert = pay.getByRole('alert');
  await alert.waitFor({ timeout: 15000 });
  const reason = (await alert.textContent()).trim();
  assert.match(reason, /^The next bill number would be INV\/\d{4}-\d{2}\/10000, which GST does not allow\.$/);
  await screenshot(page, 'counter-number-refused');

  // One cloud draft holds the sale; saving again issues that draft, not a second one.
  const drafts = async () => (await list()).filter((i) => i.status === 'DRAFT' && !before.some((b) => b.id === i.id));
  assert.equal((await drafts()).length, 1);
  await pay.getByRole('button', { name: /^Save sale/ }).click();
  await pay.getByText(reason).waitFor();
  assert.equal((await drafts()).length, 1);
  assert.equal((await localBills()).filter((b) => b.sync !== 'synced').length, 0, 'no bill is kept here as well');
  await page.keyboard.press('Escape');
  await pay.waitFor({ state: 'detached' });
  assert.deepEqual(await lines(), [['Assam tea 250 g', '1']]);
});
