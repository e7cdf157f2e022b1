// The garage desk in Chromium against the stand-in cloud, as a workshop's owner: a bill carrying a
// vehicle number, its km reading and the next service shows on "Service due" in the 7-day window
// (a vehicle due in 20 days only in the 30-day one), is marked reminded with the odometer read
// now, and the vehicle's history lists the bill. Screenshots at 1440 x 900 and 1024 x 600 go to
// e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

// The India business day, as the stand-in counts it, moved on by n days.
const dayFrom = (n) => new Date(Date.now() + 19_800_000 + n * 86_400_000).toISOString().slice(0, 10);

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/garageFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'garage' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a bill with the next service shows as due, is marked reminded, and is in the vehicle history', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_singhauto');
  const bill = async (tradeFields) => {
    const made = await call('POST', '/invoices', { contactId: 'ct_sa_garage', tradeFields, lines: [{ productId: 'pr_sa_brakepad', quantity: '1' }] });
    return call('POST', `/invoices/${made.id}/issue`, {});
  };
  const soon = await bill({ vehicleRegNo: 'DL 3C AB 1234', vehicleMake: 'Hyundai', vehicleModel: 'Creta', kmReading: 45210, jobCardNo: 'JC-11',
    nextServiceDate: dayFrom(3), nextServiceKm: 50000 });
  await bill({ vehicleRegNo: 'DL8CX0042', nextServiceDate: dayFrom(20) });

  const page = await signIn();
  const watch = watchDesk(page, cloud.apiBase);
  await page.getByRole('button', { name: 'Garage', exact: true }).click();
  const row = page.locator('[data-due-row="DL3CAB1234"]');
  await row.waitFor({ timeout: 30000 });
  assert.equal(await page.locator('[data-due-row="DL8CX0042"]').count(), 0, 'due in 20 days: outside the 7-day window');
  assert.match(await row.innerText(), /Kohli Motor Garage/);
  assert.match(await row.innerText(), /50,000/);
  assert.match(await row.innerText(), /Last km 45,210/);
  assert.match(await row.innerText(), /Not reminded yet/);
  await page.getByRole('tab', { name: 'Overdue + next 30 days' }).click();
  await page.locator('[data-due-row="DL8CX0042"]').waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'garage-service-due');

  // Reminded, with the odometer read today.
  await row.getByLabel('Odometer now (km)').fill('46,000');
  await row.getByRole('button', { name: 'Mark reminded' }).click();
  await until('the row shows it was reminded', async () => /\bReminded\b/.test(await row.locator('[data-follow-up]').innerText()));
  const due = await call('GET', '/auto/service-due?days=30');
  const mine = due.items.find((r) => r.regNo === 'DL3CAB1234');
  assert.equal(mine.mark.status, 'REMINDED');
  assert.equal(mine.lastKm, 46000);
  assert.equal(mine.invoiceId, soon.id);
  await page.getByRole('tab', { name: 'Reminded', exact: true }).click();
  await until('only the reminded vehicle is left', async () => (await page.locator('[data-due-row]').count()) === 1);

  // The vehicle's number opens its history, which lists the bill.
  await row.getByRole('button', { name: 'DL3CAB1234' }).click();
  const bills = page.locator('[data-history-bills]');
  await bills.waitFor({ timeout: 30000 });
  assert.equal(await page.getByLabel('Vehicle no.').inputValue(), 'DL3CAB1234');
  assert.match(await page.locator('[data-vehicle-history]').innerText(), /Hyundai Creta/);
  const text = await bills.innerText();
  assert.match(text, new RegExp(soon.invoiceNumber));
  assert.match(text, /45,210/);
  assert.match(text, /JC-11/);
  assert.match(text, /Front brake pad set × 1/);
  assert.match(text, new RegExp(`Next service on ${dayFrom(3)}`));
  await page.getByText('No jobs for this vehicle yet').waitFor();
  await screenshotsAtSizes(page, 'garage-history');

  await page.getByRole('tab', { name: 'Service packages' }).click();
  await page.getByText('No package saved yet.').waitFor({ timeout: 30000 });
  assert.deepEqual(watch.missing, []);
  assert.deepEqual(watch.errors, []);
});

test('the vehicle intake block reads what is typed, and a saved package fills the job lines and the next service', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_singhauto');
  await call('POST', '/job-orders/packages', { name: 'Periodic service', afterKm: 10000, afterMonths: 6,
    lines: [{ description: 'Engine oil 5W-30', quantity: '3.5' }, { description: 'Labour: periodic service', quantity: '1' }] });
  const page = await signIn();
  const watch = watchDesk(page, cloud.apiBase);
  await page.getByRole('button', { name: 'Intake sample' }).click();
  const body = page.locator('[data-sample-body]');
  await page.getByLabel('Km reading').fill('45,210.5');
  await page.getByText('Type the km as a whole number, like 45210').first().waitFor();
  await page.getByLabel('Km reading').fill('45,210');
  await page.getByLabel('Fuel in the tank').selectOption('HALF');
  await page.getByLabel('Next service after (months)').fill('3');
  await page.getByRole('button', { name: '+ Add a mark' }).click();
  await page.getByRole('button', { name: '+ Add a mark' }).click();
  await page.getByLabel('Where on the vehicle').nth(1).selectOption('LEFT_SIDE');
  await page.getByLabel('What kind of mark').nth(1).selectOption('DENT');
  await page.getByLabel('Note', { exact: true }).nth(1).fill(' near the fuel lid ');
  await page.getByRole('button', { name: 'Add Periodic service' }).click();
  const sent = JSON.parse(await body.innerText());
  assert.equal(sent.kmReading, 45210);
  assert.equal(sent.fuelLevel, 'HALF');
  assert.equal(sent.nextAfterKm, 10000, 'filled from the package');
  assert.equal(sent.nextAfterMonths, 3, 'typed months kept');
  assert.deepEqual(sent.damageMarks, [{ area: 'FRONT_BUMPER', kind: 'SCRATCH' }, { area: 'LEFT_SIDE', kind: 'DENT', note: 'near the fuel lid' }]);
  assert.deepEqual(await page.locator('[data-sample-lines] li').allInnerTexts(), ['Brake pads', 'Engine oil 5W-30', 'Labour: periodic service', '']);
  await screenshotsAtSizes(page, 'garage-intake');
  assert.deepEqual(watch.missing, []);
  assert.deepEqual(watch.errors, []);
});
