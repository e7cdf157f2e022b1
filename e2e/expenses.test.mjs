// The expenses desk in Chromium against the stand-in cloud: an expense typed as a GST-inclusive
// total is saved once although its reply is lost (the retry carries the same key), shows on the
// list and in the cloud with the amount before GST worked out, and opens again on its figures;
// other income is recorded on the second list. Screenshots of the form and the lists at
// 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/expensesFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'expenses' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('an expense saved once through a lost reply and opened again; other income beside it', { timeout: 180000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const expenses = async () => (await call('GET', '/finance/expenses?page=1&limit=20')).items;
  const before = (await expenses()).length;

  const page = await signIn();
  await page.getByRole('button', { name: 'Expenses' }).click({ timeout: 30000 });
  await page.getByRole('heading', { name: 'Expenses', level: 1 }).waitFor({ timeout: 30000 });
  await page.getByTestId('figure-total').waitFor({ timeout: 20000 });

  await page.getByRole('button', { name: '+ Record Expense' }).click();
  const form = page.getByRole('dialog');
  await form.getByLabel('Amount spent (₹) *').fill('1180');
  await form.getByLabel('GST rate (%)').fill('18');
  await form.getByRole('switch', { name: 'The amount I typed already includes the GST' }).click();
  await form.getByText('Paid ₹1,180.00: ₹1,000.00 before GST plus ₹180.00 GST at 18%. The saved entry shows the exact figure.').waitFor();
  await form.getByLabel('Category').selectOption('Repairs');
  await form.getByLabel('Paid to').fill('Shree Electricals');
  await form.getByLabel('Paid by').selectOption('UPI');
  await screenshotsAtSizes(page, 'expenses-form');

  // The cloud records the expense and the reply never arrives; the client's retry is answered from the key.
  await cloud.control('dropReplies', { count: 1, pathEnds: '/finance/expenses' });
  await form.getByLabel('Paid to').press('Enter');
  await form.waitFor({ state: 'detached', timeout: 30000 });
  const row = page.getByTestId('expense-row').filter({ hasText: 'Shree Electricals' });
  await row.first().waitFor({ timeout: 20000 });
  assert.equal((await cloud.control('state')).dropReplies, 0, 'the reply was dropped');
  const saved = (await expenses()).filter((e) => e.vendorName === 'Shree Electricals');
  assert.equal(saved.length, 1, 'one expense although the reply was lost');
  assert.equal((await expenses()).length, before + 1);
  assert.deepEqual([saved[0].taxablePaise, saved[0].gstRateBps, saved[0].inputGstPaise, saved[0].totalPaise, saved[0].paymentSource, saved[0].category],
    [100000, 1800, 18000, 118000, 'UPI', 'Repairs']);
  assert.match(await row.first().textContent(), /₹180\.00₹1,180\.00$/);
  await page.getByRole('complementary', { name: 'By Category' }).getByText('Repairs').waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'expenses-list');

  // A correction opens on the saved figures, the amount before GST in its box.
  await row.first().click();
  await page.getByText('Correct this expense').waitFor();
  assert.equal(await form.getByLabel('Amount before GST (₹) *').inputValue(), '1000');
  assert.equal(await form.getByLabel('Paid to').inputValue(), 'Shree Electricals');
  await form.getByRole('button', { name: 'Cancel this expense' }).click();
  await form.getByLabel('Why are you cancelling it?').fill('ab');
  assert.equal(await form.getByRole('button', { name: 'Yes, cancel it' }).isDisabled(), true);
  await form.getByRole('button', { name: 'Keep it' }).click();
  await form.getByRole('button', { name: 'Cancel', exact: true }).click();
  await form.waitFor({ state: 'detached', timeout: 20000 });

  // A contractor's bill with GST and TDS: the cloud takes the panel's TDS part as it is quoted.
  await page.getByRole('button', { name: '+ Record Expense' }).click();
  await form.getByLabel('Amount spent (₹) *').fill('50000');
  await form.getByLabel('GST rate (%)').fill('18');
  await form.getByLabel('Category').selectOption('Repairs');
  await form.getByLabel('Paid to').fill('Patel Builders');
  await form.getByLabel('Paid by').selectOption('BANK');
  await form.getByRole('checkbox', { name: 'TDS deducted' }).check();
  await form.getByTestId('tds-amount').getByText('₹1,000.00').waitFor({ timeout: 20000 });
  await form.getByRole('button', { name: 'Record it' }).click();
  await form.waitFor({ state: 'detached', timeout: 20000 });
  await page.getByTestId('expense-row').filter({ hasText: 'Patel Builders' }).first().waitFor({ timeout: 20000 });
  const [withTds] = (await expenses()).filter((e) => e.vendorName === 'Patel Builders');
  assert.deepEqual([withTds.taxablePaise, withTds.inputGstPaise, withTds.tdsPaise, withTds.tdsSection, withTds.tdsBasePaise, withTds.paymentSource],
    [5000000, 900000, 100000, '194C', 5000000, 'BANK']);

  // Other income on its own list.
  await page.getByRole('button', { name: 'Other income' }).click();
  await page.getByRole('heading', { name: 'Other Income', level: 1 }).waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: '+ Record Income' }).click();
  await form.getByLabel('Amount received (₹) *').fill('420');
  await form.getByLabel('Category').selectOption('Interest');
  await form.getByLabel('Received from').fill('HDFC Bank');
  await form.getByLabel('Received by').selectOption('BANK');
  await form.getByRole('button', { name: 'Record it' }).click();
  await form.waitFor({ state: 'detached', timeout: 20000 });
  await page.getByTestId('income-row').filter({ hasText: 'HDFC Bank' }).first().waitFor({ timeout: 20000 });
  const incomes = (await call('GET', '/finance/other-income?page=1&limit=20')).items.filter((i) => i.payerName === 'HDFC Bank');
  assert.deepEqual(incomes.map((i) => [i.taxablePaise, i.category, i.receiptSource]), [[42000, 'Interest', 'BANK']]);
  await screenshotsAtSizes(page, 'expenses-other-income');
  await page.close();
});
