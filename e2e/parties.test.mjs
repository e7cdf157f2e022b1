// Parties in Chromium against the stand-in cloud: from the counter's Customers, a customer is added
// online and a supplier with a GSTIN while the computer is offline; once back online the sync sends
// the supplier, and the cloud holds each once. The add form and the party card are kept as
// screenshots at 1440 x 900 and 1024 x 600 under e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshotsAtSizes, until } from './lib.mjs';
import { openCounter, startBuiltStand } from './counterFlow.mjs';

const PIN = '4826';
const SIZES = [{ width: 1440, height: 900 }, { width: 1024, height: 600 }];
let stand; let page; let owner;
before(async () => {
  stand = await startBuiltStand(PIN);
  page = await stand.browser.context.newPage();
  await page.setViewportSize(SIZES[0]);
  owner = await openCounter(page, { cloud: stand.cloud, url: stand.web.url, email: 'ramesh@ganesh-kirana.example', pin: PIN });
});
after(async () => { await stand?.stop(); });

const shots = (name) => screenshotsAtSizes(page, name, SIZES);
const cloudParties = async (name) => {
  const r = await stand.cloud.request('GET', `/contacts?page=1&limit=20&search=${encodeURIComponent(name)}`, undefined, owner.accessToken);
  return (r.body.data.items ?? r.body.data).filter((c) => c.displayName === name);
};

test('a customer added online and a supplier added offline reach the cloud once each', { timeout: 120000 }, async () => {
  await page.getByRole('button', { name: 'Customers' }).click();
  await page.getByRole('button', { name: 'Add customer' }).click();
  await page.getByLabel('Customer name').fill('Kavya Caterers');
  await page.getByLabel('Phone').fill('9825011122');
  await page.getByLabel('Opening balance — what they already owe (₹)').fill('50');
  await shots('party-add');
  await page.getByRole('button', { name: 'Save party' }).click();
  await page.getByRole('heading', { name: 'Kavya Caterers' }).waitFor();
  await shots('party-card');
  const online = await until('the customer in the cloud', async () => (await cloudParties('Kavya Caterers')).length === 1 && cloudParties('Kavya Caterers'));
  assert.equal((await online)[0].openingBalancePaise, 5000);

  await page.context().setOffline(true);
  try {
    await page.getByRole('button', { name: 'Back to customers' }).click();
    await page.getByRole('button', { name: 'Add customer' }).click();
    await page.getByRole('button', { name: /^Supplier/ }).click();
    await page.getByLabel('Supplier name').fill('Shree Balaji Suppliers');
    await page.getByLabel('GSTIN (optional)').fill('27AAPFU0939F1ZV');
    assert.equal(await page.getByLabel('PAN').inputValue(), 'AAPFU0939F', 'the PAN comes from the GSTIN');
    await page.getByRole('button', { name: 'Save supplier' }).click();
    await page.getByRole('heading', { name: 'Shree Balaji Suppliers' }).waitFor();
    await page.getByText('not yet sent').waitFor();
  } finally {
    await page.context().setOffline(false);
  }
  await page.evaluate(() => window.dispatchEvent(new Event('online')));
  const sent = await until('the supplier in the cloud', async () => { const s = await cloudParties('Shree Balaji Suppliers'); return s.length ? s : null; }, 60000);
  assert.equal(sent.length, 1);
  assert.equal(sent[0].type, 'VENDOR');
  assert.equal(sent[0].gstin, '27AAPFU0939F1ZV');
  assert.equal(sent[0].stateCode, '27');
  await new Promise((r) => setTimeout(r, 2000));
  assert.equal((await cloudParties('Shree Balaji Suppliers')).length, 1, 'sent once');
  assert.equal((await cloudParties('Kavya Caterers')).length, 1, 'the online one was not sent again');
});
