// A day in the books, in Chromium against the stand-in cloud: a bill to a caterer, ₹1,000 received
// with ₹10 kept back as TDS, and a debit note on the bill. The accounting desk's day book shows the
// debit note, its trial balance balances with the cash and the TDS receivable apart, and its four
// cards are the ledger's own figures. Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/.
// Talks only to 127.0.0.1.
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
  web = await serveFramePage({ frame: join(ROOT, 'e2e/booksFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'books-day' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

const rupees = (paise) => `₹${((paise || 0) / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

test('a receipt with TDS keeps cash and TDS apart in a balanced trial balance, and a debit note is in the day book', { timeout: 180000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const cashBefore = (await call('GET', '/accounting/ledgers/1000')).closingBalancePaise;
  const party = await call('POST', '/contacts', { displayName: 'Mehta Caterers', type: 'CUSTOMER' });
  const draft = await call('POST', '/invoices', { contactId: party.id, lines: [{ productId: 'pr_tea', quantity: '10' }] });
  const bill = await call('POST', `/invoices/${draft.id}/issue`, {});
  await call('POST', '/payments', { source: 'CASH', amountPaise: 100000, contactId: party.id, tdsPaise: 1000, tdsSection: '194Q', tdsRateBps: 100, tdsBasePaise: 100000 });
  const note = await call('POST', '/sales-debit-notes', { originalInvoiceId: bill.id, reason: 'Rate billed short', lines: [{ originalInvoiceLineId: bill.lines[0].id, additionalUnitPricePaise: 200 }] });
  const issued = await call('POST', `/sales-debit-notes/${note.id}/issue`, {});

  const page = await signIn();
  await page.getByRole('button', { name: 'Accounting' }).click();
  await page.getByRole('heading', { name: 'Accounting' }).waitFor({ timeout: 20000 });
  const dnRow = page.getByTestId('daybook-row').filter({ hasText: issued.debitNoteNumber });
  await dnRow.waitFor({ timeout: 20000 });
  assert.match(await dnRow.textContent(), /DEBIT_NOTE|DEBIT NOTE/);
  assert.ok((await dnRow.textContent()).includes(rupees(issued.totalPaise)));

  // The four cards are the ledger's figures, each read (none left at "—").
  const [cash, bank, debtors, creditors, sheet] = await Promise.all(['/accounting/ledgers/1000', '/accounting/ledgers/1010',
    '/accounting/ledgers/1100', '/accounting/ledgers/2100', '/accounting/reports/balance-sheet'].map((p) => call('GET', p)));
  assert.equal(cash.closingBalancePaise - cashBefore, 99000, '₹990 reached the cash');
  const card = (label) => page.locator('.card').filter({ has: page.getByText(label, { exact: true }) }).first();
  for (const [label, paise] of [['Cash & Bank', cash.closingBalancePaise + bank.closingBalancePaise], ['Receivables', debtors.closingBalancePaise],
    ['Payables', -creditors.closingBalancePaise], ['Net Worth', sheet.equity.totalPaise]]) {
    await card(label).filter({ hasText: rupees(paise) }).waitFor({ timeout: 20000 });
  }
  await screenshotsAtSizes(page, 'books-day-daybook');

  await page.getByRole('tab', { name: 'Trial Balance' }).click();
  const tds = page.getByTestId('trial-row').filter({ hasText: 'TDS receivable' });
  await tds.waitFor({ timeout: 20000 });
  assert.ok((await tds.textContent()).includes('₹10.00'), await tds.textContent());
  const rows = await call('GET', '/accounting/trial-balance');
  const sum = (k) => rows.rows.reduce((s, r) => s + r[k], 0);
  assert.equal(sum('debitPaise'), sum('creditPaise'));
  const cashRow = page.getByTestId('trial-row').filter({ hasText: 'Cash in hand' });
  assert.ok((await cashRow.textContent()).includes(rupees(cash.closingBalancePaise)));
  assert.equal(await page.getByRole('alert').filter({ hasText: 'The books do not balance.' }).count(), 0);
  await screenshotsAtSizes(page, 'books-day-trial');
  await page.close();
});
