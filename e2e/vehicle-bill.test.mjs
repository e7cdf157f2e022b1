// A spare-parts shop's bill in Chromium against the stand-in cloud: the vehicle typed in the header
// (with the catalogue's makes and models offered) marks the part that fits it in the item search and
// lists it first. Screenshots of the editor at both sizes. Talks only to the stand-in on 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { LOOK_SIZES, screenshot } from './lib.mjs';
import { openInvoiceEditor, startBuiltStand } from './counterFlow.mjs';

const PIN = '7315';
const EMAIL = 'gurpreet@singh-auto.example';

let stand;
before(async () => { stand = await startBuiltStand(PIN); });
after(async () => { await stand?.stop(); });

test('the header vehicle marks the part that fits it', { timeout: 180000 }, async () => {
  const { cloud, web, browser } = stand;
  const { accessToken: t } = await cloud.login(EMAIL);
  for (const [name, fits] of [['Cabin filter (Dzire)', ['maruti/dzire']], ['Cabin filter (Swift 2018 on)', ['maruti/swift@2018-']]]) {
    const made = await cloud.request('POST', '/products', { name, hsnCode: '8421', unit: 'PCS', sellingPricePaise: 45_000, defaultGstRateBps: 1800, autoPart: { partNo: name.slice(0, 10), fits } }, t);
    assert.equal(made.status, 201, JSON.stringify(made.body));
  }
  const list = async (path) => { const r = await cloud.request('GET', path, undefined, t); return r.body.data.items ?? r.body.data; };
  const products = await list('/products?page=1&limit=100');
  assert.deepEqual(products.find((p) => p.name === 'Cabin filter (Dzire)')?.autoPart?.fits, ['maruti/dzire']);

  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await openInvoiceEditor(page, { cloud, url: web.url, email: EMAIL, pin: PIN, who: /Gurpreet/, rows: { products, contacts: await list('/contacts?page=1&limit=100') } });

  await page.getByRole('button', { name: /^Vehicle/ }).first().click();
  const make = page.getByLabel('Make', { exact: true }).first();
  await make.fill('Maruti Suzuki');
  // The catalogue's models of that make are offered under the model box.
  const modelBox = page.getByLabel('Model', { exact: true }).first();
  const listId = await modelBox.getAttribute('list');
  assert.ok(listId, 'the model box offers suggestions');
  const models = await page.locator(`datalist[id="${listId}"] option`).evaluateAll((os) => os.map((o) => o.value));
  assert.ok(models.includes('Swift') && !models.includes('Creta'), models.join(', '));
  await modelBox.fill('Swift');
  const year = page.getByLabel('Year', { exact: true }).first();
  if (await year.count()) await year.fill('2020');
  await page.keyboard.press('Escape');

  const search = page.getByRole('combobox', { name: 'Search items' }).first();
  await search.click();
  await search.fill('Cabin filter');
  const first = page.locator('.pick-list [role="option"]').first();
  await first.waitFor({ timeout: 20000 });
  assert.match(await first.textContent(), /^Cabin filter \(Swift 2018 on\) Fits/);
  assert.equal(await page.getByTestId('fits-badge').count(), 1);
  // The search near the top of the window, so its list shows whole at each size.
  for (const size of LOOK_SIZES) {
    await page.setViewportSize(size);
    await search.evaluate((el) => el.scrollIntoView({ block: 'start' }));
    await first.waitFor();
    await screenshot(page, `vehicle-bill-fits-${size.width}x${size.height}`);
  }
});
