// The factory desk in Chromium against the stand-in cloud, as a shop owner: a recipe of two inputs
// is typed in (4 kg of namkeen a batch: 2.5 kg besan at 2.5 % wastage and 1 kg oil), a production
// entry of 100 kg is posted from it, and the stock the stand-in keeps moves exactly as this test
// counts by hand. A work order gets a cost and a dispatch; the reports show the run; cancelling the
// entry puts every material back.
// Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const BATCH = 4_000; // thousandths of a kg one batch makes
const BESAN = { per: 2_500, wastageBps: 250, opening: 500_000 };
const OIL = { per: 1_000, opening: 200_000 };
const RUN = 100_000;

/** This test's own count: per batch times the run over the batch, then the wastage on it, each rounded half up. */
const use = (per) => Math.round((per * RUN) / BATCH);
const loss = (used, bps) => Math.round((used * bps) / 10_000);
const kg = (thousandths) => (thousandths / 1000).toString();

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/factoryFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'factory' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

async function pickItem(page, scope, label, name) {
  await scope.getByLabel(label, { exact: true }).fill(name.slice(0, 5));
  await scope.getByRole('button', { name, exact: true }).click();
}

test('a run of 100 from a recipe of two inputs moves stock exactly; a work order takes a cost and a dispatch', { timeout: 300000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const item = async (name, opening, purchasePricePaise) => {
    const body = { name, unit: 'KGS', sellingPricePaise: 20_000, defaultGstRateBps: 500 };
    if (purchasePricePaise) body.purchasePricePaise = purchasePricePaise;
    const { id } = await call('POST', '/products', body);
    if (opening) await call('POST', '/stock-movements', { productId: id, type: 'OPENING', quantityDelta: kg(opening) });
    return id;
  };
  const besan = await item('Besan flour', BESAN.opening, 8_000);
  const oil = await item('Groundnut cooking oil', OIL.opening, 0);
  const namkeen = await item('Namkeen mix', 0, 0);
  const stock = async (id) => (await call('GET', `/inventory-items/by-product/${id}`)).quantityOnHand;

  const page = await signIn();
  const watch = watchDesk(page, cloud.apiBase);
  await page.getByRole('button', { name: 'Factory', exact: true }).click();
  await page.getByRole('heading', { name: 'New production entry' }).waitFor({ timeout: 30000 });

  // The recipe, typed in.
  await page.getByRole('tab', { name: 'Recipes (BOM)' }).click();
  const form = page.locator('[data-recipe-form]');
  await page.getByText('No recipes yet.').waitFor({ timeout: 30000 });
  await pickItem(page, form, 'Item this recipe makes', 'Namkeen mix');
  await form.getByLabel('One batch makes').fill(kg(BATCH));
  const line0 = form.locator('[data-bom-line="0"]');
  await pickItem(page, line0, 'Raw material', 'Besan flour');
  await line0.getByLabel('Quantity').fill(kg(BESAN.per));
  await line0.getByLabel('Wastage %').fill(String(BESAN.wastageBps / 100));
  await form.getByRole('button', { name: 'Add a material' }).click();
  const line1 = form.locator('[data-bom-line="1"]');
  await pickItem(page, line1, 'Raw material', 'Groundnut cooking oil');
  await line1.getByLabel('Quantity').fill(kg(OIL.per));
  await screenshotsAtSizes(page, 'factory-recipe-form');
  await form.getByRole('button', { name: 'Save recipe' }).click();
  await page.locator('[data-recipe="Namkeen mix"]').getByText('Besan flour 2.5 KGS (+2.5%) · Groundnut cooking oil 1 KGS').waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'factory-recipes');

  // A work order for 100, so the run counts in its job cost.
  const { id: order } = await call('POST', '/manufacturing/work-orders', { contactId: 'ct_mehta', productId: namkeen, quantity: '100', customerRef: 'PO-19' });

  // The run of 100: the plan shows, and is posted unchanged.
  await page.getByRole('tab', { name: 'Production' }).click();
  const entry = page.locator('[data-entry-form]');
  await pickItem(page, entry, 'Item made', 'Namkeen mix');
  await entry.getByLabel('For work order').selectOption(order);
  await entry.getByLabel('Quantity made').fill(kg(RUN));
  await entry.getByLabel('Batch / lot no.').fill('B-7');
  await entry.getByLabel('Quantity made').blur();
  const besanUse = use(BESAN.per); const besanLoss = loss(besanUse, BESAN.wastageBps); const oilUse = use(OIL.per);
  await page.locator('[data-plan]').waitFor({ timeout: 30000 });
  assert.equal(await page.getByLabel('Use Besan flour').inputValue(), kg(besanUse));
  assert.equal(await page.getByLabel('Wastage Besan flour').inputValue(), kg(besanLoss));
  assert.equal(await page.getByLabel('Wastage Groundnut cooking oil').inputValue(), '0');
  await screenshotsAtSizes(page, 'factory-plan');
  await entry.getByRole('button', { name: 'Post production' }).click();
  await page.locator('[data-posted]').getByText(/^PRD\/.*: 100 KGS made\.$/).waitFor({ timeout: 30000 });
  await page.locator('[data-entries]').getByText(/Namkeen mix · 100 KGS · .* · Batch B-7/).waitFor({ timeout: 30000 });

  // Read back from the stand-in's stock against the hand count.
  assert.equal(await stock(besan), kg(BESAN.opening - besanUse - besanLoss), 'besan: 500 - 62.5 - 1.563');
  assert.equal(await stock(oil), kg(OIL.opening - oilUse), 'oil: 200 - 25');
  assert.equal(await stock(namkeen), kg(RUN), 'the goods made');
  await page.locator('[data-entries]').getByRole('button', { name: 'Details' }).click();
  await page.locator('[data-entries]').getByRole('cell', { name: 'Goods made' }).waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'factory-production');

  // The work order: its job cost by hand (besan at Rs 80 a kg; oil has no price), a cost and a dispatch.
  await page.getByRole('tab', { name: 'Work orders' }).click();
  await page.locator('[data-orders]').getByRole('cell', { name: /^WO\// }).click();
  const cost = page.locator('[data-cost-card]');
  await cost.waitFor({ timeout: 30000 });
  await cost.getByLabel('What for').fill('Two karigars');
  await cost.getByLabel(/^Amount/).fill('600');
  await cost.getByRole('button', { name: 'Add cost' }).click();
  const material = Math.round((besanUse * 8_000) / 1000); const wasted = Math.round((besanLoss * 8_000) / 1000);
  const wo = await until('the cost is added', async () => {
    const o = await call('GET', `/manufacturing/work-orders/${order}`);
    return o.costs.length === 1 ? o : null;
  });
  assert.equal(wo.cost.materialPaise, material);
  assert.equal(wo.cost.wastagePaise, wasted);
  assert.equal(wo.cost.totalPaise, material + wasted + 60_000);
  assert.equal(wo.cost.uncostedLines, 1, 'the oil line');

  const send = page.locator('[data-dispatch-card]');
  await send.getByLabel('Quantity sent').fill('100.5');
  await send.getByRole('button', { name: 'Send and make challan' }).click();
  await send.getByText('More than is left to send on this order').waitFor();
  await send.getByLabel('Quantity sent').fill('60');
  await send.getByLabel('Vehicle no.').fill('GJ01AB1234');
  await send.getByRole('button', { name: 'Send and make challan' }).click();
  await send.getByRole('cell', { name: /^DC\// }).waitFor({ timeout: 30000 });
  assert.equal(await stock(namkeen), kg(RUN - 60_000), 'the goods sent left stock');
  await screenshotsAtSizes(page, 'factory-work-order');

  await page.getByRole('tab', { name: 'Factory report' }).click();
  await page.locator('[data-made="Namkeen mix"]').getByText('1 entries, 100 KGS made', { exact: false }).waitFor({ timeout: 30000 });
  await page.locator('[data-orders-report]').getByText(/1 open, 0 late\./).waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'factory-report');

  // A wrong entry is cancelled with a reason: every material comes back; an empty answer sends nothing.
  await page.getByRole('tab', { name: 'Production' }).click();
  const entries = page.locator('[data-entries]');
  await entries.getByRole('button', { name: 'Details' }).click();
  page.once('dialog', (d) => { void d.accept(''); });
  await entries.getByRole('button', { name: 'Cancel this entry' }).click();
  assert.equal(await stock(besan), kg(BESAN.opening - besanUse - besanLoss), 'an empty reason cancels nothing');
  page.once('dialog', (d) => { void d.accept('Wrong batch'); });
  await entries.getByRole('button', { name: 'Cancel this entry' }).click();
  await entries.getByText('Cancelled: Wrong batch').waitFor({ timeout: 30000 });
  assert.equal(await stock(besan), kg(BESAN.opening));
  assert.equal(await stock(oil), kg(OIL.opening));
  assert.equal(await stock(namkeen), kg(-60_000), 'the goods made go back out; the 60 sent stay sent');

  assert.deepEqual(watch.missing, [], 'every call the desk made is served');
  assert.deepEqual(watch.errors, []);
});
