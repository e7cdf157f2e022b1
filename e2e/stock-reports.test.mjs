// Stock between godowns and the stock reports in Chromium against the stand-in cloud: 10 units are
// received into the shop floor, 4 moved to the back room and 1 written off as damaged; the stock
// record shows the move without counting it as in or out, the cloud keeps it under one key and
// refuses to move more than a godown holds, and the loss report, stock age and the expiry desk
// read the cloud's figures. Screenshots at the two window sizes. Talks only to the
// stand-in cloud on 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { screenshotsAtSizes } from './lib.mjs';
import { openSeededCounter } from './seededCounter.mjs';

const ITEM = 'Godown check oil 1 L';

// Days as the shop counts them: the India day, whatever the hour in UTC.
const day = (offset) => new Date(Date.now() + 19_800_000 + offset * 86400000).toISOString().slice(0, 10);
let stand; let cloud; let page; let token; let itemId;
before(async () => {
  stand = await openSeededCounter({
    name: 'stock-reports',
    edit: (shop) => {
      shop.godowns = [{ id: 'gd_floor', name: 'Shop floor', isDefault: true }, { id: 'gd_back', name: 'Back room' }];
      shop.batches = [{ id: 'bt_e2e_sugar', productId: 'pr_sugar', batchNo: 'SG-11', expDate: `${day(10)}T06:30:00.000Z`, quantityInStock: '6' }];
    },
    ready: async (c, t) => {
      const made = await c.request('POST', '/products', {
        name: ITEM, hsnCode: '1508', unit: 'PCS', sellingPricePaise: 6000, purchasePricePaise: 5000, defaultGstRateBps: 500, priceIncludesTax: true,
      }, t);
      assert.equal(made.status, 201, JSON.stringify(made.body));
      itemId = made.body.data.id;
    },
  });
  ({ cloud, page, token } = stand);
});
after(async () => { await stand?.stop(); });

const pickItem = async (box) => {
  await box.fill('Godown check');
  await page.getByRole('button', { name: ITEM }).first().click();
};
const confirm = async () => page.getByRole('dialog').getByRole('button', { name: 'Yes' }).click();

test('received, moved between godowns and written off: the record, the cloud and the loss report agree', { timeout: 150000 }, async () => {
  await page.getByRole('button', { name: 'Stock count' }).first().click();
  await page.getByRole('button', { name: '← Inventory' }).click();
  await page.getByRole('button', { name: 'Stock tools' }).click();
  await page.getByRole('tab', { name: 'Stock in / out' }).click();
  const entry = page.locator('.card').filter({ has: page.getByRole('button', { name: '+ Stock in' }) });
  await entry.getByLabel('Goods arrive in').waitFor({ timeout: 20000 });
  assert.equal(await entry.getByLabel('Goods arrive in').inputValue(), 'gd_floor');
  await pickItem(entry.getByLabel('Type the item name, or scan its barcode'));
  await entry.getByLabel('Quantity').fill('10');
  await entry.getByRole('button', { name: 'Add stock' }).click();
  await confirm();
  await page.getByText('Done — 1 item recorded.').waitFor({ timeout: 20000 });

  const move = page.locator('.stock-transfer');
  await move.getByLabel('To godown').selectOption('gd_back');
  await pickItem(move.getByLabel('Type the item name, or scan its barcode'));
  await move.getByLabel('Quantity to move').fill('4');
  await screenshotsAtSizes(page, 'stock-transfer');
  await move.getByRole('button', { name: 'Move stock' }).click();
  await confirm();
  await move.getByText('Moved — 1 item.').waitFor({ timeout: 20000 });

  await entry.getByRole('button', { name: '− Stock out' }).click();
  await entry.getByLabel('Why is it going out?').selectOption('DAMAGED');
  await pickItem(entry.getByLabel('Type the item name, or scan its barcode'));
  await entry.getByRole('button', { name: 'Take out' }).click();
  await confirm();
  await page.getByText('Done — 1 item recorded.').waitFor({ timeout: 20000 });

  await pickItem(page.getByLabel('Whose record? Type the item name or scan it'));
  const sums = page.getByTestId('ledger-sums');
  await sums.waitFor({ timeout: 20000 });
  assert.deepEqual(await sums.locator('span, b').allTextContents(), ['In 10', 'Out 1', 'Correction 0', 'On hand 9']);
  await page.getByText('Moved out to a godown').waitFor();
  await page.getByText('Moved in from a godown').waitFor();

  const moves = (await cloud.request('GET', `/stock-movements?productId=${itemId}`, undefined, token)).body.data.items;
  assert.deepEqual(moves.map((m) => [m.type, m.quantityDelta, m.balanceAfter, m.godownId, m.reason ?? null]).reverse(), [
    ['STOCK_IN', '10', '10', 'gd_floor', null], ['TRANSFER_OUT', '-4', '10', 'gd_floor', null], ['TRANSFER_IN', '4', '10', 'gd_back', null],
    ['STOCK_OUT', '-1', '9', 'gd_floor', 'DAMAGED'],
  ]);
  // The back room holds 4: moving 5 out of it is refused; the same move sent twice under one key goes once.
  const body = (q) => ({ fromGodownId: 'gd_back', toGodownId: 'gd_floor', lines: [{ productId: itemId, quantity: q }] });
  const short = await cloud.request('POST', '/inventory/transfers', body('5'), token);
  assert.equal(short.status, 422, JSON.stringify(short.body));
  for (let i = 0; i < 2; i++) {
    const r = await fetch(`${cloud.apiBase}/inventory/transfers`, {
      method: 'POST', body: JSON.stringify(body('1')),
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}`, 'Idempotency-Key': 'e2e-move-once' },
    });
    assert.equal(r.status, 201);
  }
  const after = (await cloud.request('GET', `/stock-movements?productId=${itemId}`, undefined, token)).body.data.items;
  assert.equal(after.length, moves.length + 2);

  await page.getByRole('tab', { name: 'Reports' }).click();
  await page.getByText('By reason', { exact: true }).waitFor({ timeout: 20000 });
  assert.equal(await page.getByTestId('report-figure').textContent(), '₹50.00');
  const lossRow = page.locator('tr').filter({ hasText: ITEM });
  assert.deepEqual(await lossRow.locator('td').allTextContents(), [ITEM, 'Damaged', '1 PCS', '₹50.00']);
  await screenshotsAtSizes(page, 'stock-reports-losses');
  // The items lost export like every other report: the cloud's CSV of the table on screen.
  const lost = page.locator('.stock-report').filter({ has: page.locator('tr', { hasText: ITEM }) });
  const [download] = await Promise.all([page.waitForEvent('download'), lost.getByRole('button', { name: 'CSV' }).click()]);
  assert.match(download.suggestedFilename(), /^morvanta-items-\d{4}-\d{2}-\d{2}\.csv$/);
  const csv = readFileSync(await download.path(), 'utf8');
  assert.equal(csv, `\uFEFF"Items"\r\n"Item","Reason","Quantity","Value"\r\n"${ITEM}","Damaged","1 PCS","50.00"\r\n`
    + '"Management figures, not for filing. Ask your CA for the figures you file."\r\n');
  await page.getByRole('button', { name: 'Stock age' }).click();
  const ageRow = page.locator('tr').filter({ hasText: ITEM });
  await ageRow.waitFor({ timeout: 20000 });
  assert.deepEqual(await ageRow.locator('td').allTextContents(), [ITEM, '9', '0', '0', '0']);
  await screenshotsAtSizes(page, 'stock-reports-age');

  await page.getByRole('tab', { name: 'Expiry & Returns' }).click();
  const row = page.getByTestId('expiry-row').filter({ hasText: 'SG-11' });
  await row.waitFor({ timeout: 20000 });
  assert.match(await row.textContent(), /Sugar \(loose\) · SG-11 · Expires .* · 10 days left · 6 KGS? in stock.* · no purchase bill — return by hand/);
  await screenshotsAtSizes(page, 'stock-expiry');

});

test('a garment article with a level is planned as one, shared over its sizes by its curve', { timeout: 90000 }, async () => {
  const main = await cloud.request('POST', '/products', { name: 'Reorder check kurta', hsnCode: '6211', unit: 'PCS', sellingPricePaise: 50000 }, token);
  const articleId = main.body.data.id;
  for (const size of ['S', 'M']) {
    const r = await cloud.request('POST', '/products', { name: `Reorder check kurta ${size}`, hsnCode: '6211', unit: 'PCS', sellingPricePaise: 50000, parentProductId: articleId, variantSize: size }, token);
    assert.equal(r.status, 201, JSON.stringify(r.body));
  }
  const set = await cloud.request('PUT', `/inventory/reorder/articles/${articleId}`, { reorderLevel: '10', sizeCurve: 'S:1, M:3' }, token);
  assert.equal(set.status, 200, JSON.stringify(set.body));
  const plan = (await cloud.request('GET', '/inventory/reorder?leadDays=7&salesDays=30', undefined, token)).body.data;
  const article = plan.articles.find((a) => a.articleId === articleId);
  assert.deepEqual([article.suggested, article.curveSource, article.sizes.map((s) => [s.size, s.target, s.suggested]).sort()],
    ['10', 'typed', [['M', '7.5', '8'], ['S', '2.5', '3']]]);
  assert.equal(plan.items.some((i) => i.name.startsWith('Reorder check kurta')), false);

  await page.getByRole('tab', { name: 'Reorder' }).click();
  await page.getByText(/there is no supplier to order from: .*Reorder check kurta/).waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: /^Article levels and size curves/ }).click();
  assert.equal(await page.getByLabel('Size curve of Reorder check kurta').inputValue(), 'S:1, M:3');
  await screenshotsAtSizes(page, 'stock-reorder');
});
