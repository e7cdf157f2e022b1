// A sale order in Chromium against the stand-in cloud on a free port: made in the editor for a
// cloth shop's customer, a ₹500 advance taken with its reply dropped by the stand-in and the button
// pressed again (still one payment), then billed: the DRAFT invoice shows the advance applied and
// the balance. The advance stands on the advances-held report until the bill takes it, and its
// receipt voucher prints the ₹500 received before and after. Screenshots of the list, the editor and the view at 1440 x 900 and 1024 x 600 go to
// e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { screenshotsAtSizes } from './lib.mjs';
import { openCounter, startBuiltStand } from './counterFlow.mjs';

const PIN = '4826';
const EMAIL = 'farhan@libas-fashion.example';
const ITEM = 'Cotton T-shirt, round neck - M / White';
let stand; let page; let token;
const api = (method, path, body) => stand.cloud.request(method, path, body, token);

before(async () => {
  stand = await startBuiltStand(PIN);
  token = (await stand.cloud.login(EMAIL)).accessToken;
  page = await stand.browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await openCounter(page, { cloud: stand.cloud, url: stand.web.url, email: EMAIL, pin: PIN, staff: 'Farhan', ready: /^Create Invoice$/ });
});
after(async () => { await stand?.stop(); });

test('a sale order with a ₹500 advance whose reply was lost is paid once and billed with the advance applied', { timeout: 240000 }, async () => {
  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: /Sale Orders/ }).click();
  await page.getByRole('heading', { name: 'Sale Orders' }).waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: '+ New Sale Order' }).first().click();
  await page.getByRole('heading', { name: 'New Sale Order' }).waitFor({ timeout: 15000 });

  const party = page.getByRole('combobox', { name: 'Search customers' });
  await party.fill('Noor Boutique');
  await page.getByRole('option', { name: /Noor Boutique/ }).first().click();
  await page.getByTestId('so-customer-name').filter({ hasText: 'Noor Boutique' }).waitFor();
  await page.getByLabel('Deliver by').fill('2099-01-15');
  const items = page.getByRole('combobox', { name: 'Search items' }).last();
  await items.fill('M / White');
  await page.getByRole('option', { name: new RegExp(`^${ITEM.replace(/[/()]/g, '\\$&')}`) }).first().click();
  await page.getByRole('textbox', { name: /^Quantity of / }).first().fill('4');
  // 4 pieces at ₹499.00, GST included.
  await page.waitForFunction(() => document.querySelector('[data-testid="doc-total"]')?.textContent?.endsWith('₹1,996.00'), null, { timeout: 20000 });
  await screenshotsAtSizes(page, 'sale-order-editor');
  await page.getByRole('button', { name: 'Save order' }).click();

  await page.getByRole('button', { name: 'Take advance' }).waitFor({ timeout: 20000 });
  const orders = (await api('GET', '/sales-orders?page=1&limit=50')).body.data.items;
  assert.equal(orders.length, 1, 'one order saved');
  const [order] = orders;
  assert.equal(order.totalPaise, 199600);
  assert.equal(order.customerName, 'Noor Boutique');

  await page.getByRole('button', { name: 'Take advance' }).click();
  await page.getByLabel('Advance amount (₹)').fill('500');
  // Every try of the advance loses its reply after the write: the app's own tries and the browser's,
  // which retries a request whose connection closed unanswered a varying number of times.
  await stand.cloud.control('dropReplies', { count: 50, pathEnds: '/advance' });
  await page.getByRole('button', { name: 'Save advance' }).click();
  await page.getByRole('region', { name: 'Advance' }).getByRole('alert').waitFor({ timeout: 40000 });
  assert.ok((await stand.cloud.control('state')).dropReplies < 50, 'the advance reply was dropped');
  await stand.cloud.control('dropReplies', { count: 0 });
  await page.getByRole('button', { name: 'Save advance' }).click();
  await page.getByTestId('advance-total').filter({ hasText: '₹500.00' }).waitFor({ timeout: 30000 });
  const payments = (await api('GET', '/payments?page=1&limit=50')).body.data.items.filter((p) => p.salesOrderId === order.id);
  assert.equal(payments.length, 1, 'one payment for the advance');
  assert.equal(payments[0].amountPaise, 50000);
  assert.equal((await page.getByTestId('advance-row').count()), 1, 'one advance on the order');
  await page.getByText(/^Receipt voucher RV\//).first().waitFor();
  await screenshotsAtSizes(page, 'sale-order-view');

  const heldRows = async () => (await api('GET', '/billing-reports/advances-held')).body.data.items.filter((r) => r.sourceId === order.id);
  assert.deepEqual((await heldRows()).map((r) => [r.source, r.heldPaise, r.customer]), [['sales-order', 50000, 'Noor Boutique']]);
  const voucher = (await api('GET', `/sales-orders/${order.id}`)).body.data.advances[0].voucher;
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 20000 }),
    page.getByRole('button', { name: 'Voucher PDF' }).first().click()]);
  assert.equal(download.suggestedFilename(), `${voucher.number.replace(/[^A-Za-z0-9-]/g, '-')}.pdf`);
  assert.match(readFileSync(await download.path(), 'latin1'), /Rs\. 500\.00/);

  await page.getByRole('button', { name: 'Convert to invoice' }).click();
  await page.getByRole('button', { name: 'Yes, make the draft invoice' }).click();
  await page.getByTestId('advance-applied').waitFor({ timeout: 20000 });
  assert.equal(await page.getByTestId('advance-applied').textContent(), '₹500.00');
  assert.equal(await page.getByTestId('bill-total').textContent(), '₹1,996.00');
  assert.equal(await page.getByTestId('balance-due').textContent(), '₹1,496.00');
  const billed = (await api('GET', `/sales-orders/${order.id}`)).body.data;
  const bill = (await api('GET', `/invoices/${billed.invoiceId}`)).body.data;
  assert.equal(bill.status, 'DRAFT');
  assert.equal(bill.advanceAppliedPaise, 50000, 'the advance applied once');
  assert.deepEqual(await heldRows(), [], 'put against the bill, no longer held');
  const pdf = await fetch(`${stand.cloud.apiBase}/advance-vouchers/${voucher.id}/pdf`, { headers: { Authorization: `Bearer ${token}` } });
  assert.equal(pdf.status, 200);
  assert.match(await pdf.text(), /Rs\. 500\.00/, 'the voucher still shows what was received');
  await screenshotsAtSizes(page, 'sale-order-bill');

  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: /Sale Orders/ }).click();
  await page.getByTestId('order-row').first().waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'sale-order-list');
});
