// A stationery shop's school kit in Chromium against the stand-in cloud: the owner makes a kit of
// two books at one kit price from the invoice editor, adds it to a bill, and the books come in as
// rows whose discounts meet the kit price. Screenshots of the kit form at both sizes.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from './lib.mjs';
import { seedLocalStore, startBuiltStand } from './counterFlow.mjs';

const PIN = '4826';
const EMAIL = 'nilesh@shubh-tiles.example';

let stand;
before(async () => { stand = await startBuiltStand(PIN); });
after(async () => { await stand?.stop(); });

test('a school kit is made from the bill, then billed at its kit price', { timeout: 180000 }, async () => {
  const { cloud, web, browser } = stand;
  const { accessToken: t } = await cloud.login(EMAIL);
  const sections = await cloud.request('PATCH', '/businesses/biz_shubhtiles', { tradeSections: ['stationery'] }, t);
  assert.equal(sections.status, 200, JSON.stringify(sections.body));
  for (const [name, price] of [['Maths book class 5', 25_000], ['English reader class 5', 20_000]]) {
    const made = await cloud.request('POST', '/products', { name, hsnCode: '4901', unit: 'PCS', sellingPricePaise: price, defaultGstRateBps: 0, priceIncludesTax: true, openingStock: '20' }, t);
    assert.equal(made.status, 201, JSON.stringify(made.body));
  }
  const list = async (path) => { const r = await cloud.request('GET', path, undefined, t); return r.body.data.items ?? r.body.data; };

  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(web.url);
  await page.getByLabel('Email or mobile number').fill(EMAIL);
  await page.getByLabel('Password', { exact: true }).fill(cloud.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
  await seedLocalStore(page, { products: await list('/products?page=1&limit=100'), contacts: await list('/contacts?page=1&limit=100') });
  await page.reload();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: /Nilesh/ }).click();
  await page.keyboard.type(PIN);
  await page.keyboard.press('Enter');

  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: 'Create Invoice' }).click();
  await page.getByRole('heading', { name: 'Create Invoice' }).waitFor({ timeout: 15000 });
  const party = page.getByRole('combobox', { name: 'Search customers' });
  await party.fill('Walk-in');
  await page.getByRole('option', { name: /Walk-in customer/ }).first().waitFor();
  await party.press('Enter');
  await page.getByRole('button', { name: '+ School kit' }).click();
  const dialog = page.getByRole('dialog', { name: 'School kits' });
  await dialog.getByText('No school kits yet.').waitFor({ timeout: 15000 });
  await dialog.getByRole('button', { name: '+ New school kit' }).click();
  await dialog.getByLabel('Kit name').fill('Class 5 - CBSE');
  await dialog.getByLabel('Class').fill('5');
  await dialog.getByLabel('Kit price (₹, GST included)').fill('400');
  for (const book of ['Maths book', 'English reader']) {
    const search = dialog.getByRole('combobox', { name: 'Search items' });
    await search.fill(book);
    await dialog.getByRole('option', { name: new RegExp(book) }).click();
  }
  await dialog.getByLabel('Quantity Maths book class 5').waitFor();
  await screenshot(page, 'school-kit-form-1440');
  await page.setViewportSize({ width: 1024, height: 600 });
  const save = dialog.getByRole('button', { name: 'Save kit' });
  await save.scrollIntoViewIfNeeded();
  await screenshot(page, 'school-kit-form-1024');
  await page.setViewportSize({ width: 1440, height: 900 });
  await save.click();

  await dialog.getByText('Class 5 · 2 items · Kit price ₹400.00').waitFor({ timeout: 15000 });
  const kits = await list('/stationery/kits');
  assert.equal(kits.length, 1);
  assert.equal(kits[0].kitPricePaise, 40_000);
  await dialog.getByRole('button', { name: 'Add to bill' }).click();
  await page.getByTestId('kit-note').filter({ hasText: 'Kit price ₹400.00: the books are billed at their own prices, less ₹50.00 spread over them.' })
    .waitFor({ timeout: 15000 });
  await page.waitForFunction((want) => document.querySelector('[data-testid="doc-total"]')?.textContent === want, 'Total Payable₹400.00', { timeout: 20000 });
  await screenshot(page, 'school-kit-bill-1440');
  await page.close();
});
