// Goods going back to a supplier, in Chromium against the stand-in cloud: a return past what the
// bill has is refused on the screen before anything is sent; 2 of the 10 make a draft, which is
// issued, and the supplier's statement then shows the smaller amount owed. Screenshots of the form
// at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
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
  web = await serveFramePage({ frame: join(ROOT, 'e2e/supplierReturnsFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'supplier-returns' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a return within what the bill has is made, issued and off what is owed; more is refused first', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const bill = await call('POST', '/purchases/bills', {
    billDate: '2026-07-16', vendorName: 'Shah Wholesale Traders', contactId: 'ct_shah', billNumber: 'SW/77',
    lines: [{ productId: 'pr_sugar', description: 'Sugar', quantity: '10', unitCostPaise: 3900, gstRateBps: 500 }],
  });
  await call('POST', `/purchases/bills/${encodeURIComponent(bill.id)}/receive`, {});
  const owedBefore = (await call('GET', '/purchases/suppliers/ct_shah/statement')).totals.payablePaise;
  const page = await signIn();
  const posts = [];
  page.on('request', (r) => { if (r.method() === 'POST' && r.url().endsWith('/debit-notes')) posts.push(r.url()); });

  await page.getByRole('button', { name: 'Supplier returns' }).click({ timeout: 30000 });
  await page.getByRole('button', { name: 'New debit note' }).click({ timeout: 30000 });
  const choice = page.locator('#sdn-bill');
  await until('the bill offered', async () => (await choice.locator('option', { hasText: 'SW/77' }).count()) > 0, 30000);
  await choice.selectOption({ label: (await choice.locator('option', { hasText: 'SW/77' }).textContent()).trim() });
  const qty = page.getByLabel('Quantity returning of Sugar');
  await qty.waitFor({ timeout: 30000 });
  await page.locator('#sdn-reason').selectOption('__other__');
  await page.getByRole('textbox', { name: 'Reason' }).fill('Damaged in transit');

  await qty.fill('11');
  await page.getByText('Only 10 of Sugar can go back on this bill.').waitFor();
  assert.equal(await page.getByRole('button', { name: 'Create draft note' }).isDisabled(), true);
  await screenshotsAtSizes(page, 'supplier-return-refused');
  assert.deepEqual(posts, [], 'nothing is sent for a return past what the bill has');

  await qty.fill('2');
  await page.getByRole('button', { name: 'Create draft note' }).click();
  await page.getByText('Draft debit note made.').waitFor({ timeout: 30000 });
  await page.getByRole('button', { name: 'Issue debit note' }).click({ timeout: 30000 });
  await page.getByRole('button', { name: 'Yes, issue it' }).click();
  await page.getByText(/Debit note .+ issued\./).waitFor({ timeout: 30000 });

  const notes = await call('GET', `/debit-notes?purchaseBillId=${encodeURIComponent(bill.id)}`);
  assert.equal(notes.debitNotes.length, 1);
  assert.equal(notes.debitNotes[0].status, 'ISSUED');
  const owedAfter = (await call('GET', '/purchases/suppliers/ct_shah/statement')).totals.payablePaise;
  assert.equal(owedBefore - owedAfter, notes.debitNotes[0].totalPaise, 'the payable comes down by the note');

  // The suppliers desk reads the same figure.
  await page.getByRole('button', { name: 'Suppliers' }).click();
  await page.getByTestId('supplier-row').filter({ hasText: 'Shah Wholesale Traders' }).click({ timeout: 30000 });
  await page.getByText('Purchase history & payments').waitFor({ timeout: 30000 });
  await page.getByText('Goods returned').first().waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'supplier-statement');
  await page.close();
});
