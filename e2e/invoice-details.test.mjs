// The invoice editor's bill details, in Chromium against the stand-in cloud on a free port: a
// vehicle dealer writes an export bill (under LUT, to the UAE, with the customs details), a
// delivery address, transport with a 12-digit e-way bill number, TCS of 1 %, and freight paid on
// the customer's behalf against a receipt; the draft saved online is read back from the cloud with
// every detail. The same bill saved while the connection is down is kept here with its offline
// number and synced as one issued bill with the same details. Screenshots of the editor, the
// details dialog and the offline editor at 1440 x 900 and 1024 x 600.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from './lib.mjs';
import { openCounter, startBuiltStand } from './counterFlow.mjs';

const PIN = '6149';
const EMAIL = 'bharat@bharat-motor.example';
const SHOP = 'biz_bharatmotor';
let stand;
before(async () => { stand = await startBuiltStand(PIN); });
after(async () => { await stand?.stop(); });

/** This dealer also sells vehicles: its business record, as the browser reads it, carries the vehicles section. */
async function withVehicleSales(page) {
  const add = (v) => {
    if (Array.isArray(v)) { v.forEach(add); return; }
    if (!v || typeof v !== 'object') return;
    if (v.id === SHOP && Array.isArray(v.tradeSections) && !v.tradeSections.includes('vehicles')) v.tradeSections.push('vehicles');
    Object.values(v).forEach(add);
  };
  await page.route(/\/api\/v1\/businesses(\/me|\/biz_[a-z]+)?(\?.*)?$/, async (route) => {
    if (route.request().method() !== 'GET') { await route.continue(); return; }
    // This page's own route comes before the browser's move to the test's cloud, so it moves the call itself.
    const u = new URL(route.request().url());
    let reply;
    try { reply = await route.fetch({ url: stand.cloud.apiBase + u.pathname.replace(/^\/api\/v1/, '') + u.search, maxRedirects: 0 }); } catch {
      await route.abort('internetdisconnected'); // the page is offline
      return;
    }
    const body = await reply.json();
    add(body);
    await route.fulfill({ response: reply, json: body });
  });
}

/** Opens Create Invoice from the counter for a new buyer of this dealer; answers the buyer's id. */
async function openForBuyer(page, t, name) {
  const { cloud } = stand;
  const buyer = await cloud.request('POST', '/contacts', { displayName: name, type: 'CUSTOMER' }, t);
  assert.equal(buyer.status, 201, JSON.stringify(buyer.body));
  await page.setViewportSize({ width: 1440, height: 900 });
  await withVehicleSales(page);
  await openCounter(page, { cloud, url: stand.web.url, email: EMAIL, pin: PIN, staff: 'Bharat', ready: /Engine oil 10W-40/ });
  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: 'Create Invoice' }).click();
  await page.getByRole('heading', { name: 'Create Invoice' }).waitFor({ timeout: 15000 });
  return buyer.body.data.id;
}

/** The export bill: 4 L of engine oil under LUT to the UAE, a delivery address, transport, TCS 1 % and freight paid for the customer. */
async function writeExportBill(page, name, shots) {
  const party = page.getByRole('combobox', { name: 'Search customers' });
  await party.fill(name);
  await page.getByRole('option', { name: new RegExp(name) }).waitFor();
  await party.press('Enter');
  const items = () => page.getByRole('combobox', { name: 'Search items' }).last();
  await items().fill('Engine oil');
  await page.getByRole('option', { name: /Engine oil 10W-40/ }).waitFor();
  await items().press('Enter');
  await page.getByLabel('Quantity of Engine oil 10W-40, 1 L').fill('4');

  // More details: export, delivery address and transport.
  await page.getByRole('button', { name: /^\+ More details/ }).click();
  const more = page.getByRole('dialog', { name: 'More details for this bill' });
  await more.getByRole('button', { name: '+ This is an export' }).click();
  const exp = page.getByRole('dialog', { name: 'Export details' });
  await exp.getByLabel('How is it going out? —').selectOption('WITHOUT_IGST_LUT');
  await exp.getByLabel('Country of destination —').selectOption('AE');
  await exp.getByLabel('Shipping bill number').fill('SB-4471120');
  await exp.getByLabel('Shipping bill date').fill('2026-12-10');
  await exp.getByLabel('Port code').fill('innsa1');
  await exp.getByText('The bill will carry the export endorsement the law prescribes, and Place of Supply is set to Outside India.').waitFor();
  await exp.getByRole('button', { name: 'Done' }).click();
  await more.getByRole('button', { name: 'Export to United Arab Emirates · under LUT' }).waitFor();

  await more.getByRole('checkbox', { name: "Deliver to the customer's address" }).click();
  const ship = page.getByRole('dialog', { name: 'Delivery address for this bill' });
  await ship.getByLabel('Consignee name (optional)').fill('Nhava Sheva CFS, gate 4');
  await ship.getByLabel('Address line 1').fill('JNPT road, Sector 2');
  await ship.getByLabel('City').fill('Navi Mumbai');
  await ship.getByLabel('PIN code (optional)').fill('400707');
  await ship.getByLabel('State').selectOption('27');
  await ship.getByRole('button', { name: 'Done' }).click();

  await more.getByRole('button', { name: '+ Transport & order details' }).click();
  const tr = page.getByRole('dialog', { name: 'Transport & order details' });
  await tr.getByLabel('Vehicle number').fill('gj01tx4410');
  await tr.getByLabel('Transporter').fill('Naroda Roadlines');
  const eway = tr.getByLabel('E-way bill no. (12 digits)');
  await eway.fill('38110042771');
  assert.match(await eway.getAttribute('class') ?? '', /\bbad\b/, 'eleven digits are red');
  await eway.fill('381100427719');
  assert.doesNotMatch(await eway.getAttribute('class') ?? '', /\bbad\b/);
  await tr.getByLabel('PO number').fill('GAT/PO/882');
  await tr.getByRole('button', { name: 'Done' }).click();
  if (shots) {
    for (const size of [{ width: 1440, height: 900 }, { width: 1024, height: 600 }]) {
      await page.setViewportSize(size);
      await screenshot(page, `invoice-details-dialog-${size.width}`);
    }
    await page.setViewportSize({ width: 1440, height: 900 });
  }
  await more.getByRole('button', { name: 'Done' }).click();
  await page.getByRole('button', { name: /\+ More details · Delivery address · Export · Transport/ }).waitFor();

  // TCS and the freight paid on the customer's behalf.
  await page.getByLabel('TCS on this bill (%)').fill('1');
  await page.getByRole('button', { name: '+ Add a charge (freight, packing, delivery)' }).click();
  const charge = page.getByTestId('charge-row');
  await charge.getByLabel('Amount ₹').fill('500');
  await charge.getByRole('checkbox', { name: /Paid to the RTO \/ insurer/ }).check();
  await charge.getByText(/Type the receipt number/).waitFor();
  await charge.getByLabel('Receipt no. (RTO receipt, or insurer policy and receipt no.)').fill('RTO/AHD/55012');
  await charge.getByText('Paid to the RTO / insurer on your behalf, as per the receipt. Not part of the value of our supply (CGST Rule 33).').waitFor();
}

/** Every detail of the export bill, as the cloud keeps it. */
function assertExportDetails(rec) {
  assert.deepEqual(
    { pos: rec.placeOfSupplyStateCode, supplyType: rec.supplyType, exportType: rec.exportType, country: rec.destinationCountryCode,
      sb: rec.shippingBillNumber, sbDate: rec.shippingBillDate.slice(0, 10), port: rec.portCode },
    { pos: '96', supplyType: 'EXPORT', exportType: 'WITHOUT_IGST_LUT', country: 'AE', sb: 'SB-4471120', sbDate: '2026-12-10', port: 'INNSA1' });
  assert.deepEqual(rec.shipTo, { name: 'Nhava Sheva CFS, gate 4', line1: 'JNPT road, Sector 2', line2: '', city: 'Navi Mumbai', state: rec.shipTo.state,
    stateCode: '27', pincode: '400707' });
  assert.match(rec.shipTo.state, /Maharashtra/);
  assert.deepEqual({ vehicle: rec.vehicleNumber, transporter: rec.transporterName, eway: rec.ewayBillNumber, po: rec.poNumber },
    { vehicle: 'GJ01TX4410', transporter: 'Naroda Roadlines', eway: '381100427719', po: 'GAT/PO/882' });
  assert.equal(rec.tcsRateBps, 100);
  assert.ok(rec.tcsPaise > 0, 'TCS is added to the total');
  const freight = rec.lines.filter((l) => l.isCharge);
  assert.equal(freight.length, 1);
  assert.deepEqual({ name: freight[0].name, sac: freight[0].sacCode, rate: freight[0].gstRateBps, pure: freight[0].pureAgent, receipt: freight[0].receiptNo, amount: freight[0].unitPricePaise },
    { name: 'Freight', sac: '996791', rate: 0, pure: true, receipt: 'RTO/AHD/55012', amount: 50000 });
  assert.equal(rec.pureAgentPaise, 50000);
  assert.equal(rec.totalTaxPaise, 0, 'no IGST under LUT');
  const goods = rec.lines.filter((l) => !l.isCharge);
  assert.deepEqual(goods.map((l) => Number(l.quantity)), [4], 'one line of 4 L');
}

const billsOf = async (t, contactId) => {
  const list = await stand.cloud.request('GET', '/invoices?page=1&limit=50', undefined, t);
  return (list.body.data.items ?? list.body.data).filter((b) => b.contactId === contactId);
};

test('an export bill with freight paid for the customer and TCS is saved as a draft with every detail', { timeout: 180000 }, async () => {
  const { cloud, browser } = stand;
  const { accessToken: t } = await cloud.login(EMAIL);
  const prefs = await cloud.request('PUT', '/business-preferences',
    { tradePrefs: { 'bill.export': true, 'bill.tcs': true, 'bill.transport': true, 'bill.shipTo': true } }, t);
  assert.equal(prefs.status, 200, JSON.stringify(prefs.body));
  const page = await browser.context.newPage();
  const buyer = await openForBuyer(page, t, 'Gulf Auto Traders LLC');
  await writeExportBill(page, 'Gulf Auto Traders LLC', true);

  await page.getByText('Paid to RTO / insurer on your behalf').waitFor({ timeout: 15000 });
  await page.getByText('TCS (income tax)').waitFor({ timeout: 15000 });
  const save = page.getByRole('button', { name: 'Save as Draft', exact: true });
  await page.waitForFunction(() => [...document.querySelectorAll('button')].some((b) => b.textContent === 'Save as Draft' && !b.disabled) && !document.querySelector('.inv-pricing'),
    null, { timeout: 20000 });
  for (const size of [{ width: 1440, height: 900 }, { width: 1024, height: 600 }]) {
    await page.setViewportSize(size);
    await screenshot(page, `invoice-details-${size.width}`);
  }
  await page.getByTestId('charge-row').scrollIntoViewIfNeeded();
  await screenshot(page, 'invoice-details-1024-charges');
  await save.click();
  await page.getByRole('heading', { name: 'Create Invoice' }).waitFor({ state: 'detached', timeout: 20000 });

  const drafts = await billsOf(t, buyer);
  assert.equal(drafts.length, 1, 'one draft for the buyer');
  const rec = (await cloud.request('GET', `/invoices/${encodeURIComponent(drafts[0].id)}`, undefined, t)).body.data;
  assert.equal(rec.status, 'DRAFT');
  assertExportDetails(rec);
  await page.close();
});

test('the same export bill saved with the connection down is kept here and synced as one bill with the same details', { timeout: 240000 }, async () => {
  const { cloud, browser } = stand;
  const { accessToken: t } = await cloud.login(EMAIL);
  const page = await browser.context.newPage();
  const buyer = await openForBuyer(page, t, 'Emirates Spares FZE');
  await writeExportBill(page, 'Emirates Spares FZE', false);
  await page.getByText('TCS (income tax)').waitFor({ timeout: 15000 });
  // A dealer with e-invoicing can go on to the e-way bill once the bill is saved and issued.
  await page.getByRole('button', { name: 'Generate e-way bill' }).waitFor();

  await browser.context.setOffline(true);
  let kept;
  let estimated;
  try {
    await page.getByText('Offline estimate').waitFor({ timeout: 15000 });
    const eway = page.getByRole('button', { name: 'Generate e-way bill' });
    assert.deepEqual([await eway.isDisabled(), await eway.getAttribute('title')], [true, 'Needs the internet']);
    await page.getByText('Total Payable (estimated)').waitFor();
    estimated = await page.getByTestId('doc-total').locator('.num').textContent();
    for (const size of [{ width: 1440, height: 900 }, { width: 1024, height: 600 }]) {
      await page.setViewportSize(size);
      await screenshot(page, `invoice-details-offline-${size.width}`);
    }
    await page.setViewportSize({ width: 1440, height: 900 });
    const save = page.getByRole('button', { name: 'Save as Draft', exact: true });
    await page.waitForFunction(() => [...document.querySelectorAll('button')].some((b) => b.textContent === 'Save as Draft' && !b.disabled), null, { timeout: 20000 });
    await save.click();
    await page.getByRole('heading', { name: 'Create Invoice' }).waitFor({ state: 'detached', timeout: 20000 });
    kept = await page.evaluate(() => new Promise((resolve, reject) => {
      const r = indexedDB.open('quorvel-local');
      r.onsuccess = () => {
        const all = r.result.transaction(['invoices'], 'readonly').objectStore('invoices').getAll();
        all.onsuccess = () => { r.result.close(); resolve(all.result.filter((b) => b.offline)); };
        all.onerror = () => reject(all.error);
      };
      r.onerror = () => reject(r.error);
    }));
    assert.equal(kept.length, 1, 'one bill kept on this computer');
    assert.deepEqual([kept[0].exportType, kept[0].ewayBillNumber, kept[0].tcsRateBps], ['WITHOUT_IGST_LUT', '381100427719', 100]);
    assert.equal((await billsOf(t, buyer)).length, 0, 'nothing reached the cloud');
  } finally {
    await browser.context.setOffline(false);
  }

  await page.reload();
  const end = Date.now() + 120000;
  let synced = [];
  while (Date.now() < end) {
    synced = await billsOf(t, buyer);
    if (synced.length && synced[0].status === 'ISSUED') break;
    await new Promise((res) => { setTimeout(res, 250); });
  }
  assert.equal(synced.length, 1, 'one bill in the cloud');
  const rec = (await cloud.request('GET', `/invoices/${encodeURIComponent(synced[0].id)}`, undefined, t)).body.data;
  assert.equal(rec.status, 'ISSUED');
  assert.equal(rec.invoiceNumber, kept[0].invoiceNumber, 'issued with its offline number');
  const rupees = (p) => `₹${(p / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;
  assert.equal(estimated, rupees(rec.totalPaise), 'the offline estimate is the total the cloud issued');
  assertExportDetails(rec);
  await page.close();
});
