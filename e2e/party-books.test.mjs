// A customer's money through the books, in Chromium against the stand-in cloud: an opening balance
// of ₹50 and a ₹100 bill; ₹120 received is spread oldest first by the interface's own dues code
// (₹50 to the opening balance, ₹70 to the bill) and allocated through the cloud. The party's ledger
// shows the bill, the payment and ₹30 still owed, and the accounting desk shows both vouchers in the
// day book and in the debtors' ledger. The desk is built around a plain frame, as no counter screen
// links it; screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { importTs } from '../bench/lib/bundle.mjs';

const SIZES = [{ width: 1440, height: 900 }, { width: 1024, height: 600 }];

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/booksFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'books' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('₹120 against ₹50 opening and a ₹100 bill is spread ₹50 + ₹70, and the ledgers show the bill, the payment and the balance', { timeout: 120000 }, async () => {
  const owner = cloud.users.find((u) => u.role === 'owner' && u.shop === 'biz_ganesh');
  const { accessToken } = await cloud.login(owner.email);
  const call = async (method, path, body) => {
    const r = await cloud.request(method, path, body, accessToken);
    assert.ok(r.status < 300, `${method} ${path}: ${r.status} ${JSON.stringify(r.body)}`);
    return r.body.data;
  };
  const party = await call('POST', '/contacts', { displayName: 'Meera Sweets', type: 'CUSTOMER', openingBalancePaise: 5000, openingBalanceDate: '2026-04-01' });
  const draft = await call('POST', '/invoices', { contactId: party.id, lines: [{ productId: 'pr_tea', quantity: '1', unitPricePaise: 10000, gstRateBps: 0 }] });
  const bill = await call('POST', `/invoices/${draft.id}/issue`, {});
  assert.equal(bill.totalPaise, 10000);

  const { partyDues, autoAllocate, allocationsFromInputs } = await importTs('web/parties/dues.ts');
  const opening = await call('GET', `/payments/opening-balance/${party.id}`);
  const bills = await call('GET', `/invoices?contactId=${party.id}&status=ISSUED&limit=20`);
  const spread = allocationsFromInputs(autoAllocate(partyDues(opening, bills.items ?? bills), 12000));
  assert.deepEqual(spread, { allocations: [{ invoiceId: bill.id, amountPaise: 7000 }], openingBalancePaise: 5000, invalid: false });
  const payment = await call('POST', '/payments', { source: 'UPI', amountPaise: 12000, contactId: party.id });
  const applied = await call('POST', `/payments/${payment.id}/allocate`, { allocations: spread.allocations, openingBalancePaise: spread.openingBalancePaise });
  assert.equal(applied.openingBalanceAppliedPaise, 5000);
  assert.equal(applied.allocations[0].invoice.balanceDuePaise, 3000);
  assert.equal(applied.unappliedAmountPaise, 0);

  const ledger = await call('GET', `/contacts/${party.id}/ledger`);
  assert.equal(ledger.openingBalancePaise, 5000);
  assert.deepEqual(ledger.lines.map((l) => [l.voucherType, l.debitPaise, l.creditPaise, l.runningBalancePaise]),
    [['INVOICE', 10000, 0, 15000], ['PAYMENT_IN', 0, 12000, 3000]]);
  assert.equal(ledger.closingBalancePaise, 3000);
  assert.equal(ledger.duesPaise, 3000);

  const page = await browser.context.newPage();
  await page.setViewportSize(SIZES[0]);
  await page.goto(web.url);
  await page.getByLabel('Email or mobile number').fill(owner.email);
  await page.getByLabel('Password', { exact: true }).fill(cloud.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByRole('button', { name: 'Accounting' }).click();
  await page.getByRole('heading', { name: 'Accounting' }).waitFor({ timeout: 20000 });
  const dayRows = page.getByTestId('daybook-row').filter({ hasText: 'Meera Sweets' });
  await dayRows.first().waitFor({ timeout: 20000 });
  assert.deepEqual(await dayRows.evaluateAll((rows) => rows.map((r) => ['OPENING_BALANCE', 'INVOICE', 'PAYMENT_IN'].find((t) => r.textContent.includes(t)))),
    ['OPENING_BALANCE', 'INVOICE', 'PAYMENT_IN']);
  await screenshotsAtSizes(page, 'accounting-daybook', SIZES);

  await page.getByRole('tab', { name: 'Ledgers' }).click();
  await page.getByTestId('ledger-row').filter({ hasText: 'Sundry debtors' }).click();
  await page.getByText('1100 · Sundry debtors').waitFor();
  const mine = page.getByTestId('statement-line').filter({ hasText: 'Meera Sweets' });
  await mine.first().waitFor();
  const texts = await mine.allTextContents();
  assert.equal(texts.length, 3, texts.join('\n'));
  assert.match(texts[0], /OPENING BALANCE.*₹50\.00/);
  assert.match(texts[1], /INVOICE.*₹100\.00/);
  assert.match(texts[2], /PAYMENT IN.*₹120\.00/);
  await screenshotsAtSizes(page, 'accounting-ledger', SIZES);

  await page.getByRole('tab', { name: 'Trial Balance' }).click();
  await page.getByTestId('trial-row').first().waitFor();
  await page.getByRole('button', { name: '+ New Entry' }).click();
  await page.getByRole('region', { name: 'New journal entry' }).getByRole('combobox', { name: 'Account' }).first().waitFor();
  await screenshotsAtSizes(page, 'accounting-entry', SIZES);
  await page.close();
});
