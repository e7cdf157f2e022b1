// A supplier's bill typed into the purchase bill editor, in Chromium against the stand-in cloud,
// for the kirana: tea scanned by its barcode and loading charges typed by hand, from a supplier in
// another state. The editor's estimate must be the cloud's total, the reply to the first save is
// lost on the way and the second press records the bill once, and the tea then goes into stock.
// Screenshots of the form at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/purchaseBillFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'purchase-bill' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a typed purchase bill matches the cloud, survives a lost reply once, and takes the goods into stock', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const page = await signIn();
  await page.getByRole('button', { name: 'New purchase bill' }).click({ timeout: 30000 });
  await page.getByRole('heading', { name: 'New Purchase Bill' }).waitFor({ timeout: 30000 });

  // A supplier in Maharashtra: the GST is IGST.
  const search = page.getByRole('combobox', { name: 'Search suppliers' });
  await search.fill('Deccan');
  await page.getByRole('option', { name: /Deccan Foods/ }).click({ timeout: 30000 });
  await page.getByTestId('pb-supplier-name').filter({ hasText: 'Deccan Foods Pvt Ltd' }).waitFor();
  assert.equal(await page.getByLabel('Supplier GSTIN').inputValue(), '27AADCD9033F1ZR');
  await page.getByLabel('Supplier bill no.').fill('DF/2026/118');

  // The tea by its barcode, once the shop's items are on this computer.
  const code = page.getByLabel('Scan barcode');
  await until('the tea found by its code', async () => {
    await code.fill('8901030865279');
    await code.press('Enter');
    return (await page.getByTestId('line-info').count()) > 0;
  }, 60000);
  const qty = page.getByLabel('Qty');
  await qty.first().fill('10');
  await page.getByLabel('Unit cost (₹) *').first().fill('100');
  await page.getByLabel('GST rate (%)').first().press('Enter');
  // Enter went on to a new line's item search.
  await until('a second line', async () => (await page.getByTestId('purchase-line').count()) === 2);
  await page.getByLabel('Description').nth(1).fill('Loading charges');
  await page.getByLabel('Unit cost (₹) *').nth(1).fill('150');
  await page.getByLabel('GST rate (%)').nth(1).fill('18');
  // 10 × 100 at 5 % = 1,050; 150 at 18 % = 177.
  await page.getByTestId('pb-estimate').filter({ hasText: '₹1,227.00' }).waitFor({ timeout: 10000 });
  await page.getByText('IGST (estimate)').waitFor();
  await screenshotsAtSizes(page, 'purchase-bill-form');

  // The replies to the first save never arrive, however often the page asks again: the bill is in the cloud.
  await cloud.control('dropReplies', { count: 20, pathEnds: '/purchases/bills' });
  const save = page.getByRole('button', { name: 'Save bill' });
  await save.click();
  await page.getByRole('alert').filter({ hasText: 'Saving needs the internet' }).waitFor({ timeout: 90000 });
  await cloud.control('reset');
  // Pressed again once the connection is back: the same key, so the cloud answers with the bill it kept.
  await until('the save button back', async () => save.isEnabled(), 60000);
  await save.click();
  await page.getByText('Bill saved').waitFor({ timeout: 60000 });

  const { items } = await call('GET', '/purchases/bills?page=1&limit=20');
  const mine = items.filter((b) => b.billNumber === 'DF/2026/118');
  assert.equal(mine.length, 1, 'the bill is recorded once');
  const bill = await call('GET', `/purchases/bills/${encodeURIComponent(mine[0].id)}`);
  assert.equal(bill.totalPaise, 122700, "the editor's estimate is the cloud's total");
  assert.equal(bill.inputGstPaise, 7700);
  assert.equal(bill.igstPaise, 7700);
  assert.equal(bill.lines.length, 2);
  assert.equal(bill.lines[0].productId, 'pr_tea');
  await page.getByText('₹1,227.00 to Deccan Foods Pvt Ltd on bill DF/2026/118 · ₹1,227.00 still to pay').waitFor();
  await screenshotsAtSizes(page, 'purchase-bill-saved');

  await page.getByRole('button', { name: 'Yes, add to stock' }).click();
  await page.getByText('Booked into stock.').waitFor({ timeout: 30000 });
  const received = await call('GET', `/purchases/bills/${encodeURIComponent(bill.id)}`);
  assert.ok(received.receivedAt, 'the goods are taken in');
  await page.close();
});
