// Medicine checks and offers on the invoice editor, in Chromium against the stand-in cloud on a
// free port: a chemist's bill with an H1 medicine is refused until the patient, the doctor and
// the registration number are filled, and warns of an interacting pair; a coupon and points take
// their exact amounts off a grocery bill, as the cloud's record shows. Screenshots at 1440 x 900
// and 1024 x 600.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from './lib.mjs';
import { openCounter, startBuiltStand } from './counterFlow.mjs';

const PIN = '4826';
let stand;
before(async () => { stand = await startBuiltStand(PIN); });
after(async () => { await stand?.stop(); });

async function shopToken(email) {
  return { token: (await stand.cloud.login(email)).accessToken };
}

async function openEditor(page, email, person) {
  await openCounter(page, { cloud: stand.cloud, url: stand.web.url, email, pin: PIN, staff: person, ready: /^Create Invoice$/ });
  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: 'Create Invoice' }).click();
  await page.getByRole('heading', { name: 'Create Invoice' }).waitFor({ timeout: 15000 });
}

async function pickCustomer(page, name) {
  const party = page.getByRole('combobox', { name: 'Search customers' });
  await party.fill(name);
  await page.getByRole('option', { name: new RegExp(name) }).waitFor();
  await party.press('Enter');
  await page.getByTestId('inv-customer').filter({ hasText: name }).waitFor();
}

async function addItem(page, search, name) {
  const items = page.getByRole('combobox', { name: 'Search items' }).last();
  await items.fill(search);
  await page.getByRole('option', { name: new RegExp(name) }).first().waitFor();
  await items.press('Enter');
  await page.getByLabel(`Quantity of ${name}`).waitFor();
}

async function bothSizes(page, name) {
  const toTop = () => page.evaluate(() => document.querySelector('.doc-editor')?.scrollIntoView({ block: 'start' }));
  await page.setViewportSize({ width: 1440, height: 900 });
  await toTop();
  await screenshot(page, `${name}-1440`);
  await page.setViewportSize({ width: 1024, height: 600 });
  const save = await page.getByRole('button', { name: 'Save as Draft' }).boundingBox();
  assert.ok(save && save.y + save.height <= 600 && save.x + save.width <= 1024, `Save as Draft in view at 1024 x 600 (${JSON.stringify(save)})`);
  const wide = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(wide <= 1024, `nothing spills sideways (${wide})`);
  await toTop();
  await screenshot(page, `${name}-1024`);
  await page.setViewportSize({ width: 1440, height: 900 });
}

test('a chemist\'s H1 bill waits for the patient, the doctor and the registration number, and warns of warfarin with aspirin', { timeout: 180000 }, async () => {
  const email = 'meera@sanjivani-medical.example';
  const rows = await shopToken(email);
  const page = await stand.browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await openEditor(page, email, 'Meera');
  await pickCustomer(page, 'Vasant Deshpande');
  await addItem(page, 'Azithromycin', 'Azithromycin 500 mg tablet');
  await addItem(page, 'Warfarin', 'Warfarin 5 mg tablet');
  await addItem(page, 'Aspirin', 'Aspirin 75 mg tablet');

  const azee = page.locator('tr[data-line="Azithromycin 500 mg tablet"] + tr');
  await azee.getByText('Schedule H1').waitFor();
  await azee.getByLabel('Refill in').selectOption('30');
  const save = page.getByRole('button', { name: 'Save as Draft' });
  await page.getByTestId('rx-hint').filter({ hasText: 'Schedule H1 / X medicine on this bill' }).waitFor({ timeout: 15000 });
  await page.getByText('Schedule H1 / X medicine needs the patient name, doctor name and registration no.').waitFor();
  assert.equal(await save.isDisabled(), true, 'no saving without the patient and the doctor');
  const warning = page.getByTestId('drug-warnings').getByRole('alert');
  await warning.filter({ hasText: 'Warfarin 5 mg tablet with Aspirin 75 mg tablet can raise the risk of bleeding.' }).waitFor();
  assert.equal(await warning.count(), 1, 'one warning for the one pair');
  await page.getByText('Advice only, from a short built-in list.').waitFor();

  const card = page.getByRole('region', { name: 'PATIENT AND DOCTOR' });
  await card.getByLabel('Patient name').fill('Asha Deshpande');
  // The shop's doctor list is offered, and choosing from it fills the registration number.
  await page.waitForFunction(() => document.querySelector('#inv-doctors option[value="Dr Anil Joshi"]') !== null, null, { timeout: 10000 });
  await card.getByLabel('Doctor name').fill('Dr Anil Joshi');
  assert.equal(await card.getByLabel('Doctor registration no.').inputValue(), 'MMC-204518');
  assert.equal(await save.isDisabled(), true, 'the address is still asked');
  await page.getByText('Schedule H / H1 / X medicine needs the patient address too.').waitFor();
  await card.getByLabel('Patient address').fill('21, Prabhat Road, Pune');
  await card.getByLabel('Doctor registration no.').fill('mmc');
  await page.getByText('Check the doctor\'s registration number - it has digits, like MMC-123456').waitFor();
  await card.getByLabel('Doctor registration no.').fill('mmc-204518');
  await page.waitForFunction(() => {
    const b = [...document.querySelectorAll('button')].find((x) => x.textContent === 'Save as Draft');
    return b && !b.disabled;
  }, null, { timeout: 20000 });
  await bothSizes(page, 'pharmacy-bill');

  // Ctrl+S saves the draft and reopens it in place (the button goes on to the bill list).
  await page.keyboard.press('Control+s');
  await page.getByRole('heading', { name: 'Edit Draft Invoice' }).waitFor({ timeout: 20000 });
  const drafts = await stand.cloud.request('GET', '/invoices?page=1&limit=5', undefined, rows.token);
  const saved = (drafts.body.data.items ?? drafts.body.data)[0];
  assert.equal(saved.lines.length, 3);
  assert.deepEqual([saved.patientName, saved.doctorName, saved.doctorRegNo], ['Asha Deshpande', 'Dr Anil Joshi', 'MMC-204518']);
  assert.equal(saved.lines[0].refillDays, 30, 'the refill goes with the line');
  await page.close();
});

test('a coupon and points take their exact amounts off a grocery bill, and the cloud\'s record agrees', { timeout: 180000 }, async () => {
  const email = 'ramesh@ganesh-kirana.example';
  const rows = await shopToken(email);
  const plain = await stand.cloud.request('POST', '/invoices/preview', { contactId: 'ct_sunita', lines: [{ productId: 'pr_ghee', quantity: '1' }] }, rows.token);
  assert.equal(plain.status, 200, JSON.stringify(plain.body));
  const before = plain.body.data.totals.totalPaise;
  const page = await stand.browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await openEditor(page, email, 'Ramesh');
  await pickCustomer(page, 'Sunita Desai');
  await addItem(page, 'ghee', 'Cow ghee 1 L tin');

  const rupees = (p) => `₹${(p / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;
  await page.getByTestId('points-note').filter({ hasText: `800 points available · worth ${rupees(20000)}` }).waitFor({ timeout: 15000 });
  await page.getByLabel('Coupon code').fill('save10');
  assert.equal(await page.getByLabel('Coupon code').inputValue(), 'SAVE10');
  await page.getByTestId('coupon-note').filter({ hasText: `${rupees(5000)} off` }).waitFor({ timeout: 15000 });
  await page.getByLabel('Points to use').fill('50');
  await page.getByText('Use at least 100 points at a time.').waitFor();
  await page.getByLabel('Points to use').fill('900');
  await page.getByText('The customer has only 800 points.').waitFor();
  await page.getByLabel('Points to use').fill('400');

  const want = before - 5000 - 400 * 25;
  await page.waitForFunction((t) => document.querySelector('[data-testid="doc-total"]')?.textContent === t && !document.querySelector('.inv-pricing'),
    `Total Payable${rupees(want)}`, { timeout: 20000 });
  await bothSizes(page, 'offers-bill');

  await page.keyboard.press('Control+s');
  await page.getByRole('heading', { name: 'Edit Draft Invoice' }).waitFor({ timeout: 20000 });
  const drafts = await stand.cloud.request('GET', '/invoices?page=1&limit=5', undefined, rows.token);
  const saved = (drafts.body.data.items ?? drafts.body.data)[0];
  assert.equal(saved.couponCode, 'SAVE10');
  assert.equal(saved.couponDiscountPaise, 5000);
  assert.equal(saved.loyaltyPointsRedeemed, 400);
  assert.equal(saved.loyaltyDiscountPaise, 10000);
  assert.equal(saved.totalPaise, want);
  const issued = await stand.cloud.request('POST', `/invoices/${saved.id}/issue`, {}, rows.token);
  assert.equal(issued.status, 200, JSON.stringify(issued.body));
  const left = await stand.cloud.request('GET', '/loyalty/customers/ct_sunita', undefined, rows.token);
  assert.equal(left.body.data.balance, 400, 'the points used left the balance');
  await page.close();
});
