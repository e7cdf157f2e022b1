// An estimate made, sent, accepted and converted from the desk, in Chromium against the stand-in
// cloud: the DRAFT invoice it becomes has the estimate's lines (one with a rupee discount, one a
// service) and totals, and the estimate shows "Converted". The editor shows the cloud's totals
// before the save; once sent, the view's bar prints and shares it. A contractor's accepted
// quotation is made into a project after its question. Screenshots of the editor, the list and the
// view at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until } from './lib.mjs';
import { DEVCLOUD_SEED, startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

let work; let cloud; let web; let browser;
before(async () => {
  // The tile shop works as a contractor here, with a client to quote.
  work = mkdtempSync(join(tmpdir(), 'palvento-e2e-estimates-'));
  const seed = JSON.parse(readFileSync(DEVCLOUD_SEED, 'utf8'));
  const tiles = seed.businesses.find((b) => b.id === 'biz_shubhtiles');
  tiles.industryType = 'contractor';
  tiles.contacts.push({ id: 'ct_st_shah', displayName: 'Shah Builders', type: 'CUSTOMER', gstin: null, stateCode: tiles.stateCode ?? '24', phone: '9898022233' });
  const seedFile = join(work, 'seed.json');
  writeFileSync(seedFile, JSON.stringify(seed));
  cloud = await startDevcloud({ port: await freePort(), seed: seedFile });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/estimatesFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'estimates' });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close(); web?.stop(); await cloud?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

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
  await page.getByLabel('Quantity of Assam tea 250 g').fill('3');
  await page.getByLabel('Notes').fill('Tea for the wedding');
  // The cloud prices the draft before it is saved: 3 teas at ₹140.00, GST inside.
  await page.getByText('Estimate Summary').waitFor({ timeout: 20000 });
  await page.waitForFunction(() => document.querySelector('[data-testid="doc-total"]')?.textContent?.endsWith('₹420.00'), null, { timeout: 20000 });
  // ₹20 off the teas, and the shop's home delivery as a service line at its ₹30 and 18% GST; the
  // bill is rounded to the rupee.
  await page.getByLabel('Discount ₹ of Assam tea 250 g').fill('20');
  await page.getByRole('combobox', { name: 'Search items' }).last().fill('delivery');
  await page.getByRole('option', { name: /Home delivery/ }).click({ timeout: 20000 });
  await page.getByLabel('Quantity of Home delivery').waitFor({ timeout: 20000 });
  await page.waitForFunction(() => document.querySelector('[data-testid="doc-total"]')?.textContent?.endsWith('₹435.00'), null, { timeout: 20000 });
  assert.deepEqual(await page.getByTestId('line-amount').allTextContents(), ['₹400.00', '₹35.40']);
  await screenshotsAtSizes(page, 'estimates-editor');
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
  assert.deepEqual(estimate.lines.map((l) => [l.productId ?? l.serviceItemId, l.quantity, l.flatDiscountPaise ?? 0]),
    [['pr_tea', '3', 2000], ['sv_delivery', '1', 0]]);
  assert.equal(estimate.totalPaise, 43500);
  assert.deepEqual(bill.lines.map((l) => [l.productId, l.serviceItemId, l.quantity, l.unitPricePaise, l.lineTotalPaise]),
    estimate.lines.map((l) => [l.productId, l.serviceItemId, l.quantity, l.unitPricePaise, l.lineTotalPaise]));
  for (const k of ['taxableAmountPaise', 'totalTaxPaise', 'cgstPaise', 'sgstPaise', 'totalPaise']) assert.equal(bill[k], estimate[k], k);

  // The desk moves to the new invoice once it has it; the list is opened after that, not before.
  await page.getByRole('heading', { name: /^Estimate EST\// }).waitFor({ state: 'detached', timeout: 20000 });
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

test('a contractor\'s accepted quotation is made into a project after its question, with the quotation\'s lines', { timeout: 180000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_shubhtiles');
  const made = await call('POST', '/estimates', { kind: 'QUOTATION', contactId: 'ct_st_shah', lines: [{ productId: 'pr_st_floor', quantity: '40' }] });
  for (const move of ['send', 'accept']) await call('POST', `/estimates/${made.id}/${move}`, {});

  const page = await signIn();
  await page.getByRole('button', { name: 'Quotations desk' }).click();
  await page.getByRole('heading', { name: 'Quotations' }).waitFor({ timeout: 30000 });
  await page.locator('tr', { hasText: 'Shah Builders' }).getByText('Accepted').click({ timeout: 20000 });
  await page.getByRole('heading', { name: /^Quotation QT/ }).waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: 'Make a project' }).click();
  await page.getByText(/^This makes a project for this client/).waitFor({ timeout: 10000 });
  await screenshotsAtSizes(page, 'estimates-make-project');
  assert.equal((await call('GET', '/contract-projects')).items.length, 0, 'nothing is made before the question is answered');
  await page.getByRole('button', { name: 'Yes, make the project' }).click();

  const [project] = await until('the project is made', async () => {
    const { items } = await call('GET', '/contract-projects');
    return items.length > 0 && items;
  }, 20000);
  const full = await call('GET', `/contract-projects/${project.id}`);
  assert.equal(full.fromEstimateId, made.id);
  assert.equal(full.contactId, 'ct_st_shah');
  assert.deepEqual(full.boq.map((b) => [b.contractQty, b.ratePaise]), made.lines.map((l) => [l.quantity, l.unitPricePaise]));
  // The desk leaves the quotation for the project it made (a screen of its own, not in this build).
  await page.getByRole('button', { name: 'Make a project' }).waitFor({ state: 'detached', timeout: 20000 });
  await page.close();
});
