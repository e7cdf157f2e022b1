// A payment's receipt in Chromium against the stand-in cloud: a bill for a customer with a phone is
// paid in part from its invoice view, the payment's receipt opens from the view's payments, its
// PDF downloads under the receipt's number, and WhatsApp (not connected for the shop) saves the
// PDF and opens WhatsApp for the customer's number in WhatsApp form with the receipt's message.
// E-mail is recorded by the cloud, never sent. Screenshots at 1440 x 900 and 1024 x 600 go to
// e2e/artifacts/. Only loopback is reached: every other address is refused, and window.open is
// recorded instead of followed.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { loopbackOnlyRecordingOpens, pdfText, screenshotsAtSizes, until } from './lib.mjs';
import { openCounter, startBuiltStand } from './counterFlow.mjs';

const PIN = '6150';
const OWNER = 'ramesh@ganesh-kirana.example';

let stand; let page; let token; let bill;
const api = async (method, path, body) => (await stand.cloud.request(method, path, body, token)).body?.data;

before(async () => {
  stand = await startBuiltStand(PIN);
  token = (await stand.cloud.login(OWNER)).accessToken;
  const made = await api('POST', '/invoices', { contactId: 'ct_sunita', lines: [{ productId: 'pr_tea', quantity: '1', unitPricePaise: 10000 }] });
  bill = await api('POST', `/invoices/${made.id}/issue`, {});
  assert.equal(bill?.totalPaise, 10000, 'a ₹100 bill is issued');
  const { context } = stand.browser;
  await loopbackOnlyRecordingOpens(context);
  page = await context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  // The owner at the counter: bill history is on the owner's rail.
  await openCounter(page, { cloud: stand.cloud, url: stand.web.url, email: OWNER, pin: PIN, staff: 'Ramesh' });
});
after(async () => { await stand?.stop(); });

test('a part payment\'s receipt opens from the invoice view, downloads under its number and goes to WhatsApp with its message', { timeout: 180000 }, async () => {
  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: 'Bill history' }).click();
  await page.getByRole('heading', { name: 'All Invoices' }).waitFor({ timeout: 15000 });
  await page.getByTestId('invoice-row').filter({ hasText: bill.invoiceNumber }).click();
  await page.getByRole('heading', { name: bill.invoiceNumber }).waitFor({ timeout: 15000 });

  await page.getByRole('button', { name: 'Record payment' }).click();
  const form = page.getByRole('form', { name: 'Record payment' });
  await form.getByLabel(/Amount received/).fill('40');
  await form.getByLabel('How it was paid').selectOption('UPI');
  await form.getByLabel(/Reference/).fill('UTR 5521');
  await form.getByRole('button', { name: 'Record ₹40.00' }).click();
  // An issued bill shows the cloud's own pages; its head carries what is paid of the total.
  await until('the balance after ₹40', async () => /^Part paid ₹40\.00 of ₹100\.00/.test((await page.locator('.invoice-view .pill').first().textContent()) ?? ''), 30000);
  const paid = page.getByTestId('payment-row');
  await until('the payment listed', async () => (await paid.count()) === 1, 30000);

  await paid.getByRole('button', { name: 'Receipt' }).click();
  const card = page.getByTestId('receipt-card');
  await card.getByAltText(/page 1 of 1/).waitFor({ timeout: 30000 });
  const [payment] = (await api('GET', '/payments?contactId=ct_sunita')).items;
  assert.equal(payment.reference, 'UTR 5521');
  const receipt = await api('POST', `/payments/${payment.id}/receipt`, {});
  const number = receipt.receiptNumber;
  assert.ok(number, 'the receipt has its number');
  assert.deepEqual(receipt.againstInvoices.map((a) => [a.invoiceNumber, a.amountPaise, a.balanceAfterPaise]), [[bill.invoiceNumber, 4000, bill.totalPaise - 4000]]);
  await screenshotsAtSizes(page, 'receipt-card');

  const fileName = `receipt-${number.toLowerCase().replace(/[^a-z0-9-]+/g, '-')}.pdf`;
  const [download] = await Promise.all([page.waitForEvent('download'), card.getByRole('button', { name: 'Download PDF' }).click()]);
  assert.equal(download.suggestedFilename(), fileName);
  const pdf = readFileSync(await download.path());
  assert.equal(pdf.subarray(0, 5).toString(), '%PDF-');
  assert.ok(pdfText(pdf).includes(number), 'the PDF names the receipt');

  const [again] = await Promise.all([page.waitForEvent('download'), card.getByRole('button', { name: 'WhatsApp' }).click()]);
  assert.equal(again.suggestedFilename(), fileName, 'not connected: the PDF is saved to attach');
  await card.getByText('The receipt PDF is downloaded — attach it in WhatsApp and press Send.').waitFor();
  const opened = await until('WhatsApp opened', async () => (await page.evaluate(() => window.__opened)).at(0));
  const url = new URL(opened);
  assert.equal(`${url.origin}${url.pathname}`, 'https://wa.me/919925033344');
  assert.equal(url.searchParams.get('text'), 'Namaste Sunita Desai, here is your payment receipt for ₹40.00 from Shree Ganesh Kirana. Thank you!');
  assert.equal(await card.getByRole('link', { name: 'Open WhatsApp with this message' }).getAttribute('href'), opened);
  await screenshotsAtSizes(page, 'receipt-card-whatsapp');

  await card.getByLabel('Email address').fill('sunita@example.com');
  await card.getByRole('button', { name: 'Email receipt' }).click();
  await card.getByText('Receipt emailed to sunita@example.com.').waitFor({ timeout: 15000 });
  const mails = await api('GET', `/billing-deliveries?documentType=RECEIPT&documentId=${receipt.id}`);
  assert.deepEqual(mails.map((m) => [m.channel, m.recipientEmail, m.status]), [['EMAIL', 'sunita@example.com', 'SENT']]);
  assert.equal((await page.evaluate(() => window.__opened)).length, 1, 'nothing else was opened');
});
