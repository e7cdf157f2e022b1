// Supplier bills typed into the purchase bill editor, in Chromium against the stand-in cloud, for
// the kirana. Tea scanned by its barcode and loading charges typed by hand, from a supplier in another
// state: the editor's estimate must be the cloud's total, the reply to the first save is lost on the
// way and the second press records the bill once, and the tea then goes into stock. Three stocked
// items at 5 % and 18 % from that supplier: the IGST the editor shows is the cloud's to the paisa
// (two lines round a half paisa up) and each item's stock rises by its quantity. A transporter's bill
// under reverse charge owes the supplier no GST and keeps the GST as the shop's own to pay. Letters in
// a GST box mark it and hold the save back. Screenshots of the form at 1440 x 900 and 1024 x 600 go
// to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { LOOK_SIZES, ROOT, freePort, launchBrowser, screenshotsAtSizes, until } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/purchaseBillFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'purchase-bill' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a typed purchase bill matches the cloud, survives a lost reply once, and takes the goods into stock', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const page = await signIn();
  await page.getByRole('button', { name: 'New purchase bill' }).click({ timeout: 30000 });
  await page.getByRole('heading', { name: 'New Purchase Bill' }).waitFor({ timeout: 30000 });

  // A supplier in Maharashtra: the GST is IGST.
  const search = page.getByRole('combobox', { name: 'Search suppliers' });
  await search.fill('Deccan');
  await page.getByRole('option', { name: /Deccan Foods/ }).click({ timeout: 30000 });
  await page.getByTestId('pb-supplier-name').filter({ hasText: 'Deccan Foods Pvt Ltd' }).waitFor();
  assert.equal(await page.getByLabel('Supplier GSTIN').inputValue(), '27AADCD9033F1ZR');
  await page.getByLabel('Supplier bill no.').fill('DF/2026/118');

  // The tea by its barcode, once the shop's items are on this computer.
  const code = page.getByLabel('Scan barcode');
  await until('the tea found by its code', async () => {
    await code.fill('8901030865279');
    await code.press('Enter');
    return (await page.getByTestId('line-info').count()) > 0;
  }, 60000);
  const qty = page.getByLabel('Qty');
  await qty.first().fill('10');
  await page.getByLabel('Unit cost (₹) *').first().fill('100');
  await page.getByLabel('GST rate (%)').first().press('Enter');
  // Enter went on to a new line's item search.
  await until('a second line', async () => (await page.getByTestId('purchase-line').count()) === 2);
  await page.getByLabel('Description').nth(1).fill('Loading charges');
  await page.getByLabel('Unit cost (₹) *').nth(1).fill('150');
  await page.getByLabel('GST rate (%)').nth(1).fill('18');
  // 10 × 100 at 5 % = 1,050; 150 at 18 % = 177.
  await page.getByTestId('pb-estimate').filter({ hasText: '₹1,227.00' }).waitFor({ timeout: 10000 });
  await page.getByText('IGST (estimate)').waitFor();
  await screenshotsAtSizes(page, 'purchase-bill-form');

  // The replies to the first save never arrive, however often the page asks again: the bill is in the cloud.
  await cloud.control('dropReplies', { count: 20, pathEnds: '/purchases/bills' });
  const save = page.getByRole('button', { name: 'Save bill' });
  await save.click();
  await page.getByRole('alert').filter({ hasText: 'Saving needs the internet' }).waitFor({ timeout: 90000 });
  await cloud.control('reset');
  // Pressed again once the connection is back: the same key, so the cloud answers with the bill it kept.
  await until('the save button back', async () => save.isEnabled(), 60000);
  await save.click();
  await page.getByText('Bill saved').waitFor({ timeout: 60000 });

  const { items } = await call('GET', '/purchases/bills?page=1&limit=20');
  const mine = items.filter((b) => b.billNumber === 'DF/2026/118');
  assert.equal(mine.length, 1, 'the bill is recorded once');
  const bill = await call('GET', `/purchases/bills/${encodeURIComponent(mine[0].id)}`);
  assert.equal(bill.totalPaise, 122700, "the editor's estimate is the cloud's total");
  assert.equal(bill.inputGstPaise, 7700);
  assert.equal(bill.igstPaise, 7700);
  assert.equal(bill.lines.length, 2);
  assert.equal(bill.lines[0].productId, 'pr_tea');
  await page.getByText('₹1,227.00 to Deccan Foods Pvt Ltd on bill DF/2026/118 · ₹1,227.00 still to pay').waitFor();
  await screenshotsAtSizes(page, 'purchase-bill-saved');

  await page.getByRole('button', { name: 'Yes, add to stock' }).click();
  await page.getByText('Booked into stock.').waitFor({ timeout: 30000 });
  const received = await call('GET', `/purchases/bills/${encodeURIComponent(bill.id)}`);
  assert.ok(received.receivedAt, 'the goods are taken in');
  await page.close();
});

// At each size with the given part of the page in view (the small window shows the header first).
async function shotsWith(page, name, part) {
  for (const size of LOOK_SIZES) {
    await page.setViewportSize(size);
    await part.scrollIntoViewIfNeeded();
    await screenshotsAtSizes(page, name, [size]);
  }
  await page.setViewportSize(LOOK_SIZES[0]);
}

const paiseOf = (text) => Math.round(Number(text.replace(/[^0-9.]/g, '')) * 100);
const onHand = async (call, productId) => Number((await call('GET', `/inventory-items/by-product/${encodeURIComponent(productId)}`)).quantityOnHand);

async function newBill(signIn) {
  const page = await signIn();
  await page.getByRole('button', { name: 'New purchase bill' }).click({ timeout: 30000 });
  await page.getByRole('heading', { name: 'New Purchase Bill' }).waitFor({ timeout: 30000 });
  return page;
}

async function pickSupplier(page, typed, name) {
  await page.getByRole('combobox', { name: 'Search suppliers' }).fill(typed);
  await page.getByRole('option', { name: new RegExp(name) }).click({ timeout: 30000 });
  await page.getByTestId('pb-supplier-name').filter({ hasText: name }).waitFor();
}

test('three stocked lines from another state: the IGST shown is the cloud\'s to the paisa and each stock rises by its quantity', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const cleaner = await call('POST', '/products', {
    name: 'Floor cleaner 1 L', hsnCode: '3402', unit: 'PCS', sellingPricePaise: 9900, purchasePricePaise: 7000, defaultGstRateBps: 1800, priceIncludesTax: true,
  });
  // Tea at 5 %, detergent and floor cleaner at 18 %: 1,070.10 at 5 % is 53.505 and 1,085.25 at 18 % is 195.345, both rounded up.
  const bought = [
    { id: 'pr_tea', search: 'Assam', name: 'Assam tea 250 g', qty: '9', cost: '118.90' },
    { id: 'pr_detergent', search: 'Detergent', name: 'Detergent powder 1 kg', qty: '6', cost: '98.45' },
    { id: cleaner.id, search: 'Floor', name: 'Floor cleaner 1 L', qty: '15', cost: '72.35' },
  ];
  const before = await Promise.all(bought.map((b) => onHand(call, b.id)));

  const page = await newBill(signIn);
  await pickSupplier(page, 'Deccan', 'Deccan Foods Pvt Ltd');
  await page.getByLabel('Supplier bill no.').fill('DF/2026/131');
  const lines = page.getByTestId('purchase-line');
  for (const [i, b] of bought.entries()) {
    if (i > 0) await page.getByRole('button', { name: '+ Add item' }).click();
    await until(`line ${i + 1}`, async () => (await lines.count()) === i + 1);
    // The new line's search is the only one left: picked lines show the item instead.
    await until(`${b.name} offered`, async () => {
      await lines.nth(i).getByRole('combobox', { name: 'Search items' }).fill(b.search);
      return (await page.getByRole('option', { name: new RegExp(b.name) }).count()) > 0;
    }, 60000);
    await page.getByRole('option', { name: new RegExp(b.name) }).first().click();
    await lines.nth(i).getByText(b.name, { exact: true }).waitFor();
    await lines.nth(i).getByLabel('Qty').fill(b.qty);
    await lines.nth(i).getByLabel('Unit cost (₹) *').fill(b.cost);
  }
  // The GST boxes stay blank: each line takes its item's own rate.
  assert.deepEqual(await page.getByLabel('GST rate (%)').evaluateAll((els) => els.map((e) => [e.value, e.placeholder])), [['', '5'], ['', '18'], ['', '18']]);
  assert.deepEqual(await page.getByTestId('line-amount').allTextContents(), ['₹1,123.61', '₹697.03', '₹1,280.60']);
  await page.getByTestId('pb-estimate').filter({ hasText: '₹3,101.24' }).waitFor({ timeout: 10000 });
  const igstRow = page.locator('.sum-row').filter({ hasText: 'IGST (estimate)' });
  const shownIgst = paiseOf(await igstRow.locator('.num').textContent());
  assert.equal(shownIgst, 35519, 'the editor shows 53.51 + 106.33 + 195.35 of IGST');
  assert.equal(await page.locator('.sum-row').filter({ hasText: 'CGST + SGST' }).count(), 0);
  await shotsWith(page, 'purchase-bill-three-lines', page.locator('.pb-lines'));

  await page.getByRole('button', { name: 'Save bill' }).click();
  await page.getByText('Bill saved').waitFor({ timeout: 60000 });
  const [row] = (await call('GET', '/purchases/bills?page=1&limit=20')).items.filter((b) => b.billNumber === 'DF/2026/131');
  const bill = await call('GET', `/purchases/bills/${encodeURIComponent(row.id)}`);
  assert.equal(bill.igstPaise, shownIgst, "the cloud's IGST is the one the editor showed");
  assert.deepEqual([bill.supplyType, bill.cgstPaise, bill.sgstPaise, bill.inputGstPaise, bill.subtotalPaise, bill.totalPaise],
    ['INTER_STATE', 0, 0, 35519, 274605, 310124]);
  assert.deepEqual(bill.lines.map((l) => [l.productId, l.quantity, l.unitCostPaise, l.gstRateBps, l.igstPaise]), [
    ['pr_tea', '9', 11890, 500, 5351], ['pr_detergent', '6', 9845, 1800, 10633], [cleaner.id, '15', 7235, 1800, 19535],
  ]);

  const intake = page.getByText('Take these goods into stock?');
  await intake.waitFor();
  await page.getByRole('button', { name: 'Yes, add to stock' }).click();
  await page.getByText('Booked into stock.').waitFor({ timeout: 30000 });
  const after = await Promise.all(bought.map((b) => onHand(call, b.id)));
  assert.deepEqual(after.map((n, i) => n - before[i]), [9, 6, 15], 'each item rose by its quantity');
  await page.close();
});

test('a transporter\'s bill under reverse charge: nothing of the GST is owed to the supplier, the shop owes it itself', { timeout: 180000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const page = await newBill(signIn);
  await pickSupplier(page, 'Shah', 'Shah Wholesale Traders');
  await page.getByLabel('Supplier bill no.').fill('SW/LR/552');
  const line = page.getByTestId('purchase-line').first();
  await line.getByLabel('Description').fill('Goods transport Surat to Anand');
  await line.getByLabel('HSN/SAC').fill('9965');
  await line.getByLabel('Unit cost (₹) *').fill('5000');
  await line.getByLabel('GST rate (%)').fill('5');
  const save = page.getByRole('button', { name: 'Save bill' });
  await page.getByTestId('pb-estimate').filter({ hasText: '₹5,250.00' }).waitFor({ timeout: 10000 });

  await page.getByRole('button', { name: 'Reverse charge (I pay the GST)' }).click();
  const category = page.getByLabel('What did you buy under reverse charge?');
  await category.waitFor();
  assert.equal(await save.isDisabled(), true, 'no category chosen yet');
  await category.selectOption('GTA');
  await page.getByText('The transporter charged no GST and did not print the Annexure III declaration.').waitFor();
  // The supplier is owed the freight alone; the 5 % is the shop's, split as CGST and SGST within Gujarat.
  await page.getByTestId('pb-estimate').filter({ hasText: '₹5,000.00' }).waitFor({ timeout: 10000 });
  const rcRow = page.locator('.sum-row').filter({ hasText: 'GST you pay under reverse charge' });
  assert.equal(await rcRow.locator('.num').textContent(), '₹125.00 + ₹125.00');
  assert.equal(await save.isEnabled(), true);
  await save.click();
  await page.getByText('₹5,000.00 to Shah Wholesale Traders on bill SW/LR/552 · ₹5,000.00 still to pay').waitFor({ timeout: 60000 });

  const [row] = (await call('GET', '/purchases/bills?page=1&limit=20')).items.filter((b) => b.billNumber === 'SW/LR/552');
  const bill = await call('GET', `/purchases/bills/${encodeURIComponent(row.id)}`);
  assert.deepEqual([bill.reverseCharge, bill.rcmCategory, bill.totalPaise, bill.payablePaise, bill.inputGstPaise, bill.reverseChargeGstPaise],
    [true, 'GTA', 500000, 500000, 0, 25000]);
  assert.deepEqual([bill.lines[0].subtotalPaise, bill.lines[0].gstPaise, bill.lines[0].totalPaise], [500000, 25000, 500000]);
  assert.equal(await page.getByText('Take these goods into stock?').count(), 0, 'a service has no goods to take in');
  await page.close();
});

test('letters in a GST box mark the box and keep Save off until a rate is typed', { timeout: 120000 }, async () => {
  const { signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const page = await newBill(signIn);
  await pickSupplier(page, 'Deccan', 'Deccan Foods Pvt Ltd');
  const line = page.getByTestId('purchase-line').first();
  await line.getByLabel('Description').fill('Loading charges');
  await line.getByLabel('Unit cost (₹) *').fill('150');
  const rate = line.getByLabel('GST rate (%)');
  const save = page.getByRole('button', { name: 'Save bill' });
  await rate.fill('18');
  await until('save on with a rate', async () => save.isEnabled());

  await rate.fill('abc');
  await page.getByRole('alert').filter({ hasText: 'A GST rate is a number, like 5 or 18. Letters are not a rate: fix the box marked in red.' }).waitFor();
  assert.equal(await rate.getAttribute('aria-invalid'), 'true');
  assert.match(await rate.getAttribute('class'), /\bbad\b/);
  assert.equal(await save.isDisabled(), true, 'letters hold the save');

  await rate.fill('18');
  await until('the mark gone', async () => (await rate.getAttribute('aria-invalid')) === null);
  assert.equal(await save.isEnabled(), true);
  assert.equal(await page.getByRole('alert').filter({ hasText: 'Letters are not a rate' }).count(), 0);
  await page.close();
});
