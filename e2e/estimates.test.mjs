// An estimate made, sent, accepted and converted from the desk, in Chromium against the stand-in
// cloud: the DRAFT invoice it becomes has the estimate's lines and totals, and the estimate shows
// "Converted". The editor shows the cloud's totals before the save; once sent, the view's bar prints
// and shares it. Screenshots of the editor, the list and the view at 1440 x 900 and 1024 x 600 go to
// e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/estimatesFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'estimates' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('an estimate made on the desk is sent, accepted and becomes a DRAFT invoice with its lines and totals', { timeout: 180000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const read = (path) => call('GET', path);

  const page = await signIn();
  await page.getByRole('button', { name: 'Estimates desk' }).click();
  await page.getByRole('heading', { name: 'Estimates' }).waitFor({ timeout: 30000 });
  await page.getByText('No estimates yet').waitFor({ timeout: 20000 });

  await page.getByRole('button', { name: '+ New Estimate' }).first().click();
  await page.getByRole('heading', { name: 'New Estimate' }).waitFor({ timeout: 20000 });
  await page.getByRole('combobox', { name: 'Search customers' }).fill('Mehta');
  await page.getByRole('option', { name: /Mehta Caterers/ }).click({ timeout: 20000 });
  await page.getByRole('combobox', { name: 'Search items' }).first().fill('Assam');
  await page.getByRole('option', { name: /Assam tea/ }).click({ timeout: 20000 });
  await page.getByRole('textbox', { name: 'Qty' }).first().fill('3');
  await page.getByLabel('Notes').fill('Tea for the wedding');
  // The cloud prices the draft before it is saved: 3 teas at ₹140.00, GST inside.
  await page.getByText('Estimate Summary').waitFor({ timeout: 20000 });
  await page.waitForFunction(() => document.querySelector('[data-testid="doc-total"]')?.textContent?.endsWith('₹420.00'), null, { timeout: 20000 });
  await screenshotsAtSizes(page, 'estimates-editor');
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.getByRole('button', { name: 'Save draft' }).click();

  await page.getByRole('heading', { name: 'Estimate (draft)' }).waitFor({ timeout: 20000 });
  const ask = async (button, yes) => {
    await page.getByRole('button', { name: button, exact: true }).click();
    await page.getByRole('button', { name: yes }).click();
  };
  assert.equal(await page.getByRole('button', { name: 'Print', exact: true }).count(), 0, 'a draft is not printed');
  await ask('Send', 'Yes, send it');
  await page.getByRole('heading', { name: /^Estimate EST\// }).waitFor({ timeout: 20000 });
  // Sent and numbered: its bar prints and shares it, and the print-and-share card stands under the paper.
  await page.locator('.doc-actions').getByRole('button', { name: 'Print', exact: true }).first().waitFor({ timeout: 20000 });
  await page.locator('.doc-actions').getByRole('button', { name: 'Share', exact: true }).first().waitFor();
  await ask('Customer accepted', 'Yes, accepted');
  await page.getByRole('button', { name: 'Convert to invoice' }).waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'estimates-view');
  await page.setViewportSize({ width: 1440, height: 900 });

  const [estimate] = (await read('/estimates?page=1&limit=20')).items;
  assert.equal(estimate.status, 'ACCEPTED');
  await ask('Convert to invoice', 'Yes, make the draft invoice');
  const after = await (async () => {
    const until = Date.now() + 20000;
    for (;;) {
      const e = await read(`/estimates/${estimate.id}`);
      if (e.convertedInvoiceId || Date.now() > until) return e;
      await page.waitForTimeout(200);
    }
  })();
  assert.equal(after.status, 'CONVERTED');
  const bill = await read(`/invoices/${after.convertedInvoiceId}`);
  assert.equal(bill.status, 'DRAFT');
  assert.equal(bill.contactId, 'ct_mehta');
  assert.deepEqual(bill.lines.map((l) => [l.productId, l.quantity, l.unitPricePaise, l.lineTotalPaise]),
    estimate.lines.map((l) => [l.productId, l.quantity, l.unitPricePaise, l.lineTotalPaise]));
  for (const k of ['taxableAmountPaise', 'totalTaxPaise', 'cgstPaise', 'sgstPaise', 'totalPaise']) assert.equal(bill[k], estimate[k], k);

  await page.getByRole('button', { name: 'Estimates desk' }).click();
  const row = page.locator('tr', { hasText: 'Mehta Caterers' });
  await row.getByText('Converted').waitFor({ timeout: 20000 });
  await row.getByRole('button', { name: 'More actions' }).click();
  await page.getByRole('menuitem', { name: 'Open the invoice' }).waitFor({ timeout: 10000 });
  assert.equal(await page.getByRole('menuitem', { name: 'Cancel quotation' }).count(), 0, 'a converted one cannot be cancelled');
  await row.getByRole('button', { name: 'More actions' }).click();
  await screenshotsAtSizes(page, 'estimates-list');
  await page.close();
});
