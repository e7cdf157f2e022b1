// The warehouse desk in Chromium against the stand-in cloud, as a shop owner: a depositor's lot of
// 200 bags of potatoes with Rs 10,000 lent against it, 80 bags taken out 45 days after they came
// in. The rent of the delivered bags, the interest and what is left to bill agree with this test's
// own count, the bill is a draft without GST, and the statement is saved as a PDF file.
// "45 days" comes from entry dates set in the past: nothing waits on the clock.
// Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { LOOK_SIZES, ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const RATE = 9_000; // Rs 90 a bag for the season
const LOAN = 1_000_000; // Rs 10,000
const INTEREST_BPS = 1200; // 12% a year
const BAGS_IN = 200;
const BAGS_OUT = 80;
const DAYS = 45;

/** The India-time day some days before today. */
const istDayAgo = (days) => new Date(Date.now() + 5.5 * 3_600_000 - days * 86_400_000).toISOString().slice(0, 10);

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/warehouseFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'warehouse' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

async function addEntry(page, kind, day, fill) {
  const form = page.locator('[data-entry-form]');
  await form.locator('select[name="kind"]').selectOption(kind);
  await form.locator('input[name="onDate"]').fill(day);
  for (const [name, value] of Object.entries(fill)) await form.locator(`input[name="${name}"]`).fill(value);
  await form.getByRole('button', { name: 'Keep this entry' }).click();
}

test('a lot of 200 bags with 80 out after 45 days bills their rent, counts the interest and saves its statement', { timeout: 300000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const page = await signIn();
  const watch = watchDesk(page, cloud.apiBase);
  await page.getByRole('button', { name: 'Warehouse', exact: true }).click();
  await page.getByText('No open lots').waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'warehouse-empty');

  await page.getByRole('button', { name: '+ New lot' }).first().click();
  await page.getByRole('heading', { name: 'New storage lot' }).waitFor({ timeout: 30000 });
  await page.getByLabel('Search customers').fill('Mehta');
  await page.getByRole('option', { name: /Mehta Caterers/ }).first().click();
  await page.locator('input[name="commodity"]').fill('Potatoes');
  assert.match(await page.locator('input[name="season"]').inputValue(), /^\d{4}-\d{2}$/, 'the season is filled in');
  await page.locator('input[name="rate"]').fill(String(RATE / 100));
  await page.locator('input[name="chamber"]').fill('C-2');
  await page.locator('input[name="interest"]').fill(String(INTEREST_BPS / 100));
  await screenshotsAtSizes(page, 'warehouse-form');
  await page.getByRole('button', { name: 'Save the lot' }).click();
  await page.getByRole('heading', { name: /^WHL\/.* · Potatoes$/ }).waitFor({ timeout: 30000 });
  const [{ id, number }] = (await call('GET', '/warehouse/lots?page=1')).items;

  const inDay = istDayAgo(DAYS); const outDay = istDayAgo(0);
  await addEntry(page, 'IN', inDay, { bags: String(BAGS_IN), vehicleNo: 'GJ07AB1234' });
  await page.locator(`[data-entries] tr:has-text("${BAGS_IN}")`).waitFor({ timeout: 30000 });
  await addEntry(page, 'LOAN', inDay, { amount: String(LOAN / 100) });
  await page.locator('[data-entries] tr:has-text("Loan given")').waitFor({ timeout: 30000 });
  await addEntry(page, 'OUT', outDay, { bags: String(BAGS_OUT) });
  await page.locator('[data-entries] tr:has-text("Bags delivered")').waitFor({ timeout: 30000 });

  // By hand: the rent is per bag for the season; the interest is simple, a day, on a 365-day year.
  const rentDelivered = BAGS_OUT * RATE;
  const interest = Math.round((LOAN * INTEREST_BPS * DAYS) / (365 * 10_000));
  const lot = await call('GET', `/warehouse/lots/${id}`);
  assert.equal(lot.bagsBalance, BAGS_IN - BAGS_OUT);
  assert.deepEqual(lot.rentDelivered, { paise: rentDelivered, bags: BAGS_OUT });
  assert.deepEqual(lot.rentSeasonEnd, { paise: BAGS_IN * RATE, bags: BAGS_IN });
  assert.equal(lot.interestDuePaise, interest);
  const figures = await page.locator('[data-figures]').innerText();
  assert.match(figures, /Bags inside\s+120/);
  assert.match(figures, /₹7,200\.00 \(80 bags\)/);
  assert.match(figures, /₹147\.95/, 'Rs 10,000 for 45 days at 12%');
  await screenshotsAtSizes(page, 'warehouse-lot');

  // The statement, saved as a file named after the lot number.
  for (const size of LOOK_SIZES) {
    await page.setViewportSize(size);
    await page.locator('[data-statement]').scrollIntoViewIfNeeded();
    await screenshotsAtSizes(page, 'warehouse-statement', [size]);
  }
  await page.setViewportSize(LOOK_SIZES[0]);
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Lot statement' }).click()]);
  assert.equal(download.suggestedFilename(), `${number.replace(/[^A-Za-z0-9-]/g, '-')}.pdf`);
  const pdf = readFileSync(await download.path());
  assert.equal(pdf.subarray(0, 4).toString(), '%PDF');
  assert.match(pdf.toString('latin1'), /inside 120/);

  await page.getByRole('button', { name: 'Bill the rent of delivered bags' }).click();
  const billed = await until('the rent is billed', async () => {
    const l = await call('GET', `/warehouse/lots/${id}`);
    return l.rentDelivered.bags === 0 ? l : null;
  });
  const invoice = await call('GET', `/invoices/${billed.bills[0].invoiceId}`);
  assert.equal(invoice.contactId, 'ct_mehta');
  assert.equal(invoice.status, 'DRAFT');
  assert.equal(invoice.totalPaise, rentDelivered, 'potatoes are stored without GST');
  assert.deepEqual(billed.rentSeasonEnd, { paise: (BAGS_IN - BAGS_OUT) * RATE, bags: BAGS_IN - BAGS_OUT });

  // The list: the lot with what is left inside, its loan, interest and the rent still to bill.
  await page.getByRole('button', { name: 'Warehouse', exact: true }).click();
  const row = page.locator('[data-lots] tr', { hasText: number });
  await row.waitFor({ timeout: 30000 });
  assert.match(await row.innerText(), /Potatoes · C-2\s+120\s+₹10,000\.00\s+₹147\.95\s+₹10,800\.00/);
  await screenshotsAtSizes(page, 'warehouse-list');
  assert.deepEqual(watch.missing, []);
  assert.deepEqual(watch.errors, []);
});
