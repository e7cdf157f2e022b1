// Recording a payment in Chromium against the stand-in cloud: ₹120 from a customer who owes a
// ₹50 opening balance and a ₹100 bill, settled oldest first, with the allocation's reply dropped
// by the stand-in. Pressing again keeps the one payment and allocates it once: the balance is ₹30.
// The party page's statement then lists the bill and the payment, and its CSV has the same rows.
// Screenshots of the three screens at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only
// to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { screenshotsAtSizes, until } from './lib.mjs';
import { openCounter, startBuiltStand } from './counterFlow.mjs';

const PIN = '5937';
const EMAIL = 'ramesh@ganesh-kirana.example';
let stand; let page; let token; let party; let bill;
const api = (method, path, body) => stand.cloud.request(method, path, body, token);

before(async () => {
  stand = await startBuiltStand(PIN);
  token = (await stand.cloud.login(EMAIL)).accessToken;
  party = (await api('POST', '/contacts', { displayName: 'Kavya Caterers', type: 'CUSTOMER', phone: '9825011122', openingBalancePaise: 5000, openingBalanceDate: '2026-04-01' })).body.data;
  const draft = (await api('POST', '/invoices', { contactId: party.id, lines: [{ productId: 'pr_tea', quantity: '1', unitPricePaise: 10000, gstRateBps: 0 }] })).body.data;
  bill = (await api('POST', `/invoices/${draft.id}/issue`, {})).body.data;
  assert.equal(bill.totalPaise, 10000, 'a ₹100 bill');
  page = await stand.browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await openCounter(page, { cloud: stand.cloud, url: stand.web.url, email: EMAIL, pin: PIN });
});
after(async () => { await stand?.stop(); });

async function openKavya() {
  await page.getByRole('button', { name: 'Customers' }).click();
  await page.getByLabel('Search customers').fill('Kavya');
  await page.getByRole('row', { name: /Kavya Caterers/ }).first().click();
  await page.getByRole('heading', { name: 'Kavya Caterers' }).waitFor({ timeout: 15000 });
}

test('a dropped allocation reply: pressing again records one payment, allocated once; the statement and its CSV agree', { timeout: 180000 }, async () => {
  await openKavya();
  await page.getByRole('button', { name: 'Receive payment' }).click();
  await page.getByRole('heading', { name: 'Record Payment' }).waitFor();
  await page.getByLabel('Settle against INV', { exact: false }).first().waitFor({ timeout: 15000 });
  await page.getByLabel('Amount received (₹)').fill('120');
  await page.getByRole('button', { name: 'Oldest first' }).click();
  assert.equal(await page.getByLabel('Settle against Opening balance').inputValue(), '50.00');
  assert.equal(await page.getByLabel(`Settle against ${bill.invoiceNumber}`).inputValue(), '70.00');
  await screenshotsAtSizes(page, 'record-payment');

  // Every try of the allocation loses its reply after the write: the app's own tries and the browser's,
  // which retries a request whose connection closed unanswered a varying number of times.
  await stand.cloud.control('dropReplies', { count: 50, pathEnds: '/allocate' });
  await page.getByRole('button', { name: /^Record ₹120/ }).click();
  await page.getByText(/set against the bills/).waitFor({ timeout: 30000 });
  assert.ok((await stand.cloud.control('state')).dropReplies < 50, 'the allocation reply was dropped');
  await stand.cloud.control('dropReplies', { count: 0 });
  await page.getByRole('button', { name: /^Record ₹120/ }).click();
  await page.getByRole('status').filter({ hasText: 'Recorded ₹120.00' }).waitFor({ timeout: 30000 });

  const payments = (await api('GET', `/payments?contactId=${party.id}`)).body.data.items;
  assert.equal(payments.length, 1, 'one payment');
  const [pay] = payments;
  assert.equal(pay.amountPaise, 12000);
  assert.deepEqual(pay.allocations.map((a) => [a.openingBalance ? 'opening' : a.invoiceId, a.amountPaise]).sort(),
    [[bill.id, 7000], ['opening', 5000]].sort(), 'allocated once: ₹70 to the bill and ₹50 to the opening balance');
  assert.equal(pay.unappliedAmountPaise, 0);
  const ledger = (await api('GET', `/contacts/${party.id}/ledger`)).body.data;
  assert.equal(ledger.closingBalancePaise, 3000, 'they owe ₹30');
  assert.equal(ledger.duesPaise, 3000);

  await openKavya();
  const history = page.getByRole('region', { name: 'History' });
  const table = history.getByRole('table');
  await table.waitFor({ timeout: 15000 });
  const rows = await table.locator('tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent.trim())));
  assert.equal(rows.length, 2, 'the bill and the payment');
  assert.match(rows[0][1], new RegExp(`^Bill ${bill.invoiceNumber}`));
  assert.match(rows[1][1], /^Payment/);
  assert.equal(rows[1][4], '₹30.00');
  await screenshotsAtSizes(page, 'party-page');

  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 15000 }), history.getByRole('button', { name: 'Export (CSV)' }).click()]);
  assert.equal(download.suggestedFilename(), 'khata-Kavya_Caterers.csv');
  const csv = (await readFile(await download.path(), 'utf8')).split('\r\n');
  assert.equal(csv[0], 'Date,What,Billed,Received,They owe after');
  assert.equal(csv[1].split(',').slice(1).join(','), 'Opening balance,,,50.00');
  assert.deepEqual(csv.slice(2, 4).map((l) => l.split(',').slice(1)), [
    [`Bill ${bill.invoiceNumber}`, '100.00', '', '150.00'],
    ['Payment', '', '120.00', '30.00'],
  ], 'the CSV has the rows on screen');
  assert.equal(csv[5].split(',').slice(1).join(','), 'They owe now,,,30.00');

  await page.getByRole('button', { name: 'Back to customers' }).click();
  await page.getByRole('row', { name: /Kavya Caterers/ }).first().waitFor();
  await screenshotsAtSizes(page, 'party-list');
  await until('the list shows the cloud page', async () => (await page.getByText(/^Showing \d+ of \d+ customer/).count()) > 0, 15000);
});
