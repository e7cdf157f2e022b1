// The rentals desk in Chromium against the stand-in cloud, as a shop owner: a tent (one owned) is
// booked for 2 days from 3 days ago, goes out 5 hours late and comes back now, a day late, with the
// tent damaged. The rent, the penalty and the deposit given back agree with this test's own count.
// A second booking of the same tent for those days warns and is saved only by "Book anyway".
// "Late" comes from the booking's times set in the past: nothing waits on the clock.
// Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const RATE = 150_000; // Rs 1,500 a day
const GST_BPS = 1800;
const PENALTY = 75_000; // Rs 750 for each tent damaged or missing
const DEPOSIT = 500_000; // Rs 5,000 taken
const GRACE_HOURS = 2;
const HOUR = 3_600_000;
const DAY = 24 * HOUR;
// A 2 x 2 picture of the torn panel.
const TORN_PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGM4YGAARAwQCgAhzgSBU+xT6wAAAABJRU5ErkJggg==';

/** A moment as the India-time "date and time" input takes it. */
const istInput = (ms) => new Date(ms + 5.5 * HOUR).toISOString().slice(0, 16);
/** This test's own day count: whole days, and one more for a remainder past the grace hours. */
const daysBilled = (fromMs, toMs) => {
  const span = toMs - fromMs;
  const whole = Math.floor(span / DAY);
  return Math.max(1, whole + (span - whole * DAY > GRACE_HOURS * HOUR ? 1 : 0));
};

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/rentalsFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'rentals' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

async function fillBooking(page, tent, outAt, backAt) {
  await page.getByRole('heading', { name: 'New rental booking' }).waitFor({ timeout: 30000 });
  await page.getByLabel('Search customers').fill('Mehta');
  await page.getByRole('option', { name: /Mehta Caterers/ }).first().click();
  await page.getByLabel('Goes out', { exact: true }).fill(outAt);
  await page.getByLabel('Due back', { exact: true }).fill(backAt);
  await page.getByLabel('Grace hours on the last day').fill(String(GRACE_HOURS));
  await page.getByLabel('Rental item').first().selectOption(tent);
  await page.getByLabel('Quantity').first().fill('1');
}

test('a tent out late and back a day late with a damage: rent, penalty and deposit by hand; a second booking only by "Book anyway"', { timeout: 300000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const { id: tent } = await call('POST', '/service-items', { name: 'Shamiyana 20x20 - per day', sacCode: '997319', sellingPricePaise: RATE, defaultGstRateBps: GST_BPS });
  await call('PUT', `/rentals/stock/${tent}`, { ownedQty: '1', depositPaise: 200_000, penaltyPaise: PENALTY });
  const outMs = Math.floor((Date.now() - 3 * DAY) / 60_000) * 60_000;
  const outAt = istInput(outMs); const backAt = istInput(outMs + 2 * DAY); const wentOutAt = istInput(outMs + 5 * HOUR);

  const page = await signIn();
  const watch = watchDesk(page, cloud.apiBase);
  await page.getByRole('button', { name: 'Rentals', exact: true }).click();
  await page.getByText('No open bookings').waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'rentals-empty');

  await page.getByRole('button', { name: '+ New booking' }).first().click();
  await fillBooking(page, tent, outAt, backAt);
  await page.locator('[data-billed-for]').getByText('Billed for: 2 days').waitFor();
  await page.locator('[data-free]').getByText('Free on these dates: 1 of 1').waitFor();
  await page.getByLabel('Where it goes (venue / site)').fill('Town hall, Anand');
  await screenshotsAtSizes(page, 'rentals-form');
  await page.getByRole('button', { name: 'Save booking' }).click();
  await page.getByRole('heading', { name: /^Booking RNT\// }).waitFor({ timeout: 30000 });
  const [{ id }] = (await call('GET', '/rentals?page=1')).items;

  // The deposit, then the goods go out 5 hours after the booked time.
  await page.getByRole('button', { name: 'Take deposit' }).click();
  await page.locator('input[name="depositAmount"]').fill(String(DEPOSIT / 100));
  await page.getByRole('button', { name: 'Save deposit' }).click();
  await page.locator('[data-deposit-taken]').getByText('5,000').waitFor({ timeout: 30000 });
  await page.getByRole('button', { name: 'Mark gone out' }).click();
  await page.locator('input[name="wentOutAt"]').fill(wentOutAt);
  await page.getByRole('button', { name: 'Yes, they went out' }).click();
  await page.locator('[data-status="OUT"]').first().waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'rentals-out');

  // The same tent for the same days: warned, and saved only by "Book anyway".
  await page.getByRole('button', { name: '← All bookings' }).click();
  await page.getByRole('button', { name: '+ New booking' }).first().click();
  await fillBooking(page, tent, outAt, backAt);
  await page.locator('[data-overbooked]').waitFor({ timeout: 30000 });
  assert.equal(await page.getByRole('button', { name: 'Save booking' }).count(), 0, 'the save button turned');
  assert.equal((await call('GET', '/rentals?page=1')).items.length, 1, 'nothing booked before "Book anyway"');
  await page.locator('[data-overbooked]').scrollIntoViewIfNeeded();
  await screenshotsAtSizes(page, 'rentals-overbooked');
  await page.getByRole('button', { name: 'Book anyway' }).click();
  await page.getByRole('heading', { name: /^Booking RNT\// }).waitFor({ timeout: 30000 });
  assert.equal((await call('GET', '/rentals?page=1')).items.length, 2);

  // Back now, a day late, with the tent damaged.
  await page.getByRole('button', { name: '← All bookings' }).click();
  await page.getByRole('cell', { name: /Town hall/ }).first().waitFor();
  await page.locator(`tr:has-text("Town hall")`).last().click();
  await page.locator(`[data-rental="${id}"]`).waitFor({ timeout: 30000 });
  await page.getByRole('button', { name: 'Record the return' }).click();
  await page.getByRole('heading', { name: /^Return of / }).waitFor();
  await page.getByLabel('Back', { exact: true }).fill('0');
  await page.getByLabel('Damaged', { exact: true }).fill('1');
  await page.locator('[data-quote]').getByText(/penalty of ₹750/).waitFor({ timeout: 30000 });
  await page.getByRole('button', { name: 'Use this amount' }).click();
  assert.equal(await page.locator('input[name="damageRecovery"]').inputValue(), '750');
  await page.locator('textarea[name="returnNote"]').fill('One panel torn');
  await page.getByLabel('Photo of damage').setInputFiles({ name: 'torn.png', mimeType: 'image/png', buffer: Buffer.from(TORN_PNG, 'base64') });
  await page.locator('[data-return-photos] img').first().waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'rentals-return');
  await page.getByRole('button', { name: 'Save the return' }).click();
  await page.locator('[data-status="RETURNED"]').first().waitFor({ timeout: 30000 });

  await page.getByRole('button', { name: 'Give the deposit back' }).click();
  assert.equal(await page.locator('input[name="refundAmount"]').inputValue(), '4250');
  await page.getByRole('button', { name: 'Record the refund' }).click();
  await until('the deposit is given back', async () => (await page.getByRole('button', { name: 'Give the deposit back' }).count()) === 0);
  assert.match(await page.locator('[data-deposit-held]').innerText(), /750/, 'what is still held is the damage kept');
  await screenshotsAtSizes(page, 'rentals-returned');

  await page.getByRole('button', { name: 'Make the bill' }).click();
  await page.getByRole('button', { name: 'Yes, make the draft bill' }).click();
  const booking = await until('the bill is made', async () => {
    const b = await call('GET', `/rentals/${id}`);
    return b.invoiceId ? b : null;
  });

  // By hand: from the real going out to the real return.
  const days = daysBilled(Date.parse(booking.wentOutAt), Date.parse(booking.returnedAt));
  assert.equal(days, 3, '2 days 19 hours, past the grace of 2 hours');
  assert.equal(booking.period.periods, days);
  const rent = days * RATE;
  const invoice = await call('GET', `/invoices/${booking.invoiceId}`);
  assert.equal(invoice.status, 'DRAFT');
  assert.equal(invoice.contactId, 'ct_mehta');
  assert.equal(invoice.totalPaise, rent + Math.round((rent * GST_BPS) / 10_000));
  assert.equal(booking.damageRecoveryPaise, PENALTY, '1 damaged tent at its penalty');
  assert.equal(booking.depositPaise - booking.depositHeldPaise, DEPOSIT - PENALTY, 'the deposit given back');
  assert.equal(booking.depositFreePaise, 0);
  assert.equal(booking.photoCount, 1, 'the photo taken at the return is kept');
  assert.deepEqual(watch.missing, []);
  assert.deepEqual(watch.errors, []);
});
