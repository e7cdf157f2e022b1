// The mandi desk in Chromium against the stand-in cloud, as a shop owner: a farmer added from the
// arrival form while the browser is offline reaches the cloud once when the line returns; his
// arrival of 12 bags of wheat at 500 g tare on a gross of 21.5 quintal nets 21.44 on the form and in
// the cloud; after the auction sale, a patti with two deductions and the whole advance taken back is
// made, the bank transfer file carries its net to the paisa, the farmer's page owes him the same,
// and paying it clears both. Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/.
// Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const SHOP = 'biz_ganesh';
const money = (paise) => `₹${(paise / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

// By hand: 21.44 quintal at Rs 2,500.50 is Rs 53,610.72. Commission 2 % Rs 1,072.21; hamali 12 bags at
// Rs 5 Rs 60; market fee 1 % Rs 536.11; dalali 0.5 % Rs 268.05; unloading Rs 120; advance Rs 3,000.
const GROSS = 5_361_072;
const NET = GROSS - 107_221 - 6_000 - 53_611 - 26_805 - 12_000 - 300_000;

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/mandiFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'mandi' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('an offline farmer, his arrival with tare, and a patti paid to the paisa', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, SHOP);
  const wheat = await call('POST', '/products', { name: 'Desi Wheat', unit: 'QTL', hsnCode: '1001', sellingPricePaise: 0 });
  const page = await signIn();
  const { missing, errors } = watchDesk(page, cloud.apiBase);
  page.on('dialog', (d) => { void d.dismiss(); });
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });
  await page.locator('[data-desk="mandi"]').click();
  await page.getByRole('heading', { name: 'Arrivals', level: 1 }).waitFor();
  await page.getByText(/No arrivals on/).waitFor();
  await screenshotsAtSizes(page, 'mandi-arrivals-empty');
  await page.getByRole('button', { name: '+ New arrival' }).first().click();
  await page.getByRole('heading', { name: 'New arrival' }).waitFor();

  // Offline: the farmer is made on this computer, without his account number.
  await browser.context.setOffline(true);
  const farmerBox = page.getByPlaceholder('Search supplier by name, phone or GSTIN…');
  await farmerBox.fill('Ramesh Patel');
  await page.getByRole('button', { name: '+ Add “Ramesh Patel” as a new supplier' }).click();
  const form = page.getByRole('dialog', { name: 'New farmer' });
  await form.waitFor();
  assert.equal(await form.locator('[name="farmer-account"]').isDisabled(), true);
  await form.getByText('Add the account number when you are online.').waitFor();
  await form.locator('[name="farmer-village"]').fill('Rampur');
  await form.locator('[name="farmer-ifsc"]').fill('sbin0001234');
  assert.equal(await form.locator('[name="farmer-ifsc"]').inputValue(), 'SBIN0001234');
  await form.locator('[name="farmer-holder"]').fill('Ramesh Patel');
  await screenshotsAtSizes(page, 'mandi-farmer-offline');
  await form.getByRole('button', { name: 'Save' }).click();
  await form.waitFor({ state: 'detached' });
  await page.locator('.mandi-chip').getByText('Ramesh Patel').waitFor();

  // Back online, the sync sends him once.
  await browser.context.setOffline(false);
  const farmers = await until('the farmer reaches the cloud', async () => {
    const list = await call('GET', '/contacts?search=Ramesh%20Patel&page=1&limit=20');
    const rows = (list.items ?? list).filter((c) => c.displayName === 'Ramesh Patel');
    return rows.length ? rows : null;
  }, 60000);
  assert.equal(farmers.length, 1);
  const farmer = farmers[0];
  assert.equal(farmer.type, 'VENDOR');
  assert.equal(farmer.payoutIfsc, 'SBIN0001234');
  await call('PUT', `/contacts/${farmer.id}/payout-account`, { accountNumber: '123456789012' });

  // His arrival: 12 bags at 500 g a bag on 21.5 quintal gross nets 21.44.
  await page.getByPlaceholder('Wheat, onion, cotton…').fill('Desi');
  await page.getByRole('option', { name: /Desi Wheat/ }).click();
  await page.getByText('weighed and sold in QTL').waitFor();
  await page.locator('[name="bags"]').fill('12');
  await page.locator('[name="gross"]').fill('21.5');
  await page.locator('[name="tare"]').fill('500');
  await page.getByText('Bags weigh 0.06 QTL: the net is worked out for you').waitFor();
  assert.equal(await page.locator('[name="net"]').inputValue(), '21.44');
  await screenshotsAtSizes(page, 'mandi-arrival-form');
  await page.getByRole('button', { name: 'Save lot' }).click();
  await page.getByRole('heading', { name: 'Lot 1 · Desi Wheat' }).waitFor({ timeout: 20000 });
  const lots = await call('GET', `/mandi/lots?contactId=${farmer.id}`);
  assert.equal(lots.items.length, 1);
  const lot = lots.items[0];
  assert.equal(lot.netQty, '21.44');
  assert.equal(lot.bardanaQty, '0.06');
  assert.equal(lot.productId, wheat.id);
  // Quantities show with three decimals: the cloud's 21.44 is 21.440 on the page.
  assert.equal(await page.locator('[data-figure="Net weight"]').innerText(), `${Number(lot.netQty).toFixed(3)} QTL`);
  await page.locator('svg.lot-qr').waitFor();
  await screenshotsAtSizes(page, 'mandi-lot-page');

  // The tag box opens the lot from its scanned link, written in capitals.
  await page.getByRole('button', { name: 'All arrivals' }).click();
  await page.locator('[name="lot-tag"]').fill(`QUORVEL://MANDI/LOT/${lot.id.toUpperCase()}`);
  await page.locator('[name="lot-tag"]').press('Enter');
  await page.getByRole('heading', { name: 'Lot 1 · Desi Wheat' }).waitFor();

  // The auction sale and the advance are other screens' work: made here through the cloud.
  const shah = await call('POST', '/contacts', { displayName: 'Shah Traders', type: 'CUSTOMER' });
  await call('POST', `/mandi/lots/${lot.id}/sales`, { contactId: shah.id, quantity: '21.44', ratePaise: 250050 });
  await call('POST', `/mandi/farmers/${farmer.id}/advance`, { amountPaise: 300000 });
  await page.getByRole('button', { name: "Farmer's page" }).click();
  await page.getByRole('button', { name: '+ Make a patti' }).click();
  await page.getByRole('heading', { name: 'Patti for Ramesh Patel' }).waitFor();
  await page.getByRole('button', { name: '+ Dalali (brokerage)' }).click();
  await page.locator('.deduction-row').nth(0).getByLabel('Percent of the sale value').fill('0.5');
  await page.getByRole('button', { name: '+ Other deduction' }).click();
  await page.locator('.deduction-row').nth(1).getByLabel('For what').fill('Unloading');
  await page.locator('.deduction-row').nth(1).getByLabel('Amount (₹)').fill('120');
  await page.locator('[name="advance"]').fill('3,000');
  const netCell = page.locator('.patti-figures [data-figure="Net to farmer"]');
  await until('the preview nets the patti', async () => (await netCell.count()) && (await netCell.innerText()) === money(NET), 20000);
  assert.equal(await page.locator('.patti-figures [data-figure="Sale value"]').innerText(), money(GROSS));
  await screenshotsAtSizes(page, 'mandi-new-patti');
  await page.getByRole('button', { name: 'Make the patti' }).click();
  await page.getByRole('heading', { name: 'Patti P/1' }).waitFor({ timeout: 20000 });
  await page.locator('.patti-figures [data-figure="Still to pay"]').getByText(money(NET)).waitFor();
  await screenshotsAtSizes(page, 'mandi-patti-page');

  // The bank file and the farmer's balance agree with the patti to the paisa.
  await page.getByRole('button', { name: 'All pattis' }).click();
  await page.getByText('Pay the farmers').waitFor();
  await screenshotsAtSizes(page, 'mandi-pattis');
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Download bank transfer file' }).click()]);
  assert.match(download.suggestedFilename(), /^farmer-bank-transfer-\d{4}-\d{2}-\d{2}\.csv$/);
  const rows = readFileSync(await download.path(), 'utf8').trim().split('\r\n');
  assert.equal(rows[0], 'Beneficiary name,Account number,IFSC,Amount,Patti number,Narration');
  assert.deepEqual(rows.slice(1), [`Ramesh Patel,123456789012,SBIN0001234,${(NET / 100).toFixed(2)},P/1,Patti P/1`]);
  const before = await call('GET', `/mandi/farmers/${farmer.id}`);
  assert.equal(before.balancePaise, NET);
  assert.equal(before.advanceLeftPaise, 0);
  await page.getByRole('cell', { name: /P\/1/ }).click();
  await page.getByRole('button', { name: "Farmer's page" }).click();
  await page.locator('[data-figure="His whole account: you owe him"]').getByText(money(NET)).waitFor();

  const { items: [patti] } = await call('GET', '/mandi/pattis');
  await page.getByRole('button', { name: 'All pattis' }).click();
  await page.getByRole('cell', { name: /P\/1/ }).click();
  await page.getByRole('heading', { name: 'Patti P/1' }).waitFor();
  assert.equal(await page.locator('[name="pay-amount"]').inputValue(), (NET / 100).toFixed(2));
  await page.getByRole('button', { name: 'Record the payment' }).click();
  await page.getByText('Payments to the farmer').waitFor({ timeout: 20000 });
  const paid = await call('GET', `/mandi/pattis/${patti.id}`);
  assert.equal(paid.duePaise, 0);
  assert.equal(paid.paidPaise, NET);
  assert.equal((await call('GET', `/mandi/farmers/${farmer.id}`)).balancePaise, 0);

  assert.deepEqual(missing, [], 'every call the desk made is served');
  assert.deepEqual(errors, []);
});
