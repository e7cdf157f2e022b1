// Paying at the counter in Chromium against the stand-in cloud: a cash sale is created and issued
// in the cloud exactly once; with the cloud unreachable, the next sale is kept on this computer; a
// sale split between cash and UPI reaches the cloud as one bill settled by both parts.
// Talks only to the stand-in cloud on 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, screenshot } from './lib.mjs';
import { openCounter, scanTeaAndPay, sellTeaForCash, startBuiltStand } from './counterFlow.mjs';

const PIN = '4826';

let stand; let cloud; let web; let browser;
before(async () => {
  stand = await startBuiltStand(PIN);
  ({ cloud, web, browser } = stand);
});
after(async () => { await stand?.stop(); });

test('a cash sale is issued in the cloud once; with the cloud unreachable it is kept here', { timeout: 120000 }, async () => {
  const page = await browser.context.newPage();
  const owner = await openCounter(page, { cloud, url: web.url, email: 'ramesh@ganesh-kirana.example', pin: PIN });
  const invoices = async () => {
    const r = await cloud.request('GET', '/invoices?page=1&limit=100', undefined, owner.accessToken);
    return r.body.data.items ?? r.body.data;
  };
  const before = (await invoices()).length;

  const sell = () => sellTeaForCash(page, { beforeSave: () => screenshot(page, 'payment-dialog') });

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
  let pay = await scanTeaAndPay(page);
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

test('a sale split between cash and UPI is one bill in the cloud, settled by a cash part and a UPI part', { timeout: 120000 }, async () => {
  // A computer of its own, so the first test's session and local bills stay out of it.
  const second = await launchBrowser({ apiBase: cloud.apiBase });
  const page = await second.context.newPage();
  const owner = await openCounter(page, { cloud, url: web.url, email: 'ramesh@ganesh-kirana.example', pin: PIN });
  const pay = await scanTeaAndPay(page);
  await pay.getByRole('button', { name: 'Split payment' }).click();
  await pay.getByLabel('Cash', { exact: true }).fill('100');
  await pay.getByLabel('UPI', { exact: true }).fill('39');
  await pay.getByText('The parts must add up to the total.').waitFor();
  await pay.getByLabel('UPI', { exact: true }).fill('40');
  await screenshot(page, 'payment-split');
  await pay.getByRole('button', { name: /^Save sale ₹/ }).click();
  const saved = page.getByRole('dialog', { name: 'Sale saved' });
  await saved.waitFor({ timeout: 15000 });
  const line = (await saved.locator('.sale-bill').textContent()).trim();
  assert.match(line, /^Bill \S+/);
  const listed = await cloud.request('GET', '/invoices?page=1&limit=100', undefined, owner.accessToken);
  const made = (listed.body.data.items ?? listed.body.data).filter((i) => line.endsWith(i.invoiceNumber));
  assert.equal(made.length, 1, `one cloud bill numbered as shown: ${line}`);
  assert.equal(made[0].totalPaise, 14000);
  // The two parts go up in the background; wait (bounded) for both to settle the bill.
  let history = [];
  for (let i = 0; i < 40; i += 1) {
    const r = await cloud.request('GET', `/payments/invoices/${made[0].id}/history`, undefined, owner.accessToken);
    history = r.body.data.items;
    if (history.length >= 2) break;
    await new Promise((res) => setTimeout(res, 250));
  }
  assert.deepEqual(history.map((h) => [h.payment.source, h.amountPaise]).sort(), [['CASH', 10000], ['UPI', 4000]]);
  const bill = await cloud.request('GET', `/invoices/${made[0].id}`, undefined, owner.accessToken);
  assert.equal(bill.body.data.balanceDuePaise, 0);
  await saved.getByRole('button', { name: 'New sale' }).click();
  await second.close();
});
