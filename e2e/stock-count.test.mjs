// Stock through the whole shop in Chromium against the stand-in cloud: an item is received, sold
// at the counter, counted and the count posted; its stock record shows in 24, out 3, a correction
// of −1 and 20 on hand, on the screen and in the cloud. Screenshots of the stock screens at the two
// window sizes. Talks only to the stand-in cloud on 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from './lib.mjs';
import { openCounter, payExactCash, startBuiltStand } from './counterFlow.mjs';

const PIN = '5173';
const OWNER = 'ramesh@ganesh-kirana.example';
const ITEM = 'Count check rice 1 kg';
const BARCODE = '8904567000019';

let stand; let cloud; let web; let browser; let page; let token; let itemId;
before(async () => {
  stand = await startBuiltStand(PIN);
  ({ cloud, web, browser } = stand);
  const owner = await cloud.login(OWNER);
  token = owner.accessToken;
  const made = await cloud.request('POST', '/products', {
    name: ITEM, hsnCode: '1006', unit: 'PCS', sellingPricePaise: 6000, purchasePricePaise: 5000,
    defaultGstRateBps: 500, priceIncludesTax: true, barcode: BARCODE,
  }, token);
  assert.equal(made.status, 201, JSON.stringify(made.body));
  itemId = made.body.data.id;
  page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await openCounter(page, { cloud, url: web.url, email: OWNER, pin: PIN, staff: 'Ramesh' });
});
after(async () => { await stand?.stop(); });

const both = async (name) => {
  await screenshot(page, `${name}-1440`);
  await page.setViewportSize({ width: 1024, height: 600 });
  await screenshot(page, `${name}-1024`);
  await page.setViewportSize({ width: 1440, height: 900 });
};

async function openStockInOut() {
  await page.getByRole('button', { name: 'Stock count' }).first().click();
  await page.getByRole('button', { name: '← Inventory' }).click();
  await page.getByRole('button', { name: 'Stock tools' }).click();
  await page.getByRole('tab', { name: 'Stock in / out' }).click();
}

test('received, sold, counted and posted: the stock record adds up on screen and in the cloud', { timeout: 150000 }, async () => {
  // Receive 24.
  await openStockInOut();
  await page.getByLabel('Type the item name, or scan its barcode').first().fill('Count check');
  await page.getByRole('button', { name: ITEM }).first().click();
  await page.getByLabel('Quantity').first().fill('24');
  await both('stock-in-out');
  await page.getByRole('button', { name: 'Add stock' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Yes' }).click();
  await page.getByText('Done — 1 item recorded.').waitFor({ timeout: 20000 });

  // Sell 3 at the counter.
  await page.getByRole('button', { name: 'Back to counter' }).click();
  await page.getByRole('button', { name: /Assam tea 250 g/ }).first().waitFor({ timeout: 15000 });
  for (let i = 0; i < 3; i++) {
    await page.getByRole('button', { name: /Assam tea 250 g/ }).first().focus();
    await page.keyboard.type(BARCODE, { delay: 0 });
    await page.keyboard.press('Enter');
    await page.locator('.pos-line').first().waitFor();
  }
  const qty = await page.locator('.pos-line input[aria-label="Quantity"]').first().inputValue();
  assert.equal(qty, '3');
  const saved = await payExactCash(page);
  await saved.getByRole('button', { name: 'New sale' }).click();
  const sold = async () => (await cloud.request('GET', `/inventory-items/by-product/${itemId}`, undefined, token)).body.data.quantityOnHand;
  for (let i = 0; i < 100 && (await sold()) !== '21'; i++) await page.waitForTimeout(100);
  assert.equal(await sold(), '21');

  // Count 20 and post.
  await page.getByRole('button', { name: 'Stock count' }).first().click();
  await page.getByRole('button', { name: 'Start count' }).click();
  await page.getByLabel('Find an item, or scan a barcode and press Enter').fill('Count check');
  await page.getByLabel(`Counted ${ITEM}`).fill('20');
  await page.getByRole('button', { name: 'Save counts' }).click();
  await page.getByTestId('count-head').getByText(/1 of \d+ counted · 1 differ/).waitFor({ timeout: 20000 });
  await both('stock-count-sheet');
  await page.getByRole('button', { name: 'Post adjustments' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Yes' }).click();
  await page.getByText('1 item adjusted.').waitFor({ timeout: 20000 });
  await page.getByRole('dialog').getByRole('button', { name: 'OK' }).click();

  // The record on screen.
  await page.getByRole('button', { name: '← All counts' }).click();
  await page.getByRole('button', { name: '← Inventory' }).click();
  await page.getByText(ITEM).first().waitFor({ timeout: 20000 });
  await both('item-list');
  await page.getByRole('button', { name: 'Stock tools' }).click();
  await page.getByRole('tab', { name: 'Stock in / out' }).click();
  await page.getByLabel('Whose record? Type the item name or scan it').fill('Count check');
  await page.getByRole('button', { name: ITEM }).last().click();
  const sums = page.getByTestId('ledger-sums');
  await sums.waitFor({ timeout: 20000 });
  assert.deepEqual(await sums.locator('span, b').allTextContents(), ['In 24', 'Out 3', 'Correction −1', 'On hand 20']);
  await both('stock-record');

  // And in the cloud.
  const moves = (await cloud.request('GET', `/stock-movements?productId=${itemId}`, undefined, token)).body.data.items;
  assert.deepEqual(moves.map((m) => [m.type, m.quantityDelta, m.balanceAfter]).reverse(),
    [['STOCK_IN', '24', '24'], ['SALE', '-3', '21'], ['ADJUSTMENT', '-1', '20']]);
  assert.equal(await sold(), '20');
});
