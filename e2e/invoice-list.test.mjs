// All Invoices in Chromium against the stand-in cloud on a free port: five bills issued online and
// two sold at the counter while the cloud is unreachable all show at once offline (the two marked
// as not sent yet); after the connection returns the list is the cloud's page without repeats. A
// bill is paid from its view, another cancelled, the paid one cannot be cancelled, and the shown
// rows export as CSV. Screenshots at 1440 x 900 and 1024 x 600.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { screenshotsAtSizes, until } from './lib.mjs';
import { openCounter, sellTeaForCash, startBuiltStand } from './counterFlow.mjs';

const PIN = '3917';
const OWNER = 'ramesh@ganesh-kirana.example';
let stand;
before(async () => { stand = await startBuiltStand(PIN); });
after(async () => { await stand?.stop(); });

const keptBills = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const r = indexedDB.open('quorvel-local');
  r.onsuccess = () => {
    const q = r.result.transaction('invoices').objectStore('invoices').getAll();
    q.onsuccess = () => { r.result.close(); resolve(q.result); };
    q.onerror = () => reject(q.error);
  };
  r.onerror = () => reject(r.error);
}));

test('the list shows kept and waiting bills offline, then the cloud page; a bill is paid, another cancelled, the rows exported', { timeout: 300000 }, async () => {
  const { cloud, web, browser } = stand;
  const { accessToken: token } = await cloud.login(OWNER);
  const api = async (method, path, body) => {
    const r = await cloud.request(method, path, body, token);
    return { status: r.status, data: r.body?.data, body: r.body };
  };
  const issuedOnline = [];
  for (let i = 1; i <= 5; i++) {
    const made = await api('POST', '/invoices', { contactId: 'ct_mehta', lines: [{ productId: 'pr_ghee', quantity: String(i), unitPricePaise: 10000 }] });
    assert.equal(made.status, 201, JSON.stringify(made.body));
    const issued = await api('POST', `/invoices/${made.data.id}/issue`, {});
    assert.equal(issued.status, 200, JSON.stringify(issued.body));
    issuedOnline.push(issued.data);
  }
  const cloudTotal = async () => (await api('GET', '/invoices?page=1&limit=1')).data.pagination.total;
  const before = await cloudTotal();

  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  // The owner at the counter: bill history is not on a cashier's rail.
  await openCounter(page, { cloud, url: web.url, email: OWNER, pin: PIN, staff: 'Ramesh' });
  // The counter's sync brings the shop's bills to this computer.
  await until('the five bills kept here', async () => {
    const ids = new Set((await keptBills(page)).map((b) => b.serverId));
    return issuedOnline.every((b) => ids.has(b.id));
  }, 60000);

  // The cloud goes away: two sales are kept on this computer.
  await cloud.control('offline', { on: true });
  for (let i = 0; i < 2; i++) {
    const saved = await sellTeaForCash(page);
    await saved.getByRole('button', { name: 'New sale' }).click();
  }
  const waiting = (await keptBills(page)).filter((b) => b._sync !== 'synced');
  assert.equal(waiting.length, 2);

  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: 'Bill history' }).click();
  await page.getByRole('heading', { name: 'All Invoices' }).waitFor({ timeout: 15000 });
  const rows = page.getByTestId('invoice-row');
  const local = page.getByTestId('local-bill');
  await until('the kept and waiting bills', async () => (await local.count()) === 2 && (await rows.count()) >= 5, 30000);
  const shownNumbers = async () => (await rows.locator('b').allTextContents()).map((t) => t.trim());
  for (const b of issuedOnline) assert.ok((await shownNumbers()).includes(b.invoiceNumber), `${b.invoiceNumber} shown offline`);
  for (const text of await local.allTextContents()) {
    assert.match(text, /Offline · waiting to sync|Saved on this computer — not sent yet|Numbered on this computer/);
  }
  await screenshotsAtSizes(page, 'invoice-list-offline');

  // Back online: the waiting bills are sent and the list becomes the cloud's page, each bill once.
  await cloud.control('offline', { on: false });
  await page.evaluate(() => window.dispatchEvent(new Event('online')));
  await until('the cloud page without waiting bills', async () => (await local.count()) === 0 && (await cloudTotal()) === before + 2
    && (await rows.count()) === Math.min(20, before + 2)
    // A sent bill is a draft in the cloud until its issue lands: the list is read again after that.
    && !(await shownNumbers()).includes('— draft —')
    && /^Showing /.test(await page.getByTestId('invoice-footer').textContent() ?? ''), 120000);
  const numbers = await shownNumbers();
  assert.equal(new Set(numbers).size, numbers.length, `no bill twice: ${numbers}`);
  const footer = await page.getByTestId('invoice-footer').textContent();
  assert.equal(footer, `Showing ${numbers.length} of ${before + 2} invoices`);
  await screenshotsAtSizes(page, 'invoice-list-online');

  // Open one and record its whole balance.
  const [toPay, toCancel] = issuedOnline;
  await rows.filter({ hasText: toPay.invoiceNumber }).click();
  await page.getByRole('heading', { name: toPay.invoiceNumber }).waitFor({ timeout: 15000 });
  await screenshotsAtSizes(page, 'invoice-view-unpaid');
  await page.getByRole('button', { name: 'Record payment' }).click();
  await page.getByLabel('How it was paid').selectOption('UPI');
  await page.getByRole('button', { name: /^Record ₹/ }).click();
  // An issued bill shows the cloud's own pages, so its head tells that it is paid.
  await until('the bill paid', async () => /^Paid\b/.test((await page.locator('.invoice-view .pill').first().textContent()) ?? '')
    && (await page.getByRole('button', { name: 'Record payment' }).count()) === 0, 30000);
  assert.equal((await api('GET', `/invoices/${toPay.id}`)).data.balanceDuePaise, 0);
  assert.equal(await page.getByRole('button', { name: 'Cancel invoice' }).count(), 0, 'a paid bill offers no cancel');
  const refused = await api('POST', `/invoices/${toPay.id}/cancel`, { reason: 'Wrong price' });
  assert.equal(refused.status, 409, 'the cloud refuses to cancel a paid bill');
  await page.getByRole('button', { name: '← All invoices' }).click();

  // Cancel another from the list's menu, with a reason.
  await page.getByRole('heading', { name: 'All Invoices' }).waitFor();
  const row = rows.filter({ hasText: toCancel.invoiceNumber });
  await row.getByRole('button', { name: 'More actions' }).click();
  await row.getByRole('menuitem', { name: 'Cancel invoice' }).click();
  const ask = page.getByRole('dialog', { name: 'Cancel invoice' });
  await ask.getByLabel('Why is it being cancelled?').fill('Duplicate bill');
  await ask.getByRole('button', { name: 'Yes, cancel it' }).click();
  await until('the bill cancelled', async () => (await api('GET', `/invoices/${toCancel.id}`)).data.status === 'CANCELLED', 20000);
  await row.getByText('Cancelled').waitFor({ timeout: 15000 });
  const paidRow = rows.filter({ hasText: toPay.invoiceNumber });
  await paidRow.getByRole('button', { name: 'More actions' }).click();
  assert.equal(await paidRow.getByRole('menuitem', { name: 'Cancel invoice' }).count(), 0, 'no cancel in the paid bill\'s menu');
  await page.keyboard.press('Escape');

  // The shown rows as CSV.
  const download = page.waitForEvent('download', { timeout: 20000 });
  await page.getByRole('button', { name: 'Export' }).click();
  const file = await download;
  assert.match(file.suggestedFilename(), /^invoices-\d{4}-\d{2}-\d{2}\.csv$/);
  const text = await readFile(await file.path(), 'utf8');
  assert.equal(text.charCodeAt(0), 0xfeff, 'the file starts with a byte-order mark');
  const lines = text.slice(1).split('\r\n');
  assert.equal(lines[0], '"Invoice","Date","Customer","GSTIN","Amount","Balance due","Due date","Status"');
  assert.equal(lines.length - 1, numbers.length);
  assert.ok(lines.some((l) => l.startsWith(`"${toCancel.invoiceNumber}"`) && l.endsWith('"Cancelled"')), 'the cancelled bill is in the file');
  await page.close();
});
