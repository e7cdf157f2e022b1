// Staff commission in Chromium against the stand-in cloud, as a garage's owner: bills made through
// the cloud's API name who did each line ("Done by"); on the panel the owner adds his staff and the
// rules (10 % of the value for everyone, Rs 25 a unit for Raju); the month's sheet pays each person
// what the rules give, as worked by hand below, a name not on the staff list cannot be paid, a payout
// above what is due is refused, and a month paid is not paid again. The panel is opened in a plain
// frame. Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshot, screenshotsAtSizes, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const SHOP = 'biz_bharatmotor';

// Lines priced before GST, so the value the commission is worked on is quantity x price.
const line = (productId, quantity, unitPricePaise, staff) => ({ productId, quantity, unitPricePaise, priceIncludesTax: false, tradeFields: { staff } });
const BILLS = [
  [line('pr_bm_service', '1', 200000, 'Raju'), line('pr_bm_oil', '3', 45000, 'Meena')],
  [line('pr_bm_oil', '1', 33333, 'meena ')],
  [line('pr_bm_wiper', '2', 50000, 'Sunil')],
];
// By hand: Meena 3 x Rs 450 = Rs 1,350.00 and Rs 333.33, Rs 1,683.33 in all, at 10 % each line:
// Rs 135.00 and Rs 33.33 (3,333.3 paise), Rs 168.33. Raju one unit at Rs 25 = Rs 25.00 (his own rule
// wins over the everyone rule). Sunil is on no list: his Rs 1,000.00 earns nothing.
const tenPercent = (paise) => Math.round(paise / 10);
const MEENA = { sales: 3 * 45000 + 33333, commission: tenPercent(3 * 45000) + tenPercent(33333) };
const RAJU = { sales: 200000, commission: 1 * 2500 };
const rupees = (paise) => `₹${(paise / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/staffFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'staff' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test("a garage's staff month pays the commission its rules give on the bills, once", { timeout: 180000 }, async () => {
  assert.deepEqual([MEENA.commission, RAJU.commission], [16833, 2500]);
  const { call, signIn } = await ownerSession(cloud, browser, web.url, SHOP);
  const owner = cloud.users.find((u) => u.role === 'owner' && u.shop === SHOP);
  const { accessToken } = await cloud.login(owner.email);
  let month = '';
  for (const lines of BILLS) {
    const draft = await call('POST', '/invoices', { contactId: 'ct_bm_walkin', lines });
    const bill = await call('POST', `/invoices/${draft.id}/issue`, {});
    month = bill.invoiceDate.slice(0, 7);
  }

  const page = await signIn();
  const { missing, errors } = watchDesk(page, cloud.apiBase);
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });
  await page.locator('[data-desk="staffCommission"]').click();
  const sheetCard = page.locator('.card', { has: page.getByText('Staff commission', { exact: true }) });
  const staffCard = page.locator('.card', { has: page.getByText('Staff', { exact: true }) });
  const rulesCard = page.locator('.card', { has: page.getByText('Commission rules', { exact: true }) });
  await sheetCard.getByLabel('Month').fill(month);
  await staffCard.getByText('Add the people whose work you pay commission on. The bill line then offers their names.').waitFor();
  await rulesCard.getByText('No rules yet: nobody earns commission.').waitFor();

  // The staff and the rules, typed on the panel.
  for (const name of ['Meena', 'Raju']) {
    await staffCard.getByLabel('Name').fill(name);
    await staffCard.getByRole('button', { name: 'Add to staff' }).click();
    await staffCard.getByRole('cell', { name, exact: true }).waitFor();
  }
  await rulesCard.getByLabel('Rate').fill('0');
  await rulesCard.getByRole('button', { name: 'Save rule' }).click();
  await rulesCard.getByText('Give the commission percent, like 10 or 7.5').waitFor();
  await rulesCard.getByLabel('Rate').fill('10');
  await rulesCard.getByRole('button', { name: 'Save rule' }).click();
  await rulesCard.getByRole('cell', { name: '10%', exact: true }).waitFor();
  await rulesCard.getByLabel('Person').selectOption({ label: 'Raju' });
  await rulesCard.getByLabel('Kind').selectOption('FLAT');
  await rulesCard.getByLabel('Rate').fill('25');
  await rulesCard.getByRole('button', { name: 'Save rule' }).click();
  await rulesCard.getByRole('cell', { name: '₹25.00 for each unit' }).waitFor();
  for (const size of [{ width: 1440, height: 900 }, { width: 1024, height: 600 }]) {
    await page.setViewportSize(size);
    await rulesCard.evaluate((card) => card.scrollIntoView({ block: 'end' }));
    await screenshotsAtSizes(page, 'staff-commission-rules', [size]);
  }
  await page.setViewportSize({ width: 1440, height: 900 });

  // The month as the cloud works it, equal to the sums by hand.
  const rowOf = (name) => sheetCard.getByRole('row').filter({ has: page.getByRole('cell', { name, exact: true }) });
  const cells = async (name) => (await rowOf(name).getByRole('cell').allTextContents()).slice(0, 6);
  await rowOf('Raju').getByRole('cell', { name: rupees(RAJU.commission), exact: true }).first().waitFor();
  assert.deepEqual(await cells('Meena'), ['Meena', '2', rupees(MEENA.sales), rupees(MEENA.commission), rupees(0), rupees(MEENA.commission)]);
  assert.deepEqual(await cells('Raju'), ['Raju', '1', rupees(RAJU.sales), rupees(RAJU.commission), rupees(0), rupees(RAJU.commission)]);
  assert.deepEqual(await cells('Sunil'), ['Sunil', '1', rupees(100000), rupees(0), rupees(0), rupees(0)]);
  assert.equal(await rowOf('Sunil').getByRole('button', { name: 'Pay commission' }).isDisabled(), true);
  assert.deepEqual((await rowOf('Total commission').getByRole('cell').allTextContents()).slice(0, 6),
    ['Total commission', '', '', rupees(MEENA.commission + RAJU.commission), '', rupees(MEENA.commission + RAJU.commission)]);
  await sheetCard.getByText('Names on bills that are not on the staff list yet: Sunil').waitFor();
  const sheet = await call('GET', `/staff/commission?month=${month}`);
  assert.equal(sheet.totalCommissionPaise, MEENA.commission + RAJU.commission);
  await screenshotsAtSizes(page, 'staff-commission-month');

  // More than is due is refused; Meena's month is paid in full, and then cannot be paid again.
  await rowOf('Raju').getByRole('button', { name: 'Pay commission' }).click();
  const pay = page.getByRole('form', { name: 'Pay commission' });
  await pay.getByLabel('Amount in rupees').fill('30');
  await pay.getByRole('button', { name: 'Pay' }).click();
  await sheetCard.getByRole('alert').filter({ hasText: 'Only ₹25.00 is due to Raju. Pay that or less.' }).waitFor();
  await rowOf('Meena').getByRole('button', { name: 'Pay commission' }).click();
  assert.equal(await pay.getByLabel('Amount in rupees').inputValue(), '', 'another person starts with no amount');
  assert.equal(await sheetCard.getByRole('alert').count(), 0, 'and without the last refusal');
  await pay.getByLabel('Amount in rupees').fill((MEENA.commission / 100).toFixed(2));
  await screenshotsAtSizes(page, 'staff-commission-pay');
  await pay.getByRole('button', { name: 'Pay' }).click();
  await pay.waitFor({ state: 'detached' });
  // Her row showed a paid ₹0.00 before too: wait for the button the paid month turns off.
  await rowOf('Meena').getByRole('button', { name: 'Pay commission', disabled: true }).waitFor();
  assert.deepEqual(await cells('Meena'), ['Meena', '2', rupees(MEENA.sales), rupees(MEENA.commission), rupees(MEENA.commission), rupees(0)]);
  assert.equal(await rowOf('Meena').getByRole('button', { name: 'Pay commission' }).isDisabled(), true);
  const meena = (await call('GET', `/staff/commission?month=${month}`)).items.find((i) => i.name === 'Meena');
  assert.equal(meena.settledPaise, MEENA.commission);
  const again = await cloud.request('POST', '/staff/commission/settle', { staffId: meena.staffId, amountPaise: 1 }, accessToken);
  assert.equal(again.status, 422);
  assert.equal(again.body.details?.code, 'NOTHING_DUE');

  if (missing.length || errors.length) await screenshot(page, 'staff-commission-fault');
  assert.deepEqual({ missing: [...new Set(missing)], errors }, { missing: [], errors: [] });
  await page.close();
});
