// A shop that adds its second godown after a month of stock, in Chromium against the stand-in
// cloud: the stock taken in while it had one godown holds no godown, yet counts in the first one,
// which stays the default; three pieces move from it to the new godown, and a count of each godown
// sees what it holds. Screenshots at the two window sizes. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshotsAtSizes, until } from './lib.mjs';
import { openSeededCounter } from './seededCounter.mjs';

let stand; let cloud; let page; let token;
before(async () => {
  stand = await openSeededCounter({
    name: 'second-godown',
    // One godown, never marked default, as a shop's first godown was kept before.
    edit: (shop) => { shop.industryType = 'retail'; shop.godowns = [{ id: 'gd_back', name: 'Back room' }]; },
    // A month of stock in with one godown: the screens send no godown then.
    ready: async (c, t) => {
      for (const quantity of ['4', '6']) {
        const r = await c.request('POST', '/inventory/stock-entries', { direction: 'IN', lines: [{ productId: 'pr_tea', quantity }] }, t);
        assert.equal(r.status, 201, JSON.stringify(r.body));
      }
    },
  });
  ({ cloud, page, token } = stand);
});
after(async () => { await stand?.stop(); });

const api = async (method, path, body) => {
  const r = await cloud.request(method, path, body, token);
  assert.ok(r.status < 300, `${method} ${path}: ${JSON.stringify(r.body)}`);
  return r.body.data;
};
const qty = (text) => Number(text);
/** What a count of one godown finds on record for the tea. */
const countedIn = async (godownId) => {
  const { id } = await api('POST', '/inventory/counts', { scope: 'GODOWN', godownId });
  const sheet = await api('GET', `/inventory/counts/${id}`);
  await api('POST', `/inventory/counts/${id}/cancel`, {});
  return qty(sheet.lines.find((l) => l.productId === 'pr_tea').systemQty);
};

test('the second godown is added and three pieces move into it from the first', { timeout: 180000 }, async () => {
  const onHand = qty((await api('GET', '/inventory-items/by-product/pr_tea')).quantityOnHand);
  await page.getByRole('button', { name: 'Stock count' }).first().click();
  await page.getByRole('button', { name: '← Inventory' }).click();
  await page.getByRole('button', { name: 'Stock tools' }).click();
  await page.getByRole('button', { name: 'Godowns' }).click();
  await page.getByRole('button', { name: 'Rename Back room' }).waitFor({ timeout: 20000 });
  await page.getByLabel('New godown name').fill('Front shop');
  await page.getByRole('button', { name: '+ Add godown' }).click();
  await page.getByRole('button', { name: 'Rename Front shop' }).waitFor({ timeout: 20000 });
  // The first godown stays the default: the stock it held without a godown stays where it was.
  await page.getByRole('button', { name: 'Make Front shop the default godown' }).waitFor({ timeout: 20000 });
  assert.equal(await page.getByRole('button', { name: 'Make Back room the default godown' }).count(), 0);
  const front = (await api('GET', '/godowns')).items.find((g) => g.name === 'Front shop');

  await page.getByRole('button', { name: 'Stock tools' }).click();
  const move = page.locator('.stock-transfer');
  await move.getByLabel('From godown').waitFor({ timeout: 20000 });
  await move.getByLabel('From godown').selectOption({ label: 'Back room' });
  await move.getByLabel('To godown').selectOption({ label: 'Front shop' });
  await move.getByPlaceholder('Type the item name, or scan its barcode').fill('Assam');
  await move.getByRole('button', { name: 'Assam tea 250 g' }).click();
  await move.getByLabel('Quantity to move').fill('3');
  await move.getByRole('button', { name: 'Move stock' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Yes' }).click();
  await move.getByRole('status').filter({ hasText: 'Moved — 1 item.' }).waitFor({ timeout: 20000 });
  assert.equal(await move.getByRole('alert').count(), 0);
  await screenshotsAtSizes(page, 'second-godown-moved');

  await until('the counts see each godown', async () => (await countedIn(front.id)) === 3, 20000);
  assert.equal(await countedIn('gd_back'), onHand - 3);
  assert.equal(qty((await api('GET', '/inventory-items/by-product/pr_tea')).quantityOnHand), onHand);
});
