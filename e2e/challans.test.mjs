// A delivery challan in Chromium against the stand-in cloud: 10 packs of atta sent on approval are
// made in the editor, dispatched (stock goes down by 10), 4 come back (stock up by 4) and the rest
// is billed: the DRAFT invoice holds 6, and converting again is refused. The desk is built around a
// plain frame; screenshots of the editor, the list and the view at 1440 x 900 and 1024 x 600 go to
// e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, LOOK_SIZES, until } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/challansFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'challans' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('10 sent, 4 back, billed: the draft invoice has 6 and converting again is refused', { timeout: 180000 }, async () => {
  const owner = cloud.users.find((u) => u.role === 'owner' && u.shop === 'biz_ganesh');
  const { accessToken } = await cloud.login(owner.email);
  const call = (method, path, body) => cloud.request(method, path, body, accessToken);
  const atta = async () => Number((await call('GET', '/inventory-items/by-product/pr_atta')).body.data.quantityOnHand);
  const start = await atta();

  const page = await browser.context.newPage();
  await page.setViewportSize(LOOK_SIZES[0]);
  await page.goto(web.url);
  await page.getByLabel('Email or mobile number').fill(owner.email);
  await page.getByLabel('Password', { exact: true }).fill(cloud.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByRole('button', { name: 'Challans', exact: true }).click();
  await page.getByText('No challans yet').waitFor({ timeout: 30000 });

  // The editor: customer, one item of 10, saved as a draft.
  await page.getByRole('button', { name: '+ New Challan' }).first().click();
  await page.getByLabel('Search customers').fill('Mehta');
  await page.getByRole('option', { name: /Mehta Caterers/ }).first().click();
  await page.getByLabel('Search items').fill('atta');
  await page.getByRole('option', { name: /Whole wheat atta 5 kg/ }).first().click();
  await page.getByLabel('Quantity of Whole wheat atta 5 kg').fill('10');
  await page.getByLabel('Vehicle number').fill('gj05ab1234');
  await screenshotsAtSizes(page, 'challan-editor');
  await page.getByRole('button', { name: 'Save draft' }).click();
  await page.getByRole('heading', { name: 'Challan (draft)' }).waitFor({ timeout: 30000 });

  await page.getByRole('button', { name: 'Dispatch', exact: true }).click();
  await page.getByRole('button', { name: 'Yes, dispatch' }).click();
  const number = page.getByRole('heading', { name: /^Challan DC\// });
  await number.waitFor({ timeout: 30000 });
  assert.equal(await atta(), start - 10);

  await page.getByRole('button', { name: 'Goods received back' }).click();
  await page.getByLabel('Whole wheat atta 5 kg: came back').fill('4');
  await page.getByLabel('Note (optional)').fill('Four packs came back');
  await page.getByRole('button', { name: 'Yes, the goods are back' }).click();
  await page.locator('.doc-paper').getByText('Came back: 4').waitFor({ timeout: 30000 });
  assert.equal(await atta(), start - 6);
  await screenshotsAtSizes(page, 'challan-view');

  const list = (await call('GET', '/delivery-challans?page=1&limit=20')).body.data.items;
  assert.equal(list.length, 1);
  const id = list[0].id;
  await page.getByRole('button', { name: 'Convert to invoice' }).click();
  await page.getByRole('button', { name: 'Yes, make the draft invoice' }).click();
  await until('the challan is billed', async () => (await call('GET', `/delivery-challans/${id}`)).body.data.invoice?.id, 30000);
  // The desk moves to the new invoice once it has it; the list is opened after that, not before.
  await number.waitFor({ state: 'detached', timeout: 30000 });
  const invoiceId = (await call('GET', `/delivery-challans/${id}`)).body.data.invoice.id;
  const invoice = (await call('GET', `/invoices/${invoiceId}`)).body.data;
  assert.equal(invoice.status, 'DRAFT');
  assert.deepEqual(invoice.lines.map((l) => [l.productId, l.quantity]), [['pr_atta', '6']]);
  assert.equal(await atta(), start - 6);  // billing takes nothing more out

  const again = await call('POST', `/delivery-challans/${id}/convert-to-invoice`, {});
  assert.equal(again.status, 409);
  assert.equal(again.body.details.code, 'CHALLAN_CONVERTED');

  await page.getByRole('button', { name: 'Challans', exact: true }).click();
  const row = page.getByRole('row').filter({ hasText: 'Mehta Caterers' });
  await row.first().waitFor({ timeout: 30000 });
  assert.match(await row.first().textContent(), /DC\/.*Supply on approval.*1.*Dispatched/);
  await screenshotsAtSizes(page, 'challan-list');
  await row.first().click();
  await page.getByRole('button', { name: 'Open the invoice' }).waitFor({ timeout: 30000 });
  await page.close();
});
