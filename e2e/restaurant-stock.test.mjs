// A restaurant's kitchen stock and reports in Chromium against the stand-in cloud, as the owner of
// biz_annapoorna: paneer tikka, whose recipe takes 200 g of paneer, settled five times over two
// tables takes 1 kg of paneer out of stock (the kitchen stock panel's day sheet and the cloud
// agree); 300 g of paneer thrown away shows as wasted; the restaurant reports' CSV file holds
// the figures the screen shows. The recipe is put through the cloud in the set-up: the item
// editor's recipe panel has tests of its own. The kitchen stock panel and the reports are pictured
// at both window sizes. The tests run in order, each on what the one before billed.
// Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launchBrowser, LOOK_SIZES, screenshot, screenshotsAtSizes, startPreview, until } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { EMAIL, PIN, openTables as openRestaurantTables } from './restaurant.mjs';

const DISH = 'Paneer tikka';
const DISH_ID = 'pr_an_paneer_tikka';
const PANEER = 'Paneer (fresh)';

let cloud; let web; let token; let paneerId; let browser;

before(async () => {
  process.env.DEVCLOUD_DEMO_PIN = PIN;
  cloud = await startDevcloud();
  web = await startPreview();
  token = (await cloud.login(EMAIL)).accessToken;
  const made = await cloud.request('POST', '/products', {
    name: PANEER, hsnCode: '0406', unit: 'KGS', sellingPricePaise: 0, purchasePricePaise: 36000,
    defaultGstRateBps: 500, priceIncludesTax: false, notForSale: true,
  }, token);
  assert.equal(made.status, 201, JSON.stringify(made.body));
  paneerId = made.body.data.id;
  const stocked = await cloud.request('POST', '/inventory/stock-entries', { direction: 'IN', lines: [{ productId: paneerId, quantity: '5' }] }, token);
  assert.ok(stocked.status < 300, JSON.stringify(stocked.body));
  const recipe = await cloud.request('PUT', `/restaurant/recipes/${DISH_ID}`, { lines: [{ ingredientProductId: paneerId, quantity: '0.200' }] }, token);
  assert.equal(recipe.status, 200, JSON.stringify(recipe.body));
  const prefs = await cloud.request('PUT', '/business-preferences', { tradePrefs: { 'stock.recipes': true } }, token);
  assert.equal(prefs.status, 200, JSON.stringify(prefs.body));
  browser = await launchBrowser({ apiBase: cloud.apiBase });
});

after(async () => {
  await browser?.close().catch(() => undefined);
  web?.stop();
  await cloud?.stop();
});

/** The cloud's stock of paneer, in thousandths of a kg. */
async function paneerMillis() {
  const r = await cloud.request('GET', `/inventory-items/by-product/${paneerId}`, undefined, token);
  assert.equal(r.status, 200, JSON.stringify(r.body));
  return Math.round(Number(r.body.data.quantityOnHand) * 1000);
}

/** The cloud's consumption sheet row of paneer for today. */
async function paneerSheet() {
  const r = await cloud.request('GET', '/restaurant/reports/consumption', undefined, token);
  assert.equal(r.status, 200, JSON.stringify(r.body));
  return r.body.data.items.find((i) => i.productId === paneerId);
}

const openTables = (page) => openRestaurantTables(page, web.url, cloud.password);

/** Orders this many of the dish at a free table, sends it and settles it paid in cash. */
async function settleDishes(page, table, count) {
  await page.getByRole('button', { name: new RegExp(`^${table}\\s*Free`) }).click();
  const menu = page.getByRole('region', { name: 'Menu' });
  await menu.waitFor();
  await menu.getByLabel('Quantity', { exact: true }).fill(String(count));
  await page.locator('.ro-card-main', { hasText: DISH }).first().click();
  await page.locator('.ro-order li').first().waitFor();
  await page.getByRole('button', { name: /^Send KOT \(\d+\)$/ }).click();
  await page.getByText(/KOT [\d, ]+ sent to the kitchen\./).waitFor();
  await page.getByRole('button', { name: 'Settle', exact: true }).click();
  const panel = page.getByRole('dialog', { name: 'Settle the bill' });
  await panel.getByRole('button', { name: 'Make the bill and free the table' }).click();
  await panel.waitFor({ state: 'detached' });
  await page.getByRole('button', { name: 'Tables' }).first().click();
  await page.getByRole('button', { name: new RegExp(`^${table}\\s*Free`) }).waitFor({ timeout: 20000 });
}

/** The kitchen stock panel's day sheet row of paneer, cell by cell. */
async function sheetRowOnScreen(panel) {
  await panel.getByRole('tab', { name: 'Daily consumption' }).click();
  const row = panel.getByRole('row').filter({ hasText: `${PANEER} (KGS)` });
  await row.waitFor({ timeout: 15000 });
  const cells = await row.getByRole('cell').allTextContents();
  const [, opening, received, used, wasted, otherOut, closing] = cells.map((c) => c.trim());
  return { opening, received, used, wasted, otherOut, closing };
}

/** The panel pictured at each window size, scrolled to its top. */
async function picturePanel(panel, name) {
  for (const s of LOOK_SIZES) {
    await page.setViewportSize(s);
    await panel.evaluate((el) => el.scrollIntoView({ block: 'start' }));
    await screenshot(page, `${name}-${s.width}x${s.height}`);
  }
  await page.setViewportSize(LOOK_SIZES[0]);
}

let page;

test('paneer tikka settled five times takes 1 kg of paneer out of stock, on the sheet and in the cloud', { timeout: 120000 }, async () => {
  page = await browser.context.newPage();
  await openTables(page);
  const before = await paneerMillis();
  await settleDishes(page, '1', 3);
  await settleDishes(page, '6', 2);
  await until('both bills issued with the dish', async () => {
    const r = await cloud.request('GET', '/restaurant/reports/consumption', undefined, token);
    return r.body.data?.items.some((i) => i.productId === paneerId && i.used === '1');
  }, 20000);
  assert.equal(before - await paneerMillis(), 1000, 'five dishes of 200 g each');

  await page.getByRole('button', { name: 'Kitchen stock' }).click();
  const panel = page.getByRole('region', { name: 'Kitchen stock' });
  const shown = await sheetRowOnScreen(panel);
  const sheet = await paneerSheet();
  assert.deepEqual(shown, { opening: sheet.opening, received: sheet.received, used: sheet.used, wasted: sheet.wasted, otherOut: sheet.otherOut, closing: sheet.closing },
    'the panel shows the cloud\'s figures');
  assert.equal(shown.used, '1');
  assert.equal(Number(shown.opening) + Number(shown.received) - Number(shown.used), Number(shown.closing));
  assert.equal(Math.round(Number(shown.closing) * 1000), await paneerMillis(), 'the day closes with what the cloud holds');
  await picturePanel(panel, 'restaurant-kitchen-stock-sheet');

  // 200 g at Rs 360 a kg against the menu's Rs 220.
  await panel.getByRole('tab', { name: 'Food cost' }).click();
  const cost = panel.getByRole('listitem').filter({ hasText: DISH });
  await cost.waitFor({ timeout: 15000 });
  assert.match(await cost.textContent(), /72\.00 \/ ₹220\.00 \/ 32\.7%$/);
  await picturePanel(panel, 'restaurant-kitchen-stock-food-cost');
});

test('300 g of paneer thrown away shows as wasted on the day sheet and leaves the cloud\'s stock', { timeout: 120000 }, async () => {
  const panel = page.getByRole('region', { name: 'Kitchen stock' });
  const before = await paneerMillis();
  await panel.getByRole('tab', { name: 'Wastage (stock thrown away)' }).click();
  await panel.getByLabel('What happened').selectOption({ label: 'Spoiled' });
  await panel.getByLabel(/^Item/).selectOption({ label: PANEER });
  await panel.getByLabel('Quantity', { exact: true }).fill('0.300');
  await picturePanel(panel, 'restaurant-kitchen-stock-wastage');
  await panel.getByRole('button', { name: 'Record wastage' }).click();
  await panel.getByText(`Wastage recorded: ${PANEER} 0.3`).waitFor({ timeout: 15000 });
  assert.equal(before - await paneerMillis(), 300);

  const shown = await sheetRowOnScreen(panel);
  assert.equal(shown.wasted, '0.3');
  assert.equal(shown.used, '1', 'thrown away is not used in the kitchen');
  const sheet = await paneerSheet();
  assert.equal(sheet.wasted, '0.3');
  assert.equal(shown.closing, sheet.closing);
  assert.equal(Math.round(Number(shown.closing) * 1000), await paneerMillis());
});

/** The cells of a card's table on screen, header and rows. */
async function cardTable(card) {
  const rows = card.locator('table tr');
  const out = [];
  for (let i = 0; i < await rows.count(); i++) out.push((await rows.nth(i).locator('th, td').allTextContents()).map((t) => t.trim()));
  return out;
}

/** A CSV file's text as rows of cells (quoted cells may hold commas and quotes). */
function csvRows(text) {
  const rows = []; let row = []; let cell = ''; let quoted = false;
  const s = text.replace(/^\uFEFF/, '');
  for (let i = 0; i < s.length; i++) {
    const ch = s[i];
    if (quoted) {
      if (ch === '"' && s[i + 1] === '"') { cell += '"'; i++; } else if (ch === '"') quoted = false; else cell += ch;
    } else if (ch === '"') quoted = true;
    else if (ch === ',') { row.push(cell); cell = ''; } else if (ch === '\n' || ch === '\r') {
      if (ch === '\r' && s[i + 1] === '\n') i++;
      row.push(cell); rows.push(row); row = []; cell = '';
    } else cell += ch;
  }
  if (cell || row.length) { row.push(cell); rows.push(row); }
  return rows;
}

/** The rows of the file's table under a title, down to the next blank line. */
function csvSection(rows, title) {
  const at = rows.findIndex((r) => r[0] === title);
  assert.ok(at >= 0, `${title} in the file: ${JSON.stringify(rows)}`);
  const out = [];
  for (const r of rows.slice(at + 1)) {
    if (r.every((c) => c === '')) break;
    out.push(r);
  }
  return out;
}

const rupees = (text) => Number(String(text).replace(/[^\d.-]/g, ''));

test('the restaurant reports show the dishes and the paneer they used, and the CSV file holds the same figures', { timeout: 120000 }, async () => {
  await page.getByRole('region', { name: 'Kitchen stock' }).getByRole('button', { name: 'Close', exact: true }).click();
  await page.getByRole('button', { name: 'Restaurant reports' }).first().click();
  await page.getByRole('heading', { name: 'Restaurant reports' }).waitFor({ timeout: 20000 });
  assert.equal((await page.locator('.pos-title').textContent()).trim(), 'Restaurant reports', 'the top bar names the screen');
  await page.getByRole('button', { name: 'Today', exact: true }).click();
  const best = page.getByRole('region', { name: 'Best-selling dishes' });
  const ingredients = page.getByRole('region', { name: 'Ingredients used' });
  await best.locator('table').waitFor({ timeout: 20000 });
  await ingredients.locator('table').waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'restaurant-reports');

  const bestShown = await cardTable(best);
  const tikka = bestShown.find((r) => r[0] === DISH);
  assert.ok(tikka, JSON.stringify(bestShown));
  assert.equal(tikka[1], '5');
  assert.equal(rupees(tikka[2]), 5 * 220);
  const usedShown = (await cardTable(ingredients)).find((r) => r[0] === PANEER);
  assert.ok(usedShown);
  assert.equal(usedShown[1], '1 KGS');
  assert.equal(usedShown[2], '3.7 KGS', 'five dishes and the wastage');
  const typeShown = (await cardTable(page.getByRole('region', { name: 'By order type' }))).find((r) => r[0] === 'Dine-in');
  assert.equal(typeShown[1], '2');

  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: 'CSV', exact: true }).click(),
  ]);
  assert.equal(download.suggestedFilename(), 'restaurant-reports.csv');
  const rows = csvRows(readFileSync(await download.path(), 'utf8'));
  assert.equal(rows[0][0], 'Best-selling dishes', 'the file opens with the best sellers');
  const bestFile = csvSection(rows, 'Best-selling dishes');
  const tikkaFile = bestFile.find((r) => r[0] === DISH);
  assert.deepEqual([tikkaFile[1], rupees(tikkaFile[2])], [tikka[1], rupees(tikka[2])]);
  // Each card's cells as the file has them: money as plain rupees, the rest as shown (the food
  // cost's last column names unpriced ingredients and is empty here).
  const same = (cell) => (/₹/.test(cell) ? rupees(cell).toFixed(2) : cell);
  for (const [title, columns] of [['Best-selling dishes', 3], ['Sales by hour', 3], ['By order type', 3], ['Food cost of each dish', 4]]) {
    const shownRows = (await cardTable(page.getByRole('region', { name: title }))).slice(1).map((r) => r.slice(0, columns).map(same));
    const fileRows = csvSection(rows, title).slice(2).map((r) => r.slice(0, columns));
    assert.ok(shownRows.length > 0, title);
    assert.deepEqual(fileRows, shownRows, title);
  }
  const usedFile = csvSection(rows, 'Ingredients used').find((r) => r[0] === PANEER);
  assert.ok(usedFile, JSON.stringify(rows));
  // The file keeps the unit in a column of its own.
  assert.deepEqual([`${usedFile[1]} ${usedFile[2]}`, `${usedFile[3]} ${usedFile[2]}`], [usedShown[1], usedShown[2]]);
});
