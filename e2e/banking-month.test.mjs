// A month at the bank in Chromium against the stand-in cloud, as biz_ganesh's owner: Cash & Bank
// opened from the Search screen, a new "HDFC Current" added (its number masked, shown on asking
// and hidden again), a 40-line HDFC statement the test writes imported (and again: nothing new),
// the customer's receipt recorded before confirmed as its suggestion, the maintenance charge made
// into an expense, bank vs books checked against the figure worked out here from the file and the
// books, and a customer's cheque deposited into the account bounced so the bill owes again.
// Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { LOOK_SIZES, ROOT, freePort, launchBrowser, screenshot, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const SHOP = 'biz_ganesh';
const FILE = 'hdfc_nov_2026.csv';
const BOOKS_OPENING = 21_000_000; // what the owner types as the opening balance
const BANK_OPENING = 21_035_000; // what the bank held before the month's first line
const RECEIPT = { index: 17, paise: 1_875_000, ref: 'UTR70311' };
const CHARGE = { index: 25, paise: 23_600 };

const rupees = (paise) => new Intl.NumberFormat('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(paise / 100);
const money = (paise) => `₹${rupees(paise)}`;
const quoted = (paise) => `"${rupees(paise)}"`;

/** Forty lines of November 2026 in HDFC's layout, dd/mm/yy dates and a running closing balance. */
function novemberStatement() {
  const lines = [];
  let balance = BANK_OPENING;
  for (let i = 0; i < 40; i += 1) {
    const day = 1 + Math.floor((i * 3) / 4);
    const date = `${String(day).padStart(2, '0')}/11/26`;
    let narration; let ref; let debit = 0; let credit = 0;
    if (i === RECEIPT.index) {
      narration = `NEFT CR-SBIN0004321-SHARMA STORES-${RECEIPT.ref}`; ref = RECEIPT.ref; credit = RECEIPT.paise;
    } else if (i === CHARGE.index) {
      narration = 'ACCOUNT MAINTENANCE CHARGES INCL GST'; ref = 'CHG2011'; debit = CHARGE.paise;
    } else if (i === 4) {
      narration = 'RTGS DR-HDFCR52026112-SHAH WHOLESALE TRADERS'; ref = 'HDFCR52026112'; debit = 12_500_000;
    } else if (i % 5 === 0) {
      narration = `UPI-WALKIN ${i}-PAYTM-${400100 + i}`; ref = `UPI${400100 + i}`; credit = 125_000 + i * 3_700;
    } else if (i % 5 === 1) {
      narration = `NEFT CR-HDFC0000999-WHOLESALE BUYER ${i}`; ref = `N${31_000_000 + i}`; credit = 1_200_000 + i * 111_150;
    } else if (i % 5 === 2) {
      narration = `POS ${4519 + i} RELIANCE FRESH`; ref = `POS${700 + i}`; debit = 48_500 + i * 1_910;
    } else if (i % 5 === 3) {
      narration = `IMPS-${880_000 + i}-AMUL DISTRIBUTOR`; ref = `IMPS${880_000 + i}`; debit = 950_000 + i * 25_310;
    } else {
      narration = `ECS DR-ELECTRICITY BILL ${i}`; ref = `ECS${i}`; debit = 310_000 + i * 2_450;
    }
    balance += credit - debit;
    lines.push({ date, day: `2026-11-${String(day).padStart(2, '0')}`, narration, ref, debit, credit, balance });
  }
  const credits = lines.filter((l) => l.credit > 0).map((l) => l.credit);
  assert.equal(credits.filter((c) => c === RECEIPT.paise).length, 1, 'the receipt is the only credit of its amount');
  const csv = ['Date,Narration,Chq./Ref.No.,Value Dt,Withdrawal Amt.,Deposit Amt.,Closing Balance',
    ...lines.map((l) => [l.date, `"${l.narration}"`, l.ref, l.date, l.debit ? quoted(l.debit) : '', l.credit ? quoted(l.credit) : '', quoted(l.balance)].join(','))];
  return { lines, text: `${csv.join('\r\n')}\r\n` };
}

/** Screenshots at each size with what they are of scrolled to the top of the window. */
async function shotsOf(page, name, locator) {
  for (const size of LOOK_SIZES) {
    await page.setViewportSize(size);
    await locator.evaluate((el) => el.scrollIntoView({ block: 'start' }));
    await screenshotsAtSizes(page, name, [size]);
  }
  await page.setViewportSize(LOOK_SIZES[0]);
}

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/bankingFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'banking-month' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a new bank account takes a month of statement, is reconciled, and a bounced cheque puts the bill back', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, SHOP);
  const statement = novemberStatement();
  // The demo shop's own HDFC account is closed first, so the desk holds one "HDFC Current".
  const seeded = (await call('GET', '/bank-accounts')).accounts.find((a) => a.name === 'HDFC Current');
  if (seeded) await call('POST', `/bank-accounts/${seeded.id}/deactivate`);

  const page = await signIn();
  const { missing, errors } = watchDesk(page, cloud.apiBase);
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });
  const openDesk = async () => {
    await page.locator('[data-desk="search"]').click();
    await page.getByLabel('Search', { exact: true }).fill('cash');
    await page.getByRole('region', { name: 'Screens & settings' }).getByRole('button', { name: /^Cash & Bank/ }).click();
    await page.getByRole('heading', { name: 'Cash & Bank', level: 1 }).waitFor();
  };
  await openDesk();
  const desk = page.locator('.desk.banking');
  const card = desk.locator('button.bank-account', { hasText: 'HDFC Current' });

  // The account, its number masked on the card; the full number only on asking.
  await page.getByRole('button', { name: '+ Add Account' }).click();
  const form = page.getByRole('form', { name: 'Add a bank account or cash box' });
  await form.getByLabel('Name').fill('HDFC Current');
  await form.getByLabel('Bank', { exact: true }).fill('HDFC Bank');
  await form.getByLabel('Branch').fill('Anand');
  await form.getByLabel('Account number').fill('50100234567891');
  await form.getByLabel('IFSC').fill('HDFC0004567');
  await form.getByLabel('Opening balance (₹)').fill(String(BOOKS_OPENING / 100));
  await form.getByLabel('As on').fill('2026-11-01');
  await form.getByRole('button', { name: 'Save' }).click();
  await card.waitFor();
  assert.equal(await card.count(), 1);
  assert.equal(await card.locator('.bank-masked').textContent(), 'XXXXXXXXXX7891');
  const account = (await call('GET', '/bank-accounts')).accounts.find((a) => a.name === 'HDFC Current' && a.isActive);
  assert.ok(account, 'the account is in the cloud');
  await card.click();
  await page.getByRole('button', { name: 'Show full number' }).click();
  await page.getByText('Showing the full account number is recorded in the audit log under your name. Show it?').waitFor();
  assert.equal(await page.getByText('50100234567891').count(), 0, 'nothing is shown before yes');
  await page.getByRole('button', { name: 'Yes, show it' }).click();
  await page.getByText('A/c 50100234567891 · IFSC HDFC0004567').waitFor();
  await page.getByRole('button', { name: 'Hide number' }).click();
  await until('the number is hidden', async () => (await page.getByText('50100234567891').count()) === 0);
  const panel = page.locator('.statement-panel');
  await panel.getByText('Import the bank’s statement to tick off each line against your books.').waitFor();
  await shotsOf(page, 'banking-month-panel', page.locator('.bank-panel'));

  // The customer's NEFT, recorded into this account before the statement comes.
  const sharma = await call('POST', '/contacts', { displayName: 'Sharma Stores', type: 'CUSTOMER' });
  const receipt = await call('POST', '/payments', { source: 'BANK', amountPaise: RECEIPT.paise, contactId: sharma.id, bankAccountId: account.id,
    receivedAt: `${statement.lines[RECEIPT.index].day}T11:00:00+05:30`, reference: RECEIPT.ref });

  // The month's file: its layout recognised, all forty lines added; sent again, none.
  const file = { name: FILE, mimeType: 'text/csv', buffer: Buffer.from(statement.text) };
  const importOnce = async (source) => {
    await page.getByRole('tab', { name: 'Import bank statement' }).click();
    await page.getByLabel('Bank statement file (CSV or Excel)').setInputFiles(file);
    await page.getByText(`${source} · 40 rows in ${FILE}`, { exact: true }).waitFor({ timeout: 20000 });
  };
  await importOnce('Detected: HDFC Bank');
  assert.equal(await page.getByLabel('Money columns').inputValue(), 'split');
  assert.equal(await page.getByLabel('Date written as').inputValue(), 'DMY');
  assert.equal(await page.getByLabel('Column names are on row').inputValue(), '1');
  await shotsOf(page, 'banking-month-mapping', panel);
  await page.getByRole('button', { name: 'Import these lines' }).click();
  const result = page.locator('.statement-import-result');
  await result.getByText('40 lines added').waitFor({ timeout: 20000 });
  assert.match(await result.textContent(), /^40 lines added · 0 already there · 0 skipped · 01 Nov 2026 – 30 Nov 2026/);
  await card.getByText('40 bank lines not matched').waitFor({ timeout: 20000 });
  await importOnce('Saved for this account');
  await page.getByRole('button', { name: 'Import these lines' }).click();
  await result.getByText('0 lines added').waitFor({ timeout: 20000 });
  assert.match(await result.textContent(), /^0 lines added · 40 already there · /);
  await result.getByRole('button', { name: 'Go to matching' }).click();

  // The receipt is the line's sure suggestion; confirming moves the line to Matched.
  const line = (text) => page.getByTestId('statement-line').filter({ hasText: text });
  const sharmaLine = line('SHARMA STORES');
  await sharmaLine.getByText('Suggested match').waitFor({ timeout: 20000 });
  await sharmaLine.getByText('Sure', { exact: true }).waitFor();
  assert.match(await sharmaLine.textContent(), /The amount is the same\..*The reference matches\./);
  await shotsOf(page, 'banking-month-reconcile', sharmaLine);
  await sharmaLine.getByRole('button', { name: 'Confirm' }).click();
  await until('the matched line to leave Not matched', async () => (await sharmaLine.count()) === 0);
  await page.getByLabel('Bank lines to show').selectOption('matched');
  await sharmaLine.getByText('Matched', { exact: true }).waitFor({ timeout: 20000 });
  const matchedOf = async (lineText) => (await call('GET', `/bank-accounts/${account.id}/reconciliation?status=matched`))
    .lines.find((l) => l.narration.includes(lineText));
  assert.deepEqual((await matchedOf('SHARMA STORES')).matches.map((e) => [e.kind, e.id]), [['payment', receipt.id]]);

  // The maintenance charge has no book entry: its expense is made from the line.
  await page.getByLabel('Bank lines to show').selectOption('unmatched');
  const chargeLine = line('ACCOUNT MAINTENANCE CHARGES');
  await chargeLine.getByRole('button', { name: 'Make entry' }).click();
  await chargeLine.getByText('New expense from this bank line').waitFor({ timeout: 20000 });
  await chargeLine.getByRole('button', { name: 'Save' }).click();
  await until('the charge line to be matched', async () => (await chargeLine.count()) === 0);
  const made = (await matchedOf('ACCOUNT MAINTENANCE CHARGES')).matches;
  assert.equal(made.length, 1);
  assert.equal(made[0].kind, 'expense');
  const expense = await call('GET', `/finance/expenses/${made[0].id}`);
  assert.equal(expense.totalPaise, CHARGE.paise);
  assert.equal(expense.bankAccountId, account.id);
  assert.equal(expense.expenseDate, statement.lines[CHARGE.index].day);
  await card.getByText('38 bank lines not matched').waitFor({ timeout: 20000 });

  // Bank vs books on the month's last day, worked out here: the books hold the opening, the
  // receipt and the expense; every other line is the bank's alone.
  const last = statement.lines.at(-1);
  const books = BOOKS_OPENING + RECEIPT.paise - CHARGE.paise;
  const open = statement.lines.filter((l, i) => i !== RECEIPT.index && i !== CHARGE.index);
  const bankIn = open.reduce((s, l) => s + l.credit, 0);
  const bankOut = open.reduce((s, l) => s + l.debit, 0);
  const difference = last.balance - (books + bankIn - bankOut);
  assert.notEqual(difference, 0, 'the books opened on a different figure from the bank');
  await page.getByRole('tab', { name: 'Bank vs books' }).click();
  await page.getByLabel('As on').fill(last.day);
  const brs = page.locator('.statement-brs');
  const inCount = open.filter((l) => l.credit > 0).length;
  await brs.getByText(`Add: money in at the bank, not in our books (${inCount})`).waitFor({ timeout: 20000 });
  const row = (label) => brs.locator(':scope > .between', { hasText: label }).locator('span').last();
  assert.equal(await row('Balance as per our books').textContent(), money(books));
  assert.equal(await row('Balance as per bank statement').textContent(), money(last.balance));
  assert.equal(await row('Difference').textContent(), money(difference));
  assert.equal(await row('Difference').getAttribute('data-danger'), 'true');
  await page.locator('.statement-bank-vs-books').getByText('Not reconciled', { exact: true }).waitFor();
  await shotsOf(page, 'banking-month-brs', panel);

  // A customer's cheque against a bill, deposited into the account, bounced from the register.
  const patel = await call('POST', '/contacts', { displayName: 'Patel Kirana Mart', type: 'CUSTOMER' });
  const draft = await call('POST', '/invoices', { contactId: patel.id, lines: [{ productId: 'pr_tea', quantity: '1', unitPricePaise: 250_000, gstRateBps: 0 }] });
  const bill = await call('POST', `/invoices/${draft.id}/issue`, {});
  const byCheque = await call('POST', '/payments', { source: 'CHEQUE', amountPaise: bill.totalPaise, contactId: patel.id, reference: '305117',
    bankAccountId: account.id });
  await call('POST', `/payments/${byCheque.id}/allocate`, { allocations: [{ invoiceId: bill.id, amountPaise: bill.totalPaise }] });
  assert.equal((await call('GET', `/invoices/${bill.id}`)).balanceDuePaise, 0, 'the cheque paid the bill');
  await page.getByRole('button', { name: 'Back to counter' }).click();
  await openDesk();
  await card.getByText(`${money(bill.totalPaise)} waiting on cheques to clear`).waitFor({ timeout: 20000 });
  const register = page.getByRole('region', { name: 'Cheque Register' });
  const cheque = register.locator('li', { hasText: 'Patel Kirana Mart' });
  await cheque.getByText(/^CHQ 305117 · dated .* · HDFC Current$/).waitFor({ timeout: 20000 });
  await cheque.getByRole('button', { name: 'Bounced' }).click();
  await cheque.getByText('A bounce reverses the payment this cheque recorded and puts the amount back on the customer’s invoices.').waitFor();
  await cheque.getByPlaceholder('Reason from the bank (e.g. insufficient funds)').fill('Insufficient funds');
  await cheque.getByRole('button', { name: 'Mark bounced' }).click();
  await cheque.waitFor({ state: 'detached', timeout: 20000 });
  await register.locator('.bank-filter', { hasText: 'Bounced' }).click();
  await cheque.getByText(/· Insufficient funds$/).waitFor();
  await cheque.locator('.pill', { hasText: 'Bounced' }).waitFor();
  assert.equal((await call('GET', `/invoices/${bill.id}`)).balanceDuePaise, bill.totalPaise, 'the bill owes again');
  assert.equal((await call('GET', `/contacts/${patel.id}/ledger`)).duesPaise, bill.totalPaise, 'the customer owes the amount again');
  assert.equal((await call('GET', `/payments/${byCheque.id}`)).status, 'CANCELLED');
  await until('the card to drop the cheque', async () => (await card.getByText('waiting on cheques to clear').count()) === 0);

  if (missing.length || errors.length) await screenshot(page, 'banking-month-fault');
  assert.deepEqual({ missing: [...new Set(missing)], errors }, { missing: [], errors: [] });
  await page.close();
});
