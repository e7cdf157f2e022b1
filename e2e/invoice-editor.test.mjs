// The invoice editor at the desk, in Chromium against the stand-in cloud on a free port: open it
// from the counter's rail, pick a registered customer in another state, add three lines (one in
// another unit, one from a picked batch, one with a serial), a line discount and a bill discount;
// the preview's totals, IGST and round-off are the cloud's record after saving the draft, and the
// draft reopens with the same lines and totals. Screenshots at 1440 x 900 and 1024 x 600.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from './lib.mjs';
import { openInvoiceEditor, startBuiltStand } from './counterFlow.mjs';

const PIN = '4826';
const EMAIL = 'meera@sanjivani-medical.example';
let stand;
before(async () => { stand = await startBuiltStand(PIN); });
after(async () => { await stand?.stop(); });

async function prepareShop(cloud) {
  const { accessToken: t } = await cloud.login(EMAIL);
  const party = await cloud.request('POST', '/contacts', {
    displayName: 'Ahmedabad Clinic Supplies', type: 'CUSTOMER', gstin: '24ABCPM4821E1Z4', stateCode: '24',
    billingAddress: { line1: '7, Ashram Road', city: 'Ahmedabad', state: 'Gujarat', stateCode: '24', pincode: '380009' },
  }, t);
  assert.equal(party.status, 201, JSON.stringify(party.body));
  const ors = await cloud.request('PATCH', '/products/pr_sj_ors', { unitRates: [{ unit: 'BOX', factor: '10', ratePaise: 20000 }] }, t);
  assert.equal(ors.status, 200, JSON.stringify(ors.body));
  // Discounts and units are the point of this bill: a scheduled medicine takes no discount, and the
  // ORS's only batch has expired by now, so the paracetamol sells unscheduled and the ORS without batches.
  const orsLoose = await cloud.request('PATCH', '/products/pr_sj_ors', { tracksBatches: false }, t);
  assert.equal(orsLoose.status, 200, JSON.stringify(orsLoose.body));
  const para = await cloud.request('PATCH', '/products/pr_sj_paracetamol', { drugSchedule: null }, t);
  assert.equal(para.status, 200, JSON.stringify(para.body));
  const meter = await cloud.request('POST', '/products', {
    name: 'Digital thermometer', hsnCode: '90251990', unit: 'PCS', sellingPricePaise: 24900, defaultGstRateBps: 1800,
    priceIncludesTax: true, tracksSerials: true, openingStock: '5',
  }, t);
  assert.equal(meter.status, 201, JSON.stringify(meter.body));
  // A new item's opening stock goes in as a stock entry: this shop does not sell past zero.
  const stocked = await cloud.request('POST', '/inventory/stock-entries', { direction: 'IN', lines: [{ productId: meter.body.data.id, quantity: '5' }] }, t);
  assert.ok(stocked.status < 300, JSON.stringify(stocked.body));
  const list = async (path) => { const r = await cloud.request('GET', path, undefined, t); return r.body.data.items ?? r.body.data; };
  return { token: t, products: await list('/products?page=1&limit=100'), contacts: await list('/contacts?page=1&limit=100') };
}

async function openEditor(page, shop) {
  const { cloud, web } = stand;
  await openInvoiceEditor(page, { cloud, url: web.url, email: EMAIL, pin: PIN, who: /Meera/, rows: { products: shop.products, contacts: shop.contacts } });
}

test('a desk bill with a unit line, a batch line and a serial line is previewed as the cloud saves it, and reopens the same', { timeout: 180000 }, async () => {
  const { cloud, browser } = stand;
  const shop = await prepareShop(cloud);
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  const previews = [];
  page.on('response', async (r) => {
    if (r.url().endsWith('/invoices/preview') && r.request().method() === 'POST' && r.status() === 200) {
      previews.push({ key: r.request().headers()['idempotency-key'] ?? null, body: (await r.json()).data });
    }
  });
  await openEditor(page, shop);

  // The customer, from the keyboard.
  const party = page.getByRole('combobox', { name: 'Search customers' });
  await party.fill('Ahmedabad');
  await page.getByRole('option', { name: /Ahmedabad Clinic Supplies/ }).waitFor();
  await party.press('Enter');
  await page.getByTestId('inv-customer').filter({ hasText: 'Ahmedabad Clinic Supplies' }).waitFor();

  // Line 1: ORS sold by the box of 10.
  const items = () => page.getByRole('combobox', { name: 'Search items' }).last();
  await items().fill('ORS');
  await page.getByRole('option', { name: /ORS powder/ }).waitFor();
  await items().press('Enter');
  const orsQty = page.getByLabel('Quantity of ORS powder, orange 21 g');
  await assert.doesNotReject(orsQty.waitFor());
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Quantity of ORS powder, orange 21 g', 'a pick moves to its quantity');
  await page.locator('tr[data-line="ORS powder, orange 21 g"] + tr').getByLabel('Sale unit').selectOption('BOX');
  await orsQty.fill('2');
  await orsQty.press('Enter');

  // Line 2: paracetamol from batch PC2407, 10 % off.
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Search items', 'Enter moves on to the next row');
  await page.keyboard.type('Paracetamol');
  await page.getByRole('option', { name: /Paracetamol 650/ }).waitFor();
  await page.keyboard.press('Enter');
  await page.getByLabel('Quantity of Paracetamol 650 mg tablet').fill('3');
  await page.getByLabel('Discount % of Paracetamol 650 mg tablet').fill('10');
  const paraDetail = page.locator('tr[data-line="Paracetamol 650 mg tablet"] + tr');
  await paraDetail.getByRole('button', { name: 'change' }).click();
  await paraDetail.getByRole('button', { name: /PC2407/ }).click();
  await paraDetail.getByText(/Sells from batch PC2407/).waitFor();

  // Line 3: a thermometer with its serial.
  await page.getByLabel('Discount % of Paracetamol 650 mg tablet').press('Enter');
  await page.keyboard.type('thermometer');
  await page.getByRole('option', { name: /Digital thermometer/ }).waitFor();
  await page.keyboard.press('Enter');
  const serials = page.locator('tr[data-line="Digital thermometer"] + tr').getByRole('textbox', { name: /Serial/ });
  await serials.fill('TH-0001');
  await serials.blur();
  await page.getByText('Serial / IMEI: 1 of 1').waitFor();

  await page.getByLabel('Discount on the whole bill', { exact: true }).fill('20');

  // The preview settles on the whole bill: three lines and the bill discount.
  const total = page.getByTestId('doc-total');
  await page.waitForFunction(() => !document.querySelector('.inv-pricing') && document.querySelectorAll('[data-testid="line-amount"]').length === 3
    && [...document.querySelectorAll('[data-testid="line-amount"]')].every((e) => e.textContent !== '—'), null, { timeout: 20000 });
  // The reply's body is read after the page has drawn it.
  for (let i = 0; i < 100 && !(previews.at(-1)?.body.lines.length === 3 && previews.at(-1).body.totals.discountPaise > 2000); i++) await page.waitForTimeout(50);
  const last = previews.at(-1);
  assert.ok(last, 'the preview answered');
  assert.ok(previews.every((p) => p.key === null), 'a preview is never keyed');
  assert.equal(last.body.lines.length, 3);
  assert.equal(last.body.totals.interState, true);
  assert.ok(last.body.totals.igstPaise > 0 && last.body.totals.cgstPaise === 0);
  assert.ok(last.body.totals.discountPaise > 2000, 'the line and bill discounts are both in');
  assert.equal(last.body.lines[0].unitPricePaise, 20000, 'the box sells at its own rate');
  const rupees = (p) => `₹${(p / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;
  await page.waitForFunction((t) => document.querySelector('[data-testid="doc-total"]')?.textContent === t, `Total Payable${rupees(last.body.totals.totalPaise)}`, { timeout: 10000 });
  const shownTotal = await total.textContent();
  assert.equal(shownTotal, `Total Payable${rupees(last.body.totals.totalPaise)}`);
  const shownIgst = await page.locator('.sum-row', { hasText: 'IGST' }).textContent();
  assert.equal(shownIgst, `IGST${rupees(last.body.totals.igstPaise)}`);
  const shownRound = await page.locator('.sum-row', { hasText: 'Round off' }).textContent();
  await page.getByText('Inter-state supply · IGST').waitFor();

  const toTop = () => page.evaluate(() => document.querySelector('.doc-editor')?.scrollIntoView({ block: 'start' }));
  await toTop();
  await screenshot(page, 'invoice-editor-1440');
  await page.setViewportSize({ width: 1024, height: 600 });
  const save = page.getByRole('button', { name: 'Save as Draft' });
  const box = await save.boundingBox();
  assert.ok(box && box.y + box.height <= 600 && box.x + box.width <= 1024, `Save as Draft in view at 1024 x 600 (${JSON.stringify(box)})`);
  const wide = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(wide <= 1024, `nothing spills sideways (${wide})`);
  await toTop();
  // The editor opens with its first line in view, above the save bar, without any scrolling.
  const firstLine = await page.locator('tr[data-line]').first().boundingBox();
  const bar = await page.locator('.inv-actions').boundingBox();
  assert.ok(firstLine && bar && firstLine.y >= 0 && firstLine.y + firstLine.height <= bar.y,
    `the first line shows above the save bar at 1024 x 600 (${JSON.stringify({ firstLine, bar })})`);
  await screenshot(page, 'invoice-editor-1024');
  await total.scrollIntoViewIfNeeded();
  await screenshot(page, 'invoice-editor-1024-totals');

  await page.keyboard.press('Control+s');
  await page.getByRole('heading', { name: 'Edit Draft Invoice' }).waitFor({ timeout: 20000 });
  await page.getByText('Draft saved').waitFor();

  const drafts = await cloud.request('GET', '/invoices?page=1&limit=5', undefined, shop.token);
  const saved = (drafts.body.data.items ?? drafts.body.data)[0];
  assert.equal(saved.status, 'DRAFT');
  assert.equal(saved.totalPaise, last.body.totals.totalPaise);
  assert.equal(saved.igstPaise, last.body.totals.igstPaise);
  assert.equal(saved.roundOffPaise, last.body.totals.roundOffPaise);
  assert.equal(saved.lines.length, 3);
  assert.equal(saved.billDiscountPaise, 2000, 'the bill discount is on the record');
  assert.equal(saved.lines[1].discountBps, 1000, 'the line discount is on the record');
  assert.equal(saved.lines[0].unit, 'BOX');
  assert.equal(saved.lines[1].batchId, 'bt_sj_para_1');
  assert.deepEqual(saved.lines[2].serialNumbers, ['TH-0001']);

  // Reopened from the cloud's record: the same lines and, once priced again, the same totals.
  for (const name of ['ORS powder, orange 21 g', 'Paracetamol 650 mg tablet', 'Digital thermometer']) await page.locator(`tr[data-line="${name}"]`).waitFor();
  assert.equal(await page.getByLabel('Quantity of ORS powder, orange 21 g').inputValue(), '2');
  assert.equal(await page.locator('tr[data-line="ORS powder, orange 21 g"] + tr').getByLabel('Sale unit').inputValue(), 'BOX');
  assert.equal(await page.getByLabel('Discount % of Paracetamol 650 mg tablet').inputValue(), '10');
  for (const name of ['ORS powder, orange 21 g', 'Paracetamol 650 mg tablet', 'Digital thermometer']) {
    assert.equal(await page.getByLabel(`Discount ₹ of ${name}`).inputValue(), '', `the bill discount's share is not read back as a discount of ${name}`);
  }
  await page.getByText('Serial / IMEI: 1 of 1').waitFor();
  await page.waitForFunction((t) => document.querySelector('[data-testid="doc-total"]')?.textContent === t && !document.querySelector('.inv-pricing'), shownTotal, { timeout: 20000 });
  assert.equal(await page.locator('.sum-row', { hasText: 'IGST' }).textContent(), shownIgst);
  assert.equal(await page.locator('.sum-row', { hasText: 'Round off' }).textContent(), shownRound);
  await page.setViewportSize({ width: 1440, height: 900 });
  await toTop();
  await screenshot(page, 'invoice-editor-reopened');
  await page.close();
});

test('a new customer and a new item are added from side panels without leaving the bill', { timeout: 180000 }, async () => {
  const { cloud, browser } = stand;
  const { accessToken: token } = await cloud.login(EMAIL);
  const list = async (path) => { const r = await cloud.request('GET', path, undefined, token); assert.ok(r.body.data, `${path}: ${JSON.stringify(r.body)}`); return r.body.data.items ?? r.body.data; };
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await openEditor(page, { products: await list('/products?page=1&limit=100'), contacts: await list('/contacts?page=1&limit=100') });

  await page.getByRole('button', { name: '+ New customer' }).click();
  const partyPanel = page.getByRole('dialog', { name: 'New customer' });
  await partyPanel.getByLabel('Name', { exact: true }).fill('Navrang Pharmacy');
  await partyPanel.getByLabel('GSTIN', { exact: true }).fill('27AAPFU0939F1ZV');
  await screenshot(page, 'invoice-editor-new-customer-1440');
  await partyPanel.getByRole('button', { name: 'Save and use' }).click();
  await page.getByTestId('inv-customer').filter({ hasText: 'Navrang Pharmacy' }).waitFor({ timeout: 15000 });

  const items = page.getByRole('combobox', { name: 'Search items' }).last();
  await items.fill('Cough syrup herbal');
  await page.getByRole('button', { name: '+ Add “Cough syrup herbal” as a new item' }).click();
  const itemPanel = page.getByRole('dialog', { name: 'New item' });
  assert.equal(await itemPanel.getByLabel('Item name').inputValue(), 'Cough syrup herbal');
  await itemPanel.getByLabel('Selling price (₹)').fill('85');
  await itemPanel.getByLabel('HSN code').fill('30049011');
  await itemPanel.getByLabel('GST %').selectOption('500');
  await page.setViewportSize({ width: 1024, height: 600 });
  const save = itemPanel.getByRole('button', { name: 'Save and use' });
  const box = await save.boundingBox();
  assert.ok(box && box.y + box.height <= 600 && box.x + box.width <= 1024, `Save and use in view at 1024 x 600 (${JSON.stringify(box)})`);
  await screenshot(page, 'invoice-editor-new-item-1024');
  await save.click();
  await page.locator('tr[data-line="Cough syrup herbal"]').waitFor({ timeout: 15000 });

  const made = await cloud.request('GET', '/contacts?page=1&limit=100', undefined, token);
  assert.ok((made.body.data.items ?? made.body.data).some((c) => c.displayName === 'Navrang Pharmacy' && c.stateCode === '27'), 'the customer is in the cloud');
  const item = (await list('/products?page=1&limit=100')).find((p) => p.name === 'Cough syrup herbal');
  assert.equal(item?.sellingPricePaise, 8500);
  assert.equal(item?.defaultGstRateBps, 500);
  await page.close();
});

test('a bill dated in a month whose return is filed warns against the cloud; the owner sees the margin of a line', { timeout: 180000 }, async () => {
  const { cloud, browser } = stand;
  const { accessToken: token } = await cloud.login(EMAIL);
  const list = async (path) => { const r = await cloud.request('GET', path, undefined, token); return r.body.data.items ?? r.body.data; };
  const glucose = await cloud.request('POST', '/products', {
    name: 'Glucose powder 500 g', hsnCode: '17023020', unit: 'PKT', sellingPricePaise: 12000, purchasePricePaise: 9000, mrpPaise: 13000,
    defaultGstRateBps: 500, priceIncludesTax: true,
  }, token);
  assert.equal(glucose.status, 201, JSON.stringify(glucose.body));
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await openEditor(page, { products: await list('/products?page=1&limit=100'), contacts: await list('/contacts?page=1&limit=100') });

  const day = (back) => new Date(Date.now() + 330 * 60000 - back * 86400000).toISOString().slice(0, 10);
  const asked = page.waitForResponse((r) => r.url().includes('/invoices/date-check?date=') && r.status() === 200);
  await page.getByLabel('Invoice Date').fill(day(100));
  await asked;
  const warning = 'A GST return for this month is already filed. A bill dated in it is not in that return — it has to be reported late. Pick a later date, or check with your CA.';
  await page.getByText(warning).waitFor({ timeout: 15000 });
  await page.getByLabel('Invoice Date').fill(day(0));
  await page.getByText(warning).waitFor({ state: 'detached', timeout: 15000 });

  await page.getByRole('combobox', { name: 'Search items' }).last().fill('Glucose');
  await page.getByRole('option', { name: /Glucose powder 500 g/ }).first().click();
  await page.getByRole('button', { name: 'Show margin' }).click();
  // ₹120 with 5 % GST in it is ₹114.29 taxable and ₹5.71 GST; within the state CGST and SGST are kept
  // equal, as the cloud saves the bill, so the odd paisa moves into the value: ₹114.30 against a cost of ₹90.
  await page.getByTestId('line-margin').first().filter({ hasText: 'Cost ₹90.00 · Margin ₹24.30' }).waitFor({ timeout: 15000 });
  assert.equal(await page.getByTestId('line-mrp').first().textContent(), 'MRP ₹130.00 · ₹10.00 off MRP');
  await screenshot(page, 'invoice-editor-margin-1440');
  await page.close();
});
