// The Cash & Bank desk in Chromium against the stand-in cloud, as a kirana's owner: the desk opened
// from the Search screen's "Cash & Bank", a bank account and a credit card added, the card's bill
// paid by a transfer whose first reply is lost (asked again under its key, it is booked once), a
// transfer above the cash in the books, a post-dated cheque recorded and cleared, another bounced,
// and the full account number shown and hidden. The desk is built around a plain frame, as no counter screen links it.
// Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshot, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const SHOP = 'biz_ganesh';
const DAY_MS = 86_400_000;
const IST_MS = 330 * 60_000;
const indiaDay = (offsetDays) => new Date(Date.now() + IST_MS + offsetDays * DAY_MS).toISOString().slice(0, 10);

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/bankingFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'banking' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('the owner keeps accounts, moves money and works the cheque register', { timeout: 180000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, SHOP);
  const page = await signIn();
  const { missing, errors } = watchDesk(page, cloud.apiBase);
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });

  // The Search screen's entry opens the desk.
  await page.locator('[data-desk="search"]').click();
  await page.getByLabel('Search', { exact: true }).fill('cash');
  await page.getByRole('region', { name: 'Screens & settings' }).getByRole('button', { name: /^Cash & Bank/ }).click();
  await page.getByRole('heading', { name: 'Cash & Bank', level: 1 }).waitFor();
  const desk = page.locator('.desk.banking');
  const card = (name) => desk.locator('button.bank-account', { hasText: name });

  // A bank account, typed with blanks and a lower-case IFSC, sent on Enter.
  await page.getByRole('button', { name: '+ Add Account' }).click();
  const form = page.getByRole('form', { name: 'Add a bank account or cash box' });
  await form.getByLabel('Name').fill('Axis Savings');
  await form.getByLabel('Bank', { exact: true }).fill('Axis Bank');
  await form.getByLabel('Account number').fill('5010 0012 3412 34');
  await form.getByLabel('IFSC').fill('utib0001234');
  await form.getByLabel('Opening balance (₹)').fill('25000');
  await form.getByLabel('Opening balance (₹)').press('Enter');
  await card('Axis Savings').waitFor();
  assert.equal(await form.count(), 0, 'the form closes once saved');
  const saved = (await call('GET', '/bank-accounts')).accounts.find((a) => a.name === 'Axis Savings');
  assert.ok(saved, 'the account is in the cloud');
  assert.doesNotMatch(JSON.stringify(saved), /50100012341234/, 'the list never carries the full number');

  // A credit card with 5,000 owed reads "You owe" in the danger colour.
  await page.getByRole('button', { name: '+ Add Account' }).click();
  await form.getByLabel('Name').fill('HDFC Card');
  await form.getByLabel('Kind').selectOption('CREDIT_CARD');
  await form.getByLabel('Owed on the card when you start (₹)').fill('5000');
  await form.getByRole('button', { name: 'Save' }).click();
  const owed = card('HDFC Card').getByText('You owe ₹5,000.00');
  await owed.waitFor();
  assert.equal(await owed.evaluate((el) => el.style.color), 'var(--vq-danger)');
  await desk.getByText('Credit cards', { exact: true }).waitFor();
  await screenshotsAtSizes(page, 'banking-accounts');

  // Paying the card's bill from its statement: every reply of the transfer is lost, so the first
  // press fails; the second press of the same form books it once.
  await card('HDFC Card').click();
  const statement = page.getByRole('region', { name: 'Card statement' });
  await statement.waitFor();
  await statement.getByRole('button', { name: 'Pay card bill' }).click();
  const move = page.getByRole('form', { name: 'Move money between your accounts' });
  const cardId = (await call('GET', '/bank-accounts')).accounts.find((a) => a.name === 'HDFC Card').id;
  assert.equal(await move.getByLabel('To').inputValue(), cardId, 'the card is the receiving account');
  await move.getByLabel('From').selectOption({ label: 'Axis Savings' });
  await move.getByLabel('Amount (₹)').fill('1000');
  await cloud.control('dropReplies', { count: 1, pathEnds: '/transfers' });
  await move.getByRole('button', { name: 'Transfer' }).click();
  await move.waitFor({ state: 'detached', timeout: 30000 });
  await card('HDFC Card').getByText('You owe ₹4,000.00').waitFor({ timeout: 30000 });
  assert.equal((await cloud.control('state')).dropReplies, 0, 'the first reply was lost');
  const afterPay = (await call('GET', '/bank-accounts')).accounts;
  assert.equal(afterPay.find((a) => a.name === 'Axis Savings').balancePaise, 2_400_000, 'the bank paid the card once');
  await statement.getByText('Paid off', { exact: true }).first().waitFor();

  // More than the cash box holds: the warning, and it still goes through.
  const cash = afterPay.find((a) => a.type === 'CASH');
  if (cash) {
    await page.getByRole('button', { name: 'Transfer', exact: true }).click();
    await move.getByLabel('From').selectOption(cash.id);
    await move.getByLabel('To').selectOption({ label: 'Axis Savings' });
    await move.getByLabel('Amount (₹)').fill(String(Math.floor(Math.max(cash.balancePaise, 0) / 100) + 1));
    await move.getByText(/takes it below zero/).waitFor();
    await move.getByRole('button', { name: 'Transfer anyway' }).click();
    await move.waitFor({ state: 'detached' });
  }

  // A cheque dated tomorrow is post-dated until cleared.
  const register = page.getByRole('region', { name: 'Cheque Register' });
  await register.getByRole('button', { name: '+ Record cheque' }).click();
  await register.getByLabel('Cheque number').fill('004512');
  await register.getByLabel('Party').fill('Ravi Traders');
  await register.getByLabel('Amount (₹)').fill('1200');
  await register.getByLabel('Date on the cheque').fill(indiaDay(1));
  await register.getByText('Post-dated — it stays pending until you clear it.').waitFor();
  await register.getByLabel('Deposited into').selectOption({ label: 'Axis Savings' });
  await register.getByRole('button', { name: 'Record cheque' }).click();
  const row = register.locator('li', { hasText: 'Ravi Traders' });
  await row.getByText('Post-dated').waitFor();
  await screenshotsAtSizes(page, 'banking-cheques');
  await row.getByRole('button', { name: 'Cleared' }).click();
  await register.getByText('No pending cheques.').waitFor();
  await register.locator('.bank-filter', { hasText: 'Cleared' }).click();
  await row.locator('.pill', { hasText: 'Cleared' }).waitFor();

  // An issued cheque bounced with a reason of at least three characters.
  await register.getByRole('button', { name: '+ Record cheque' }).click();
  await register.getByLabel('Cheque', { exact: true }).selectOption('OUTBOUND');
  await register.getByLabel('Cheque number').fill('000777');
  await register.getByLabel('Party').fill('Mehta Suppliers');
  await register.getByLabel('Amount (₹)').fill('800');
  await register.getByRole('button', { name: 'Record cheque' }).click();
  await register.locator('.bank-filter', { hasText: 'Pending' }).click();
  const issued = register.locator('li', { hasText: 'Mehta Suppliers' });
  await issued.getByRole('button', { name: 'Bounced' }).click();
  await issued.getByText('The cheque is marked bounced and stays on the register.').waitFor();
  const reason = issued.getByPlaceholder('Reason from the bank (e.g. insufficient funds)');
  await reason.fill('ab');
  assert.equal(await issued.getByRole('button', { name: 'Mark bounced' }).isDisabled(), true);
  await reason.fill('Insufficient funds');
  await reason.press('Enter');
  await issued.waitFor({ state: 'detached' });
  await register.locator('.bank-filter', { hasText: 'Bounced' }).click();
  await register.locator('li', { hasText: 'Mehta Suppliers' }).locator('.pill', { hasText: 'Bounced' }).waitFor();

  // The full number, asked for, shown and hidden again.
  await card('Axis Savings').click();
  await page.getByRole('button', { name: 'Show full number' }).click();
  await page.getByRole('button', { name: 'Yes, show it' }).click();
  await page.getByText('A/c 50100012341234 · IFSC UTIB0001234').waitFor();
  await page.getByRole('button', { name: 'Hide number' }).click();
  await until('the number is hidden', async () => (await page.getByText('50100012341234').count()) === 0);
  await screenshotsAtSizes(page, 'banking-account-panel');

  if (missing.length || errors.length) await screenshot(page, 'banking-fault');
  assert.deepEqual({ missing: [...new Set(missing)], errors }, { missing: [], errors: [] });
  await page.close();
});
