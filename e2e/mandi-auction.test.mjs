// The mandi's auction in Chromium against the stand-in cloud, as a shop owner: a lot of 21.44
// quintal is sold on its page to two buyers, one rate called per quintal and the other per 20 kg
// (mann); each sale's amount, the lot's value and the farmer's patti agree with the sums worked by
// hand below to the paisa; an advance given on his page and taken back on that patti shows in his
// khata; the cloud then bills each buyer his sale, and each bill's total and the bill numbers on
// the lot's sales agree with the hand sums. Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const SHOP = 'biz_ganesh';
const money = (paise) => `₹${(paise / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

// By hand: 10 quintal at Rs 2,450.50 a quintal is Rs 24,505.00. The other 11.44 quintal at Rs 490.25
// a mann (20 kg) is Rs 2,451.25 a quintal, so Rs 28,042.30. Sale value Rs 52,547.30; commission 2 %
// Rs 1,050.946 → Rs 1,050.95; hamali 12 bags at Rs 5 Rs 60; market fee 1 % Rs 525.473 → Rs 525.47;
// advance taken back Rs 3,000.
const SHAH = 2_450_500;
const MEHTA = 2_804_230;
const GROSS = SHAH + MEHTA;
const NET = GROSS - 105_095 - 6_000 - 52_547 - 300_000;
// Wheat is free of GST, so each buyer's bill is his sale rounded to the rupee as the shop's bills are:
// Shah Rs 24,505.00 as it stands; Mehta Rs 28,042.30 less 30 paise, Rs 28,042.00.
const SHAH_BILL = 2_450_500;
const MEHTA_BILL = 2_804_200;

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/mandiFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'mandi-auction' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a lot sold to two buyers at rates called two ways, and an advance taken back on the patti', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, SHOP);
  const wheat = await call('POST', '/products', { name: 'Lokwan Wheat', unit: 'QTL', hsnCode: '1001', sellingPricePaise: 0, isGstExempt: true });
  const farmer = await call('POST', '/contacts', { displayName: 'Suresh Yadav', type: 'VENDOR', phone: '9876500011', billingAddress: { city: 'Sehore' } });
  const shah = await call('POST', '/contacts', { displayName: 'Shah Traders', type: 'CUSTOMER' });
  const mehta = await call('POST', '/contacts', { displayName: 'Mehta & Sons', type: 'CUSTOMER' });
  const lot = await call('POST', '/mandi/lots', { contactId: farmer.id, productId: wheat.id, bags: 12, netQty: '21.44' });
  const page = await signIn();
  const { missing, errors } = watchDesk(page, cloud.apiBase);
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });
  await page.locator('[data-desk="mandi"]').click();
  await page.getByRole('heading', { name: 'Arrivals', level: 1 }).waitFor();
  await page.locator('[name="lot-tag"]').fill(lot.id);
  await page.locator('[name="lot-tag"]').press('Enter');
  await page.getByRole('heading', { name: 'Lot 1 · Lokwan Wheat' }).waitFor();

  const sell = page.locator('form.mandi-sell');
  const sellTo = async (buyer, quantity, bags, rate, unit) => {
    await sell.getByPlaceholder('Search customer by name, phone or GSTIN…').fill(buyer.slice(0, 5));
    await page.getByRole('option', { name: new RegExp(buyer) }).click();
    await sell.locator('[name="sale-qty"]').fill(quantity);
    await sell.locator('[name="sale-bags"]').fill(bags);
    await sell.locator('[name="sale-rate"]').fill(rate);
    await sell.locator('[name="sale-rate-unit"]').selectOption(unit);
    await sell.getByRole('button', { name: 'Save sale' }).click();
  };
  // The quantity left and the bags left are offered first.
  assert.equal(await sell.locator('[name="sale-qty"]').inputValue(), '21.44');
  assert.equal(await sell.locator('[name="sale-bags"]').inputValue(), '12');
  await sellTo('Shah Traders', '10', '5', '2450.50', 'QTL');
  await page.getByText(`Sold 10 QTL to Shah Traders for ${money(SHAH)}.`).waitFor({ timeout: 20000 });
  await until('the panel offers what is left', async () => (await sell.locator('[name="sale-qty"]').inputValue()) === '11.44', 10000);
  assert.equal(await sell.locator('[name="sale-bags"]').inputValue(), '7');
  await screenshotsAtSizes(page, 'mandi-auction-sell');
  await sellTo('Mehta & Sons', '11.44', '7', '490.25', 'KG20');
  await page.getByText(`Sold 11.44 QTL to Mehta & Sons for ${money(MEHTA)}.`).waitFor({ timeout: 20000 });
  await page.locator('form.mandi-sell').waitFor({ state: 'detached' });   // nothing left to sell

  const rows = page.locator('table.mandi-sales tbody tr');
  await until('both sales are listed', async () => (await rows.count()) === 2, 10000);
  const shown = await rows.evaluateAll((trs) => trs.map((tr) => [tr.children[1].textContent, Number(tr.querySelector('[data-amount]').dataset.amount)]));
  assert.deepEqual(shown.sort(), [['Mehta & Sons', MEHTA], ['Shah Traders', SHAH]]);
  await page.getByText('₹490.25 per 20 kg (mann)').waitFor();
  await page.getByText('₹2,451.25 / QTL').waitFor();
  assert.equal(await page.locator('[data-figure="Sale value"]').innerText(), money(GROSS));
  await rows.first().scrollIntoViewIfNeeded();
  await screenshotsAtSizes(page, 'mandi-auction-sales');
  const sold = await call('GET', `/mandi/lots/${lot.id}`);
  assert.equal(sold.status, 'SOLD');
  assert.deepEqual(sold.salesList.map((s) => [s.buyerName, s.amountPaise, s.ratePaise, s.rateUnit, s.rateTypedPaise]).sort(),
    [['Mehta & Sons', MEHTA, 245125, 'KG20', 49025], ['Shah Traders', SHAH, 245050, 'QTL', 245050]]);

  // The advance is given on his page, then taken back on the patti of this lot.
  await page.getByRole('button', { name: "Farmer's page" }).click();
  await page.getByRole('heading', { name: 'Suresh Yadav' }).waitFor();
  await page.getByText('No bank or UPI details saved for him yet.').waitFor();
  await page.locator('[name="advance-amount"]').fill('3000');
  await page.locator('[name="advance-notes"]').fill('Seed money');
  await page.getByRole('button', { name: 'Record the advance' }).click();
  await page.locator('[data-figure="Advance left to recover"]').getByText(money(300_000)).waitFor({ timeout: 20000 });
  assert.equal(await page.locator('[name="advance-notes"]').inputValue(), '');
  await page.getByText(/ADV\/1 · Seed money/).waitFor();
  await page.getByRole('button', { name: '+ Make a patti' }).click();
  await page.getByRole('heading', { name: 'Patti for Suresh Yadav' }).waitFor();
  await page.locator('[name="advance"]').fill('3000');
  const netCell = page.locator('.patti-figures [data-figure="Net to farmer"]');
  await until('the preview nets the patti', async () => (await netCell.count()) && (await netCell.innerText()) === money(NET), 20000);
  await page.getByRole('button', { name: 'Make the patti' }).click();
  await page.getByRole('heading', { name: 'Patti P/1' }).waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: "Farmer's page" }).click();
  await page.getByText('His khata').waitFor();

  const khata = page.locator('table.farmer-khata tbody tr');
  const entries = await khata.evaluateAll((trs) => trs.map((tr) => [tr.dataset.kind, Number(tr.querySelector('[data-amount]').dataset.amount), Number(tr.querySelector('[data-balance]').dataset.balance)]));
  assert.deepEqual(entries, [['ADVANCE', -300_000, -300_000], ['PATTI', NET + 300_000, NET]]);
  assert.equal(await page.locator('[data-figure="His whole account: you owe him"]').innerText(), money(NET));
  assert.equal(await page.locator('[data-figure="Advance recovered"]').innerText(), money(300_000));
  assert.equal(await page.locator('[data-figure="Advance left to recover"]').innerText(), money(0));
  assert.equal(await page.locator('[data-figure="Still to pay on pattis"]').innerText(), money(NET));
  await page.getByText('− ₹3,000.00').first().waitFor();
  await page.getByRole('button', { name: 'Voucher' }).click();
  await page.getByLabel('Language of this voucher').waitFor();
  await screenshotsAtSizes(page, 'mandi-farmer-advances');
  await khata.first().scrollIntoViewIfNeeded();
  await screenshotsAtSizes(page, 'mandi-farmer-khata');
  const { items: [patti] } = await call('GET', '/mandi/pattis');
  assert.equal(patti.netPaise, NET);
  assert.equal(patti.grossPaise, GROSS);

  // Later the cloud bills each buyer his sales; issued, each bill's number shows on the lot's sales.
  const numbers = {};
  for (const [buyer, total] of [[shah, SHAH_BILL], [mehta, MEHTA_BILL]]) {
    const preview = await call('POST', '/mandi/buyer-bills/preview', { contactId: buyer.id });
    assert.equal(preview.invoice.totalPaise, total);
    const { invoiceId } = await call('POST', '/mandi/buyer-bills', { contactId: buyer.id });
    await call('POST', `/invoices/${invoiceId}/issue`, {});
    const bill = await call('GET', `/invoices/${invoiceId}`);
    assert.equal(bill.totalPaise, total, `${buyer.displayName}'s bill`);
    assert.deepEqual(bill.lines.map((l) => [l.hsnCode, l.quantity, l.unit, l.taxableAmountPaise]),
      [['1001', buyer === shah ? '10' : '11.44', 'QTL', buyer === shah ? SHAH : MEHTA]]);
    numbers[buyer.displayName] = bill.invoiceNumber;
  }
  assert.notEqual(numbers['Shah Traders'], numbers['Mehta & Sons']);
  await page.locator('[data-desk="mandi"]').click();
  await page.getByRole('heading', { name: 'Arrivals', level: 1 }).waitFor();
  await page.locator('[name="lot-tag"]').fill(lot.id);
  await page.locator('[name="lot-tag"]').press('Enter');
  await page.getByRole('heading', { name: 'Lot 1 · Lokwan Wheat' }).waitFor();
  await until('both sales are listed', async () => (await rows.count()) === 2, 10000);
  const bills = await rows.evaluateAll((trs) => trs.map((tr) => [tr.children[1].textContent, tr.querySelector('button.btn.link')?.textContent ?? null]));
  assert.deepEqual(bills.sort(), [['Mehta & Sons', numbers['Mehta & Sons']], ['Shah Traders', numbers['Shah Traders']]]);
  await rows.first().scrollIntoViewIfNeeded();
  await screenshotsAtSizes(page, 'mandi-auction-billed');

  assert.deepEqual(missing, [], 'every call the desk made is served');
  assert.deepEqual(errors, []);
});
