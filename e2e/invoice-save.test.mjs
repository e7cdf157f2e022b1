// Saving from the invoice editor, in Chromium against the stand-in cloud on a free port. A bill
// whose create reached the cloud but whose answer was lost is kept on this computer with its
// offline number, paid partly in cash and UPI; once the cloud answers again the sync leaves one
// issued bill with the same details and the balance still due. The owner changes the series' next
// number from the number cell; a staff member is refused by the cloud. Screenshots at 1440 x 900
// and 1024 x 600.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { BUILD_API_BASE, screenshot } from './lib.mjs';
import { openInvoiceEditor, startBuiltStand } from './counterFlow.mjs';

const PIN = '5163';
const OWNER = 'meera@sanjivani-medical.example';
const STAFF = 'sagar@sanjivani-medical.example';
let stand;
before(async () => { stand = await startBuiltStand(PIN); });
after(async () => { await stand?.stop(); });

const rows = async (cloud, path, token) => { const r = await cloud.request('GET', path, undefined, token); return r.body.data.items ?? r.body.data; };

async function openEditor(page, email, who) {
  const { cloud, web } = stand;
  const { accessToken: t } = await cloud.login(email);
  const seed = { products: await rows(cloud, '/products?page=1&limit=100', t), contacts: await rows(cloud, '/contacts?page=1&limit=100', t) };
  await openInvoiceEditor(page, { cloud, url: web.url, email, pin: PIN, who, rows: seed });
  return t;
}

/** The page's local bills, read straight from its database. */
const localBills = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const r = indexedDB.open('quorvel-local');
  r.onsuccess = () => {
    const tx = r.result.transaction(['invoices'], 'readonly');
    const all = tx.objectStore('invoices').getAll();
    all.onsuccess = () => { r.result.close(); resolve(all.result); };
    all.onerror = () => reject(all.error);
  };
  r.onerror = () => reject(r.error);
}));

async function waitFor(what, check, ms) {
  const end = Date.now() + ms;
  for (;;) {
    const got = await check();
    if (got) return got;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((res) => { setTimeout(res, 250); });
  }
}

test('a bill whose create answer was lost is kept here, paid in cash and UPI, and synced as one bill with its details and balance due', { timeout: 240000 }, async () => {
  const { cloud, browser } = stand;
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  const token = await openEditor(page, OWNER, /Meera/);
  const before = (await rows(cloud, '/invoices?page=1&limit=50', token)).length;

  const party = page.getByRole('combobox', { name: 'Search customers' });
  await party.fill('Deshpande');
  await page.getByRole('option', { name: /Vasant Deshpande/ }).waitFor();
  await party.press('Enter');
  await page.getByTestId('inv-customer').filter({ hasText: 'Vasant Deshpande' }).waitFor();
  const items = page.getByRole('combobox', { name: 'Search items' }).last();
  await items.fill('bandage');
  await page.getByRole('option', { name: /Cotton crepe bandage/ }).waitFor();
  await page.keyboard.press('Enter');
  await page.getByLabel('Quantity of Cotton crepe bandage 10 cm').fill('4');
  await page.getByLabel('Due Date').fill('2027-03-31');
  await page.getByLabel('Notes').fill('Deliver to the back door');
  await page.getByLabel('Terms').fill('Pay within 30 days');
  await page.waitForFunction(() => !document.querySelector('.inv-pricing') && document.querySelector('[data-testid="doc-total"]')?.textContent?.startsWith('Total Payable₹'),
    null, { timeout: 20000 });

  await page.getByLabel('Paid now').check();
  await page.getByRole('button', { name: 'Cash ▾' }).click();
  const dialog = page.getByRole('dialog', { name: 'Paid now' });
  await dialog.getByLabel('Amount paid now, blank for the whole bill').fill('100');
  await dialog.getByRole('button', { name: '+ Add payment type' }).click();
  await dialog.getByLabel('Amount paid', { exact: true }).fill('50');
  await screenshot(page, 'invoice-save-paid-now-1440');
  await dialog.getByRole('button', { name: 'Done' }).click();

  await page.setViewportSize({ width: 1024, height: 600 });
  const review = page.getByRole('button', { name: 'Review & Save' });
  await review.scrollIntoViewIfNeeded();
  const box = await review.boundingBox();
  assert.ok(box && box.y + box.height <= 600 && box.x + box.width <= 1024, `Review & Save in view at 1024 x 600 (${JSON.stringify(box)})`);
  const wide = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(wide <= 1024, `nothing spills sideways (${wide})`);
  await screenshot(page, 'invoice-save-actions-1024');
  await page.setViewportSize({ width: 1440, height: 900 });
  await review.scrollIntoViewIfNeeded();
  await screenshot(page, 'invoice-save-actions-1440');

  // The create reaches the cloud, then the line goes: its answer, and every repeat, is lost.
  const creates = (u) => u.href === `${BUILD_API_BASE}/invoices`;
  await page.route(creates, async (route) => {
    if (route.request().method() !== 'POST') { await route.fallback(); return; }
    await route.fetch({ url: cloud.apiBase + route.request().url().slice(BUILD_API_BASE.length), maxRedirects: 0 });
    await cloud.control('offline', { on: true });
    await route.abort('connectionreset');
  }, { times: 1 });
  let kept;
  try {
    await review.click();
    kept = await waitFor('the local bill', async () => (await localBills(page)).find((b) => b.offline), 60000);
  } catch (e) {
    await screenshot(page, 'invoice-save-failed');
    console.log(await page.locator('.error, [role=alert]').allTextContents());
    throw e;
  } finally {
    await cloud.control('reset');
  }
  await page.getByRole('heading', { name: 'Create Invoice' }).waitFor({ state: 'detached', timeout: 15000 });
  assert.ok(kept._createKey, 'the local bill keeps the key of the create that was sent');
  assert.equal(kept.dueDate, '2027-03-31');
  assert.equal((await rows(cloud, '/invoices?page=1&limit=50', token)).length, before + 1, 'the cloud took the create once');

  await page.reload();
  const issued = await waitFor('the synced bill', async () => {
    const list = await rows(cloud, '/invoices?page=1&limit=50', token);
    const mine = list.filter((i) => i.notes === 'Deliver to the back door');
    return mine.length === 1 && mine[0].status === 'ISSUED' && mine[0].amountPaidPaise === 15000 ? { list, bill: mine[0] } : null;
  }, 120000);
  assert.equal(issued.list.length, before + 1, 'still one bill in the cloud');
  const bill = (await cloud.request('GET', `/invoices/${issued.bill.id}`, undefined, token)).body.data;
  assert.equal(bill.invoiceNumber, kept.invoiceNumber, 'issued with its offline number');
  assert.equal(String(bill.dueDate).slice(0, 10), '2027-03-31');
  assert.equal(bill.terms, 'Pay within 30 days');
  assert.equal(bill.lines.length, 1);
  assert.equal(bill.balanceDuePaise, bill.totalPaise - 15000, 'cash 100 and UPI 50 are off the balance');
  await waitFor('the balance on this computer', async () => (await localBills(page)).find((b) => b.id === kept.id && b.balanceDuePaise === bill.balanceDuePaise), 30000);
  await page.close();
});

test('the owner sets the next invoice number from the number cell; a staff member is refused', { timeout: 180000 }, async () => {
  const { cloud, browser } = stand;
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  const token = await openEditor(page, OWNER, /Meera/);
  const cell = page.getByRole('button', { name: 'Invoice number, allocated at issue' });
  await cell.waitFor({ timeout: 15000 });
  await page.waitForFunction(() => !document.querySelector('button[aria-label="Invoice number, allocated at issue"]')?.disabled, null, { timeout: 15000 });
  await cell.click();
  await page.getByRole('heading', { name: 'How your invoice numbers look' }).waitFor();
  const listed = (await cloud.request('GET', '/numbering-series', undefined, token)).body.data.invoiceNext;
  const hwm = listed.highWaterMark;
  const next = page.getByLabel(hwm > 0 ? 'First number from 1 April' : 'Next bill number');
  await next.fill('500');
  await screenshot(page, 'invoice-save-number-format-1440');
  await page.setViewportSize({ width: 1024, height: 600 });
  const saveName = hwm > 0 ? 'Save from 1 April' : 'Save';
  const save = page.getByRole('button', { name: saveName, exact: true });
  await save.scrollIntoViewIfNeeded();
  const box = await save.boundingBox();
  assert.ok(box && box.y + box.height <= 600 && box.x + box.width <= 1024, `${saveName} in view at 1024 x 600 (${JSON.stringify(box)})`);
  await screenshot(page, 'invoice-save-number-format-1024');
  await save.click();
  await page.getByRole('heading', { name: 'How your invoice numbers look' }).waitFor({ state: 'detached' });
  const after = (await cloud.request('GET', '/numbering-series', undefined, token)).body.data.invoiceNext;
  if (hwm > 0) assert.equal(after.nextYear.nextNumber, 500);
  else {
    assert.equal(after.nextNumber, 500);
    await page.waitForFunction((t) => document.querySelector('button[aria-label="Invoice number, allocated at issue"]')?.textContent === t, after.next, { timeout: 15000 });
  }
  await page.close();

  // Staff do not reach the editor's numbering from the desk; the cloud refuses them all the same.
  const { accessToken: staffToken } = await cloud.login(STAFF);
  const refused = await cloud.request('PUT', '/numbering-series', { documentType: 'invoice', fiscalYear: after.fiscalYear, series: after.series, nextNumber: 900 }, staffToken);
  assert.equal(refused.status, 403);
  const still = (await cloud.request('GET', '/numbering-series', undefined, token)).body.data.invoiceNext;
  assert.deepEqual([still.nextNumber, still.nextYear.nextNumber], [after.nextNumber, after.nextYear.nextNumber], 'nothing changed');
});
