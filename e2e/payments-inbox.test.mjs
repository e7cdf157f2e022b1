// The payments inbox in Chromium against the stand-in cloud: a UPI payment naming its bill waits
// unmatched, its suggestion is accepted and only then set against the bill, its receipt shows the
// figures as recorded, and a receipt typed twice is cancelled. Screenshots of the list, an open
// payment and the receipt at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { ownerSession } from './deskSession.mjs';
import { serveFramePage } from './framePage.mjs';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/allDocsFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'inbox' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a payment is matched to its bill only when the clerk accepts, gets its receipt, and a double is cancelled', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const bill = await call('POST', '/invoices', { contactId: 'ct_mehta', lines: [{ productId: 'pr_tea', quantity: '2' }] });
  const issued = await call('POST', `/invoices/${bill.id}/issue`, {});
  const upi = await call('POST', '/payments', { source: 'UPI', amountPaise: issued.totalPaise, contactId: 'ct_mehta', reference: `UPI for ${issued.invoiceNumber}` });
  const twice = await call('POST', '/payments', { source: 'CASH', amountPaise: 50000, contactId: 'ct_mehta', reference: 'Typed twice' });

  const page = await signIn();
  await page.getByRole('button', { name: 'Payments inbox' }).click();
  await page.getByRole('heading', { name: 'Payments Inbox' }).waitFor({ timeout: 30000 });
  const rowOf = (text) => page.locator('tr.clickable', { hasText: text });
  await rowOf(`UPI for ${issued.invoiceNumber}`).waitFor({ timeout: 20000 });
  await rowOf('Typed twice').waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'payments-inbox-list');
  await page.setViewportSize({ width: 1440, height: 900 });

  // Suggestions are a guess: nothing is set against the bill until "Yes, allocate".
  await rowOf(`UPI for ${issued.invoiceNumber}`).click();
  await page.getByRole('button', { name: 'Suggest matches' }).click();
  await page.getByText('Amount matches the balance due · Reference names this invoice').waitFor({ timeout: 20000 });
  assert.equal((await call('GET', `/invoices/${bill.id}`)).balanceDuePaise, issued.totalPaise);
  await screenshotsAtSizes(page, 'payments-inbox-open');
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.getByRole('button', { name: 'Accept' }).click();
  await page.getByRole('button', { name: 'Yes, allocate' }).click();
  await until('the payment matched', async () => (await call('GET', `/payments/${upi.id}`)).status === 'MATCHED', 20000);
  assert.equal((await call('GET', `/invoices/${bill.id}`)).balanceDuePaise, 0);

  // Its receipt, under Matched, with the figures as recorded.
  await page.getByRole('tab', { name: 'Matched', exact: true }).click();
  await rowOf(`UPI for ${issued.invoiceNumber}`).click();
  await page.getByRole('button', { name: 'Receipt', exact: true }).click();
  await page.getByRole('heading', { name: 'Payment receipt' }).waitFor({ timeout: 20000 });
  await page.getByText('No RCT-0001').waitFor({ timeout: 20000 });
  const against = page.locator('tr', { hasText: issued.invoiceNumber });
  assert.match(await against.innerText(), /₹0\.00\s*$/);  // the balance after this payment
  await screenshotsAtSizes(page, 'payments-inbox-receipt');
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.getByRole('button', { name: '← Back' }).click();

  // The receipt typed twice is cancelled and moves to Cancelled.
  await page.getByRole('tab', { name: 'Unmatched', exact: true }).click();
  await rowOf('Typed twice').click();
  await page.getByRole('button', { name: 'Cancel this receipt' }).click();
  await page.getByRole('button', { name: 'Yes, cancel receipt' }).click();
  await until('the double cancelled', async () => (await call('GET', `/payments/${twice.id}`)).status === 'CANCELLED', 20000);
  await page.getByRole('tab', { name: 'Cancelled' }).click();
  await rowOf('Typed twice').waitFor({ timeout: 20000 });
  await page.close();
});
