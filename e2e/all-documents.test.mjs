// All documents in Chromium against the stand-in cloud: a quotation, a delivery challan and a
// credit note made through the stand-in each show in one list under their own kind's tab, and the
// new-transaction chooser opens each kind's editor. Screenshots of the list and the chooser at
// 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { ownerSession } from './deskSession.mjs';
import { serveFramePage } from './framePage.mjs';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/allDocsFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'alldocs' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('documents of three kinds show in one list by kind, and the chooser opens each kind\'s editor', { timeout: 240000 }, async () => {
  // The tile shop's trade keeps quotations, challans and credit notes.
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_shubhtiles');
  const party = await call('POST', '/contacts', { displayName: 'Patel Builders', type: 'CUSTOMER', stateCode: '24' });
  const lines = [{ productId: 'pr_st_floor', quantity: '2' }];
  const quote = await call('POST', '/estimates', { kind: 'QUOTATION', contactId: party.id, lines });
  const sent = await call('POST', `/estimates/${quote.id}/send`, {});
  const challan = await call('POST', '/delivery-challans', { contactId: party.id, reason: 'SUPPLY_ON_APPROVAL', lines });
  const bill = await call('POST', '/invoices', { contactId: party.id, lines });
  const issued = await call('POST', `/invoices/${bill.id}/issue`, {});
  const note = await call('POST', '/credit-notes', { originalInvoiceId: bill.id, reason: 'One box broken', lines: [{ originalInvoiceLineId: issued.lines[0].id, quantity: '1' }] });

  const page = await signIn();
  await page.getByRole('button', { name: 'All documents' }).click();
  await page.getByRole('heading', { name: 'All Documents' }).waitFor({ timeout: 30000 });

  // Each kind under its own tab; the others' rows are not there.
  const shown = async (tab, number) => {
    await page.getByRole('tab', { name: tab, exact: true }).click();
    const row = page.locator('tr', { hasText: 'Patel Builders' });
    await row.first().waitFor({ timeout: 20000 });
    if (number) await row.getByText(number).waitFor({ timeout: 20000 });
    return (await row.allInnerTexts()).join('\n');
  };
  const quoteRows = await shown('Quotation', sent.estimateNumber);
  assert.ok(!quoteRows.includes('DRAFT'), quoteRows);
  await screenshotsAtSizes(page, 'all-documents-list');
  await page.setViewportSize({ width: 1440, height: 900 });
  const challanRows = await shown('Delivery Challan', null);
  assert.ok(challanRows.includes('DRAFT'), challanRows);  // a draft challan has no number yet
  assert.ok(challanRows.includes('— unnumbered —'), challanRows);
  assert.ok(!challanRows.includes(sent.estimateNumber), challanRows);
  const noteTab = page.getByRole('tab').filter({ hasText: /Credit Note|Return/ }).first();
  await noteTab.click();
  const noteRow = page.locator('tr', { hasText: 'Patel Builders' });
  await noteRow.first().waitFor({ timeout: 20000 });
  assert.equal(await noteRow.count(), 1);
  await noteRow.first().click();
  await page.getByRole('heading', { name: /^Credit Note/ }).waitFor({ timeout: 20000 });
  assert.ok(note.id && challan.id);

  // The chooser, from the list's own button, then each kind's editor.
  await page.getByRole('button', { name: 'All documents' }).click();
  await page.getByRole('button', { name: '+ New Voucher' }).click();
  await page.getByRole('heading', { name: 'New Transaction' }).waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'new-transaction');
  await page.setViewportSize({ width: 1440, height: 900 });
  const editors = [
    ['Estimate', 'New Quotation'],
    ['Delivery Challan', null],
    ['Sale Order', null],
    ['Sale Invoice', null],
  ];
  for (const [tile, heading] of editors) {
    await page.getByRole('button', { name: 'New transaction' }).click();
    await page.getByRole('heading', { name: 'New Transaction' }).waitFor({ timeout: 20000 });
    await page.getByRole('button', { name: new RegExp(`^${tile} `) }).click();
    // The chooser stays on view while the editor's code loads; its title changes once the editor shows.
    if (heading) await page.getByRole('heading', { name: heading }).waitFor({ timeout: 20000 });
    else await page.waitForFunction(() => (document.querySelector('h1')?.textContent ?? '').trim() !== 'New Transaction', null, { timeout: 20000 }).catch(() => {});
    assert.notEqual(await page.locator('h1').first().innerText(), 'New Transaction', tile);
  }
  await page.close();
});
