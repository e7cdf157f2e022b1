// The financial statements in Chromium against the stand-in cloud: a sale bill and a supplier bill
// made in the test move the profit and loss on screen by exactly their amounts, and a customer's
// bill 10 days overdue shows in the interest tab with the interest worked out by hand.
// Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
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
  web = await serveFramePage({ frame: join(ROOT, 'e2e/financialsFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'financials' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

const rupees = (paise) => `${paise < 0 ? '-' : ''}₹${(Math.abs(paise) / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;
const indiaDay = (daysBack = 0) => new Date(Date.now() + 330 * 60000 - daysBack * 86400000).toISOString().slice(0, 10);
const sales = (pl) => pl.income.lines.find((l) => l.code === '4000').amountPaise;

test('the profit and loss shows the sale and the purchase made here, and a bill 10 days late shows its interest', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const before = await call('GET', '/accounting/reports/profit-loss');

  // 20 waters at ₹20 with 5 % GST in the price: ₹400, of which the part before GST is the sale.
  const party = await call('POST', '/contacts', { displayName: 'Fin Fresh Foods', type: 'CUSTOMER', stateCode: '24' });
  const draft = await call('POST', '/invoices', { contactId: party.id, lines: [{ productId: 'pr_water', quantity: '20' }] });
  const bill = await call('POST', `/invoices/${draft.id}/issue`, {});
  assert.equal(bill.totalPaise, 40000);
  const sale = bill.totalPaise - bill.totalTaxPaise;
  // 10 kg of sugar at ₹39 and 5 % GST from the shop's Gujarat supplier: ₹390 of purchases, the GST claimable.
  await call('POST', '/purchases/bills', { billDate: indiaDay(), vendorName: 'Shah Wholesale Traders', contactId: 'ct_shah', billNumber: 'FIN/E2E/1',
    lines: [{ productId: 'pr_sugar', description: 'Sugar', quantity: '10', unitCostPaise: 3900, gstRateBps: 500 }] });
  const salesNow = sales(before) + sale;
  const purchasesNow = before.costOfGoodsSold.totalPaise + 39000;
  const afterPl = await call('GET', '/accounting/reports/profit-loss');
  assert.equal(sales(afterPl), salesNow);
  assert.equal(afterPl.costOfGoodsSold.totalPaise, purchasesNow);

  // A bill due 10 days ago: 400 × 18 % × 10 ÷ 365 = ₹1.9726, so ₹1.97.
  const lateDraft = await call('POST', '/invoices', { contactId: party.id, invoiceDate: indiaDay(10), dueDate: indiaDay(10), lines: [{ productId: 'pr_water', quantity: '20' }] });
  const late = await call('POST', `/invoices/${lateDraft.id}/issue`, {});

  const page = await signIn();
  await page.getByRole('button', { name: 'Financials' }).click();
  await page.getByRole('heading', { name: 'Financial Statements' }).waitFor({ timeout: 30000 });
  const salesLine = page.getByTestId('fin-income').getByTestId('fin-line').filter({ hasText: '4000' });
  await salesLine.filter({ hasText: rupees(salesNow + sale) }).waitFor({ timeout: 20000 });  // the late bill is a sale too
  assert.equal(await page.getByTestId('fin-cogs-total').textContent(), `Cost of goods sold${rupees(purchasesNow)}`);
  await screenshotsAtSizes(page, 'financials-pl');

  await page.getByRole('tab', { name: 'Balance Sheet' }).click();
  await page.getByText('Balanced.').waitFor({ timeout: 20000 });
  await page.getByRole('tab', { name: 'Cash flow' }).click();
  await page.getByTestId('fin-cf-closing').waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'financials-cf');

  await page.getByRole('tab', { name: 'Interest on overdue bills' }).click();
  const card = page.getByTestId('fin-party').filter({ hasText: 'Fin Fresh Foods' });
  const row = card.getByTestId('fin-bill').filter({ hasText: late.invoiceNumber });
  await row.waitFor({ timeout: 20000 });
  const text = await row.textContent();
  assert.ok(text.includes('10 days late'), text);
  assert.ok(text.includes('₹400.00') && text.includes('₹1.97'), text);
  assert.equal(await card.getByTestId('fin-bill').count(), 1, 'the bill made today is not overdue');
  await screenshotsAtSizes(page, 'financials-interest');

  await row.getByRole('button', { name: 'Make interest debit note (draft)' }).click();
  await row.getByRole('button', { name: 'Review the draft' }).waitFor({ timeout: 20000 });
  const notes = await call('GET', `/sales-debit-notes?originalInvoiceId=${late.id}`);
  assert.equal(notes.items.length, 1);
  assert.equal(notes.items[0].status, 'DRAFT');
  assert.equal(notes.items[0].taxableAmountPaise, 197);
  await page.close();
});
