// A festival price list in Chromium against the stand-in cloud: with the browser's clock on the
// festival's day the counter rings the tea at the list's price, and on the day after at its own.
// Talks only to the stand-in cloud on 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshotsAtSizes } from './lib.mjs';
import { TEA_BARCODE, openCounter, startBuiltStand } from './counterFlow.mjs';

const PIN = '4826';
const OWNER = 'ramesh@ganesh-kirana.example';
const DAY_MS = 86_400_000;
const IST_MS = 330 * 60_000;

let stand; let cloud; let web; let browser; let page;
before(async () => {
  stand = await startBuiltStand(PIN);
  ({ cloud, web, browser } = stand);
  page = await browser.context.newPage();
});
after(async () => { await stand?.stop(); });

// India days counted from today on the real clock, so the cloud's own day stays after the festival.
const indiaDay = (offsetDays) => new Date(Date.now() + IST_MS + offsetDays * DAY_MS).toISOString().slice(0, 10);
const noonOf = (day) => new Date(`${day}T12:00:00+05:30`);

async function scanTea() {
  await page.getByRole('button', { name: /Assam tea 250 g/ }).first().focus();
  await page.keyboard.type(TEA_BARCODE, { delay: 0 });
  await page.keyboard.press('Enter');
  await page.locator('.pos-line').first().waitFor();
}

test('a festival price applies on its date only', { timeout: 150000 }, async () => {
  const festivalDay = indiaDay(-1);
  const owner = await cloud.login(OWNER);
  const made = await cloud.request('POST', '/price-lists', { name: 'Diwali' }, owner.accessToken);
  assert.equal(made.status, 201, JSON.stringify(made.body));
  const id = made.body.data.id;
  const days = await cloud.request('PATCH', `/price-lists/${id}`, {
    festival: true, validFrom: `${festivalDay}T00:00:00+05:30`, validTo: `${festivalDay}T23:59:59.999+05:30`,
  }, owner.accessToken);
  assert.equal(days.status, 200, JSON.stringify(days.body));
  const priced = await cloud.request('POST', `/price-lists/${id}/items`, { items: [{ productId: 'pr_tea', pricePaise: 12000, minQuantity: 1 }] }, owner.accessToken);
  assert.equal(priced.status, 201, JSON.stringify(priced.body));

  // Just after midnight India time on the festival's day (still the day before in UTC), the list prices the tea.
  await page.clock.setFixedTime(new Date(`${festivalDay}T00:30:00+05:30`));
  await openCounter(page, { cloud, url: web.url, email: OWNER, pin: PIN });
  await scanTea();
  await page.getByRole('button', { name: /^Pay ₹120\.00/ }).waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'price-lists-festival-day');

  // The day after: the cart is cleared, the page opened afresh, and the tea rings at its own ₹140.
  await page.getByRole('button', { name: 'Clear' }).click();
  await page.clock.setFixedTime(noonOf(indiaDay(0)));
  const listsRead = page.waitForResponse((r) => r.url().includes(`/price-lists/${id}/items`), { timeout: 30000 });
  await page.reload();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: /Kiran/ }).click();
  await page.keyboard.type(PIN);
  await page.keyboard.press('Enter');
  // The festival list is read on this day too, and still the tea rings at its own price.
  await listsRead;
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
  await scanTea();
  await page.getByRole('button', { name: /^Pay ₹140\.00/ }).waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'price-lists-day-after');
});
