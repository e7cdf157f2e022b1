// The membership desk in Chromium against the stand-in cloud, as a gym's owner: a member enrols on
// a 3-month pack paid in 3 instalments and the counter's "Members" job gives the first bill as a
// draft; the member is frozen for 10 days and comes back with the pack's end and the instalments
// still to bill moved by those days; on the renewal day the member is on "Renewals due"; 20 fee
// bills due are issued in bulk, each once, and a second press issues none. The stand-in's day is
// set through its test setting, never waited for. Screenshots at 1440 x 900 and 1024 x 600 go to
// e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const SHOP = 'biz_ganesh';
const OTHERS = 19;
const istToday = () => new Date(Date.now() + 330 * 60_000).toISOString().slice(0, 10);
const plus = (day, n) => { const [y, m, d] = day.split('-').map(Number); return new Date(Date.UTC(y, m - 1, d + n)).toISOString().slice(0, 10); };
const monthOn = (day, n) => {
  const [y, m, d] = day.split('-').map(Number);
  const last = new Date(Date.UTC(y, m - 1 + n + 1, 0)).getUTCDate();
  return new Date(Date.UTC(y, m - 1 + n, Math.min(d, last))).toISOString().slice(0, 10);
};

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/membershipsFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'memberships' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a gym member enrols in instalments, is frozen and renewed, and 20 fee bills are issued once', { timeout: 300000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, SHOP);
  await call('PATCH', `/businesses/${SHOP}`, { tradeSections: ['gym'] });
  const today = istToday();
  const fee = await call('POST', '/service-items', { name: 'Gym fee', sacCode: '999723', sellingPricePaise: 100000, defaultGstRateBps: 1800 });
  await call('POST', '/contacts', { displayName: 'Asha Patel', type: 'CUSTOMER', phone: '9876543210', stateCode: '24' });

  const page = await signIn();
  const { missing, errors } = watchDesk(page, cloud.apiBase);
  page.on('dialog', (d) => { void d.accept(); });
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });

  // "Members" from the counter; the 3-month pack is made on the plans tab.
  await page.locator('[data-desk="members"]').click();
  await page.getByRole('heading', { name: 'Members', level: 1 }).waitFor();
  await page.getByRole('tab', { name: 'Membership plans' }).click();
  await page.getByRole('button', { name: '+ New membership plan' }).click();
  await page.getByLabel('Plan name').fill('3-month pack');
  await page.getByLabel('Service it bills').selectOption(fee.id);
  await page.getByLabel('Fee (₹)').fill('3000');
  await page.getByLabel('How often').selectOption('QUARTERLY');
  await page.getByLabel('Valid for (days) — a pack').fill('90');
  await page.getByText('A pack: paid up front, renewed by hand when it ends.').waitFor();
  await page.getByText('What the customer pays, GST included - the bill works the GST out of it.').waitFor();  // as the shop's bills are priced
  await screenshotsAtSizes(page, 'memberships-plan-form');
  await page.getByRole('button', { name: 'Save plan' }).click();
  await page.getByRole('cell', { name: /3-month pack/ }).waitFor();
  const [plan] = (await call('GET', '/fee-plans')).items;
  assert.deepEqual([plan.pricePaise, plan.cycle, plan.durationDays, plan.billingMode, plan.serviceItemId], [300000, 'QUARTERLY', 90, 'pack', fee.id]);
  for (let i = 1; i <= OTHERS; i++) {
    const c = await call('POST', '/contacts', { displayName: `Member ${String(i).padStart(2, '0')}`, type: 'CUSTOMER', stateCode: '24' });
    await call('POST', '/enrolments', { contactId: c.id, feePlanId: plan.id, startOn: today });
  }

  // The list, then the enrolment form with the fee in 3 instalments.
  await page.getByRole('tab', { name: 'Members', exact: true }).click();
  await page.getByRole('cell', { name: /Member 07/ }).waitFor();
  await screenshotsAtSizes(page, 'memberships-list');
  await page.getByRole('button', { name: '+ Add member' }).first().click();
  await page.getByRole('heading', { name: 'Add member', level: 1 }).waitFor();
  await page.locator('#member-payer').fill('Asha');
  await page.getByRole('option', { name: /Asha Patel/ }).click();
  await page.locator('select[name="plan"]').selectOption(plan.id);
  await page.getByText('A 90-day pack: the first bill is made now; renew it when it ends.').waitFor();
  await page.getByRole('switch', { name: 'Pay the fee in instalments' }).check();
  const planned = page.locator('table tbody tr');
  await until('three instalments previewed', async () => (await planned.count()) === 3);
  assert.match(await planned.nth(1).innerText(), /1,000\.00/);
  await screenshotsAtSizes(page, 'memberships-enrol');
  await page.getByRole('button', { name: 'Enrol and make the first bill' }).click();
  await page.getByRole('heading', { name: 'Asha Patel', level: 1 }).waitFor();
  await page.locator('tr[data-bill]').getByText('Draft', { exact: true }).waitFor();

  const [row] = (await call('GET', '/enrolments?search=Asha')).items;
  let asha = await call('GET', `/enrolments/${row.id}`);
  assert.equal(asha.validTill, plus(today, 89));
  assert.equal(asha.tradeFields.memberNo, `GYM-${String(OTHERS + 1).padStart(4, '0')}`);
  assert.deepEqual(asha.bills.map((b) => [b.kind, b.status, b.invoiceNumber]), [['JOIN', 'DRAFT', null]]);
  const firstBill = await call('GET', `/invoices/${asha.bills[0].id}`);
  assert.equal(firstBill.status, 'DRAFT');
  assert.equal(firstBill.lines[0].unitPricePaise, 100000);  // the first of three instalments
  const before = await call('GET', `/enrolments/${row.id}/instalments`);
  assert.deepEqual(before.items.map((i) => [i.dueOn, i.state]), [[today, 'BILLED'], [monthOn(today, 1), 'UPCOMING'], [monthOn(today, 2), 'UPCOMING']]);

  // Frozen for 10 days: the stand-in's day moves on to the freeze's end, and the member is back.
  await page.getByRole('button', { name: 'Freeze', exact: true }).click();
  await page.getByLabel('Frozen until (optional)').fill(plus(today, 10));
  await page.getByLabel('Reason (optional)').fill('Knee surgery');
  await page.getByText('It starts again by itself on that day; a pack gets the frozen days back.').waitFor();
  await screenshotsAtSizes(page, 'memberships-freeze');
  await page.getByRole('button', { name: 'Freeze', exact: true }).last().click();
  await page.getByText(`Paused since ${today}. On resume, the days paused are added to the end. Frozen until ${plus(today, 10)}: it starts again by itself that day. Reason: Knee surgery`).waitFor();
  await screenshotsAtSizes(page, 'memberships-frozen');
  await cloud.control('membershipsToday', { shopId: SHOP, day: plus(today, 10) });
  await page.locator('[data-desk="members"]').click();
  await page.locator(`tr[data-enrolment="${row.id}"]`).click();
  await page.getByText(`3-month pack · Valid till ${plus(today, 99)}`).waitFor();
  asha = await call('GET', `/enrolments/${row.id}`);
  assert.deepEqual([asha.status, asha.validTill, asha.pausedOn], ['ACTIVE', plus(today, 99), null]);
  const moved = await call('GET', `/enrolments/${row.id}/instalments`);
  assert.deepEqual(moved.items.map((i) => i.dueOn), [today, plus(monthOn(today, 1), 10), plus(monthOn(today, 2), 10)]);
  await page.getByRole('heading', { name: 'Fee instalments' }).waitFor();
  await screenshotsAtSizes(page, 'memberships-enrolment');

  // The renewal day: the counter's "Renewals due" lists her, with no day left.
  await cloud.control('membershipsToday', { shopId: SHOP, day: plus(today, 99) });
  await page.locator('[data-desk="renewalsDue"]').click();
  await page.getByRole('heading', { name: 'Renewals due', level: 1 }).waitFor();
  const due = page.locator(`tr[data-due="${row.id}"]`);
  await due.waitFor();
  assert.match(await due.innerText(), /0 days left/);
  await screenshotsAtSizes(page, 'memberships-renewals-due');

  // "Fees due": the 20 first bills are drafts; issuing them all gives each its number once.
  await page.locator('[data-desk="feesDue"]').click();
  await page.getByRole('heading', { name: 'Fees due', level: 1 }).waitFor();
  await page.getByText('20 bills to issue').waitFor();
  const drafts = (await call('GET', '/enrolments/fees-due')).drafts.map((d) => d.invoiceId);
  assert.equal(drafts.length, 20);
  await screenshotsAtSizes(page, 'memberships-fees-due');
  await page.getByRole('button', { name: 'Issue all 20' }).click();
  await page.getByRole('button', { name: 'Yes, issue 20 bills' }).click();
  await page.getByText('20 bills issued.').waitFor({ timeout: 30000 });
  await until('the unpaid list', async () => (await page.getByRole('button', { name: 'Remind all (20)' }).count()) === 1);
  assert.equal(await page.getByRole('button', { name: /^Issue all/ }).count(), 0);
  await screenshotsAtSizes(page, 'memberships-fees-issued');
  const numbers = new Map();
  for (const id of drafts) {
    const inv = await call('GET', `/invoices/${id}`);
    assert.equal(inv.status, 'ISSUED');
    numbers.set(id, inv.invoiceNumber);
  }
  assert.equal(new Set(numbers.values()).size, 20);
  // A second press with the same bills issues none and makes no bill.
  const again = await call('POST', '/enrolments/issue-drafts', { invoiceIds: drafts });
  assert.deepEqual([again.issued, again.alreadyIssued, again.failed.length], [0, 20, 0]);
  for (const id of drafts.slice(0, 3)) assert.equal((await call('GET', `/invoices/${id}`)).invoiceNumber, numbers.get(id));
  const fees = await call('GET', '/enrolments/fees-due');
  assert.deepEqual([fees.drafts.length, fees.items.length], [0, 20]);

  await page.locator('[data-desk="members"]').click();
  await page.getByRole('tab', { name: 'Membership plans' }).click();
  await page.locator(`tr[data-plan="${plan.id}"]`).waitFor();
  await screenshotsAtSizes(page, 'memberships-plans');
  assert.deepEqual(missing, []);
  assert.deepEqual(errors, []);
});
