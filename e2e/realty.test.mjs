// The realty desk in Chromium against the stand-in cloud, as a shop owner: a flat of Rs 60 lakh is
// entered, booked with 4 stages of 10, 30, 30 and 30 % (refused while they add up to 70 %), and
// billed for two stages: two draft bills of this test's own amounts with GST 5 %, and a third press
// of the second stage makes no bill. Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/.
// Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { LOOK_SIZES, ROOT, freePort, launchBrowser, screenshot, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const AGREEMENT = 6_000_000_00; // Rs 60,00,000 in paise
const SHARES = [10, 30, 30, 30];
const GST_PERCENT = 5;

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/realtyFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'realty' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a flat booked with 10/30/30/30 % is billed for two stages, each once, at the amounts counted by hand', { timeout: 300000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const page = await signIn();
  const watch = watchDesk(page, cloud.apiBase);
  const openUnits = async () => {
    await page.getByRole('button', { name: 'Units', exact: true }).click();
    await page.getByRole('heading', { name: 'Units', exact: true }).waitFor({ timeout: 30000 });
  };
  await openUnits();
  await page.getByText('No units yet').waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'realty-empty');

  await page.getByRole('button', { name: '+ New unit' }).first().click();
  await page.getByRole('heading', { name: 'New unit' }).waitFor({ timeout: 30000 });
  await page.getByLabel('Project', { exact: true }).fill('Sunrise Heights');
  await page.getByLabel('Block / wing').fill('A');
  await page.getByLabel('Unit no.').fill('A-101');
  await page.getByLabel('Floor', { exact: true }).fill('1');
  await page.getByLabel('Carpet area (sq ft)').fill('950');
  await page.getByLabel(/^Amount in the agreement/).fill('60,00,000');
  await page.getByLabel('Affordable housing (GST 1% instead of 5%)').waitFor();
  await screenshotsAtSizes(page, 'realty-form');
  await page.getByRole('button', { name: 'Save the unit' }).click();
  await page.getByRole('heading', { name: 'Sunrise Heights A · A-101' }).waitFor({ timeout: 30000 });
  const [{ id }] = (await call('GET', '/realty/units')).items;

  // The booking: Mehta Caterers, four stages typed over the one-payment template.
  await page.getByLabel('Search customers').fill('Mehta');
  await page.getByRole('option', { name: /Mehta Caterers/ }).first().click();
  await page.getByRole('button', { name: 'One payment' }).click();
  for (let i = 1; i < SHARES.length; i += 1) await page.getByRole('button', { name: '+ Add a stage' }).click();
  const labels = ['Booking', 'Plinth', 'Slabs', 'On possession'];
  const stageBoxes = page.locator('[data-book] [data-stage-row]');
  for (let i = 0; i < SHARES.length; i += 1) {
    await stageBoxes.nth(i).getByLabel('Stage').fill(labels[i]);
    if (i < SHARES.length - 1) await stageBoxes.nth(i).getByLabel('Percent').fill(String(SHARES[i]));
  }
  await stageBoxes.nth(3).getByLabel('Percent').fill('');
  await page.locator('[data-schedule-total]').getByText('Check the percents').waitFor();
  await stageBoxes.nth(3).getByLabel('Percent').fill('20');
  await page.locator('[data-schedule-total]').getByText('Adds up to 90%').waitFor();
  assert.equal(await page.locator('[data-schedule-problem]').innerText(), 'The stages must add up to 100%');
  assert.ok(await page.getByRole('button', { name: 'Book the unit' }).isDisabled(), 'a schedule short of 100 % does not book');
  await stageBoxes.nth(3).getByLabel('Percent').fill(String(SHARES[3]));
  await page.locator('[data-schedule-total]').getByText('Adds up to 100%').waitFor();
  await screenshotsAtSizes(page, 'realty-booking');
  await page.getByRole('button', { name: 'Book the unit' }).click();
  await page.locator('[data-schedule]').waitFor({ timeout: 30000 });

  // This test's own count: each stage its share of the agreement, GST 5 % on top.
  const amounts = SHARES.map((s) => (AGREEMENT * s) / 100);
  const totals = amounts.map((a) => a + Math.round((a * GST_PERCENT) / 100));
  assert.deepEqual(totals, [63_000_000, 189_000_000, 189_000_000, 189_000_000]);
  const invoiceCount = async () => (await call('GET', '/invoices?page=1&limit=100')).items.length;
  const before = await invoiceCount();
  const stagesOf = async () => (await call('GET', `/realty/units/${id}`)).stages;
  const billedOnce = async (i) => {
    await page.locator('[data-make-bill]:not([disabled])').first().click();
    return until(`stage ${i + 1} is billed`, async () => {
      const s = (await stagesOf())[i];
      return s.status === 'BILLED' ? s : null;
    });
  };
  const openUnit = async () => {
    await openUnits();
    await page.locator('tr[data-unit="A-101"]').click();
    await page.locator('[data-schedule]').waitFor({ timeout: 30000 });
  };

  const first = await billedOnce(0);
  await openUnit();
  await screenshotsAtSizes(page, 'realty-one-billed');
  const second = await billedOnce(1);
  assert.notEqual(first.invoiceId, second.invoiceId);
  for (const [i, s] of [first, second].entries()) {
    const inv = await call('GET', `/invoices/${s.invoiceId}`);
    assert.equal(inv.status, 'DRAFT');
    assert.equal(inv.contactId, 'ct_mehta');
    assert.equal(s.amountPaise, amounts[i]);
    assert.equal(inv.totalPaise, totals[i], `stage ${i + 1} bill`);
  }
  assert.equal(await invoiceCount(), before + 2);

  // A third press of the second stage answers its bill and makes none.
  const again = await call('POST', `/realty/stages/${second.id}/bill`, {});
  assert.equal(again.invoiceId, second.invoiceId);
  assert.equal(await invoiceCount(), before + 2, 'no third bill');

  // On the unit: the two bills open, only the third stage may be billed, nothing to take back.
  await openUnit();
  await page.locator('[data-stage-status="BILLED"]').nth(1).waitFor({ timeout: 30000 });
  assert.equal(await page.locator('[data-make-bill]').count(), 2);
  assert.equal(await page.locator('[data-make-bill]:not([disabled])').count(), 1);
  assert.equal(await page.locator('[data-stage="Slabs"] [data-make-bill]:not([disabled])').count(), 1);
  assert.equal(await page.getByRole('button', { name: 'Cancel the booking' }).count(), 0);
  assert.equal(await page.getByRole('button', { name: 'Change the schedule' }).count(), 0);
  assert.ok(await page.getByRole('button', { name: 'Hand over the unit' }).isDisabled());
  await page.locator('[data-tds]').waitFor();
  await screenshotsAtSizes(page, 'realty-two-billed');
  for (const size of LOOK_SIZES) {
    await page.setViewportSize(size);
    await page.locator('[data-completion]').scrollIntoViewIfNeeded();
    await screenshot(page, `realty-hand-over-${size.width}x${size.height}`);
  }
  await page.setViewportSize(LOOK_SIZES[0]);
  await openUnits();
  await page.locator('[data-realty-summary]').getByText('₹24,00,000').first().waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'realty-list');
  assert.deepEqual(watch.missing, []);
  assert.deepEqual(watch.errors, []);
});
