// The loan desk in Chromium against the stand-in cloud, as a kirana's owner: a rate above 100 % is
// refused by the form and by the cloud; a loan of Rs 1,00,000 at 12 % for 12 months, paid from the
// bank, shows its EMI and schedule as worked by hand below; one EMI paid moves what is outstanding
// and the schedule goes on from the second instalment. The desk is built around a plain frame, as
// no counter screen links it. Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/.
// Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshot, screenshotsAtSizes, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const SHOP = 'biz_ganesh';
const BANK = 'ba_ganesh_hdfc';

// By hand: 12 % a year is 1 % a month; EMI = P·r·(1+r)^n / ((1+r)^n − 1) = Rs 8,884.8789, so
// Rs 8,884.88. The first month's interest is 1 % of Rs 1,00,000 = Rs 1,000.00; the rest of the EMI,
// Rs 7,884.88, comes off the principal and leaves Rs 92,115.12.
const grown = 1.01 ** 12;
const EMI_RUPEES = Math.round(100000 * 0.01 * grown / (grown - 1) * 100) / 100;
const rupees = (r) => `₹${r.toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;
const FIRST = { interest: 1000, principal: Math.round((EMI_RUPEES - 1000) * 100) / 100 };
const LEFT = Math.round((100000 - FIRST.principal) * 100) / 100;

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/loansFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'loans' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('the owner records a loan, reads its schedule and pays one EMI', { timeout: 180000 }, async () => {
  assert.equal(EMI_RUPEES, 8884.88);
  const { call, signIn } = await ownerSession(cloud, browser, web.url, SHOP);
  const { accessToken } = await cloud.login(cloud.users.find((u) => u.role === 'owner' && u.shop === SHOP).email);
  const page = await signIn();
  const { missing, errors } = watchDesk(page, cloud.apiBase);
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });
  await page.locator('[data-desk="loans"]').click();
  await page.getByRole('heading', { name: 'Loan Accounts', level: 1 }).waitFor();
  const desk = page.locator('.desk.loans');
  await desk.getByText('No loans recorded').waitFor();

  await page.getByRole('button', { name: '+ Add loan account' }).click();
  const form = page.getByRole('form', { name: 'Record a loan the business has' });
  await form.getByLabel('Lender').fill('HDFC Bank');
  await form.getByLabel('Kind').selectOption('TERM');
  await form.getByLabel('Amount borrowed (₹)').fill('100000');
  await form.getByLabel('Tenure (months)').fill('12');
  await form.getByLabel('First disbursed').fill('2026-01-31');
  await form.getByLabel('Loan account — last 4 digits').fill('4321');
  await form.getByLabel('EMIs paid from').selectOption(BANK);
  // Above 100 % a year: the form says so and will not save, and the cloud refuses it too.
  await form.getByLabel('Interest rate (% a year)').fill('100.5');
  await form.getByText('Enter a rate like 10.5.').waitFor();
  assert.equal(await form.getByRole('button', { name: 'Save loan' }).isDisabled(), true);
  const refused = await cloud.request('POST', '/loans', { lenderName: 'HDFC Bank', loanType: 'TERM', principalPaise: 10_000_000,
    annualRateBps: 10050, tenureMonths: 12, startDate: '2026-01-31' }, accessToken);
  assert.equal(refused.status, 400);
  assert.equal(refused.body.error, 'Enter a rate like 10.5.');
  await form.getByLabel('Interest rate (% a year)').fill('12');
  await screenshotsAtSizes(page, 'loans-form');
  await form.getByRole('button', { name: 'Save loan' }).click();
  await form.waitFor({ state: 'detached' });

  const card = desk.locator('button.loan-card', { hasText: 'HDFC Bank' });
  await card.getByText(rupees(EMI_RUPEES)).waitFor();
  await card.getByText(rupees(100000)).waitFor();
  await card.getByText('···· 4321').waitFor();
  await card.getByText('from 31 Jan 2026 · 12% p.a. · 12 months').waitFor();
  const [loan] = (await call('GET', '/loans')).data;
  assert.equal(loan.emiPaise, 888_488);

  await card.click();
  const schedule = page.getByRole('region', { name: 'Repayment schedule' });
  const first = schedule.getByRole('row').nth(1);
  await first.getByText('#1', { exact: true }).waitFor();
  const cells = await first.getByRole('cell').allTextContents();
  assert.deepEqual(cells, ['#1', '28 Feb 2026', rupees(EMI_RUPEES), rupees(FIRST.principal), rupees(FIRST.interest), rupees(LEFT)]);
  assert.equal(await schedule.getByRole('row').count(), 13, 'a head and twelve instalments');
  await page.getByRole('region', { name: 'Repayment history' }).getByText('Nothing repaid yet.').waitFor();
  await screenshotsAtSizes(page, 'loans-schedule');

  // One EMI from the bank, in the amount the form starts with.
  const bankBefore = (await call('GET', '/bank-accounts')).accounts.find((a) => a.id === BANK).balancePaise;
  await page.getByRole('button', { name: 'Record EMI' }).click();
  const pay = page.getByRole('form', { name: 'Record EMI' });
  assert.equal(await pay.getByLabel('Amount paid (₹)').inputValue(), String(EMI_RUPEES));
  assert.equal(await pay.getByLabel('Paid from').inputValue(), BANK);
  await pay.getByLabel('Reference').fill('NACH 0001');
  await pay.getByRole('button', { name: 'Record EMI' }).click();
  await pay.waitFor({ state: 'detached' });
  await card.getByText(rupees(LEFT)).waitFor();
  await card.getByText('1 repayment · interest paid ₹1,000.00').waitFor();
  const history = page.getByRole('region', { name: 'Repayment history' });
  await history.getByText('EMI · NACH 0001').waitFor();
  await history.getByText(`${rupees(FIRST.principal)} principal`).waitFor();
  const remaining = page.getByRole('region', { name: 'Remaining schedule' });
  await remaining.getByRole('row').nth(1).getByText('#2', { exact: true }).waitFor();
  assert.equal(await remaining.getByRole('row').count(), 12, 'a head and the eleven instalments left');
  const bankAfter = (await call('GET', '/bank-accounts')).accounts.find((a) => a.id === BANK).balancePaise;
  assert.equal(bankBefore - bankAfter, 888_488, 'the EMI left the bank');
  await screenshotsAtSizes(page, 'loans-after-emi');

  if (missing.length || errors.length) await screenshot(page, 'loans-fault');
  assert.deepEqual({ missing: [...new Set(missing)], errors }, { missing: [], errors: [] });
  await page.close();
});
