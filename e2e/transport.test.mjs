// Lorry receipts in Chromium against the stand-in cloud: 12.345 tonnes at a rate per tonne with two
// charges and an advance are booked while the cloud is away; once it returns the LR is sent and
// numbered on the firm's line, and the cloud's freight and balance equal the form's. It goes on a
// truck sheet, is delivered with a proof photo and billed: the bill's amount is the balance.
// Screenshots of the form, the list and the page at 1440 x 900 and 1024 x 600 go to e2e/artifacts/.
// Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

// An 8 x 8 picture of the signed copy: enough for the photo reader to decode and shrink.
const PHOTO = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEUlEQVR4nGMwSJiAFTEMLQkACmxIAasRElQAAAAASUVORK5CYII=', 'base64');

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/transportFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'transport' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('an LR booked offline syncs on the firm\'s number line with the form\'s freight, is delivered with proof and billed at its balance', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const page = await signIn();
  await page.getByRole('button', { name: 'Lorry receipts', exact: true }).click();
  await page.getByText('No lorry receipts yet').waitFor({ timeout: 30000 });

  await page.getByRole('button', { name: '+ New LR' }).first().click();
  await page.getByRole('heading', { name: 'New lorry receipt' }).waitFor();
  // The consignor's picker comes first; once picked, the consignee's search is the one left.
  const pick = async (text, name) => {
    await page.getByLabel('Search customers').first().fill(text);
    await page.getByRole('option', { name }).first().click();
    await page.getByText(name).first().waitFor();
  };
  await pick('Sunita', /Sunita Desai/);
  await pick('Mehta', /Mehta Caterers/);

  // From here the cloud cannot be reached: the booking waits on this computer.
  await cloud.control('offline', { on: true });
  await page.getByLabel('From', { exact: true }).fill('Ahmedabad');
  await page.getByLabel('To', { exact: true }).fill('Surat');
  await page.getByLabel('Vehicle no.', { exact: true }).fill('gj05ab1234');
  await page.getByLabel('Goods', { exact: true }).fill('Cement, 250 bags');
  await page.getByLabel('Weight (kg)', { exact: true }).fill('12345');
  await page.getByLabel(/^Freight by/).selectOption('TON');
  await page.getByLabel(/^Rate per unit/).fill('2,500');
  await page.getByLabel('Loading charges', { exact: true }).fill('500');
  await page.getByLabel('Other charges', { exact: true }).fill('125.50');
  await page.getByLabel(/^Advance paid at booking/).fill('10,000');
  await page.getByLabel(/^How was the advance paid\?/).selectOption('CASH');
  // 12.345 t at Rs 2,500 a tonne is Rs 30,862.50; with Rs 625.50 of charges and Rs 10,000 paid, Rs 21,488 is left.
  assert.equal(await page.getByTestId('lr-freight').inputValue(), '30862.50');
  const totals = await page.getByTestId('lr-totals').innerText();
  assert.match(totals, /31,488/);
  assert.match(totals, /balance ₹\s?21,488/);
  await screenshotsAtSizes(page, 'lr-form');
  await page.getByRole('button', { name: 'Save LR' }).click();
  await page.getByRole('heading', { name: 'Lorry receipts' }).waitFor({ timeout: 30000 });
  await page.getByText(/waiting to be sent/).first().waitFor({ timeout: 30000 });

  // The connection returns: the queued booking is sent once and numbered by the cloud.
  await cloud.control('reset');
  await page.evaluate(() => window.dispatchEvent(new Event('online')));
  const lrs = await until('the LR reaches the cloud', async () => {
    const items = (await call('GET', '/consignment-notes?page=1&limit=100')).items;
    return items.length ? items : null;
  }, 60000);
  assert.equal(lrs.length, 1);
  const lr = lrs[0];
  assert.match(lr.number, /^LR\/\d{2}-\d{2}\/00001$/);
  assert.equal(lr.freightPaise, 3_086_250);
  assert.equal(lr.chargesPaise, 62_550);
  assert.equal(lr.totalPaise, 3_148_800);
  assert.equal(lr.balancePaise, 2_148_800);
  assert.equal(lr.vehicleNo, 'GJ05AB1234');
  // The next LR of the firm takes the next number of the same line.
  const next = await call('POST', '/consignment-notes', {
    lrDate: lr.lrDate, consignorContactId: 'ct_sunita', consigneeContactId: 'ct_mehta', fromPlace: 'Vapi', toPlace: 'Surat',
    goodsDescription: 'Tiles', freightPaise: 500000, paymentBasis: 'TO_PAY', billTo: 'CONSIGNEE', gstPaidBy: 'CONSIGNEE',
  });
  assert.equal(next.number, lr.number.replace(/00001$/, '00002'));

  // Loaded on the truck: the truck sheet lists it under its vehicle.
  const row = page.getByTestId(`lr-row-${lr.number}`);
  await row.waitFor({ timeout: 30000 });
  await page.getByRole('button', { name: 'Truck sheets', exact: true }).click();
  const truck = page.getByTestId('truck-GJ05AB1234');
  await truck.waitFor({ timeout: 30000 });
  assert.match(await truck.innerText(), new RegExp(lr.number.replace(/\//g, '\\/')));
  await screenshotsAtSizes(page, 'lr-list');

  // Delivered with a photo of the signed copy.
  await row.click();
  await page.getByRole('heading', { name: `LR ${lr.number}` }).waitFor({ timeout: 30000 });
  await page.getByRole('button', { name: 'Mark delivered' }).click();
  await page.getByLabel('Received by (optional)').fill('Mehul Mehta');
  await page.getByTestId('lr-pod-photo').setInputFiles({ name: 'signed.png', mimeType: 'image/png', buffer: PHOTO });
  await page.locator('.lr-pod img').first().waitFor({ timeout: 30000 });
  await page.getByRole('button', { name: 'Yes, it is delivered' }).click();
  await page.getByTestId('lr-pod-card').locator('img').first().waitFor({ timeout: 30000 });
  const delivered = await call('GET', `/consignment-notes/${lr.id}`);
  assert.equal(delivered.status, 'DELIVERED');
  assert.equal(delivered.hasPod, true);
  assert.equal(delivered.deliveryReceiver, 'Mehul Mehta');
  await screenshotsAtSizes(page, 'lr-page');

  // Billed: one draft bill to the consignee for what is still to be paid on the LR.
  await page.getByRole('button', { name: 'Make freight bill' }).click();
  await page.getByRole('button', { name: 'Yes, make the draft bill' }).click();
  const invoiceId = await until('the LR is billed', async () => (await call('GET', `/consignment-notes/${lr.id}`)).invoiceId, 30000);
  const invoice = await call('GET', `/invoices/${invoiceId}`);
  assert.equal(invoice.status, 'DRAFT');
  assert.equal(invoice.contactId, 'ct_mehta');
  assert.equal(invoice.lines.length, 1);
  assert.equal(invoice.lines[0].unitPricePaise, lr.balancePaise);
  // The consignee pays the GST under reverse charge: the bill's amount is the balance itself.
  assert.equal(invoice.totalPaise, lr.balancePaise);
  await page.close();
});
