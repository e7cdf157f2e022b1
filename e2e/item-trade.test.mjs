// An item's trade details end to end, in Chromium against the stand-in cloud on a free port: a
// shirt article given 3 sizes by 4 colours from one sheet is 12 items at the article's price; a
// brake pad given a make, model and from-year on its form is marked "Fits" on a bill for a car of
// that model and year. Screenshots at 1440 x 900 and 1024 x 600. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshotsAtSizes, until } from './lib.mjs';
import { openCounter, openInvoiceEditor, startBuiltStand } from './counterFlow.mjs';

const PIN = '5173';
let stand;
before(async () => { stand = await startBuiltStand(PIN); });
after(async () => { await stand?.stop(); });

const reader = (token) => async (path) => {
  const r = await stand.cloud.request('GET', path, undefined, token);
  return r.body.data.items ?? r.body.data;
};

/** The counter of a shop at 1440 x 900, opened on a new item's form. */
async function newItemForm(email, staff, ready) {
  const page = await stand.browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  const owner = await openCounter(page, { cloud: stand.cloud, url: stand.web.url, email, pin: PIN, staff, ready });
  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: 'Add an item' }).click();
  await page.getByLabel('Item name *').waitFor({ timeout: 15000 });
  return { page, get: reader(owner.accessToken) };
}

test('a shirt article gets 3 sizes by 4 colours from one sheet, each at the article\'s price', { timeout: 240000 }, async () => {
  const { page, get } = await newItemForm('farhan@libas-fashion.example', 'Farhan', /Stretch denim jeans/);
  await page.getByLabel('Item name *').fill('Oxford shirt');
  await page.getByLabel('HSN / SAC code').fill('6205');
  await page.getByText('Set by law for HSN 6205.').waitFor({ timeout: 10000 });
  await page.getByLabel('Sale price (₹)').fill('1299');
  const garment = page.getByRole('region', { name: 'Garment details' });
  await garment.getByLabel('Article no.').fill('OX-9');
  await garment.getByLabel('Who it is for').selectOption('Men');
  await garment.scrollIntoViewIfNeeded();
  await screenshotsAtSizes(page, 'item-trade-garment');
  await page.getByRole('button', { name: 'Save item' }).click();
  await page.getByRole('button', { name: 'Save changes' }).waitFor({ timeout: 15000 });
  const [shirt] = (await get('/products?page=1&limit=100&search=Oxford%20shirt')).filter((p) => p.name === 'Oxford shirt');
  assert.ok(shirt, 'the article is in the cloud');
  assert.deepEqual([shirt.sellingPricePaise, shirt.articleNo, shirt.gender], [129900, 'OX-9', 'Men']);

  const sheet = page.getByRole('region', { name: 'Size & Colour' });
  await sheet.getByLabel('Size', { exact: true }).first().fill('S, M, L');
  await sheet.getByLabel('Colour', { exact: true }).first().fill('White, Navy, Black, Olive');
  await sheet.getByText('12 items will be made').waitFor();
  await sheet.getByRole('button', { name: 'Make 12 items' }).click();
  await sheet.getByText('Made 12, skipped 0 already there.').waitFor({ timeout: 15000 });
  const variants = await get(`/products?variantsOf=${shirt.id}&isActive=true&limit=100`);
  assert.equal(variants.length, 12);
  assert.deepEqual([...new Set(variants.map((v) => v.sellingPricePaise))], [129900]);
  assert.deepEqual([...new Set(variants.map((v) => v.articleNo))], ['OX-9']);
  const names = variants.map((v) => v.name);
  for (const size of ['S', 'M', 'L']) for (const colour of ['White', 'Navy', 'Black', 'Olive']) {
    assert.ok(names.includes(`Oxford shirt · ${size} · ${colour}`), `${size} ${colour} in ${names.join(', ')}`);
  }
  // The sizes show on the article's form, one button each.
  await sheet.getByRole('button', { name: /Oxford shirt · L · Olive/ }).waitFor({ timeout: 15000 });
  await sheet.scrollIntoViewIfNeeded();
  await screenshotsAtSizes(page, 'item-trade-sizes');
  await page.close();
});

test('a brake pad fitted to a Swift from 2018 is marked "Fits" on a bill for a 2020 Swift', { timeout: 240000 }, async () => {
  const email = 'bharat@bharat-motor.example';
  const { page, get } = await newItemForm(email, 'Bharat', /Add an item/);
  await page.getByLabel('Item name *').fill('Rear brake pad (Swift)');
  await page.getByLabel('HSN / SAC code').fill('8708');
  await page.getByLabel('GST rate (%)').fill('18');
  await page.getByLabel('Sale price (₹)').fill('1450');
  const part = page.getByRole('region', { name: 'Part details' });
  await part.getByLabel('Part no.').fill('RBP-2018');
  await part.getByLabel('Other numbers').fill('RBP2018, rbp-2018a');
  const fits = part.getByRole('group', { name: 'Fits these vehicles' });
  await fits.getByLabel('Make').selectOption({ label: 'Maruti Suzuki' });
  await fits.getByLabel('Model').selectOption({ label: 'Swift' });
  await fits.getByLabel('From year').selectOption('2018');
  await fits.getByRole('button', { name: 'Add' }).click();
  await fits.getByTestId('fitment-chip').filter({ hasText: 'Maruti Suzuki Swift (2018-)' }).waitFor();
  await part.getByLabel('Warranty (months)').fill('6');
  await part.scrollIntoViewIfNeeded();
  await screenshotsAtSizes(page, 'item-trade-part');
  await page.getByRole('button', { name: 'Save part' }).click();
  const products = await until('the part in the cloud', async () => {
    const rows = await get('/products?page=1&limit=100');
    return rows.some((p) => p.name === 'Rear brake pad (Swift)') && rows;
  }, 15000);
  const pad = products.find((p) => p.name === 'Rear brake pad (Swift)');
  assert.deepEqual(pad.autoPart, { partNo: 'RBP-2018', otherNos: ['RBP2018', 'rbp-2018a'], fits: ['maruti/swift@2018-'], warrantyMonths: 6 });
  await page.close();

  // A bill for a 2020 Swift: the pad is marked as fitting it in the item search.
  const bill = await stand.browser.context.newPage();
  await bill.setViewportSize({ width: 1440, height: 900 });
  await openInvoiceEditor(bill, { cloud: stand.cloud, url: stand.web.url, email, pin: PIN, who: /Bharat/,
    rows: { products, contacts: await get('/contacts?page=1&limit=100') } });
  await bill.getByRole('button', { name: /^Vehicle/ }).first().click();
  await bill.getByLabel('Make', { exact: true }).first().fill('Maruti Suzuki');
  await bill.getByLabel('Model', { exact: true }).first().fill('Swift');
  const year = bill.getByLabel('Year', { exact: true }).first();
  if (await year.count()) await year.fill('2020');
  await bill.keyboard.press('Escape');
  const search = bill.getByRole('combobox', { name: 'Search items' }).first();
  await search.click();
  await search.fill('brake pad');
  const option = bill.locator('.pick-list [role="option"]').filter({ hasText: 'Rear brake pad (Swift)' });
  await option.waitFor({ timeout: 20000 });
  assert.match(await option.textContent(), /Rear brake pad \(Swift\)\s*Fits/);
  await search.evaluate((el) => el.scrollIntoView({ block: 'center' }));
  await screenshotsAtSizes(bill, 'item-trade-bill-fits');
  await bill.close();
});
