// The GST portal tabs in Chromium against the stand-in cloud, as a kirana's owner: two supplier
// bills of last month's 2B rejected and shown so; a reverse-charge bill from an unregistered
// transporter given its self-invoice; GSTR-1 of last month filed step by step in the stand-in's
// sample mode to an ARN, after which neither the portal user name nor a code is in the page's
// storage (local, session or IndexedDB) or the stand-in's log. The tabs sit in a plain frame, as
// the compliance desk that hosts them is not on this branch. Screenshots at 1440 x 900 and
// 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const SHOP = 'biz_ganesh';
const PORTAL_USER = 'ganesh_kirana_gst';
const LOGIN_OTP = '482913';
const FILING_OTP = '771204';

/** The month before today's India month, as the tabs default to it: "MMYYYY" and its first day. */
function lastMonth(now = Date.now()) {
  const d = new Date(now + 330 * 60_000);
  let m = d.getUTCMonth(); let y = d.getUTCFullYear();
  if (m === 0) { m = 12; y -= 1; }
  const mm = String(m).padStart(2, '0');
  return { code: `${mm}${y}`, firstDay: `${y}-${mm}-01` };
}

let cloud; let web; let browser; let cloudLog = '';
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  cloud.process.stdout.on('data', (d) => { cloudLog += d; });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/gstPortalFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'gst-portal' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('supplier bills, a self-invoice and a sample GSTR-1 filing, with no portal secret left behind', { timeout: 180000 }, async () => {
  const month = lastMonth();
  const { call, signIn } = await ownerSession(cloud, browser, web.url, SHOP);
  const page = await signIn();
  const { missing, errors } = watchDesk(page, cloud.apiBase);
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });

  // Supplier bills: reject the first two of last month's 2B.
  await page.locator('[data-tab="ims"]').click();
  const rows = page.getByTestId('ims-row');
  await rows.first().waitFor();
  const before = await call('GET', `/gst-compliance/ims?period=${month.code}`);
  const [first, second] = before.rows;
  await page.getByLabel(`${first.supplierName} · ${first.invoiceNumber}`).check();
  await page.getByLabel(`${second.supplierName} · ${second.invoiceNumber}`).check();
  await page.getByRole('button', { name: 'Reject 2' }).click();
  await page.getByRole('button', { name: 'Reject 0' }).waitFor();
  await rows.filter({ hasText: 'Rejected · ITC lost' }).nth(1).waitFor();
  const afterRows = (await call('GET', `/gst-compliance/ims?period=${month.code}`)).rows;
  assert.deepEqual(afterRows.slice(0, 2).map((r) => r.action), ['REJECTED', 'REJECTED']);
  assert.equal(afterRows[2].action, null);
  const lost = first.itcPaise + second.itcPaise;
  assert.equal((await call('GET', `/gst-compliance/ims?period=${month.code}`)).totals.itcRejectedPaise, lost);
  // The stand-in's filing channel is on (in sample mode): the choices are sent, and shown as sent.
  await page.getByRole('button', { name: 'Send to GST portal', exact: true }).click();
  await until('the choices sent', async () => (await call('GET', `/gst-compliance/ims?period=${month.code}`)).rows.slice(0, 2).every((r) => r.pushedAt));
  await rows.filter({ hasText: 'Rejected · ITC lost · sent' }).nth(1).waitFor();
  await screenshotsAtSizes(page, 'gst-portal-ims');

  // Reverse charge: a transporter without a GSTIN gets a self-invoice.
  await call('POST', '/purchases/bills', {
    billDate: month.firstDay, vendorName: 'Ramesh Roadways', billNumber: 'RR-7', reverseCharge: true, rcmCategory: 'GTA',
    lines: [{ description: 'Freight Surat to Anand', hsnCode: '9965', quantity: '1', unitCostPaise: 500000, gstRateBps: 500 }],
  });
  await page.locator('[data-tab="rcm"]').click();
  const bill = page.getByTestId('rcm-bill').filter({ hasText: 'Ramesh Roadways · RR-7' });
  await bill.getByText('Unregistered supplier — needs a self-invoice').waitFor();
  await bill.getByRole('button', { name: 'Raise', exact: true }).click();
  await page.getByText(/^Self-invoice SI\/\d{4}-\d{2}\/0001 raised$/).waitFor();
  await bill.getByRole('button', { name: 'Self-invoice', exact: true }).click();
  const doc = page.locator('pre.gst-doc-text');
  await doc.waitFor();
  const text = await doc.textContent();
  assert.match(text, /^Self-invoice \(reverse charge\)\nSelf-invoice: SI\/\d{4}-\d{2}\/0001 · \d{2}-\d{2}-\d{4}\nYour shop: /);
  assert.match(text, /1\. Freight Surat to Anand · HSN 9965 {3}Qty 1 · Taxable value ₹5,000\.00 · GST 5% · CGST ₹125\.00 · SGST ₹125\.00\n/);
  assert.match(text, /GST payable on reverse charge: ₹250\.00\nTotal: ₹5,250\.00/);
  await screenshotsAtSizes(page, 'gst-portal-rcm');

  // Filing GSTR-1 of last month, step by step, in the stand-in's sample mode.
  await page.locator('[data-tab="file"]').click();
  const stepLine = page.getByTestId('filing-step');
  await stepLine.filter({ hasText: '1. Ask the GST portal for an OTP on your registered mobile.' }).waitFor();
  await page.getByText(/^Sample filing: the GST portal is not reached\./).waitFor();
  await page.getByLabel('GST portal user name').fill(PORTAL_USER);
  await screenshotsAtSizes(page, 'gst-portal-file-start');
  await page.getByRole('button', { name: 'Send OTP' }).click();
  await stepLine.filter({ hasText: '2. Type the OTP the portal sent.' }).waitFor();
  await page.getByLabel('OTP').fill(`${LOGIN_OTP.slice(0, 2)}a${LOGIN_OTP.slice(2)}`);
  assert.equal(await page.getByLabel('OTP').inputValue(), LOGIN_OTP);
  await page.getByRole('button', { name: 'Verify' }).click();
  await stepLine.filter({ hasText: "3. Upload this month's sales to the portal." }).waitFor();
  await page.getByRole('button', { name: 'Upload sales' }).click();
  await stepLine.filter({ hasText: '4. Check the portal accepted the upload.' }).waitFor();
  await page.getByRole('button', { name: 'Check upload' }).click();
  await stepLine.filter({ hasText: '5. Ask for the filing OTP (EVC).' }).waitFor();
  await page.getByRole('button', { name: 'Send filing OTP' }).click();
  await stepLine.filter({ hasText: "6. Type the filing OTP to file. Only the portal's ARN marks it filed." }).waitFor();
  await page.getByLabel('OTP').fill(FILING_OTP);
  await page.getByRole('main').getByRole('button', { name: 'File GSTR-1' }).click();
  const arnRow = page.getByTestId('filing-arn');
  await arnRow.waitFor();
  const arn = (await arnRow.textContent()).replace('Filed — ARN', '').trim();
  assert.match(arn, /^AA24\d{4}\d{7}$/);
  const state = await call('GET', `/gst-compliance/filing?period=${month.code}&returnType=GSTR1`);
  assert.equal(state.session.stage, 'FILED');
  assert.equal(state.session.arn, arn);
  assert.equal(state.session.sample, true);
  await screenshotsAtSizes(page, 'gst-portal-file-arn');

  // Nothing of the portal login stays on this computer, nor in the stand-in's log.
  const stored = await page.evaluate(async () => {
    const out = [JSON.stringify({ ...localStorage }), JSON.stringify({ ...sessionStorage })];
    for (const { name } of await indexedDB.databases()) {
      const db = await new Promise((ok, no) => { const r = indexedDB.open(name); r.onsuccess = () => ok(r.result); r.onerror = () => no(r.error); });
      for (const store of db.objectStoreNames) {
        const all = await new Promise((ok, no) => {
          const r = db.transaction(store).objectStore(store).getAll();
          r.onsuccess = () => ok(r.result); r.onerror = () => no(r.error);
        });
        out.push(JSON.stringify(all));
      }
      db.close();
    }
    return out.join('\n');
  });
  for (const secret of [PORTAL_USER, LOGIN_OTP, FILING_OTP]) {
    assert.equal(stored.includes(secret), false, `${secret} is in the page's storage`);
    assert.equal(cloudLog.includes(secret), false, `${secret} is in the stand-in's log`);
  }
  assert.deepEqual(missing, []);
  assert.deepEqual(errors, []);
});
