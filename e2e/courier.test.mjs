// The courier desk in Chromium against the stand-in cloud, as a shop owner: 3 parcels of one
// customer are booked to three zones (one with cash on delivery), priced from the rate chart as
// typed, and billed together as one draft whose amount is this test's own working of the chart.
// Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const CHART = {
  zones: [
    { name: 'Local', slabs: [{ upToGrams: 500, ratePaise: 4000 }, { upToGrams: 1000, ratePaise: 6000 }], extraStepGrams: 500, extraStepPaise: 2500 },
    { name: 'Mumbai', slabs: [{ upToGrams: 500, ratePaise: 8000 }, { upToGrams: 2000, ratePaise: 15000 }], extraStepGrams: 1000, extraStepPaise: 6000 },
    { name: 'Delhi', slabs: [{ upToGrams: 1000, ratePaise: 12000 }] },
  ],
  codFeeBps: 200, codFeeMinPaise: 3000,
};

// The chart worked by hand: the first slab that holds the weight, else the last slab and one
// step's price for each started step beyond it.
function rate(zoneName, grams) {
  const zone = CHART.zones.find((z) => z.name === zoneName);
  const slab = zone.slabs.find((s) => grams <= s.upToGrams);
  if (slab) return slab.ratePaise;
  const last = zone.slabs[zone.slabs.length - 1];
  return last.ratePaise + Math.ceil((grams - last.upToGrams) / zone.extraStepGrams) * zone.extraStepPaise;
}
const codFee = (cod) => (cod > 0 ? Math.max(CHART.codFeeMinPaise, Math.round((cod * CHART.codFeeBps) / 10000)) : 0);

const PARCELS = [
  { to: 'Anil Shah', zone: 'Local', kg: '0.4', grams: 400, pincode: '380001' },
  { to: 'Meena Joshi', zone: 'Mumbai', kg: '3.2', grams: 3200, pincode: '400001', cod: '2,500', codPaise: 250_000 },
  { to: 'Vikram Rao', zone: 'Delhi', kg: '1', grams: 1000, pincode: '110001' },
];

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/courierFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'courier' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('3 parcels of one sender are billed together by their zones\' rates', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  await call('PUT', '/courier/settings', { chart: CHART });
  const page = await signIn();
  const watch = watchDesk(page, cloud.apiBase);
  await page.getByRole('button', { name: 'Courier parcels', exact: true }).click();
  await page.getByText('No open parcels').waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'courier-empty');

  for (const [i, p] of PARCELS.entries()) {
    await page.getByRole('button', { name: '+ Book a parcel' }).click();
    await page.getByRole('heading', { name: 'Book a parcel' }).waitFor();
    const book = page.getByRole('button', { name: 'Book the parcel' });
    await page.getByLabel('Search customers').fill('Mehta');
    await page.getByRole('option', { name: /Mehta Caterers/ }).first().click();
    await page.getByLabel('Name', { exact: true }).fill(p.to);
    await page.getByLabel('Pincode').fill(p.pincode);
    await page.getByLabel('Zone').selectOption(p.zone);
    await page.getByLabel('Weight (kg)').fill(p.kg);
    if (p.cod) await page.getByLabel('Cash to collect on delivery (₹)').fill(p.cod);
    const rupees = (paise) => `₹${(paise / 100).toLocaleString('en-IN', { minimumFractionDigits: 2 })}`;
    const quoted = `Freight ${rupees(rate(p.zone, p.grams))}${p.cod ? ` · COD fee ${rupees(codFee(p.codPaise))}` : ''}`;
    await page.locator('[data-quote]').getByText(quoted, { exact: true }).waitFor({ timeout: 15000 });
    if (i === 1) await screenshotsAtSizes(page, 'courier-booking');
    await book.click();
    await page.getByRole('heading', { name: `CR-${i + 1}` }).waitFor({ timeout: 30000 });
    if (i === 1) {
      await page.getByRole('button', { name: 'Send out' }).click();
      await page.locator('[data-status] .pill').getByText('In transit').waitFor();
      assert.equal(await page.getByRole('button', { name: 'Delivered' }).isDisabled(), true, 'a COD parcel waits for the payer\'s name');
      await screenshotsAtSizes(page, 'courier-parcel');
    }
    await page.getByRole('button', { name: 'All parcels' }).click();
  }

  await page.getByRole('cell', { name: 'CR-3', exact: true }).waitFor();
  for (let n = 1; n <= 3; n += 1) await page.getByLabel(`Pick CR-${n}`).check();
  await screenshotsAtSizes(page, 'courier-list');
  await page.getByRole('button', { name: 'Make one bill for 3 parcels' }).click();

  const rows = (await call('GET', '/courier/consignments?page=1&status=all')).items;
  assert.equal(rows.length, 3);
  const billed = await until('the parcels are billed', async () => {
    const all = await Promise.all(rows.map((r) => call('GET', `/courier/consignments/${r.id}`)));
    return all.every((p) => p.invoiceId) ? all : null;
  });
  assert.equal(new Set(billed.map((p) => p.invoiceId)).size, 1, 'one bill');
  const invoice = await call('GET', `/invoices/${billed[0].invoiceId}`);
  assert.equal(invoice.status, 'DRAFT');
  assert.equal(invoice.contactId, 'ct_mehta');
  const byHand = PARCELS.reduce((sum, p) => sum + rate(p.zone, p.grams) + codFee(p.codPaise ?? 0), 0);
  assert.equal(byHand, 4000 + (15000 + 2 * 6000) + 12000 + 5000);
  assert.equal(invoice.totalPaise, byHand, 'the zones\' rates and the COD fee, tax included');
  assert.equal(invoice.lines.length, 4, 'a line a parcel and one for the COD fee');

  // Back on the desk, a billed parcel shows its bill as a draft and can no longer be ticked.
  await page.getByRole('button', { name: 'Courier parcels', exact: true }).click();
  await page.getByRole('cell', { name: 'CR-1', exact: true }).waitFor({ timeout: 30000 });
  assert.equal(await page.getByLabel('Pick CR-1').count(), 0);
  await page.getByRole('cell', { name: 'CR-1', exact: true }).click();
  await page.locator('[data-bill]').getByRole('button', { name: 'Draft' }).waitFor({ timeout: 30000 });
  assert.deepEqual(watch.missing, []);
  assert.deepEqual(watch.errors, []);
});
