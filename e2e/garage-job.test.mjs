// A workshop's job in Chromium against the stand-in cloud, as the owner of a motor garage: a car is
// taken in on the job form with its km reading, fuel level, two damage marks and a next service a
// month on; the job with two parts and labour is approved, advanced Rs 500, finished and billed, and
// the draft bill has the parts and labour and the advance put against it, equal to the hand
// calculation below. Handed back, the car shows on the garage desk's "Service due" at the day set,
// and its history lists the job and the bill. Screenshots at 1440 x 900 and 1024 x 600 go to
// e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { DEVCLOUD_SEED, startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const SHOP = 'biz_bharatmotor';
// The parts are priced with GST inside; the labour before its 18% GST.
const OIL = 52_000; const WIPER = 65_000; const LABOUR = 80_000; const ADVANCE = 50_000;
const HAND_TOTAL = 2 * OIL + WIPER + LABOUR + (LABOUR * 1800) / 10_000;  // ₹2,634.00, no round-off

// The India business day, and the same day a month on (that month's last day when it is shorter).
const todayIst = () => new Date(Date.now() + 19_800_000).toISOString().slice(0, 10);
function monthOn(day) {
  const [y, m, d] = day.split('-').map(Number);
  const last = new Date(Date.UTC(y, m + 1, 0)).getUTCDate();
  return new Date(Date.UTC(y, m, Math.min(d, last))).toISOString().slice(0, 10);
}
const daysBetween = (a, b) => Math.round((Date.parse(b) - Date.parse(a)) / 86_400_000);

let work; let cloud; let web; let browser;
before(async () => {
  work = mkdtempSync(join(tmpdir(), 'palvento-e2e-garage-job-'));
  const seed = JSON.parse(readFileSync(DEVCLOUD_SEED, 'utf8'));
  const shop = seed.businesses.find((b) => b.id === SHOP);
  shop.contacts.push({ id: 'ct_bm_kapoor', displayName: 'Kapoor Travels', type: 'CUSTOMER', stateCode: '24', phone: '9825012345' });
  shop.serviceItems = [...(shop.serviceItems ?? []),
    { id: 'sv_bm_labour', name: 'Workshop labour', sacCode: '998714', unit: 'NOS', sellingPricePaise: LABOUR, defaultGstRateBps: 1800, isGstExempt: false }];
  const seedFile = join(work, 'seed.json');
  writeFileSync(seedFile, JSON.stringify(seed));
  cloud = await startDevcloud({ port: await freePort(), seed: seedFile });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/garageJobFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'garage-job' });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close(); web?.stop(); await cloud?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

test('a car taken in with its reading and marks is billed with the advance, then shows due for service and in its history', { timeout: 300000 }, async () => {
  assert.equal(HAND_TOTAL, 263_400);
  const { call, signIn } = await ownerSession(cloud, browser, web.url, SHOP);
  const page = await signIn();
  const watch = watchDesk(page, cloud.apiBase);
  await page.getByRole('button', { name: 'Job orders', exact: true }).click();
  await page.getByRole('button', { name: '+ New job' }).first().click({ timeout: 30000 });
  await page.getByRole('heading', { name: 'New job' }).waitFor({ timeout: 20000 });

  await page.getByRole('combobox', { name: 'Search customers' }).fill('Kapoor');
  await page.getByRole('option', { name: /Kapoor Travels/ }).click({ timeout: 20000 });
  await page.getByLabel('Vehicle handed in').fill('Maruti Ertiga');
  await page.getByLabel('Vehicle no.').fill('GJ 01 KT 4321');
  await page.getByLabel('What is wrong').fill('Brakes squeal, wipers worn');
  await page.getByLabel('Estimate told to the customer (₹)').fill('2600');
  // The vehicle block: the reading typed as on the dial, the fuel, two marks and the next service.
  await page.getByLabel('Km reading').fill('45,210');
  await page.getByLabel('Fuel in the tank').selectOption('HALF');
  await page.getByRole('button', { name: '+ Add a mark' }).click();
  await page.getByRole('button', { name: '+ Add a mark' }).click();
  await page.getByLabel('Where on the vehicle').nth(1).selectOption('LEFT_SIDE');
  await page.getByLabel('What kind of mark').nth(1).selectOption('DENT');
  await page.getByLabel('Note', { exact: true }).nth(1).fill('near the fuel lid');
  await page.getByLabel('Next service after (months)').fill('1');
  // Two parts and the labour.
  await page.getByRole('combobox', { name: 'Search items' }).first().fill('Engine oil');
  await page.getByRole('option', { name: /Engine oil 10W-40/ }).click({ timeout: 20000 });
  await page.getByLabel('Quantity of Engine oil 10W-40, 1 L').fill('2');
  await page.getByRole('combobox', { name: 'Search items' }).last().fill('Wiper');
  await page.getByRole('option', { name: /Wiper blade pair/ }).click({ timeout: 20000 });
  await page.getByRole('combobox', { name: 'Search items' }).last().fill('Workshop labour');
  await page.getByRole('option', { name: /Workshop labour/ }).click({ timeout: 20000 });
  await page.getByLabel('Quantity of Workshop labour').waitFor({ timeout: 20000 });
  await page.waitForFunction((want) => document.querySelector('[data-testid="doc-total"]')?.textContent?.endsWith(want), '₹2,634.00', { timeout: 20000 });
  await page.locator('.gr-vehicle').scrollIntoViewIfNeeded();
  await screenshotsAtSizes(page, 'garage-job-form');
  await page.getByRole('button', { name: 'Save job' }).click();

  const heading = page.getByRole('heading', { name: /^Job JC\// });
  await heading.waitFor({ timeout: 30000 });
  const number = (await heading.innerText()).replace(/^Job /, '');
  const [row] = (await call('GET', '/job-orders?page=1')).items;
  assert.equal(row.number, number);
  const saved = await call('GET', `/job-orders/${row.id}`);
  assert.equal(saved.regNo, 'GJ01KT4321');
  assert.equal(saved.kmReading, 45210);
  assert.equal(saved.fuelLevel, 'HALF');
  assert.equal(saved.nextAfterMonths, 1);
  assert.deepEqual(saved.damageMarks, [{ area: 'FRONT_BUMPER', kind: 'SCRATCH' }, { area: 'LEFT_SIDE', kind: 'DENT', note: 'near the fuel lid' }]);
  // The page shows the reading, the fuel and both marks.
  const facts = page.locator('[data-facts]');
  await facts.getByText('45,210 km').waitFor();
  const marks = page.locator('[data-intake-photos] .gr-marks li');
  assert.deepEqual(await marks.allInnerTexts(), ['Front bumper - Scratch', 'Left side / doors - Dent (near the fuel lid)']);

  // A photo of the dent, taken at intake.
  const png = Buffer.from((await page.evaluate(() => {
    const c = document.createElement('canvas'); c.width = 320; c.height = 240;
    const g = c.getContext('2d'); g.fillStyle = '#b33'; g.fillRect(0, 0, 320, 240); g.fillStyle = '#fff'; g.fillRect(40, 60, 120, 40);
    return c.toDataURL('image/png');
  })).split(',')[1], 'base64');
  await page.locator('[data-intake-photos]').getByLabel('Photo at intake').setInputFiles({ name: 'dent.png', mimeType: 'image/png', buffer: png });
  await page.locator('[data-intake-photos] img').waitFor({ timeout: 20000 });
  assert.equal((await call('GET', `/job-orders/${row.id}/photos`)).items.length, 1);

  // Opened again for editing, the form holds the reading, the fuel and the marks, and saving keeps them.
  await page.getByRole('button', { name: 'Edit', exact: true }).click();
  await page.getByRole('heading', { name: `Edit job ${number}` }).waitFor({ timeout: 20000 });
  assert.equal(await page.getByLabel('Km reading').inputValue(), '45210');
  assert.equal(await page.getByLabel('Fuel in the tank').inputValue(), 'HALF');
  assert.equal(await page.getByLabel('Note', { exact: true }).nth(1).inputValue(), 'near the fuel lid');
  assert.equal(await page.getByLabel('Next service after (months)').inputValue(), '1');
  await page.getByRole('button', { name: 'Save job' }).click();
  await heading.waitFor({ timeout: 30000 });
  const again = await call('GET', `/job-orders/${row.id}`);
  assert.deepEqual([again.kmReading, again.fuelLevel, again.nextAfterMonths, again.damageMarks, again.lines.length],
    [45210, 'HALF', 1, saved.damageMarks, 3], 'nothing lost by an edit');

  await page.getByRole('button', { name: 'Write it down' }).click();
  await page.getByText('Estimate agreed').waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: 'Take advance' }).click();
  await page.getByLabel('Amount (₹)').fill('500');
  await page.getByLabel('Paid by').selectOption('CASH');
  await page.getByRole('button', { name: 'Save advance' }).click();
  await until('the advance is on the job', async () => (await page.locator('[data-advance-sum]').count()) === 1
    && (await page.locator('[data-advance-sum]').innerText()) === '₹500.00');
  const status = page.locator('[data-status]');
  await page.getByRole('button', { name: 'Start work' }).click();
  await until('the work has started', async () => (await status.innerText()) === 'In progress');
  await page.getByRole('button', { name: 'Mark ready' }).click();
  await until('the job is ready', async () => (await status.innerText()) === 'Ready for pickup');
  await page.locator('[data-intake-photos]').scrollIntoViewIfNeeded();
  await screenshotsAtSizes(page, 'garage-job-page');

  await page.getByRole('button', { name: 'Make the bill' }).click();
  await page.getByText('The estimate is not on the bill: only the parts and labour are billed.').waitFor();
  await page.getByRole('button', { name: 'Yes, make the draft bill' }).click();
  const job = await until('the job is billed', async () => {
    const j = await call('GET', `/job-orders/${row.id}`);
    return j.invoiceId ? j : null;
  });
  const bill = await call('GET', `/invoices/${job.invoiceId}`);
  assert.equal(bill.status, 'DRAFT');
  assert.equal(bill.contactId, 'ct_bm_kapoor');
  assert.deepEqual(bill.lines.map((l) => [l.productId ?? l.serviceItemId, Number(l.quantity)]).sort(),
    [['pr_bm_oil', 2], ['pr_bm_wiper', 1], ['sv_bm_labour', 1]], 'the two parts and the labour');
  assert.equal(bill.totalPaise, HAND_TOTAL, 'two oils and a wiper pair with GST inside, and the labour with its 18%');
  assert.equal(bill.amountPaidPaise, ADVANCE, 'the advance is put against the bill');
  assert.equal(bill.balanceDuePaise, HAND_TOTAL - ADVANCE);
  assert.equal(job.toPayPaise, HAND_TOTAL - ADVANCE);
  const due = monthOn(todayIst());
  assert.equal(bill.tradeFields.vehicleRegNo, 'GJ01KT4321');
  assert.equal(bill.tradeFields.kmReading, 45210);
  assert.equal(bill.tradeFields.jobCardNo, number);
  assert.equal(bill.tradeFields.nextServiceDate, due);

  // The car is handed back; while it was in for the job the garage left it off the list.
  await page.getByRole('button', { name: 'Job orders', exact: true }).click();
  await page.getByRole('tab', { name: 'Ready (1)' }).or(page.getByRole('button', { name: 'Ready (1)' })).first().click({ timeout: 20000 });
  await page.locator('[data-jobs]').getByText(number).click({ timeout: 20000 });
  await page.getByRole('button', { name: 'Mark delivered' }).click();
  await until('the job is delivered', async () => (await status.innerText()) === 'Delivered');

  // "Service due" in the 30-day window holds the car when a month on is at most 30 days away; a
  // 31-day month puts it in the 60-day window only.
  await page.getByRole('button', { name: 'Garage', exact: true }).click();
  await page.getByRole('tab', { name: 'Overdue + next 7 days' }).waitFor({ timeout: 30000 });
  const inThirty = daysBetween(todayIst(), due) <= 30;
  const shown = (days) => page.waitForResponse((r) => r.url().includes(`/auto/service-due?days=${days}`) && r.ok(), { timeout: 30000 });
  let loaded = shown(30);
  await page.getByRole('tab', { name: 'Overdue + next 30 days' }).click();
  await loaded;
  const dueRow = page.locator('[data-due-row="GJ01KT4321"]');
  if (!inThirty) {
    await page.getByText('No vehicle is due for service').waitFor({ timeout: 20000 });
    assert.equal(await dueRow.count(), 0, `${due} is more than 30 days on`);
    loaded = shown(60);
    await page.getByRole('tab', { name: 'Overdue + next 60 days' }).click();
    await loaded;
  }
  await dueRow.waitFor({ timeout: 20000 });
  const text = await dueRow.innerText();
  assert.match(text, /Kapoor Travels/);
  assert.match(text, new RegExp(due));
  assert.match(text, /Draft invoice/);
  assert.match(text, /Not reminded yet/);
  await screenshotsAtSizes(page, 'garage-job-service-due');

  // The car's history lists this job and the bill.
  await dueRow.getByRole('button', { name: 'GJ01KT4321' }).click();
  const bills = page.locator('[data-history-bills]');
  await bills.waitFor({ timeout: 30000 });
  const billText = await bills.innerText();
  assert.match(billText, /Draft invoice/);
  assert.match(billText, /45,210/);
  assert.match(billText, new RegExp(number.replace(/\//g, '\\/')));
  assert.match(billText, /Engine oil 10W-40, 1 L × 2/);
  assert.match(billText, new RegExp(`Next service on ${due}`));
  const jobs = page.locator('[data-history-jobs]');
  await jobs.waitFor({ timeout: 20000 });
  assert.match(await jobs.innerText(), new RegExp(number.replace(/\//g, '\\/')));
  assert.match(await jobs.innerText(), /Brakes squeal, wipers worn/);
  const history = await call('GET', '/auto/vehicle-history?regNo=GJ01KT4321');
  assert.deepEqual(history.jobs.map((j) => j.id), [row.id]);
  assert.deepEqual(history.bills.map((b) => b.id), [job.invoiceId]);
  assert.deepEqual(watch.missing, []);
  assert.deepEqual(watch.errors, []);
});
