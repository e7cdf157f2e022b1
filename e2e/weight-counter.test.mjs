// The jewellery weight counter in Chromium against the stand-in cloud's jeweller: the day's rate
// board shows, an ornament's card prices it from the board, and "Add to bill" puts one line in the
// cart at that price. Loopback only.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from './lib.mjs';
import { keptCartLines, openCounter, startBuiltStand } from './counterFlow.mjs';

const PIN = '4826';
const EMAIL = 'rohit@suvarna-jewellers.example';

let stand;
before(async () => { stand = await startBuiltStand(PIN); });
after(async () => { await stand?.stop(); });

test('an ornament is priced from the day\'s rate board and goes on the bill at that price', { timeout: 120000 }, async () => {
  const { cloud, web, browser } = stand;
  const page = await browser.context.newPage();
  await openCounter(page, { cloud, url: web.url, email: EMAIL, pin: PIN, staff: 'Rohit', ready: /Gold chain 22K, rope/ });
  const board = page.getByRole('group', { name: 'Today’s rate board' });
  await board.getByText(/^Rate as of \d\d:\d\d$/).waitFor({ timeout: 15000 });
  assert.match(await board.textContent(), /GOLD 22K.*₹7,150\.00\/g/);

  await page.getByRole('button', { name: /Gold chain 22K, rope/ }).click();
  const card = page.getByRole('region', { name: 'Gold chain 22K, rope' });
  await card.waitFor();
  assert.equal(await card.getByRole('textbox', { name: 'Net weight (g)' }).inputValue(), '10.250');
  // 10.25 g at ₹7,150 is ₹73,287.50; making ₹500 a gram is ₹5,125.
  await card.getByText('₹78,412.50').waitFor();
  await screenshot(page, 'weight-counter-card-1440');
  await page.setViewportSize({ width: 1024, height: 600 });
  await screenshot(page, 'weight-counter-card-1024');
  await page.setViewportSize({ width: 1440, height: 900 });

  await card.getByRole('button', { name: 'Add to bill' }).click();
  await page.locator('.pos-line').first().waitFor();
  assert.equal(await page.locator('.pos-line').count(), 1);
  let lines = [];
  const until = Date.now() + 10000;
  while (lines.length === 0 && Date.now() < until) lines = await keptCartLines(page);
  assert.equal(lines.length, 1, JSON.stringify(lines));
  assert.equal(lines[0].unitPricePaise, 7841250);
  assert.equal(lines[0].quantity, '1');
  assert.equal(lines[0].tradeFields.huid, 'AB12C3');
  // The line's total adds the 3% GST to the ornament's price.
  assert.match(await page.locator('.pos-line').first().textContent(), /80,764\.88/);
  await page.locator('.pos-row-item', { hasText: 'Gold chain 22K, rope' }).waitFor();
  await screenshot(page, 'weight-counter-list-1440');
  await page.setViewportSize({ width: 1024, height: 600 });
  await screenshot(page, 'weight-counter-list-1024');
  await page.close();
});
