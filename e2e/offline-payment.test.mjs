// Payments and bills without a connection, in Chromium against the stand-in cloud on a free port:
// an issued bill opens from the kept bill list offline, marked as this computer's copy; a part
// payment taken on it offline reaches the cloud once after reconnecting; the record-payment desk,
// which keeps nothing for later, refuses offline in words that say so and keeps the form filled.
// Screenshots at 1440 x 900 and 1024 x 600. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { chunksFetched, screenshotsAtSizes, until } from './lib.mjs';
import { checkedApi, openCounter, startBuiltStand } from './counterFlow.mjs';

const PIN = '4826';
const OWNER = 'ramesh@ganesh-kirana.example';
let stand;
before(async () => { stand = await startBuiltStand(PIN); });
after(async () => { await stand?.stop(); });

/** The payment rows kept in this page's local database. */
const keptPayments = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const r = indexedDB.open('quorvel-local');
  r.onsuccess = () => {
    const all = r.result.transaction(['payments'], 'readonly').objectStore('payments').getAll();
    all.onsuccess = () => { r.result.close(); resolve(all.result.filter((p) => !p.deletedAt)); };
    all.onerror = () => reject(all.error);
  };
  r.onerror = () => reject(r.error);
}));

test('offline: a kept bill opens, its payment reaches the cloud once, and the payment desk says it recorded nothing', { timeout: 300000 }, async () => {
  const { cloud, web, browser } = stand;
  const { accessToken: token } = await cloud.login(OWNER);
  const api = checkedApi(cloud, token);
  const made = await api('POST', '/invoices', { contactId: 'ct_mehta', lines: [{ productId: 'pr_ghee', quantity: '2', unitPricePaise: 10000 }] });
  const bill = await api('POST', `/invoices/${made.id}/issue`, {});
  const paymentsOfMehta = async () => (await api('GET', '/payments?contactId=ct_mehta&limit=100')).items;
  const before = (await paymentsOfMehta()).length;

  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await openCounter(page, { cloud, url: web.url, email: OWNER, pin: PIN, staff: 'Ramesh' });
  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: 'Bill history' }).click();
  await page.getByRole('heading', { name: 'All Invoices' }).waitFor({ timeout: 15000 });
  const row = page.getByTestId('invoice-row').filter({ hasText: bill.invoiceNumber });
  await row.waitFor({ timeout: 30000 });
  await chunksFetched(page, ['InvoiceView', 'RecordPayment']);

  await browser.context.setOffline(true);
  try {
    await row.click();
    await page.getByRole('heading', { name: bill.invoiceNumber }).waitFor({ timeout: 15000 });
    await page.getByRole('note').filter({ hasText: 'copy of the bill kept on this computer' }).waitFor({ timeout: 15000 });
    assert.equal(await page.getByText('Could not reach Quorvel').count(), 0);
    await screenshotsAtSizes(page, 'offline-bill-kept-copy');

    await page.getByRole('button', { name: 'Record payment' }).click();
    const form = page.getByRole('form', { name: 'Record payment' });
    await form.getByText(/No connection — this is saved on this computer/).waitFor();
    await form.getByLabel(/Amount received/).fill('60');
    await form.getByRole('button', { name: 'Record ₹60.00' }).click();
    await page.getByText('part payment recorded here, not sent yet').waitFor({ timeout: 15000 });
    assert.equal((await keptPayments(page)).length, 1, 'the payment is kept here');
  } finally {
    await browser.context.setOffline(false);
  }
  await until('the kept payment sent', async () => (await keptPayments(page)).every((p) => p._sync === 'synced'), 60000);
  const after = await paymentsOfMehta();
  assert.equal(after.length, before + 1, 'the cloud recorded it once');
  assert.equal(after.filter((p) => p.amountPaise === 6000).length, 1);
  assert.equal((await api('GET', `/invoices/${bill.id}`)).balanceDuePaise, bill.totalPaise - 6000);

  // The record-payment desk keeps nothing for later: offline it says so and the form stays filled.
  await page.getByRole('button', { name: 'Customers' }).click();
  await page.getByLabel('Search customers').fill('Mehta');
  await page.getByRole('row', { name: /Mehta/ }).first().click();
  await page.getByRole('button', { name: 'Receive payment' }).click();
  await page.getByRole('heading', { name: 'Record Payment' }).waitFor({ timeout: 15000 });
  await browser.context.setOffline(true);
  try {
    await page.getByLabel('Amount received (₹)').fill('25');
    await page.getByRole('button', { name: /^Record ₹25/ }).click();
    const said = page.getByRole('alert').filter({ hasText: 'This payment was not recorded' });
    await said.waitFor({ timeout: 30000 });
    assert.doesNotMatch(await said.textContent(), /kept on this computer/);
    assert.equal(await page.getByLabel('Amount received (₹)').inputValue(), '25');
    await screenshotsAtSizes(page, 'offline-record-payment-refused');
  } finally {
    await browser.context.setOffline(false);
  }
  assert.equal((await paymentsOfMehta()).length, before + 1, 'nothing more reached the cloud');
  await page.close();
});
