// Trade fields on counter bills in Chromium against the stand-in cloud: a garage's bill carries the
// vehicle number and km reading (a wrong km reading is refused with its text and nothing reaches
// the cloud); a tiles shop's line carries its area, wastage and the box coverage of its item, and
// offers the boxes the area needs. Both bills are read back from the cloud with every value.
// Screenshots of the line form and the vehicle card at 1440 x 900 and 1024 x 600 are kept under
// e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, screenshot } from './lib.mjs';
import { openCounter, payExactCash, startBuiltStand } from './counterFlow.mjs';

const PIN = '5137';
const SIZES = [{ width: 1440, height: 900 }, { width: 1024, height: 600 }];

let stand; let tilesBrowser;
before(async () => { stand = await startBuiltStand(PIN); });
after(async () => { await tilesBrowser?.close(); await stand?.stop(); });

async function bills(token) {
  const r = await stand.cloud.request('GET', '/invoices?page=1&limit=50', undefined, token);
  assert.equal(r.status, 200, JSON.stringify(r.body));
  return r.body.data.items ?? r.body.data;
}

async function billRead(token, id) {
  const r = await stand.cloud.request('GET', `/invoices/${encodeURIComponent(id)}`, undefined, token);
  assert.equal(r.status, 200, JSON.stringify(r.body));
  return r.body.data;
}

/** Sets the window size and waits until the layout's transitions (the rail folding) are over. */
async function resize(page, size) {
  await page.setViewportSize(size);
  await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity), null, { timeout: 10000 });
}

/** Pays the cart's total in cash and starts the next sale. */
async function payCash(page) {
  const saved = await payExactCash(page);
  await saved.getByRole('button', { name: 'New sale' }).click();
}

test('a garage bill keeps its vehicle number and km reading; a wrong km reading is refused with its text', { timeout: 120000 }, async () => {
  const page = await stand.browser.context.newPage();
  const owner = await openCounter(page, {
    cloud: stand.cloud, url: stand.web.url, email: 'bharat@bharat-motor.example', pin: PIN, staff: 'Bharat', ready: /Engine oil 10W-40/,
  });
  await page.getByRole('button', { name: /Engine oil 10W-40/ }).first().click();
  await page.locator('.pos-line').first().waitFor();
  const chip = page.getByRole('button', { name: /^Vehicle/ });
  await chip.click();
  const card = page.getByRole('dialog', { name: 'Vehicle' });
  await card.getByLabel('Vehicle no.').fill('gj01ab1234');
  await card.getByLabel('Km reading').fill('-5');
  const problem = page.getByTestId('trade-problem');
  await problem.waitFor();
  assert.equal(await problem.textContent(), 'Km reading: must be at least 0');
  assert.equal(await page.getByRole('button', { name: /^Pay ₹/ }).isDisabled(), true);
  // Ctrl+Enter does not reach payment either.
  await page.keyboard.press('Control+Enter');
  assert.equal(await page.getByRole('dialog', { name: 'Take payment' }).count(), 0);
  assert.equal(await card.getByLabel('Km reading').evaluate((el) => el.closest('.tf-field').classList.contains('tf-bad')), true);
  for (const size of SIZES) {
    await resize(page, size);
    await card.getByRole('button', { name: 'Done' }).waitFor();
    await screenshot(page, `trade-fields-vehicle-card-${size.width}x${size.height}`);
  }
  await card.getByRole('button', { name: 'Done' }).click();
  for (const size of SIZES) {
    await resize(page, size);
    await problem.waitFor();
    await screenshot(page, `trade-fields-vehicle-refused-${size.width}x${size.height}`);
  }
  assert.equal((await bills(owner.accessToken)).length, 0, 'a refused bill never reaches the cloud');

  await chip.click();
  await card.getByLabel('Km reading').fill('45210');
  await problem.waitFor({ state: 'detached' });
  await card.getByRole('button', { name: 'Done' }).click();
  assert.match(await chip.textContent(), /^Vehicle · 2/);
  await payCash(page);

  const [made] = await bills(owner.accessToken);
  const bill = await billRead(owner.accessToken, made.id);
  assert.equal(bill.status, 'ISSUED');
  assert.deepEqual(bill.tradeFields, { vehicleRegNo: 'GJ01AB1234', kmReading: 45210 });
  // The next sale starts without the last vehicle.
  assert.match(await page.getByRole('button', { name: /^Vehicle/ }).textContent(), /^Vehicle\s*✎$/);
  await page.close();
});

test('a tiles line keeps its area, wastage and box coverage and takes the boxes its area needs', { timeout: 120000 }, async () => {
  tilesBrowser = await launchBrowser({ apiBase: stand.cloud.apiBase });
  const page = await tilesBrowser.context.newPage();
  const owner = await openCounter(page, {
    cloud: stand.cloud, url: stand.web.url, email: 'nilesh@shubh-tiles.example', pin: PIN, staff: 'Nilesh', ready: /Vitrified floor tile/,
  });
  assert.equal(await page.getByRole('button', { name: /^Vehicle/ }).count(), 0);
  await page.getByRole('button', { name: /Vitrified floor tile/ }).first().click();
  const line = page.locator('.pos-line').first();
  // The line's fields show once the line is opened, as its price and note do.
  assert.equal(await line.getByLabel('Area (sq ft)').count(), 0);
  await line.locator('.pos-name').click();
  await line.getByLabel('Area (sq ft)').fill('120');
  await line.getByLabel('Wastage %').fill('10');
  await line.getByLabel('Shade / colour code').fill('IVORY-07');
  await line.getByText('Boxes for 120 sq ft with 10% wastage: 9').waitFor();
  for (const size of SIZES) {
    await resize(page, size);
    await line.getByRole('button', { name: 'Use 9 boxes' }).scrollIntoViewIfNeeded();
    await screenshot(page, `trade-fields-tiles-line-${size.width}x${size.height}`);
  }
  await line.getByRole('button', { name: 'Use 9 boxes' }).click();
  assert.equal(await line.getByLabel('Quantity').inputValue(), '9');
  await line.locator('.pos-name').click();
  await line.getByText('Shade / colour code IVORY-07 · Area (sq ft) 120 · Wastage % 10').waitFor();
  for (const size of SIZES) {
    await resize(page, size);
    await screenshot(page, `trade-fields-tiles-line-closed-${size.width}x${size.height}`);
  }
  await line.locator('.pos-name').click();
  await line.getByLabel('Area (sq ft)').fill('0');
  assert.equal(await page.getByTestId('trade-problem').textContent(), 'Area (sq ft): not in the right form');
  await line.getByLabel('Area (sq ft)').fill('120');
  await page.getByTestId('trade-problem').waitFor({ state: 'detached' });
  await payCash(page);

  const [made] = await bills(owner.accessToken);
  const bill = await billRead(owner.accessToken, made.id);
  assert.equal(bill.lines[0].productId, 'pr_st_floor');
  assert.equal(bill.lines[0].quantity, '9');
  assert.deepEqual(bill.lines[0].tradeFields, { areaSqft: '120', wastagePct: '10', shadeCode: 'IVORY-07', coverSqft: '15.5' });
  assert.equal(bill.tradeFields, undefined);
  await page.close();
});
