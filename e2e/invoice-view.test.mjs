// One bill's view in Chromium against the stand-in cloud on a free port: the bill as the cloud
// prints it, a recorded payment corrected from its row (the correction reaches that payment), and
// a bill already e-mailed to the customer cancelled only through the written override.
// Screenshots at 1440 x 900 and 1024 x 600.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshotsAtSizes, until } from './lib.mjs';
import { checkedApi, openCounter, startBuiltStand } from './counterFlow.mjs';

const PIN = '3917';
const OWNER = 'ramesh@ganesh-kirana.example';
let stand;
before(async () => { stand = await startBuiltStand(PIN); });
after(async () => { await stand?.stop(); });

test('a bill shows as it prints, its payment is corrected, and a sent bill cancels only with a written reason', { timeout: 300000 }, async () => {
  const { cloud, web, browser } = stand;
  const { accessToken: token } = await cloud.login(OWNER);
  const api = checkedApi(cloud, token);
  const issue = async (quantity) => {
    const made = await api('POST', '/invoices', { contactId: 'ct_mehta', lines: [{ productId: 'pr_ghee', quantity, unitPricePaise: 10000 }] });
    return api('POST', `/invoices/${made.id}/issue`, {});
  };
  const paidBill = await issue('3');
  const pay = await api('POST', '/payments', { source: 'UPI', amountPaise: 5000, contactId: 'ct_mehta', reference: 'UTR 4411' });
  await api('POST', `/payments/${pay.id}/allocate`, { allocations: [{ invoiceId: paidBill.id, amountPaise: 5000 }] });
  const sentBill = await issue('1');
  await api('POST', `/billing-deliveries/documents/INVOICE/${sentBill.id}/send`, { channel: 'EMAIL', recipientEmail: 'mehta@example.com' });

  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await openCounter(page, { cloud, url: web.url, email: OWNER, pin: PIN, staff: 'Ramesh' });
  const openBill = async (bill) => {
    await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: 'Bill history' }).click();
    await page.getByRole('heading', { name: 'All Invoices' }).waitFor({ timeout: 15000 });
    const search = page.getByLabel('Search invoices…');
    await search.fill(bill.invoiceNumber);
    await page.getByTestId('invoice-row').filter({ hasText: bill.invoiceNumber }).click({ timeout: 30000 });
    await page.getByRole('heading', { name: bill.invoiceNumber }).waitFor({ timeout: 15000 });
  };

  await openBill(paidBill);
  await page.getByAltText(`${paidBill.invoiceNumber} — page 1 of 1`).waitFor({ timeout: 30000 });
  await page.getByText('This is the bill exactly as it prints and is sent.').waitFor();
  const row = page.getByTestId('payment-row');
  await row.getByRole('button', { name: 'Correct' }).waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'invoice-view-issued');

  // The row's own id is not the payment's: the correction must reach the payment itself.
  await row.getByRole('button', { name: 'Correct' }).click();
  const form = page.getByRole('form', { name: 'Correct' });
  await until('the payment loaded', async () => (await form.getByLabel('Amount (₹)').inputValue()) === '50.00', 20000);
  await form.getByLabel('How it was paid').selectOption('CASH');
  await form.getByRole('button', { name: 'Save' }).click();
  await until('the payment corrected', async () => (await api('GET', `/payments/${pay.id}`)).source === 'CASH', 20000);
  await until('the row shows cash', async () => /· Cash/.test(await row.first().textContent()), 20000);

  // The e-mailed bill: a plain cancel is refused, the written override cancels it.
  await page.getByRole('button', { name: '← All invoices' }).click();
  await page.getByRole('heading', { name: 'All Invoices' }).waitFor({ timeout: 15000 });
  await openBill(sentBill);
  await page.getByRole('button', { name: 'Cancel invoice' }).click();
  await page.getByRole('button', { name: 'Wrong price' }).click();
  await page.getByRole('button', { name: 'Yes, cancel it' }).click();
  await page.getByRole('button', { name: 'Make a credit note' }).waitFor({ timeout: 20000 });
  assert.equal((await api('GET', `/invoices/${sentBill.id}`)).status, 'ISSUED');
  await page.getByRole('button', { name: 'Cancel it anyway…' }).click();
  const why = page.getByLabel('Why a credit note will not do (at least 10 letters)');
  const confirm = page.getByRole('button', { name: 'Cancel it - I am responsible' });
  await why.fill('too short');
  assert.equal(await confirm.isDisabled(), true, 'nine letters are not enough');
  await why.fill('The customer returned it unopened');
  await screenshotsAtSizes(page, 'invoice-view-sent-cancel');
  await confirm.click();
  await until('the sent bill cancelled', async () => (await api('GET', `/invoices/${sentBill.id}`)).status === 'CANCELLED', 20000);
  await page.close();
});
