// A jeweller's bill in Chromium against the stand-in cloud on a free port: the owner sets today's
// 22K rate (a staff member of another shop is refused by the cloud), and a 22K ring sold by its
// weight with stones, wastage, making by the gram and a making discount is billed at the worked
// price in the invoice editor, with old gold taken in; the cloud's total is the hand-worked figure
// to the paisa, the old gold is paid on issue and the cash rest stays under the limit. The same
// ring at the counter comes to the same total and is paid in cash. Screenshots at both sizes.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from './lib.mjs';
import { seedLocalStore, startBuiltStand } from './counterFlow.mjs';

// The shop's computer keeps India time, as the cloud does: a bill's day and the rate's day agree
// at any hour the test runs.
process.env.TZ = 'Asia/Kolkata';

const PIN = '5173';
const EMAIL = 'rohit@suvarna-jewellers.example';
const RATE = 721_550; // ₹7,215.50 a gram of 22K
// Worked by hand: 4.200 g at ₹7,215.50 = ₹30,305.10; wastage 2% = ₹606.10 (606.102 rounded);
// making ₹450 a gram = ₹1,890.00, less 10% = ₹189.00; stones ₹3,587.80.
const METAL = 3_030_510, WASTAGE = 60_610, MAKING = 189_000, DISC = 18_900, STONES = 358_780;
const UNIT = METAL + WASTAGE + MAKING - DISC + STONES; // ₹36,200.00
const GST = Math.round((UNIT * 300) / 10_000); // 3%: CGST and SGST of ₹543.00 each
const TOTAL = UNIT + GST; // ₹37,286.00
// Old gold: 5.000 g of 22K at the buying rate ₹6,950 = ₹34,750, less 8% = ₹31,970.00.
const OLD_GOLD = 3_475_000 - 278_000;
const rupees = (p) => `₹${(p / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

let stand;
before(async () => { stand = await startBuiltStand(PIN); });
after(async () => { await stand?.stop(); });

async function prepareShop(cloud) {
  const { accessToken: t } = await cloud.login(EMAIL);
  assert.equal(UNIT, 3_620_000);
  const staff = await cloud.login('kiran@ganesh-kirana.example');
  const refused = await cloud.request('PUT', '/metal-rates', { rates: [{ metal: 'GOLD', purity: '22K', ratePerGramPaise: 1, kind: 'SELL' }] }, staff.accessToken);
  assert.equal(refused.status, 403, 'only the owner or an admin sets rates');
  const set = await cloud.request('PUT', '/metal-rates', { rates: [{ metal: 'GOLD', purity: '22K', ratePerGramPaise: RATE, kind: 'SELL' }] }, t);
  assert.equal(set.status, 200, JSON.stringify(set.body));
  assert.equal(set.body.data.items.find((r) => r.purity === '22K').ratePerGramPaise, RATE);
  const ring = await cloud.request('POST', '/products', {
    name: 'Gold ring 22K with ruby', hsnCode: '7113', unit: 'PCS', sellingPricePaise: 100_000, defaultGstRateBps: 300, priceIncludesTax: false,
    barcode: 'SV0009', openingStock: '2',
    tradeFields: { metal: 'GOLD', purity: '916', grossWt: '4.500', stoneWt: '0.300', netWt: '4.200', makingMode: 'PER_GRAM', making: '450',
      wastage: '2', makingDisc: '10', stoneValue: '3587.80' },
  }, t);
  assert.equal(ring.status, 201, JSON.stringify(ring.body));
  // Its stock goes in as a stock entry: this shop does not sell past zero.
  const stocked = await cloud.request('POST', '/inventory/stock-entries', { direction: 'IN', lines: [{ productId: ring.body.data.id, quantity: '2' }] }, t);
  assert.ok(stocked.status < 300, JSON.stringify(stocked.body));
  const list = async (path) => { const r = await cloud.request('GET', path, undefined, t); return r.body.data.items ?? r.body.data; };
  return { token: t, products: await list('/products?page=1&limit=100'), contacts: await list('/contacts?page=1&limit=100') };
}

async function signIn(page, shop) {
  const { cloud, web } = stand;
  await page.goto(web.url);
  await page.getByLabel('Email or mobile number').fill(EMAIL);
  await page.getByLabel('Password', { exact: true }).fill(cloud.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
  await seedLocalStore(page, { products: shop.products, contacts: shop.contacts });
  await page.reload();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: /Rohit/ }).click();
  await page.keyboard.type(PIN);
  await page.keyboard.press('Enter');
}

test('a 22K ring by weight with stones and old gold is billed at the hand-worked figure in the editor and at the counter', { timeout: 240000 }, async () => {
  const { cloud, browser } = stand;
  const shop = await prepareShop(cloud);
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await signIn(page, shop);

  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: 'Create Invoice' }).click();
  await page.getByRole('heading', { name: 'Create Invoice' }).waitFor({ timeout: 15000 });
  const party = page.getByRole('combobox', { name: 'Search customers' });
  await party.fill('Sunita');
  await page.getByRole('option', { name: /Sunita Agarwal/ }).waitFor();
  await party.press('Enter');
  await page.getByTestId('inv-customer').filter({ hasText: 'Sunita Agarwal' }).waitFor();

  const items = page.getByRole('combobox', { name: 'Search items' }).last();
  await items.fill('ruby');
  await page.getByRole('option', { name: /Gold ring 22K with ruby/ }).waitFor();
  await items.press('Enter');
  const note = page.getByTestId('ornament-note');
  await note.waitFor({ timeout: 15000 });
  await page.waitForFunction(() => document.querySelector('[data-testid="ornament-note"]')?.textContent?.includes('='), null, { timeout: 15000 });
  const noteText = await note.textContent();
  assert.ok(noteText.startsWith(`Rate ${rupees(RATE)}/g · Metal ${rupees(METAL)} · Wastage ${rupees(WASTAGE)} · Making ${rupees(MAKING)} · Less making discount ${rupees(DISC)} · Stones ${rupees(STONES)} = ${rupees(UNIT)} (rate as of `), noteText);
  assert.equal(await page.getByLabel('Rate of Gold ring 22K with ruby').inputValue(), '', 'the price box of an ornament is blank');
  assert.equal(await page.getByLabel('Rate of Gold ring 22K with ruby').getAttribute('readonly'), '', 'and read-only');

  // Old gold taken in, on the bill's own fields.
  const oldWt = page.getByLabel('Old weight (g)');
  if (!(await oldWt.isVisible())) await page.getByRole('button', { name: /Old gold/i }).first().click();
  await page.getByLabel('Old purity').fill('22K');
  await oldWt.fill('5.000');
  await page.getByLabel('Deduction %').fill('8');
  await page.getByRole('button', { name: 'Done' }).click();
  await page.getByTestId('old-gold-note').filter({ hasText: `Old gold ≈ ${rupees(OLD_GOLD)} — taken as a payment on this bill` }).waitFor({ timeout: 10000 });

  await page.waitForFunction((t) => document.querySelector('[data-testid="doc-total"]')?.textContent === t, `Total Payable${rupees(TOTAL)}`, { timeout: 20000 });
  const toTop = () => page.evaluate(() => document.querySelector('.doc-editor')?.scrollIntoView({ block: 'start' }));
  await toTop();
  await screenshot(page, 'jewellery-editor-1440');
  await page.setViewportSize({ width: 1024, height: 600 });
  const wide = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(wide <= 1024, `nothing spills sideways (${wide})`);
  await note.scrollIntoViewIfNeeded();
  await screenshot(page, 'jewellery-editor-1024');
  await page.setViewportSize({ width: 1440, height: 900 });

  await page.keyboard.press('Control+s');
  await page.getByRole('heading', { name: 'Edit Draft Invoice' }).waitFor({ timeout: 20000 });
  const drafts = await cloud.request('GET', '/invoices?page=1&limit=5', undefined, shop.token);
  const draft = (drafts.body.data.items ?? drafts.body.data).find((i) => i.status === 'DRAFT');
  assert.ok(draft, 'the draft is in the cloud');
  assert.equal(draft.lines[0].unitPricePaise, UNIT);
  assert.equal(draft.lines[0].tradeFields.ratePaise, RATE);
  assert.equal(draft.totalPaise, TOTAL, 'the bill total is the hand-worked figure');
  assert.equal(draft.cgstPaise + draft.sgstPaise, GST);
  assert.equal(draft.tradeFields?.oldValuePaise, OLD_GOLD, `the cloud values the old gold at the buying rate: ${JSON.stringify(draft.tradeFields)}`);

  const issued = await cloud.request('POST', `/invoices/${draft.id}/issue`, {}, shop.token);
  assert.equal(issued.status, 200, JSON.stringify(issued.body));
  assert.equal(issued.body.data.amountPaidPaise, OLD_GOLD, 'the old gold is a payment on the bill');
  const rest = issued.body.data.balanceDuePaise;
  assert.equal(rest, TOTAL - OLD_GOLD);
  const cash = await cloud.request('POST', '/payments', { source: 'CASH', amountPaise: rest, contactId: draft.contactId, forInvoices: [{ invoiceId: draft.id, amountPaise: rest }] }, shop.token);
  assert.equal(cash.status, 201, JSON.stringify(cash.body));
  assert.equal(cash.body.data.cashWarning, undefined, 'cash under the limit');

  // The same ring at the counter.
  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: 'New sale' }).click();
  // A jeweller's counter is the weight counter: the ornament's card is priced from the day's rate.
  const pick = page.getByRole('button', { name: /Gold ring 22K with ruby/ }).first();
  await pick.waitFor({ timeout: 20000 });
  await pick.click();
  const card = page.getByRole('region', { name: 'Gold ring 22K with ruby' });
  await card.getByText(rupees(UNIT), { exact: true }).waitFor({ timeout: 15000 }); // the day's price, not the catalogue's
  await card.getByRole('button', { name: 'Add to bill' }).click();
  const pay = page.getByRole('button', { name: new RegExp(`^Pay ${rupees(TOTAL).replace(/[.₹]/g, (c) => `\\${c}`)}`) });
  await pay.waitFor({ timeout: 15000 });
  const detail = page.getByTestId('line-detail');
  await detail.filter({ hasText: `= ${rupees(UNIT)}` }).waitFor();
  assert.ok((await detail.textContent()).startsWith(`Rate ${rupees(RATE)}/g · Metal ${rupees(METAL)}`));
  await screenshot(page, 'jewellery-counter-1440');
  await page.setViewportSize({ width: 1024, height: 600 });
  const payBox = await pay.boundingBox();
  assert.ok(payBox && payBox.y + payBox.height <= 600 && payBox.x + payBox.width <= 1024, `Pay in view at 1024 x 600 (${JSON.stringify(payBox)})`);
  await screenshot(page, 'jewellery-counter-1024');
  await pay.click();
  const dialog = page.getByRole('dialog', { name: 'Take payment' });
  await dialog.getByRole('button', { name: 'Walk-in', exact: true }).click();
  // The same old gold taken in at the counter: the customer pays only the rest, in cash.
  await dialog.getByLabel('Old purity').fill('22K');
  await dialog.getByLabel('Old weight (g)').fill('5.000');
  await dialog.getByLabel('Deduction %').fill('8');
  await dialog.getByText(`Old gold ≈ ${rupees(OLD_GOLD)}`).first().waitFor({ timeout: 10000 });
  await dialog.getByText('To pay').locator('..').getByText(rupees(TOTAL - OLD_GOLD)).waitFor({ timeout: 10000 });
  await screenshot(page, 'jewellery-counter-old-gold-1024');
  await dialog.getByRole('button', { name: 'Exact' }).click();
  await dialog.getByLabel('Cash given').press('Enter');
  await page.getByRole('dialog', { name: 'Sale saved' }).waitFor({ timeout: 20000 });
  const after = await cloud.request('GET', '/invoices?page=1&limit=5', undefined, shop.token);
  const sale = (after.body.data.items ?? after.body.data).find((i) => i.id !== draft.id && i.status === 'ISSUED');
  assert.ok(sale, 'the counter sale is issued in the cloud');
  assert.equal(sale.lines[0].unitPricePaise, UNIT);
  assert.equal(sale.totalPaise, TOTAL, 'the counter bill comes to the same hand-worked figure');
  assert.equal(sale.tradeFields?.oldValuePaise, OLD_GOLD, `the counter's old gold is valued alike: ${JSON.stringify(sale.tradeFields)}`);
  // The cash is a queued payment that the background sync sends; wait for it, bounded.
  let settled = sale;
  for (let n = 0; n < 40 && settled.balanceDuePaise !== 0; n += 1) {
    await new Promise((r) => setTimeout(r, 500));
    settled = (await cloud.request('GET', `/invoices/${sale.id}`, undefined, shop.token)).body.data;
  }
  assert.equal(settled.balanceDuePaise, 0, `old gold and cash settle the bill: ${JSON.stringify({ total: settled.totalPaise, paid: settled.amountPaidPaise })}`);
  await page.close();
});
