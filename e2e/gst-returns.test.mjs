// The GST returns desk in Chromium against the stand-in cloud, as a kirana's owner. Last month
// (the month whose returns fall due now) gets three bills and three supplier bills; GSTR-3B is
// prepared and its output tax is the bills' tax, its input credit the supplier bills' eligible
// credit; a mistyped ARN is refused on the page, the real one marks the return "Filed". A GSTR-2B
// file written here with one invoice as booked, one with another amount, one bill the supplier
// never filed and one invoice the books lack shows each in its group; the same file again changes
// nothing, and a file that is not JSON sends nothing. Screenshots at 1440 x 900 and 1024 x 600 go
// to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { LOOK_SIZES, ROOT, freePort, launchBrowser, screenshot, screenshotsAtSizes, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const SHOP = 'biz_ganesh';
const SHOP_GSTIN = '24AAKFG5310M1ZE';
const SHAH = { id: 'ct_shah', gstin: '24AACFS7712J1Z6' };
// The late fee of a row is the compliance family's answer; without it the row shows no fee line.
const LATE_FEE = /^GET \/gst-compliance\/late-fee\?/;

const rupees = (paise) => `₹${(paise / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

/** Last month in India: its period code, a day in it, and its label. */
function lastIndiaMonth() {
  const india = new Date(Date.now() + 330 * 60_000);
  let y = india.getUTCFullYear(); let m = india.getUTCMonth();  // m is last month's number, 1-based, once shifted
  if (m === 0) { m = 12; y -= 1; }
  const mm = String(m).padStart(2, '0');
  const names = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  return { period: `${mm}${y}`, day: `${y}-${mm}-05`, label: `${names[m - 1]} ${y}`, portalDay: `05-${mm}-${y}` };
}

/** A screenshot at each size with the part looked at in view, back at the first size after. */
async function looksAt(page, name, part) {
  for (const s of LOOK_SIZES) {
    await page.setViewportSize(s);
    await part.scrollIntoViewIfNeeded();
    await new Promise((r) => setTimeout(r, 150));
    await screenshot(page, `${name}-${s.width}x${s.height}`);
  }
  await page.setViewportSize(LOOK_SIZES[0]);
}

let cloud; let web; let browser; let dir;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/walkFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'gst-returns' });
  browser = await launchBrowser();
  dir = mkdtempSync(join(tmpdir(), 'gst-returns-'));
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); if (dir) rmSync(dir, { recursive: true, force: true }); });

test('a month is prepared, filed with its ARN and matched against its GSTR-2B', { timeout: 240000 }, async () => {
  const month = lastIndiaMonth();
  const { call, signIn } = await ownerSession(cloud, browser, web.url, SHOP);

  // A month of sales: to a registered buyer here, one in another state, and a counter customer.
  let billTax = 0;
  const walkIn = await call('POST', '/contacts', { displayName: 'Counter Customer', type: 'CUSTOMER', stateCode: '24' });
  for (const [contactId, price, rate] of [['ct_mehta', 11800, 1800], ['ct_pune', 23600, 1800], [walkIn.id, 10500, 500]]) {
    const draft = await call('POST', '/invoices', { contactId, invoiceDate: month.day, lines: [{ productId: 'pr_tea', quantity: '2', unitPricePaise: price, gstRateBps: rate }] });
    const bill = await call('POST', `/invoices/${draft.id}/issue`, {});
    billTax += bill.totalTaxPaise + (bill.cessPaise ?? 0);
  }
  // And of purchases from one supplier.
  const bills = [];
  let eligible = 0;
  for (const [number, cost] of [['SW/501', 4000], ['SW/502', 9000], ['SW/503', 2500]]) {
    const b = await call('POST', '/purchases/bills', { billDate: month.day, vendorName: 'Shah Wholesale Traders', contactId: SHAH.id, billNumber: number,
      lines: [{ description: 'Sugar', quantity: '10', unitCostPaise: cost, gstRateBps: 500 }] });
    bills.push(b);
    eligible += b.itcClaimablePaise;
  }
  assert.ok(billTax > 0 && eligible > 0);

  const page = await signIn();
  const { missing, errors } = watchDesk(page, cloud.apiBase, LATE_FEE);
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });
  await page.locator('[data-desk="gst"]').click();
  await page.getByRole('heading', { name: 'GST Returns', level: 1 }).waitFor();
  const desk = page.locator('.desk.gst-returns');
  await desk.getByText(`GSTIN ${SHOP_GSTIN} · Returns are drafted here and filed by you on the GST portal.`).waitFor();
  await desk.getByText(`Filing period ${month.label}`).waitFor();

  // The tax position of the month, from the cloud's own sums.
  await desk.getByTestId('gst-output-tax-value').getByText(rupees(billTax)).waitFor();
  await desk.getByTestId('gst-input-credit-value').getByText(rupees(eligible)).waitFor();
  await desk.getByText('1 · GSTR-1 pre-check').waitFor();
  await screenshotsAtSizes(page, 'gst-returns-desk');

  // GSTR-3B prepared: drafted by the cloud and, the month being over, ready to file.
  const threeB = desk.locator('[data-testid="gst-return-row"][data-return="GSTR3B"]').first();
  await threeB.getByText('Not started').waitFor();
  await threeB.getByRole('button', { name: 'Prepare' }).click();
  await threeB.getByText('Ready to file').waitFor();
  const filing = (await call('GET', '/gst-returns')).filings.find((f) => f.returnType === 'GSTR3B' && f.period === month.period);
  assert.equal(filing.outputTaxPaise, billTax, 'output tax is the sum of the month\'s bills\' tax');
  assert.equal(filing.eligibleItcPaise, eligible, 'input credit is the sum of the purchase bills\' eligible credit');
  assert.equal(filing.paidThroughItcPaise + filing.paidInCashPaise, billTax);
  await threeB.getByText(`· net payable ${rupees(filing.netPayablePaise)}`, { exact: false }).waitFor();

  // Mark filed: a pasted ARN with a blank and a dash is refused on the page and nothing is sent.
  const writes = [];
  page.on('request', (r) => { if (r.url().startsWith(cloud.apiBase) && r.method() === 'POST') writes.push(r.url()); });
  await threeB.getByRole('button', { name: 'Mark filed' }).click();
  const arn = threeB.getByLabel('GSTN acknowledgement reference');
  await arn.fill('aa24 0126-0001');
  await threeB.getByText('An ARN has only letters and digits. Copy it again from the portal.').waitFor();
  assert.equal(await threeB.getByRole('button', { name: 'Save' }).isDisabled(), true);
  await arn.press('Enter');
  assert.deepEqual(writes.filter((u) => u.includes('/mark-filed')), []);
  await arn.fill('aa240126000123x');
  assert.equal(await arn.inputValue(), 'AA240126000123X');
  await looksAt(page, 'gst-returns-arn', threeB);
  await threeB.getByRole('button', { name: 'Save' }).click();
  await threeB.getByText('Filed', { exact: true }).waitFor();
  await threeB.getByText('ARN AA240126000123X').waitFor();
  const filed = (await call('GET', '/gst-returns')).filings.find((f) => f.id === filing.id);
  assert.equal(filed.status, 'FILED');
  assert.equal(filed.arn, 'AA240126000123X');

  // The GSTR-2B of the month: SW/501 as booked, SW/502 with other tax, SW/503 not filed, and an
  // invoice of a supplier the books do not know.
  const tax = (b) => b.inputGstPaise / 100;
  const twoB = { data: { gstin: SHOP_GSTIN, rtnprd: month.period, docdata: { b2b: [
    { ctin: SHAH.gstin, trdnm: 'SHAH WHOLESALE TRADERS', inv: [
      { inum: 'SW/501', dt: month.portalDay, txval: 400, cgst: tax(bills[0]) / 2, sgst: tax(bills[0]) / 2, igst: 0, cess: 0, itcavl: 'Y' },
      { inum: 'SW/502', dt: month.portalDay, txval: 900, cgst: tax(bills[1]) / 2 + 20, sgst: tax(bills[1]) / 2 + 20, igst: 0, cess: 0, itcavl: 'Y' },
    ] },
    { ctin: '29AAQPR3349D1ZA', trdnm: 'RAYA PACKAGING', inv: [{ inum: 'RP-77', dt: month.portalDay, txval: 1000, igst: 180, cgst: 0, sgst: 0, cess: 0 }] },
  ] } } };
  const file = join(dir, `GSTR2B_${month.period}.json`);
  writeFileSync(file, JSON.stringify(twoB));
  const notJson = join(dir, 'not-2b.json');
  writeFileSync(notJson, '{"data": {"docdata": {"b2b": [');

  const section = desk.getByRole('region', { name: '2 · GSTR-2B and input tax credit' });
  await section.getByText(`No GSTR-2B imported for ${month.label} yet.`).waitFor();
  const picker = section.getByTestId('gst-2b-file');
  const importsBefore = writes.filter((u) => u.includes('/2b/import')).length;
  await picker.setInputFiles(notJson);
  await section.getByText('That file is not JSON. Download the GSTR-2B as JSON from the GST portal.').waitFor();
  assert.equal(writes.filter((u) => u.includes('/2b/import')).length, importsBefore, 'a file that does not read sends nothing');

  await picker.setInputFiles(file);
  const portalItc = Math.round((tax(bills[0]) + tax(bills[1]) + 40 + 180) * 100);
  await section.getByText(`Imported 3 supplier invoices, ${rupees(portalItc)} ITC.`).waitFor();
  await section.getByText(/^2B imported .* · 3 invoices · .* ITC on the portal$/).waitFor();
  await section.getByText(`Your purchase bills claim ${rupees(eligible)} ITC; the portal shows ${rupees(portalItc)}.`).waitFor();
  const group = (name) => section.getByTestId(`gst-match-${name}`);
  await group('matched').locator('summary').click();
  await group('matched').getByText(/SW\/501/).waitFor();
  await group('mismatched').getByText(/SW\/502/).waitFor();
  await group('mismatched').getByText(rupees(4000)).waitFor();
  await group('missingIn2b').getByText(/SW\/503/).waitFor();
  await group('missingInBooks').getByText(/RAYA PACKAGING · RP-77/).waitFor();
  for (const [name, count, label] of [['matched', 1, 'Matched'], ['mismatched', 1, 'Amount differs'],
    ['missingIn2b', 1, 'Not in 2B — supplier has not filed'], ['missingInBooks', 1, 'In 2B, not in your books']]) {
    assert.equal((await group(name).locator('summary').textContent()).trim(), `${count} · ${label}`);
  }
  await section.getByText('Import a newer 2B file').waitFor();
  await looksAt(page, 'gst-returns-2b-match', section.getByTestId('gst-itc-match'));

  // The same file again: recognised, nothing changes.
  await picker.setInputFiles(file);
  await section.getByText('This exact file was already imported — nothing changed.').waitFor();
  const status = await call('GET', `/gst-returns/2b?period=${month.period}`);
  assert.equal(status.totals.invoiceCount, 3);
  const unfiled = await call('GET', `/purchases/bills/${bills[2].id}`);
  assert.equal(unfiled.in2b, 'NOT_YET');

  if (missing.length || errors.length) await screenshot(page, 'gst-returns-fault');
  assert.deepEqual({ missing: [...new Set(missing)], errors }, { missing: [], errors: [] });
  await page.close();
});
