// The compliance desk in Chromium against the stand-in cloud, as a kirana's owner: the calendar
// shows the next GSTR-3B with its due date; a nil GSTR-3B for January 2024 filed on 1 March 2024
// costs 10 days at Rs 20, Rs 200; three damaged packets of tea (Rs 120 cost, 5 % GST) suggest
// Rs 18.00 of credit to pay back, which is confirmed as Rs 10.00 with a reason and taken back. The
// desk is built around a plain frame. Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/.
// Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const SHOP = 'biz_ganesh';
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

// Today in India, and the GSTR-3B that falls due next: a monthly filer's is on the 20th of the
// month after the period.
const indiaToday = () => new Date(Date.now() + 330 * 60_000).toISOString().slice(0, 10);
function nextGstr3b(today) {
  const [y, m, d] = today.split('-').map(Number);
  const due = d <= 20 ? new Date(Date.UTC(y, m - 1, 20)) : new Date(Date.UTC(y, m, 20));
  const period = new Date(Date.UTC(due.getUTCFullYear(), due.getUTCMonth() - 1, 1));
  return {
    label: `GSTR-3B · ${MONTHS[period.getUTCMonth()]} ${period.getUTCFullYear()}`,
    due: `Due ${String(due.getUTCDate()).padStart(2, '0')} ${MONTHS[due.getUTCMonth()]} ${due.getUTCFullYear()}`,
  };
}

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/gstComplianceFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'gst-compliance' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('the owner reads the due dates, works out a late fee and confirms lost-stock credit with a reason', { timeout: 180000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, SHOP);
  // Three packets of tea damaged this month, at a cost of Rs 120 and 5 % GST: 3 x 120 x 5 % = Rs 18.
  await call('PATCH', '/products/pr_tea', { purchasePricePaise: 12_000 });
  await call('POST', '/inventory/stock-entries', { direction: 'OUT', reason: 'DAMAGED', lines: [{ productId: 'pr_tea', quantity: '3' }] });
  const today = indiaToday();
  const month = today.slice(0, 7);
  const range = { from: `${month}-01`, to: `${month}-${String(new Date(Date.UTC(Number(month.slice(0, 4)), Number(month.slice(5, 7)), 0)).getUTCDate()).padStart(2, '0')}` };
  const lossPath = `/billing-reports/gstr-3b/loss-reversal?from=${range.from}&to=${range.to}`;
  assert.equal((await call('GET', lossPath)).suggestedPaise, 1_800);

  const page = await signIn();
  const { missing, errors } = watchDesk(page, cloud.apiBase);
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });
  await page.locator('[data-desk="gstCompliance"]').click();
  await page.getByRole('heading', { name: 'Due Dates & Filing', level: 1 }).waitFor();
  const desk = page.locator('.desk.gc-desk');

  // The calendar: the next GSTR-3B and its day.
  const next = nextGstr3b(today);
  const entry = desk.getByTestId('gc-due').filter({ hasText: next.label });
  await entry.first().waitFor();
  assert.equal(await entry.first().textContent(), `${next.label}${next.due}`);
  await desk.getByText('You get a reminder in Notifications 3 days before and on the day.').waitFor();
  await screenshotsAtSizes(page, 'gst-compliance-calendar');

  // The late fee: a nil return 10 days late.
  await desk.getByRole('tab', { name: 'Late fee' }).click();
  await desk.getByLabel('Period (082026, Q22026 or FY2025)').fill('012024');
  await desk.getByLabel('Filing / paying on (YYYY-MM-DD)').fill('2024-03-01');
  await desk.getByRole('button', { name: 'Work out the cost' }).click();
  const answer = desk.getByTestId('gc-late-answer');
  await answer.waitFor();
  const row = async (label) => (await answer.locator('.gc-row', { hasText: label }).locator('.gc-row-value').textContent());
  assert.equal(await row('Due date'), '20 Feb 2024');
  assert.equal(await row('Days late'), '10');
  assert.equal(await row('Late fee (CGST + SGST/UTGST)'), '₹200.00');
  assert.equal(await row('Total cost of the delay'), '₹200.00');
  assert.equal(await answer.getByText(/^Interest/).count(), 0, 'a nil return has no tax to carry interest');
  await screenshotsAtSizes(page, 'gst-compliance-late-fee');

  // Stock credit: this month's suggestion, confirmed as less with a reason, then taken back.
  await desk.getByRole('tab', { name: 'Stock credit' }).click();
  const card = desk.getByRole('region', { name: 'Credit on lost stock (GSTR-3B 4(B)(1))' });
  await card.getByLabel('Month').fill(month);
  await card.getByRole('cell', { name: 'Assam tea 250 g' }).waitFor();
  await card.getByRole('cell', { name: 'Damaged' }).waitFor();
  await card.getByRole('button', { name: 'Pay back a different amount' }).click();
  const form = card.getByRole('form', { name: 'Pay back a different amount' });
  await form.getByLabel('Amount to pay back (rupees)').fill('10');
  const anyway = form.getByRole('button', { name: 'Save anyway - I am responsible' });
  await form.getByLabel('Reason').fill('short');
  assert.equal(await anyway.isDisabled(), true, 'a reason under 10 letters is not enough');
  await form.getByLabel('Reason').fill('Two packets were sold at a discount');
  await screenshotsAtSizes(page, 'gst-compliance-stock-different');
  await anyway.click();
  await card.getByText(/^Confirmed on .*: ₹10\.00 is paid back in GSTR-3B table 4\(B\)\(1\)\.$/).waitFor();
  await card.getByRole('note').getByText(/Reason: Two packets were sold at a discount$/).waitFor();
  const kept = (await call('GET', lossPath)).confirmed;
  assert.deepEqual({ paise: kept.paise, suggestedPaise: kept.suggestedPaise, reason: kept.reason }, { paise: 1_000, suggestedPaise: 1_800, reason: 'Two packets were sold at a discount' });
  await screenshotsAtSizes(page, 'gst-compliance-stock-confirmed');

  await card.getByRole('button', { name: 'Take this back' }).click();
  await card.getByRole('button', { name: 'Pay back ₹18.00 (confirm)' }).waitFor();
  assert.equal((await call('GET', lossPath)).confirmed, null);

  // The status-change helper lists the stock held the day before the new status.
  const change = desk.getByRole('region', { name: 'Stock credit when your GST status changes' });
  await change.getByRole('button', { name: 'Show the list' }).click();
  await change.getByText('Stock credit to claim (form ITC-01)').waitFor();
  await screenshotsAtSizes(page, 'gst-compliance-stock-status');

  // The year's GSTR-9 draft, read from the cloud.
  await desk.getByRole('tab', { name: 'GSTR-9' }).click();
  await desk.getByTestId('gc-gstr9').waitFor();
  await desk.getByRole('button', { name: 'Export for your CA' }).waitFor();
  await screenshotsAtSizes(page, 'gst-compliance-gstr9');

  assert.deepEqual(missing, []);
  assert.deepEqual(errors, []);
});

test('a vehicle dealer sets the TCS on every sale, and a rate above 10 % is refused before it is sent', { timeout: 120000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_singhauto');
  // Vehicle sales are the section whose profile carries the TCS panel.
  await call('PATCH', '/businesses/biz_singhauto', { tradeSections: ['vehicles'] });
  const page = await signIn();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });
  await page.locator('[data-desk="gstCompliance"]').click();
  const desk = page.locator('.desk.gc-desk');
  await desk.getByRole('tab', { name: 'TCS' }).click();
  const rate = desk.getByLabel('TCS on every sale (%) — 0 for none');
  await rate.fill('10.5');
  await desk.getByRole('button', { name: 'Save' }).click();
  await desk.getByRole('alert').getByText('Type a rate between 0 and 10%').waitFor();
  assert.equal((await call('GET', '/gst-compliance/tcs/settings')).rateBps, 0);
  await rate.fill('1');
  await desk.getByLabel('Section').selectOption('206C(1F)');
  await desk.getByRole('button', { name: 'Save' }).click();
  await desk.getByText('Saved', { exact: true }).waitFor();
  const kept = await call('GET', '/gst-compliance/tcs/settings');
  assert.deepEqual({ rateBps: kept.rateBps, section: kept.section }, { rateBps: 100, section: '206C(1F)' });
  await screenshotsAtSizes(page, 'gst-compliance-tcs');
  assert.deepEqual(errors, []);
});
