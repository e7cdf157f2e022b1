// A debit note raised on an issued bill from the bill's menu, in Chromium against the stand-in
// cloud, for a tile shop (a trade that makes debit notes): 2 bags of adhesive billed ₹12.30 short
// each. The note carries the extra's GST at the line's 18%, and once it is issued the bill owes
// that much more. Screenshots of the form at 1440 x 900 and
// 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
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
  web = await serveFramePage({ frame: join(ROOT, 'e2e/debitNotesFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'debit-notes' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a debit note on an issued bill adds its extra and GST to what the bill owes', { timeout: 180000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_shubhtiles');
  const buyer = await call('POST', '/contacts', { displayName: 'Patel Builders', type: 'CUSTOMER', stateCode: '24' });
  const draft = await call('POST', '/invoices', { contactId: buyer.id, lines: [{ productId: 'pr_st_adhesive', quantity: '2' }, { productId: 'pr_st_floor', quantity: '3' }] });
  const bill = await call('POST', `/invoices/${draft.id}/issue`, {});

  const page = await signIn();
  await page.getByRole('button', { name: 'Open the bill' }).waitFor({ timeout: 30000 });
  await page.evaluate((id) => window.localStorage.setItem('e2e-bill', id), bill.id);
  await page.getByRole('button', { name: 'Open the bill' }).click();
  await page.getByText(bill.invoiceNumber).first().waitFor({ timeout: 30000 });
  await page.getByRole('button', { name: 'More actions' }).first().click();
  await page.getByRole('menuitem', { name: 'Charge more (debit note)' }).click();

  await page.getByRole('heading', { name: 'Charge more — Debit Note' }).waitFor({ timeout: 20000 });
  const extra = page.getByLabel('Extra per unit for Tile adhesive 20 kg bag');
  await extra.waitFor({ timeout: 20000 });
  await page.getByLabel(/^Reason/).fill('Rate billed short');
  await extra.fill('12.30');
  await page.getByText('The extra per unit is before GST', { exact: false }).waitFor();
  assert.equal(await page.locator('.doc-head .pill').count(), 0, 'a new note has no status until it is made');
  await screenshotsAtSizes(page, 'debit-note-form');
  await page.getByRole('button', { name: 'Create draft note' }).click();

  const row = page.getByTestId('debit-note-row');
  await row.getByRole('button', { name: 'Issue debit note' }).click({ timeout: 20000 });
  await page.getByText('This adds').waitFor({ timeout: 20000 });
  assert.match(await page.getByRole('alert').first().textContent(), /₹29\.03 to what Patel Builders owes\./);
  await page.getByRole('button', { name: 'Yes, issue it' }).click();
  await page.getByText(/^Debit note DN\/.+ issued\.$/).waitFor({ timeout: 20000 });
  // The note shows the status the cloud answers: issued, with no draft's actions left.
  await row.getByText('Issued', { exact: true }).waitFor({ timeout: 20000 });
  assert.equal(await row.getByRole('button', { name: 'Issue debit note' }).count(), 0);
  assert.equal(await page.getByText('DRAFT', { exact: true }).count(), 0);
  await row.getByRole('button', { name: 'Edit' }).click();
  await page.locator('.doc-head .pill').filter({ hasText: 'Issued' }).waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'debit-note-issued');

  const { items } = await call('GET', `/sales-debit-notes?originalInvoiceId=${encodeURIComponent(bill.id)}`);
  assert.equal(items.length, 1);
  const note = items[0];
  assert.equal(note.status, 'ISSUED');
  assert.equal(note.taxableAmountPaise, 2460);
  assert.equal(note.totalTaxPaise, 443, 'the extra is taxed at the line\'s 18%');
  assert.deepEqual([note.cgstPaise, note.sgstPaise, note.igstPaise], [222, 221, 0]);
  assert.equal(note.totalPaise, 2903);
  const after = await until('the bill owing more', async () => {
    const b = await call('GET', `/invoices/${bill.id}`);
    return b.balanceDuePaise !== bill.balanceDuePaise ? b : null;
  }, 20000);
  assert.equal(after.balanceDuePaise, bill.balanceDuePaise + note.totalPaise);
  await page.close();
});
