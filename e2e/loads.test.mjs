// The truck-load desk in Chromium against the stand-in cloud, as a shop owner: a truck load of two
// tiles through a broker at 1.5% is saved and dispatched. Its delivery challan is made, the stock of
// each tile goes down by exactly what was loaded, and the load shows in the truck-wise loading and in
// the broker's commission for the month, both agreeing with this test's own count.
// Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const TRUCK = 'GJ06AX1234';
const TILES = [
  { name: 'Vitrified 600x600 Ivory', qty: '48.5', qtyMillis: 48_500, ratePaise: 45_050, rate: '450.50', cartons: '30', pallets: '2' },
  { name: 'Wall tile 300x450 Sky', qty: '12.25', qtyMillis: 12_250, ratePaise: 38_000, rate: '380', cartons: '9', pallets: '' },
];
const BPS = 150;
/** This test's own count: each line's value to the paisa, halves up; the commission of the sum likewise. */
const lineValue = (t) => Math.round((t.qtyMillis * t.ratePaise) / 1000);
const rupees = (paise) => `₹${(paise / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/loadsFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'loads' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a truck load of tiles with a broker is dispatched on its challan and counted truck-wise and in the commission', { timeout: 300000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  for (const t of TILES) {
    t.id = (await call('POST', '/products', { name: t.name, unit: 'SQM', hsnCode: '6907', sellingPricePaise: t.ratePaise, defaultGstRateBps: 1800 })).id;
    await call('POST', '/inventory/stock-entries', { direction: 'IN', lines: [{ productId: t.id, quantity: '500' }] });
  }
  await call('POST', '/contacts', { displayName: 'Patel Tile Agency', type: 'VENDOR', stateCode: '24' });
  const onHand = async (t) => Math.round(Number((await call('GET', `/inventory-items/by-product/${t.id}`)).quantityOnHand) * 1000);
  const before = await Promise.all(TILES.map(onHand));

  const page = await signIn();
  const watch = watchDesk(page, cloud.apiBase);
  await page.getByRole('button', { name: 'Tile loads', exact: true }).click();
  await page.getByText('No loads yet.').waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'loads-empty');

  const form = page.locator('[data-load-form]');
  await form.getByLabel('Customer', { exact: true }).fill('Mehta');
  await form.getByRole('button', { name: 'Mehta Caterers' }).click();
  await form.getByLabel('Truck no.').fill(TRUCK);
  await form.getByLabel('Driver').fill('Bhikhabhai');
  await form.getByLabel('Broker or agent (optional)', { exact: true }).fill('Patel');
  await form.getByRole('button', { name: 'Patel Tile Agency' }).click();
  await form.getByLabel('Commission %').fill('1.5');
  // Saving with no goods stops at the goods.
  await form.getByRole('button', { name: 'Save load' }).click();
  await form.getByRole('alert').getByText('Add the goods').waitFor();
  await form.getByRole('button', { name: 'Add goods' }).click();
  for (const [i, t] of TILES.entries()) {
    const row = form.locator(`[data-goods-row="${i + 1}"]`);
    await row.getByLabel('Item', { exact: true }).fill(t.name.slice(0, 8));
    await row.getByRole('button', { name: t.name }).click();
    await row.getByLabel('Quantity (SQM)').fill(t.qty);
    await row.getByLabel(/^Rate/).fill(t.rate);
    await row.getByLabel('How many').fill(t.cartons);
    if (t.pallets) await row.getByRole('textbox', { name: 'Pallets', exact: true }).fill(t.pallets);
  }
  await screenshotsAtSizes(page, 'loads-form');
  await form.getByRole('button', { name: 'Save load' }).click();
  await page.locator('[data-load-page] [data-status="OPEN"]').waitFor({ timeout: 30000 });
  const [{ id }] = (await call('GET', '/manufacturing/loads?kind=TILES')).items;
  assert.deepEqual(await Promise.all(TILES.map(onHand)), before, 'an open load moves no stock');

  await page.getByRole('button', { name: 'Dispatch: make the delivery challan' }).click();
  await page.locator('[data-load-page] [data-status="DISPATCHED"]').waitFor({ timeout: 30000 });
  const load = await call('GET', `/manufacturing/loads/${id}`);
  assert.match(load.challanNumber, /^DC\//);
  await page.locator('[data-load-facts]').getByText(`Challan ${load.challanNumber}`).waitFor();
  const value = TILES.reduce((s, t) => s + lineValue(t), 0);
  const commission = Math.round((value * BPS) / 10_000);
  assert.equal(value, 2_650_425, '21,849.25 + 4,655.00');
  assert.equal(load.totals.valuePaise, value);
  assert.equal(load.commissionPaise, commission);
  await page.locator('[data-broker]').getByText(`= ${rupees(commission)}`).waitFor();
  await page.locator('[data-load-totals]').getByText(`39 cartons · 2 pallets · Value ${rupees(value)}`).waitFor();
  await screenshotsAtSizes(page, 'loads-dispatched');

  const challan = await call('GET', `/delivery-challans/${load.challanId}`);
  assert.equal(challan.status, 'DISPATCHED');
  assert.equal(challan.contactId, 'ct_mehta');
  assert.deepEqual(challan.lines.map((l) => [l.productId, l.quantity]), TILES.map((t) => [t.id, t.qty]));
  const afterStock = await Promise.all(TILES.map(onHand));
  assert.deepEqual(afterStock, before.map((b, i) => b - TILES[i].qtyMillis), 'the stock goes down by exactly what was loaded');

  await page.getByRole('button', { name: 'Back to the loads' }).click();
  await page.getByRole('tab', { name: 'Truck-wise loading' }).click();
  const truckRow = page.locator(`[data-truck="${TRUCK}"]`);
  await truckRow.getByRole('button', { name: `${load.number} (Mehta Caterers)` }).waitFor({ timeout: 30000 });
  assert.match(await truckRow.innerText(), /Bhikhabhai/);
  assert.match(await truckRow.innerText(), /39 cartons · 2 pallets/);
  await screenshotsAtSizes(page, 'loads-trucks');

  await page.getByRole('tab', { name: 'Broker commission' }).click();
  await page.locator('[data-month-total]').getByText(`Commission ${rupees(commission)} · still to pay ${rupees(commission)}`).waitFor({ timeout: 30000 });
  const broker = page.locator('[data-broker="Patel Tile Agency"]');
  assert.match(await broker.innerText(), new RegExp(`${load.number}[\\s\\S]*${rupees(value).replace(/[.]/g, '\\.')}[\\s\\S]*1\\.5%`));
  await screenshotsAtSizes(page, 'loads-brokers');
  await broker.getByRole('button', { name: 'Mark as paid' }).click();
  await page.locator('[data-month-total]').getByText(`still to pay ${rupees(0)}`).waitFor({ timeout: 30000 });
  assert.equal(await broker.getByRole('button', { name: 'Mark as paid' }).count(), 0);
  assert.ok((await call('GET', `/manufacturing/loads/${id}`)).brokerPaidOn, 'the load is marked paid');


  // A chemical load with a hazard note is in the hazardous goods register; one without is not.
  const acid = (await call('POST', '/products', { name: 'Sulphuric acid 98%', unit: 'KGS', hsnCode: '2807', sellingPricePaise: 2_500, defaultGstRateBps: 1800 })).id;
  const chemical = (note) => ({ kind: 'CHEMICALS', contactId: 'ct_mehta', loadedOn: load.loadedOn, truckNo: 'GJ05BT7788', certificateNo: 'TC-2291',
    ...(note ? { hazardNote: note } : {}), lines: [{ productId: acid, quantity: '800', batchNo: 'B-77', packKind: 'DRUM', packCount: 4, packSize: '200 L drum' }] });
  const hazardous = (await call('POST', '/manufacturing/loads', chemical('Class 8, UN 1830, keep upright'))).id;
  await call('POST', '/manufacturing/loads', chemical(null));
  await page.getByRole('button', { name: 'Chemical loads', exact: true }).click();
  await page.getByLabel('Hazardous goods: class, UN no., handling').waitFor({ timeout: 30000 });
  assert.equal(await page.locator('[data-load-row]').count(), 2);
  await screenshotsAtSizes(page, 'loads-chemicals');
  await page.getByRole('tab', { name: 'Hazardous goods register' }).click();
  await page.getByRole('cell', { name: 'Class 8, UN 1830, keep upright' }).waitFor({ timeout: 30000 });
  assert.equal(await page.locator('[data-load-row]').count(), 1);
  assert.match(await page.locator('[data-load-row]').innerText(), /4 drums/);
  await screenshotsAtSizes(page, 'loads-hazard');
  await page.locator('[data-load-row]').getByRole('button').click();
  await page.locator('[data-hazard]').getByText('Hazardous goods: Class 8, UN 1830, keep upright').waitFor({ timeout: 30000 });
  assert.equal((await call('GET', `/manufacturing/loads/${hazardous}`)).status, 'OPEN');

  assert.deepEqual(watch.missing, []);
  assert.deepEqual(watch.errors, []);
});
