// Staff at the counter in Chromium against the stand-in cloud: a cashier unlocks with a PIN the
// cloud checks, holds a bill, starts another and recalls the first (asked about the cart), and a
// manager approves a cancel with a PIN; a shift opens with ₹2,000, takes a bill sent from a phone,
// three cash sales and one UPI sale and closes with a counted amount, the report exact and every payment in the cloud
// carrying the shift; then the same with the connection cut while the shift opens and closes.
// Screenshots of the PIN pad, the held bills and the shift report at 1440 x 900 and 1024 x 600
// are kept under e2e/artifacts/. Talks only to the stand-in cloud on 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshotsAtSizes, until } from './lib.mjs';
import { TEA_BARCODE, openCounter, scanTeaAndPay, sellTeaForCash, startBuiltStand } from './counterFlow.mjs';

const PIN = '4826';
const OWNER = 'ramesh@ganesh-kirana.example';
const TEA_PAISE = 14000;
const SIZES = [{ width: 1440, height: 900 }, { width: 1024, height: 600 }];

let stand; let cloud; let web; let browser; let page; let owner;
before(async () => {
  stand = await startBuiltStand(PIN);
  ({ cloud, web, browser } = stand);
  page = await browser.context.newPage();
  await page.setViewportSize(SIZES[0]);
  owner = await openCounter(page, { cloud, url: web.url, email: OWNER, pin: PIN });
});
after(async () => { await stand?.stop(); });

/** A screenshot at each size, back at the first after. */
const shots = (name) => screenshotsAtSizes(page, name, SIZES);

const lines = () => page.evaluate(() => [...document.querySelectorAll('.pos-line')].map((l) => [
  l.querySelector('.pos-name').textContent, l.querySelector('input[aria-label="Quantity"]').value]));
const scanTea = async () => {
  await page.getByRole('button', { name: /Assam tea 250 g/ }).first().focus();
  await page.keyboard.type(TEA_BARCODE, { delay: 0 });
  await page.keyboard.press('Enter');
};
const typePin = async (pin) => { await page.keyboard.type(pin); await page.keyboard.press('Enter'); };
const shiftControl = () => page.locator('[data-shift-control]');
const cloudPayments = async () => {
  const r = await cloud.request('GET', '/payments?page=1&limit=100', undefined, owner.accessToken);
  return r.body.data.items ?? r.body.data;
};
const sellCash = async () => { const saved = await sellTeaForCash(page); await saved.getByRole('button', { name: 'New sale' }).click(); };
const sellUpi = async () => {
  const pay = await scanTeaAndPay(page);
  await pay.getByRole('button', { name: 'UPI', exact: true }).click();
  await pay.getByRole('button', { name: 'Show QR' }).click();
  await pay.getByRole('button', { name: 'Received' }).click();
  const saved = page.getByRole('dialog', { name: 'Sale saved' });
  await saved.waitFor({ timeout: 15000 });
  await saved.getByRole('button', { name: 'New sale' }).click();
};
/** Presses the shift control and saves its dialog with an amount. */
const shiftDialog = async (title, field, rupees) => {
  await shiftControl().click();
  const dlg = page.getByRole('dialog', { name: title });
  await dlg.getByLabel(field).fill(rupees);
  await dlg.getByLabel(field).press('Enter');
  await dlg.waitFor({ state: 'detached' });
};
const openShift = (rupees) => shiftDialog('Open shift', 'Cash in the drawer now', rupees);
const closeShift = (rupees) => shiftDialog('Close shift', 'Cash counted in the drawer', rupees);
/** The report's figures as shown, then "Done". */
async function readReportAndDone(name) {
  const dlg = page.getByRole('dialog', { name: 'Shift report' });
  await dlg.waitFor();
  const rows = await dlg.locator('.pos-shift-row').evaluateAll((rs) => Object.fromEntries(rs.map((r) => [r.children[0].textContent, r.children[1].textContent])));
  if (name) await shots(name);
  await dlg.getByRole('button', { name: 'Done' }).click();
  await dlg.waitFor({ state: 'detached' });
  return rows;
}
/** Checks the cloud's report and that every payment of the sales made carries the shift. */
async function checkShift(sid, { cashSales, upiSales, cashPaise, countedPaise }) {
  const rep = (await cloud.request('GET', `/pos-counter-sessions/${sid}/shift-report`, undefined, owner.accessToken)).body.data;
  const expected = 200000 + cashPaise;
  assert.equal(rep.session.status, 'CLOSED');
  assert.equal(rep.cash.openingFloatPaise, 200000);
  assert.equal(rep.cash.cashTakenPaise, cashPaise);
  assert.equal(rep.cash.expectedPaise, expected);
  assert.equal(rep.cash.countedPaise, countedPaise);
  assert.equal(rep.cash.differencePaise, countedPaise - expected);
  const mine = (await cloudPayments()).filter((p) => p.counterSessionId === sid);
  assert.deepEqual(mine.map((p) => p.source).sort(), [...Array(cashSales).fill('CASH'), ...Array(upiSales).fill('UPI')].sort());
  return rep;
}

test('a cashier unlocks with the PIN the cloud checks, holds, recalls over a cart when asked, and a manager approves a cancel', { timeout: 150000 }, async () => {
  // Locked again: a wrong PIN is answered by the cloud, with its count of tries left.
  await page.getByRole('button', { name: 'Lock' }).click();
  await page.getByText('Who is at the counter?').waitFor();
  await page.getByRole('button', { name: /Kiran/ }).click();
  await typePin('1111');
  await page.getByText('That PIN is not right. 4 tries left.').waitFor({ timeout: 10000 });
  await shots('staff-pin-pad');
  await typePin(PIN);
  await page.getByRole('button', { name: /Assam tea 250 g/ }).first().waitFor({ timeout: 15000 });

  // Hold one tea, ring up two more, recall the first: asked, since the cart has lines.
  await scanTea();
  await page.locator('.pos-line').first().waitFor();
  await page.keyboard.press('Alt+H');
  await until('the cart to empty', async () => (await lines()).length === 0);
  await scanTea();
  await scanTea();
  await until('two teas', async () => JSON.stringify(await lines()) === JSON.stringify([['Assam tea 250 g', '2']]));
  await page.keyboard.press('Alt+R');
  const held = page.getByRole('dialog', { name: 'Held bills' });
  await held.waitFor();
  await held.getByRole('button', { name: /Walk-in · 1 items/ }).waitFor();
  await shots('staff-held-bills');
  await held.getByRole('button', { name: /Walk-in · 1 items/ }).click();
  await page.getByText('Put the held bill in place of the bill on the screen? The lines on the screen will be removed.').waitFor();
  await page.getByRole('button', { name: 'Yes' }).click();
  await until('the held tea back', async () => JSON.stringify(await lines()) === JSON.stringify([['Assam tea 250 g', '1']]));
  assert.equal(await page.getByRole('dialog', { name: 'Held bills' }).count(), 0);

  // "Clear" cancels the sale: a cashier needs a manager, whose PIN the cloud checks and records.
  await page.getByRole('button', { name: 'Clear' }).click();
  const ask = page.getByRole('dialog', { name: 'Manager’s PIN needed' });
  await ask.getByText('A manager must approve: Cancel a sale').waitFor();
  await ask.getByRole('button', { name: /Hetal/ }).click();
  await typePin(PIN);
  await ask.waitFor({ state: 'detached', timeout: 10000 });
  await until('the cart to empty', async () => (await lines()).length === 0);
  const log = (await cloud.request('GET', '/pos/approvals', undefined, owner.accessToken)).body.data.approvals;
  assert.deepEqual(log.map((a) => [a.action, a.staffId, a.askedStaffId, a.via]), [['void', 'st_hetal', 'st_kiran', 'online']]);
});

test('a shift opens with ₹2,000, takes a bill from the phone, three cash sales and one UPI sale, and closes with an exact report', { timeout: 180000 }, async () => {
  await until('the shift control', async () => (await shiftControl().textContent()) === 'Open shift');
  await openShift('2000');
  await until('the shift recorded', async () => (await shiftControl().textContent()) === 'Close shift');
  const shift = await page.evaluate(async () => {
    const db = await new Promise((resolve, reject) => { const r = indexedDB.open('quorvel-local'); r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });
    const row = await new Promise((resolve) => { const q = db.transaction('meta').objectStore('meta').get('vq.pos.shift.biz_ganesh'); q.onsuccess = () => resolve(q.result); });
    db.close();
    return row?.value;
  });
  assert.equal(shift?.openingFloatPaise, 200000, 'the shift is kept in the local database');

  // A paired phone sends two teas (as "2.000") to the shift; the counter claims them once.
  await cloud.control('phoneBill', { shopId: 'biz_ganesh', sessionId: shift.id, label: 'Asha’s phone',
    lines: [{ productId: 'pr_tea', quantity: '2.000', name: 'Assam tea 250 g' }] });
  const phoneBill = (await cloud.request('GET', `/pos/held-bills?sessionId=${shift.id}`, undefined, owner.accessToken)).body.data.heldBills[0];
  await page.keyboard.press('Alt+R');
  const held = page.getByRole('dialog', { name: 'Held bills' });
  await held.getByRole('button', { name: /^From Asha’s phone · Walk-in · 1 items · ₹280\.00/ }).click({ timeout: 15000 });
  await until('the phone bill in the cart', async () => JSON.stringify(await lines()) === JSON.stringify([['Assam tea 250 g', '2']]));
  const pay = page.getByRole('dialog', { name: 'Take payment' });
  await page.getByRole('button', { name: /^Pay ₹280\.00/ }).click();
  await pay.getByRole('button', { name: 'Exact' }).click();
  await pay.getByLabel('Cash given').press('Enter');
  await page.getByRole('dialog', { name: 'Sale saved' }).getByRole('button', { name: 'New sale' }).click();
  const again = await cloud.request('POST', `/pos/held-bills/${phoneBill.id}/recall`, { sessionId: shift.id }, owner.accessToken);
  assert.equal(again.status, 409, 'claimed once');

  for (let i = 0; i < 2; i += 1) await sellCash();
  await sellUpi();
  const sid = await until('four payments in the cloud with the shift', async () => {
    const pays = (await cloudPayments()).filter((p) => p.counterSessionId);
    return pays.length === 4 && pays.every((p) => p.counterSessionId === pays[0].counterSessionId) ? pays[0].counterSessionId : null;
  });
  // Counted ₹20 short of the ₹2,560 expected.
  await closeShift('2540');
  const rows = await readReportAndDone('staff-shift-report');
  assert.equal(rows['Opening cash'], '₹2,000.00');
  assert.equal(rows['Cash taken'], '₹560.00');
  assert.equal(rows['Cash expected'], '₹2,560.00');
  assert.equal(rows['Cash counted'], '₹2,540.00');
  assert.match(rows.Difference, /^[-−]₹20\.00$/);
  await checkShift(sid, { cashSales: 3, upiSales: 1, cashPaise: 4 * TEA_PAISE, countedPaise: 254000 });
  assert.equal(await shiftControl().textContent(), 'Open shift');
});

test('with the connection cut, a shift opened and a sale taken offline get the shift once it is recorded; a close made offline closes it exactly', { timeout: 180000 }, async () => {
  const before = new Set((await cloudPayments()).map((p) => p.id));
  await cloud.control('offline', { on: true });
  try {
    await openShift('2000');
    await until('the waiting shift', async () => (await shiftControl().textContent()) === 'Shift (waiting for the internet)');
    await sellCash();
  } finally {
    await cloud.control('offline', { on: false });
  }
  await page.evaluate(() => window.dispatchEvent(new Event('online')));
  await until('the shift recorded', async () => (await shiftControl().textContent()) === 'Close shift', 40000);
  await sellCash();
  await sellCash();
  await sellUpi();
  const sid = await until('four payments in the cloud with the shift', async () => {
    const mine = (await cloudPayments()).filter((p) => !before.has(p.id));
    return mine.length === 4 && mine.every((p) => p.counterSessionId && p.counterSessionId === mine[0].counterSessionId) ? mine[0].counterSessionId : null;
  }, 40000);

  // The close is made while the cloud cannot be reached: it waits, then closes once back.
  await cloud.control('offline', { on: true });
  try {
    await closeShift('2420');
    await until('the close waiting', async () => (await shiftControl().textContent()) === 'Shift (waiting for the internet)');
    assert.equal(await page.getByRole('dialog', { name: 'Shift report' }).count(), 0);
  } finally {
    await cloud.control('offline', { on: false });
  }
  await page.evaluate(() => window.dispatchEvent(new Event('online')));
  await until('the last report', async () => (await shiftControl().textContent()) === 'Last shift report', 40000);
  await shiftControl().click();
  const rows = await readReportAndDone(null);
  assert.equal(rows['Cash expected'], '₹2,420.00');
  assert.equal(rows.Difference, '₹0.00');
  await checkShift(sid, { cashSales: 3, upiSales: 1, cashPaise: 3 * TEA_PAISE, countedPaise: 242000 });
});
