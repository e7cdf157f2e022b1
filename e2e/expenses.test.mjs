// The expenses desk in Chromium against the stand-in cloud: an expense typed as a GST-inclusive
// total is saved once although its reply is lost (the retry carries the same key), shows on the
// list and in the cloud with the amount before GST worked out, and opens again on its figures;
// other income is recorded on the second list. A contractor's ₹1,180 with 18 % GST included and 2 %
// TDS kept back lands in the accounting desk's day book on a second page: ₹1,000 of expense, ₹180 of
// credit, ₹1,160 out of the cash and ₹20 owed as TDS. Screenshots of the form and the lists at
// 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { LOOK_SIZES, ROOT, freePort, launchBrowser, screenshotsAtSizes } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

let cloud; let web; let books; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/expensesFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'expenses' });
  // One after the other: each build sets the cloud's address for the time it runs.
  books = await serveFramePage({ frame: join(ROOT, 'e2e/booksFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'expenses-books' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); books?.stop(); await cloud?.stop(); });

/** A new expense of ₹1,180 for repairs, typed as GST included at 18 %; the form it is in. */
async function repairsOf1180(page) {
  await page.getByRole('button', { name: '+ Record Expense' }).click();
  const form = page.getByRole('dialog');
  await form.getByLabel('Amount spent (₹) *').fill('1180');
  await form.getByLabel('GST rate (%)').fill('18');
  await form.getByRole('switch', { name: 'The amount I typed already includes the GST' }).click();
  await form.getByText('Paid ₹1,180.00: ₹1,000.00 before GST plus ₹180.00 GST at 18%. The saved entry shows the exact figure.').waitFor();
  await form.getByLabel('Category').selectOption('Repairs');
  return form;
}

test('an expense saved once through a lost reply and opened again; other income beside it', { timeout: 180000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const expenses = async () => (await call('GET', '/finance/expenses?page=1&limit=20')).items;
  const before = (await expenses()).length;

  const page = await signIn();
  await page.getByRole('button', { name: 'Expenses' }).click({ timeout: 30000 });
  await page.getByRole('heading', { name: 'Expenses', level: 1 }).waitFor({ timeout: 30000 });
  await page.getByTestId('figure-total').waitFor({ timeout: 20000 });

  const form = await repairsOf1180(page);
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

// At each size with the given part in view (the dialog and the day book scroll).
async function shotsWith(page, name, part) {
  for (const size of LOOK_SIZES) {
    await page.setViewportSize(size);
    await part.scrollIntoViewIfNeeded();
    await screenshotsAtSizes(page, name, [size]);
  }
  await page.setViewportSize(LOOK_SIZES[0]);
}

// A GSTIN whose last character is its check character, so the cloud takes it.
function withCheck(first14) {
  const abc = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ';
  const sum = [...first14].reduce((s, ch, i) => { const p = abc.indexOf(ch) * (i % 2 ? 2 : 1); return s + Math.floor(p / 36) + (p % 36); }, 0);
  return first14 + abc[(36 - (sum % 36)) % 36];
}

test('₹1,180 with 18 % GST included and 2 % TDS: recorded at 1,000 + 180 and seen in the day book with its postings', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  // A registered contractor, so the ₹180 is credit the shop may claim.
  await call('POST', '/contacts', { displayName: 'Patel Cooling Works', type: 'VENDOR', gstin: withCheck('24AAHFP4417K1Z'), stateCode: '24' });

  const page = await signIn();
  await page.getByRole('button', { name: 'Expenses' }).click({ timeout: 30000 });
  await page.getByRole('heading', { name: 'Expenses', level: 1 }).waitFor({ timeout: 30000 });
  const form = await repairsOf1180(page);
  await form.getByLabel('Paid to').fill('Patel Cooling Works');
  await form.getByLabel('Paid by').selectOption('CASH');
  await form.getByRole('checkbox', { name: 'TDS deducted' }).check();
  await form.getByLabel('TDS section').selectOption('194C');
  await form.getByLabel('Rate (%)', { exact: true }).fill('2');
  // The TDS is worked on the amount before GST: 2 % of ₹1,000.
  await form.getByTestId('tds-amount').getByText('₹20.00').waitFor({ timeout: 20000 });
  await form.locator('dd').filter({ hasText: '₹1,160.00' }).waitFor();
  await shotsWith(page, 'expenses-form-tds', form.getByTestId('tds-amount'));
  await form.getByRole('button', { name: 'Record it' }).click();
  await form.waitFor({ state: 'detached', timeout: 20000 });
  await page.getByTestId('expense-row').filter({ hasText: 'Patel Cooling Works' }).first().waitFor({ timeout: 20000 });

  const [saved] = (await call('GET', '/finance/expenses?page=1&limit=20')).items.filter((e) => e.vendorName === 'Patel Cooling Works');
  assert.deepEqual([saved.taxablePaise, saved.gstRateBps, saved.inputGstPaise, saved.totalPaise, saved.tdsPaise, saved.tdsSection, saved.tdsBasePaise, saved.itcClaimablePaise],
    [100000, 1800, 18000, 118000, 2000, '194C', 100000, 18000]);
  const [voucher] = (await call('GET', '/accounting/daybook')).rows.filter((r) => r.id === saved.id);
  // Expense and input GST against cash out and TDS owed.
  assert.deepEqual(voucher.postings.map((p) => [p.accountCode, p.debitPaise, p.creditPaise]),
    [['5200', 100000, 0], ['1300', 18000, 0], ['1000', 0, 116000], ['2110', 0, 2000]]);
  await page.close();

  // The accounting desk, as the owner opens it.
  const desk = await (await ownerSession(cloud, browser, books.url, 'biz_ganesh')).signIn();
  await desk.getByRole('button', { name: 'Accounting' }).click({ timeout: 30000 });
  await desk.getByRole('heading', { name: 'Accounting' }).waitFor({ timeout: 20000 });
  const row = desk.getByTestId('daybook-row').filter({ hasText: 'Patel Cooling Works' });
  await row.waitFor({ timeout: 20000 });
  const text = await row.textContent();
  assert.match(text, /5200 \/ 1300 \/ 1000 \/ 2110/);
  assert.match(text, /EXPENSE₹1,180\.00₹1,180\.00$/);
  await shotsWith(desk, 'expenses-daybook', row);
  await desk.close();
});
