// The reports screen in Chromium against the stand-in cloud: the catalogue searched, a report
// pinned and still pinned after a reload, the sale by party, the sale report (after a return), GSTR-1
// and the daily khata showing the test's own sums of the bills it made, and an insight report (the top
// customers) showing the same customer and value; the sale report's CSV holding the table's figures,
// and cash by mode splitting the test's cash and UPI payments and the cash handed back on a return.
// Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const FRAME = join(ROOT, 'build', `e2e-reports-frame-${process.pid}.tsx`);
let cloud; let web; let browser;
before(async () => {
  mkdirSync(join(ROOT, 'build'), { recursive: true });
  // A rail with the reports desk, from the desk frame kit.
  writeFileSync(FRAME, `import { deskFrame } from ${JSON.stringify(join(ROOT, 'e2e/deskFrame.testkit'))};\nexport default deskFrame([['Reports', 'reports']]);\n`);
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: FRAME, apiBase: cloud.apiBase, name: 'reports' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); rmSync(FRAME, { force: true }); });

const rupees = (paise) => `₹${(paise / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

test('the catalogue is searched, a pin outlives a reload, and the sale report, its CSV, the sale by party, top customers and cash by mode show the bills and payments made here', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const party = await call('POST', '/contacts', { displayName: 'Report Check Traders', type: 'CUSTOMER', stateCode: '24' });
  let sum = 0; let taxable = 0;
  const bills = [];
  for (const quantity of ['40', '25']) {
    const draft = await call('POST', '/invoices', { contactId: party.id, lines: [{ productId: 'pr_water', quantity }] });
    const bill = await call('POST', `/invoices/${draft.id}/issue`, {});
    bills.push(bill);
    sum += bill.totalPaise;
    taxable += bill.taxableAmountPaise;
  }
  // The first bill paid in cash, the second by UPI; then five bottles of the first come back and
  // their money is handed back in cash.
  const cashIn = await call('GET', `/insights/cash-by-mode`);
  for (const [bill, source] of [[bills[0], 'CASH'], [bills[1], 'UPI']]) {
    const paid = await call('POST', '/payments', { source, amountPaise: bill.totalPaise, contactId: party.id });
    await call('POST', `/payments/${paid.id}/allocate`, { allocations: [{ invoiceId: bill.id, amountPaise: bill.totalPaise }] });
  }
  const made = await call('POST', '/credit-notes', { originalInvoiceId: bills[0].id, reason: 'Damaged', lines: [{ originalInvoiceLineId: 'ln_1', quantity: '5' }] });
  const note = await call('POST', `/credit-notes/${made.id}/issue`, {});
  await call('POST', `/credit-notes/${made.id}/pay-back`, { source: 'CASH' });

  const page = await signIn();
  const openReports = async () => {
    await page.getByRole('button', { name: 'Reports', exact: true }).click();
    await page.getByRole('heading', { name: 'Reports', level: 1 }).waitFor({ timeout: 30000 });
  };
  await openReports();
  const body = page.getByRole('region', { name: 'All Reports' });
  await body.getByRole('button', { name: /^Sale Report/ }).first().waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'reports-catalogue');

  // The search: "gstr" keeps the GST return cards and the pins row hides.
  const search = page.getByLabel('Search reports');
  await search.fill('gstr');
  await body.getByRole('button', { name: /^GSTR-3B/ }).waitFor();
  assert.equal(await body.getByRole('button', { name: /^Daily khata/ }).count(), 0);
  assert.equal(await page.getByRole('region', { name: 'Your shortcuts' }).count(), 0);
  await search.fill('zzzz');
  await page.getByText('No report matches “zzzz”').waitFor();
  await page.getByRole('button', { name: 'Clear search' }).click();

  // A pin, kept on this computer for this shop.
  const pins = page.getByRole('region', { name: 'Your shortcuts' });
  await page.getByRole('button', { name: 'Pin Top customers, items and suppliers' }).click();
  await pins.getByRole('button', { name: /Top customers, items and suppliers/ }).waitFor();
  await page.reload();
  if (await page.getByLabel('Email or mobile number').isVisible({ timeout: 3000 }).catch(() => false)) {
    await page.getByLabel('Email or mobile number').fill(cloud.users.find((u) => u.role === 'owner' && u.shop === 'biz_ganesh').email);
    await page.getByLabel('Password', { exact: true }).fill(cloud.password);
    await page.getByRole('button', { name: 'Sign In' }).click();
  }
  await openReports();
  await pins.getByRole('button', { name: /Top customers, items and suppliers/ }).waitFor({ timeout: 20000 });
  assert.equal(await page.getByRole('button', { name: 'Unpin Top customers, items and suppliers' }).getAttribute('aria-pressed'), 'true');

  // A built-in report: the sale by party of this month holds the customer at the sum of its bills.
  await body.getByRole('button', { name: /^Sale\/Purchase by Party/ }).click();
  const row = page.getByRole('row').filter({ hasText: 'Report Check Traders' });
  await row.waitFor({ timeout: 20000 });
  const cells = await row.getByRole('cell').allTextContents();
  assert.deepEqual(cells, ['Report Check Traders', '2', rupees(sum)]);
  await screenshotsAtSizes(page, 'reports-sale-by-party');
  await page.getByRole('button', { name: '← All reports' }).click();

  // The sale report: total sales are the bills less the return, and its bills list ends on the same total.
  const amountOf = async (label) => (await page.getByRole('row').filter({ hasText: label }).first().getByRole('cell').allTextContents())[1];
  await body.getByRole('button', { name: /^Sale Report/ }).first().click();
  await page.getByRole('row').filter({ hasText: 'Sales returns' }).waitFor({ timeout: 20000 });
  assert.equal(await amountOf('Total Sales'), rupees(sum - note.totalPaise));
  assert.equal(await amountOf('Sales returns'), rupees(note.totalPaise));
  const bills2 = page.getByRole('region', { name: 'Sale Report - bills and returns' });
  await bills2.getByRole('row').filter({ hasText: 'Return' }).waitFor({ timeout: 20000 });
  const totalRow = await bills2.getByRole('row').filter({ hasText: 'Total' }).last().getByRole('cell').allTextContents();
  assert.ok(totalRow.includes(rupees(sum - note.totalPaise)), totalRow.join(' | '));
  await screenshotsAtSizes(page, 'reports-sale-report');

  // Its CSV, made by the cloud and downloaded: the same rows and figures as the table on screen.
  const card = page.getByRole('region', { name: 'Sale Report', exact: true });
  const shown = await card.getByRole('row').evaluateAll((rows) => rows.slice(1).map((r) => [...r.cells].map((c) => c.textContent)));
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 20000 }), card.getByRole('button', { name: 'CSV', exact: true }).click()]);
  assert.match(download.suggestedFilename(), /^morvanta-sale-report-\d{4}-\d{2}-\d{2}\.csv$/);
  const csv = readFileSync(await download.path(), 'utf8').replace(/^\uFEFF/, '').trim().split('\r\n')
    .map((line) => [...line.matchAll(/"((?:[^"]|"")*)"/g)].map((m) => m[1].replaceAll('""', '"')));
  assert.deepEqual(csv[0], ['Sale Report']);
  assert.deepEqual(csv[2], ['Item', 'Amount', 'Count']);
  const asShown = (cell) => (/^-?\d+\.\d\d$/.test(cell) ? rupees(Math.round(Number(cell) * 100)) : cell);
  assert.deepEqual(csv.slice(3, 3 + shown.length).map((r) => r.map(asShown)), shown);
  assert.equal(csv.find((r) => r[0] === 'Total Sales')[1], ((sum - note.totalPaise) / 100).toFixed(2));
  await page.getByRole('button', { name: '← All reports' }).click();

  // GSTR-1 of this month: the two bills, their taxable value less the return's.
  await body.getByRole('button', { name: /^GSTR-1 Outward/ }).click();
  await page.getByRole('row').filter({ hasText: 'Taxable value' }).waitFor({ timeout: 20000 });
  assert.equal(await amountOf('Taxable value'), rupees(taxable - note.taxableAmountPaise));
  assert.equal((await page.getByRole('row').filter({ hasText: 'Invoices' }).first().getByRole('cell').allTextContents())[2], '2');
  await screenshotsAtSizes(page, 'reports-gstr1');
  await page.getByRole('button', { name: '← All reports' }).click();

  // A trade report: today's daily khata holds the two bills.
  await body.getByRole('button', { name: /^Daily khata/ }).click();
  const made2 = page.getByRole('row').filter({ hasText: 'Bills made' });
  await made2.waitFor({ timeout: 20000 });
  assert.deepEqual(await made2.getByRole('cell').allTextContents(), ['Bills made', '2', rupees(sum)]);
  await screenshotsAtSizes(page, 'reports-daily-khata');
  await page.getByRole('button', { name: '← All reports' }).click();

  // An insight report from its pin: the top customers of this month.
  await pins.getByRole('button', { name: /Top customers, items and suppliers/ }).click();
  const top = page.getByRole('row').filter({ hasText: 'Report Check Traders' });
  await top.waitFor({ timeout: 20000 });
  assert.ok((await top.textContent()).includes(rupees(sum)), await top.textContent());
  await screenshotsAtSizes(page, 'reports-top-customers');
  await page.getByRole('button', { name: '← All reports' }).click();

  // Cash by mode: this month's money in and out grew by exactly the test's cash and UPI payments and
  // the cash handed back on the return.
  const was = (mode) => cashIn.byMode.find((m) => m.mode === mode) ?? { inPaise: 0, outPaise: 0 };
  await body.getByRole('button', { name: /^Cash in and out by mode/ }).click();
  const modeRow = async (label) => {
    const r = page.getByRole('row').filter({ has: page.getByRole('cell', { name: label, exact: true }) }).first();
    await r.waitFor({ timeout: 20000 });
    return r.getByRole('cell').allTextContents();
  };
  const cash = await modeRow('Cash');
  assert.deepEqual(cash.slice(1, 3), [rupees(was('CASH').inPaise + bills[0].totalPaise), rupees(was('CASH').outPaise + note.totalPaise)]);
  const upi = await modeRow('UPI');
  assert.deepEqual(upi.slice(1, 3), [rupees(was('UPI').inPaise + bills[1].totalPaise), rupees(was('UPI').outPaise)]);
  await page.getByText(rupees(cashIn.totals.inPaise + sum), { exact: true }).first().waitFor();
  await screenshotsAtSizes(page, 'reports-cash-by-mode');
  await page.close();
});
