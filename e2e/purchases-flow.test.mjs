// Buying from an order to a return, in Chromium against the stand-in cloud, all through the screens:
// an order of 10 pieces billed by two supplier bills of 6 and 4, each taken into stock; the order
// then fully billed and the stock up by 10; the first bill paid in two parts to nothing owed; a
// return of 2 taking their value off the payable (below zero) and the 2 out of stock; a return of
// 11 refused on the screen with nothing sent. Screenshots of the order, the bill and the debit note
// at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';
import { orderScreens } from './purchaseOrderKit.mjs';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/purchaseOrdersFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'purchases-flow' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

const rupees = (paise) => `${Math.floor(paise / 100)}.${String(paise % 100).padStart(2, '0')}`;

test('an order billed 6 + 4 into stock, the first bill paid in two parts, 2 returned and 11 refused', { timeout: 300000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const onHand = async () => Number((await call('GET', '/inventory-items/by-product/pr_tea')).quantityOnHand);
  const stockBefore = await onHand();
  const order = await call('POST', '/purchase-orders', {
    vendorName: 'Deccan Foods Pvt Ltd', lines: [{ productId: 'pr_tea', description: 'Assam tea 250 g', quantity: '10', unitCostPaise: 10000 }],
  });
  const page = await signIn();
  const posts = [];
  page.on('request', (r) => { if (r.method() === 'POST' && r.url().endsWith('/debit-notes')) posts.push(r.url()); });

  const screens = orderScreens(page, order);
  const openOrder = screens.open;
  // The bill written from the order, saved, taken into stock on the saved screen, then opened.
  const writeBill = async (expected, typed, billNo) => {
    await screens.writeBill(expected, typed, billNo);
    await page.getByRole('button', { name: 'Yes, add to stock' }).click();
    await page.getByText('Booked into stock.').waitFor({ timeout: 60000 });
  };

  await openOrder();
  await writeBill('10', '6', 'DF/61');
  await openOrder();
  await page.getByText('Part of it arrived').first().waitFor({ timeout: 30000 });
  await writeBill('4', '4', 'DF/62');
  await openOrder();
  await page.getByText('All of it arrived').first().waitFor({ timeout: 30000 });
  assert.equal(await page.getByRole('button', { name: 'The goods came — write the bill' }).count(), 0);
  await screenshotsAtSizes(page, 'purchases-flow-order');

  const closed = await call('GET', `/purchase-orders/${encodeURIComponent(order.id)}`);
  assert.equal(closed.status, 'CLOSED');
  assert.deepEqual(closed.bills.map((b) => b.quantity), ['6', '4']);
  assert.equal(await onHand() - stockBefore, 10, 'both bills took their pieces into stock');

  // The first bill, opened from the order, paid in two parts.
  const first = closed.bills[0];
  await page.getByRole('row').filter({ hasText: 'DF/61' }).click();
  await page.getByRole('heading', { name: 'Deccan Foods Pvt Ltd' }).waitFor({ timeout: 30000 });
  const bill = await call('GET', `/purchases/bills/${encodeURIComponent(first.id)}`);
  assert.ok(bill.payablePaise > 0);
  const part1 = Math.floor(bill.payablePaise / 200) * 100;
  const pay = page.getByRole('region', { name: 'Payments' });
  const paidCount = async () => (await call('GET', `/purchases/bills/${encodeURIComponent(first.id)}`)).payments.filter((p) => p.status !== 'VOIDED').length;
  for (const [n, amount] of [[1, part1], [2, bill.payablePaise - part1]]) {
    await pay.getByRole('button', { name: 'Pay supplier' }).click({ timeout: 30000 });
    await pay.getByLabel('Amount (₹)').fill(rupees(amount));
    await pay.getByLabel('Paid by').selectOption('UPI');
    await pay.getByRole('button', { name: 'Record payment' }).click();
    await until(`payment ${n} recorded`, async () => (await paidCount()) === n, 60000);
  }
  const paid = await call('GET', `/purchases/bills/${encodeURIComponent(first.id)}`);
  assert.equal(paid.payablePaise, 0);
  assert.equal(paid.paidPaise, bill.totalPaise);
  await until('nothing left to pay on the screen', async () => (await pay.getByRole('button', { name: 'Pay supplier' }).count()) === 0, 30000);
  await screenshotsAtSizes(page, 'purchases-flow-bill');

  // Two pieces go back: the note is their share of the line's goods and GST.
  const line = paid.lines[0];
  const billed = Number(line.quantity);
  const twoPaise = Math.round(line.subtotalPaise * 2 / billed) + Math.round(line.gstPaise * 2 / billed);
  const stockPaid = await onHand();
  await page.getByRole('button', { name: 'Return to supplier' }).click();
  const qty = page.getByLabel('Quantity returning of Assam tea 250 g');
  await qty.waitFor({ timeout: 30000 });
  await page.locator('#sdn-reason').selectOption('__other__');
  await page.getByRole('textbox', { name: 'Reason' }).fill('Damaged in transit');
  await qty.fill('2');
  await page.getByRole('button', { name: 'Create draft note' }).click();
  await page.getByText('Draft debit note made.').waitFor({ timeout: 30000 });
  await page.getByRole('button', { name: 'Issue debit note' }).click({ timeout: 30000 });
  await page.getByRole('button', { name: 'Yes, issue it' }).click();
  await page.getByText(/Debit note .+ issued\./).waitFor({ timeout: 30000 });
  assert.equal(posts.length, 1);

  const returned = await call('GET', `/purchases/bills/${encodeURIComponent(first.id)}`);
  assert.equal(returned.payablePaise, -twoPaise, 'the supplier owes the shop the two pieces');
  assert.equal(stockPaid - await onHand(), 2, 'the two pieces left the stock');

  // Eleven cannot go back on a bill of six: refused on the screen, nothing sent.
  await qty.fill('11');
  await page.getByText(/Only 4( \S+)? of Assam tea 250 g can go back on this bill\./).waitFor({ timeout: 30000 });
  assert.equal(await page.getByRole('button', { name: 'Create draft note' }).isDisabled(), true);
  await screenshotsAtSizes(page, 'purchases-flow-debit-note');
  assert.equal(posts.length, 1, 'nothing sent for 11');
  const notes = await call('GET', `/debit-notes?purchaseBillId=${encodeURIComponent(first.id)}`);
  assert.deepEqual(notes.debitNotes.map((n) => [n.status, n.totalPaise]), [['ISSUED', twoPaise]]);
  assert.equal(stockPaid - await onHand(), 2);
  await page.close();
});
