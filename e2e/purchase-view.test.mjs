// A saved supplier's bill found in the purchase bill list and opened, in Chromium against the
// stand-in cloud: part of it paid while the replies are lost on the way (the second press records
// one payment), the payment undone, and a bill whose goods are in stock withdrawn. Screenshots of
// the list and the view at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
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
  web = await serveFramePage({ frame: join(ROOT, 'e2e/purchaseViewFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'purchase-view' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a bill opened from the list is paid once through lost replies, the payment undone, the bill withdrawn', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const saved = await call('POST', '/purchases/bills', {
    billDate: new Date().toISOString().slice(0, 10), vendorName: 'Mehta Wholesale', billNumber: 'MW/77',
    lines: [{ description: 'Jaggery 1 kg', quantity: '10', unitCostPaise: 6000, gstRateBps: 500 }],
  });
  const page = await signIn();
  await page.getByRole('button', { name: 'Purchases' }).click({ timeout: 30000 });
  await page.getByRole('heading', { name: 'Purchase Bills' }).waitFor({ timeout: 30000 });
  await page.getByLabel('Search purchase bills').fill('MW/77');
  const row = page.getByTestId('bill-row').filter({ hasText: 'MW/77' });
  await row.waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'purchase-list');
  await row.getByRole('button', { name: 'Open · pay · take in' }).click();
  await page.getByRole('heading', { name: 'Mehta Wholesale' }).waitFor({ timeout: 30000 });

  // ₹630.00 owed; ₹200 paid by UPI, and the replies never arrive however often the page asks.
  const pay = page.getByRole('region', { name: 'Payments' });
  await pay.getByRole('button', { name: 'Pay supplier' }).click();
  await pay.getByLabel('Amount (₹)').fill('200');
  await pay.getByLabel('Paid by').selectOption('UPI');
  await cloud.control('dropReplies', { count: 20, pathEnds: '/payments' });
  const record = pay.getByRole('button', { name: 'Record payment' });
  await record.click();
  await page.getByRole('alert').first().waitFor({ timeout: 90000 });
  await cloud.control('reset');
  await until('the record button back', async () => record.isEnabled(), 60000);
  await record.click();
  await pay.getByRole('button', { name: 'Undo' }).waitFor({ timeout: 60000 });
  const paid = await call('GET', `/purchases/bills/${encodeURIComponent(saved.id)}`);
  const recorded = paid.payments.filter((p) => p.status !== 'VOIDED');
  assert.equal(recorded.length, 1, 'one payment recorded');
  assert.equal(recorded[0].amountPaise, 20000);
  assert.equal(paid.payablePaise, saved.totalPaise - 20000);
  await screenshotsAtSizes(page, 'purchase-view');

  await pay.getByRole('button', { name: 'Undo' }).click();
  await pay.getByText('Nothing paid on this bill yet.').waitFor({ timeout: 30000 });
  const undone = await call('GET', `/purchases/bills/${encodeURIComponent(saved.id)}`);
  assert.equal(undone.paidPaise, 0);

  await page.getByRole('button', { name: 'Withdraw this bill' }).click();
  await page.getByRole('heading', { name: 'Purchase Bills' }).waitFor({ timeout: 30000 });
  await page.close();
});
