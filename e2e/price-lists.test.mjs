// A festival price list in Chromium against the stand-in cloud: with the browser's clock on the
// festival's day the counter rings the tea at the list's price and the invoice editor's bill of that
// date is priced from it, and on the day after the counter rings it at its own.
// The price-list desk (built around a plain frame, as no counter screen of the demo shop links it)
// shows the list, its days and its price; screenshots at 1440 x 900 and 1024 x 600 go to
// e2e/artifacts/. Talks only to the stand-in cloud on 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, screenshotsAtSizes } from './lib.mjs';
import { TEA_BARCODE, openCounter, startBuiltStand } from './counterFlow.mjs';
import { serveFramePage } from './framePage.mjs';

const PIN = '4826';
const OWNER = 'ramesh@ganesh-kirana.example';
const DAY_MS = 86_400_000;
const IST_MS = 330 * 60_000;

let stand; let cloud; let web; let browser; let page; let frame; let listId;
before(async () => {
  stand = await startBuiltStand(PIN);
  ({ cloud, web, browser } = stand);
  page = await browser.context.newPage();
});
after(async () => { frame?.stop(); await stand?.stop(); });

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
  listId = id;
  const days = await cloud.request('PATCH', `/price-lists/${id}`, {
    festival: true, validFrom: `${festivalDay}T00:00:00+05:30`, validTo: `${festivalDay}T23:59:59.999+05:30`,
  }, owner.accessToken);
  assert.equal(days.status, 200, JSON.stringify(days.body));
  const priced = await cloud.request('POST', `/price-lists/${id}/items`, { items: [{ productId: 'pr_tea', pricePaise: 12000, minQuantity: 1 }] }, owner.accessToken);
  assert.equal(priced.status, 201, JSON.stringify(priced.body));

  // Just after midnight India time on the festival's day (still the day before in UTC), the list prices the tea.
  await page.clock.setFixedTime(new Date(`${festivalDay}T00:30:00+05:30`));
  await openCounter(page, { cloud, url: web.url, email: OWNER, pin: PIN, staff: 'Ramesh' });
  await scanTea();
  await page.getByRole('button', { name: /^Pay ₹120\.00/ }).waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'price-lists-festival-day');

  // The day after: the page opened afresh keeps the cart, and its tea is priced again at its own ₹140.
  await page.clock.setFixedTime(noonOf(indiaDay(0)));
  const listsRead = page.waitForResponse((r) => r.url().includes(`/price-lists/${id}/items`), { timeout: 30000 });
  await page.reload();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: /Ramesh/ }).click();
  await page.keyboard.type(PIN);
  await page.keyboard.press('Enter');
  // The festival list is read on this day too, and still the tea rings at its own price.
  await listsRead;
  await page.locator('.pos-line').first().waitFor();
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
  assert.deepEqual(await page.locator('.pos-line input[aria-label="Quantity"]').evaluateAll((i) => i.map((x) => x.value)), ['1']);
  await page.getByRole('button', { name: /^Pay ₹140\.00/ }).waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'price-lists-day-after');

  // The invoice editor at noon of the festival's day: the cloud prices the bill of that date from the
  // festival list, and the same bill dated the day after at the tea's own price.
  await page.clock.setFixedTime(noonOf(festivalDay));
  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: 'Create Invoice' }).click();
  await page.getByRole('heading', { name: 'Create Invoice' }).waitFor({ timeout: 15000 });
  const party = page.getByRole('combobox', { name: 'Search customers' });
  await party.fill('Sunita');
  await page.getByRole('option', { name: /Sunita Desai/ }).waitFor();
  await party.press('Enter');
  await page.getByTestId('inv-customer').filter({ hasText: 'Sunita Desai' }).waitFor();
  const items = page.getByRole('combobox', { name: 'Search items' }).last();
  await items.fill('Assam');
  await page.getByRole('option', { name: /Assam tea 250 g/ }).waitFor();
  await items.press('Enter');
  await page.locator('tr[data-line="Assam tea 250 g"]').getByTestId('line-amount').filter({ hasText: '₹120.00' }).waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'price-lists-editor-festival-day');
  await page.getByLabel('Invoice Date').fill(indiaDay(0));
  await page.locator('tr[data-line="Assam tea 250 g"]').getByTestId('line-amount').filter({ hasText: '₹140.00' }).waitFor({ timeout: 20000 });
});

test('the price-list desk shows the festival list, its days now over and its price', { timeout: 150000 }, async () => {
  assert.ok(listId, 'the festival test made the list');
  frame = await serveFramePage({ frame: join(ROOT, 'e2e/priceListsFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'price-lists' });
  const desk = await browser.context.newPage();
  await desk.clock.setFixedTime(noonOf(indiaDay(0)));
  await desk.goto(frame.url);
  await desk.getByLabel('Email or mobile number').fill(OWNER);
  await desk.getByLabel('Password', { exact: true }).fill(cloud.password);
  await desk.getByRole('button', { name: 'Sign In' }).click();
  await desk.getByRole('button', { name: 'Price lists' }).click();
  await desk.getByRole('heading', { name: 'Price Lists' }).waitFor({ timeout: 20000 });
  const row = desk.getByRole('row').filter({ hasText: 'Diwali' });
  await row.waitFor({ timeout: 20000 });
  assert.match(await row.textContent(), /Diwali.*1.*ACTIVE/);
  await screenshotsAtSizes(desk, 'price-lists-index');

  await row.click();
  await desk.getByRole('heading', { name: 'Diwali' }).waitFor({ timeout: 20000 });
  await desk.getByText(/^Over on .* — bills are priced normally again$/).waitFor({ timeout: 20000 });
  assert.equal(await desk.getByLabel('From (YYYY-MM-DD)').inputValue(), indiaDay(-1));
  await desk.getByRole('row').filter({ hasText: 'Assam tea 250 g' }).filter({ hasText: '₹120.00' }).waitFor();
  await screenshotsAtSizes(desk, 'price-lists-one');
  await desk.close();
});
