// The item editor end to end, in Chromium against the stand-in cloud on a free port: a garment
// made from the counter's "Add an item" with its HSN rate looked up and a photo, three sizes by two
// colours made in one press, one of them given a barcode and stock, sold at the counter by
// scanning that barcode, and its stock panel showing one fewer; then an item made offline and
// sent once by the sync; a field the shop adds in the cloud arriving by the sync and filled in on a
// new item. Screenshots at 1440 x 900 and 1024 x 600.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from './lib.mjs';
import { openCounter, payExactCash, startBuiltStand } from './counterFlow.mjs';

const PIN = '4826';
const EMAIL = 'farhan@libas-fashion.example';
// A 1 x 1 PNG: the editor shrinks it to a JPEG before sending.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64');
let stand;
let owner;
before(async () => { stand = await startBuiltStand(PIN); });
after(async () => { await stand?.stop(); });

const cloudGet = async (path) => (await stand.cloud.request('GET', path, undefined, owner.accessToken)).body.data;
const productsNamed = async (name) => ((await cloudGet(`/products?page=1&limit=100&search=${encodeURIComponent(name)}`)).items ?? [])
  .filter((p) => p.name === name && p.isActive !== false);

/** A new window at 1440 x 900 with the counter unlocked as Farhan. */
async function counterPage(ready = /Stretch denim jeans/) {
  const { cloud, web, browser } = stand;
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  owner = await openCounter(page, { cloud, url: web.url, email: EMAIL, pin: PIN, staff: 'Farhan', ready });
  return page;
}

async function openNewItem(page) {
  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: 'Add an item' }).click();
  await page.getByLabel('Item name *').waitFor({ timeout: 15000 });
}

test('a garment with three sizes, two colours and a photo; one size sold by its barcode comes off its stock', { timeout: 240000 }, async () => {
  const page = await counterPage();
  await openNewItem(page);
  await page.getByLabel('Item name *').fill('Linen shirt');
  await page.getByLabel('HSN / SAC code').fill('6205');
  // The rate book's rate for the code is filled in and held.
  await page.getByText('Set by law for HSN 6205.').waitFor({ timeout: 10000 });
  assert.equal(await page.getByLabel('GST rate (%)').inputValue(), '5');
  await page.getByLabel('Sale price (₹)').fill('1299');
  // The garment section of the form: kept on the item and copied to its sizes.
  const garment = page.getByRole('region', { name: 'Garment details' });
  await garment.getByLabel('Article no.').fill('LS-204');
  await garment.getByLabel('Brand').fill('Libas');
  await page.locator('input[type=file]').setInputFiles({ name: 'shirt.png', mimeType: 'image/png', buffer: PNG });
  await page.getByText('Goes up when you save.').waitFor();
  await screenshot(page, 'item-editor-new-1440');
  await page.setViewportSize({ width: 1024, height: 600 });
  await screenshot(page, 'item-editor-new-1024');
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.getByRole('button', { name: 'Save item' }).click();

  // Saved online, the main item opens in its own form, where its sizes are made.
  await page.getByRole('button', { name: 'Save changes' }).waitFor({ timeout: 15000 });
  const [shirt] = await productsNamed('Linen shirt');
  assert.ok(shirt, 'the item is in the cloud');
  assert.equal(shirt.defaultGstRateBps, 500);
  assert.deepEqual([shirt.articleNo, shirt.brand], ['LS-204', 'Libas']);
  const image = await cloudGet(`/products/${shirt.id}/image`);
  assert.match(image.imageUrl, /^data:image\/jpeg;base64,/);
  await page.locator('img[alt="Photo"]').waitFor();

  const sizes = page.getByRole('region', { name: 'Size & Colour' });
  await sizes.getByLabel('Size', { exact: true }).first().fill('S, M, L');
  await sizes.getByLabel('Colour', { exact: true }).first().fill('Navy, White');
  await sizes.getByText('6 items will be made').waitFor();
  await sizes.getByRole('button', { name: 'Make 6 items' }).click();
  await sizes.getByText('Made 6, skipped 0 already there.').waitFor({ timeout: 15000 });
  const variants = (await cloudGet(`/products?variantsOf=${shirt.id}&isActive=true&limit=100`)).items;
  assert.equal(variants.length, 6);
  assert.deepEqual(variants.map((v) => v.defaultGstRateBps), Array(6).fill(500));
  assert.deepEqual([...new Set(variants.map((v) => `${v.articleNo} ${v.brand}`))], ['LS-204 Libas']);
  await screenshot(page, 'item-editor-sizes-1440');
  await page.setViewportSize({ width: 1024, height: 600 });
  await screenshot(page, 'item-editor-sizes-1024');
  await page.setViewportSize({ width: 1440, height: 900 });

  // One size: stock found by a correction, and a new shop barcode.
  await sizes.getByRole('button', { name: /Linen shirt · M · Navy/ }).click();
  const stock = page.getByRole('region', { name: 'Stock' });
  await stock.getByTestId('on-hand').filter({ hasText: /^0/ }).waitFor({ timeout: 15000 });
  await stock.getByLabel('Change (+ or −)').fill('5');
  await stock.getByLabel('Reason *').fill('Counted on the shelf');
  await stock.getByRole('button', { name: 'Record correction' }).click();
  await stock.getByTestId('on-hand').filter({ hasText: /^5/ }).waitFor({ timeout: 15000 });
  await page.getByRole('button', { name: 'Generate barcode' }).click();
  await page.waitForFunction(() => /^2\d{12}$/.test(document.querySelector('#item-barcode')?.value ?? ''));
  const barcode = await page.locator('#item-barcode').inputValue();
  await page.getByRole('button', { name: 'Save changes' }).click();
  // Back on the main item's form.
  await sizes.getByRole('button', { name: /Linen shirt · M · Navy/ }).waitFor({ timeout: 15000 });
  const mNavy = (await cloudGet(`/products?variantsOf=${shirt.id}&isActive=true&limit=100`)).items.find((v) => v.name === 'Linen shirt · M · Navy');
  assert.equal(mNavy.barcode, barcode);

  // The sale, at the counter of a second window, by scanning the barcode.
  const counter = await counterPage(/Linen shirt · M · Navy/);
  await counter.getByRole('button', { name: /Linen shirt · M · Navy/ }).first().focus();
  await counter.keyboard.type(barcode, { delay: 0 });
  await counter.keyboard.press('Enter');
  await counter.locator('.pos-line').filter({ hasText: 'Linen shirt · M · Navy' }).waitFor();
  const saved = await payExactCash(counter);
  await saved.getByRole('button', { name: /New sale|Close|Done/ }).first().click().catch(() => undefined);
  assert.equal((await cloudGet(`/inventory-items/by-product/${mNavy.id}`)).quantityOnHand, '4');

  // Its stock panel, opened again from the main item, reads one fewer.
  await page.bringToFront();
  await sizes.getByRole('button', { name: /Linen shirt · M · Navy/ }).click();
  await page.getByRole('region', { name: 'Stock' }).getByTestId('on-hand').filter({ hasText: /^4/ }).waitFor({ timeout: 15000 });
  await page.getByText('Adjusted by hand').waitFor();
  // The sale is in the item's record of movements too.
  await page.getByRole('region', { name: 'Stock' }).getByText(/^Sold /).waitFor({ timeout: 15000 });
  await page.getByRole('region', { name: 'Stock' }).scrollIntoViewIfNeeded();
  await screenshot(page, 'item-editor-stock-1440');
  await page.setViewportSize({ width: 1024, height: 600 });
  await screenshot(page, 'item-editor-stock-1024');
  await counter.close();
  await page.close();
});

test('an item made offline is kept here and sent once when the connection returns', { timeout: 180000 }, async () => {
  const { cloud } = stand;
  const page = await counterPage();
  await openNewItem(page);
  await cloud.control('offline', { on: true });
  await page.context().setOffline(true);
  try {
    await page.getByText('Kept on this computer and sent once the item syncs.').waitFor({ timeout: 10000 });
    await page.getByLabel('Item name *').fill('Silk dupatta');
    await page.getByLabel('HSN / SAC code').fill('6214');
    await page.getByLabel('GST rate (%)').fill('5');
    await page.getByLabel('Sale price (₹)').fill('799');
    await page.getByRole('button', { name: 'Save item' }).click();
    await page.waitForFunction(async () => {
      const db = await new Promise((ok) => { const r = indexedDB.open('quorvel-local'); r.onsuccess = () => ok(r.result); });
      const rows = await new Promise((ok) => { const q = db.transaction('products').objectStore('products').getAll(); q.onsuccess = () => ok(q.result); });
      db.close();
      return rows.some((r) => r.name === 'Silk dupatta' && r._sync === 'pending');
    }, null, { timeout: 15000 });
  } finally {
    await cloud.control('offline', { on: false });
    await page.context().setOffline(false);
  }
  await page.evaluate(() => window.dispatchEvent(new Event('online')));
  let found = [];
  for (let i = 0; i < 120 && found.length === 0; i++) {
    found = await productsNamed('Silk dupatta');
    if (!found.length) await new Promise((r) => setTimeout(r, 250));
  }
  assert.equal(found.length, 1, 'in the cloud');
  // Further sync runs send nothing again.
  await page.evaluate(() => window.dispatchEvent(new Event('online')));
  await new Promise((r) => setTimeout(r, 2000));
  assert.equal((await productsNamed('Silk dupatta')).length, 1, 'once');
  await page.close();
});

test('a field the shop adds in the cloud reaches this computer by the sync and is filled in on a new item', { timeout: 180000 }, async () => {
  const page = await counterPage();
  const made = await stand.cloud.request('POST', '/custom-fields', { entity: 'ITEM', label: 'Wash care', fieldType: 'TEXT' }, owner.accessToken);
  assert.equal(made.status, 201);
  const fieldId = made.body.data.id;
  await openNewItem(page);
  // The open form shows the field once the next sync has brought it.
  const care = page.getByRole('region', { name: 'Category & other names' }).getByLabel('Wash care', { exact: true });
  const t0 = Date.now();
  while (!(await care.isVisible())) {
    assert.ok(Date.now() - t0 < 60000, 'the field reached the form within a minute');
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
    await page.waitForTimeout(500);
  }
  await page.getByLabel('Item name *').fill('Khadi kurta');
  await page.getByLabel('HSN / SAC code').fill('6211');
  await page.getByLabel('GST rate (%)').fill('5');
  await care.fill('Hand wash cold');
  await care.scrollIntoViewIfNeeded();
  await screenshot(page, 'item-editor-own-field-1440');
  await page.setViewportSize({ width: 1024, height: 600 });
  await care.scrollIntoViewIfNeeded();
  await screenshot(page, 'item-editor-own-field-1024');
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.getByRole('button', { name: 'Save item' }).click();
  await page.getByRole('button', { name: 'Save changes' }).waitFor({ timeout: 15000 });
  const [kurta] = await productsNamed('Khadi kurta');
  assert.deepEqual(kurta.customFields, { [fieldId]: 'Hand wash cold' });
  await page.close();
});
