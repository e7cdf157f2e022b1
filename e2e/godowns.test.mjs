// The godowns screen in Chromium against the stand-in cloud: from the stock tools, a godown is
// added, renamed and made the default; one holding stock is refused with the cloud's reason and
// stays; an empty one goes. The cloud's list agrees. Screenshots at the two window sizes. Talks
// only to the stand-in cloud on 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshotsAtSizes } from './lib.mjs';
import { openSeededCounter } from './seededCounter.mjs';

let stand; let cloud; let page; let token;
before(async () => {
  stand = await openSeededCounter({
    name: 'godowns',
    // A trade whose menu has godowns; one godown to start with.
    edit: (shop) => { shop.industryType = 'retail'; shop.godowns = [{ id: 'gd_floor', name: 'Shop floor', isDefault: true }]; },
  });
  ({ cloud, page, token } = stand);
});
after(async () => { await stand?.stop(); });

const cloudGodowns = async () => (await cloud.request('GET', '/godowns', undefined, token)).body.data.items
  .filter((g) => g.isActive !== false).map((g) => [g.name, g.isDefault === true]).sort();
const listed = () => page.getByTestId('godown-list').getByRole('button', { name: /^Rename / }).evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-label')).sort());

test('godowns are added, renamed and made the default; one holding stock stays', { timeout: 150000 }, async () => {
  await page.getByRole('button', { name: 'Stock count' }).first().click();
  await page.getByRole('button', { name: '← Inventory' }).click();
  await page.getByRole('button', { name: 'Stock tools' }).click();
  await page.getByRole('button', { name: 'Godowns' }).click();
  await page.getByRole('heading', { name: 'Godowns' }).waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: 'Rename Shop floor' }).waitFor({ timeout: 20000 });

  const add = async (name) => {
    await page.getByLabel('New godown name').fill(name);
    await page.getByRole('button', { name: '+ Add godown' }).click();
    await page.getByRole('button', { name: `Rename ${name}` }).waitFor({ timeout: 20000 });
  };
  await add('Back room');
  await add('Cold store');
  await page.getByRole('button', { name: 'Rename Cold store' }).click();
  await page.getByLabel('New name for Cold store').fill('Cold room');
  await page.getByRole('button', { name: 'Save' }).click();
  await page.getByRole('button', { name: 'Make Cold room the default godown' }).click();
  await page.getByRole('button', { name: 'Make Shop floor the default godown' }).waitFor({ timeout: 20000 });
  assert.deepEqual(await cloudGodowns(), [['Back room', false], ['Cold room', true], ['Shop floor', false]]);

  // Stock received into the back room keeps it there.
  const backId = (await cloud.request('GET', '/godowns', undefined, token)).body.data.items.find((g) => g.name === 'Back room').id;
  const inBack = await cloud.request('POST', '/inventory/stock-entries', { direction: 'IN', godownId: backId, lines: [{ productId: 'pr_tea', quantity: '3' }] }, token);
  assert.equal(inBack.status, 201, JSON.stringify(inBack.body));
  await page.getByRole('button', { name: 'Remove Back room' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Yes' }).click();
  await page.getByRole('alert').filter({ hasText: 'This godown still holds stock of 1 item. Move it to another godown first.' }).waitFor({ timeout: 20000 });
  assert.deepEqual(await listed(), ['Rename Back room', 'Rename Cold room', 'Rename Shop floor']);
  await screenshotsAtSizes(page, 'godowns');

  // The default godown cannot be removed here at all; an empty one goes.
  assert.equal(await page.getByRole('button', { name: 'Remove Cold room' }).count(), 0);
  await page.getByRole('button', { name: 'Remove Shop floor' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Yes' }).click();
  await page.getByRole('button', { name: 'Rename Shop floor' }).waitFor({ state: 'detached', timeout: 20000 });
  assert.deepEqual(await listed(), ['Rename Back room', 'Rename Cold room']);
  assert.deepEqual(await cloudGodowns(), [['Back room', false], ['Cold room', true]]);

  // The stock screens pick from the list as it now is.
  await page.getByRole('button', { name: 'Stock tools' }).click();
  const entry = page.locator('.card').filter({ has: page.getByRole('button', { name: '+ Stock in' }) });
  await entry.getByLabel('Goods arrive in').waitFor({ timeout: 20000 });
  assert.deepEqual((await entry.getByLabel('Goods arrive in').locator('option').allTextContents()).sort(), ['Back room', 'Cold room · default']);
});
