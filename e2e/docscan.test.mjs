// Scanning in Chromium against the stand-in cloud: a photographed bill with 8 rows is outlined on
// the paper's corners, straightened and read on this computer row by row, passes the quality gate
// and goes up as text; the draft has its 8 rows and amounts, the supplier is matched by GSTIN and the
// purchase form opens with the 8 lines. A blank page fails the gate and the picture is uploaded
// instead. Twelve pictures and an 11 MiB file are refused before anything is sent. Talks only to
// 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshot } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';
import { BILL_ROWS, BILL_SUPPLIER, billPhoto, paperCorners } from './billPhoto.mjs';

let cloud; let web; let browser; let page; let session; const sent = [];
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/docscanFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'docscan' });
  browser = await launchBrowser();
  session = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  page = await session.signIn();
  page.on('request', (r) => { if (r.url().includes('/doc-scan/extract')) sent.push(new URL(r.url()).pathname.replace(/^.*\/doc-scan/, '')); });
  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: 'Scan' }).click({ timeout: 30000 });
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

const drop = () => page.getByTestId('scan-drop');
const input = () => page.getByTestId('scan-input');
const jpeg = (name, buffer) => ({ name, mimeType: 'image/jpeg', buffer });
const CORNERS = ['Top-left corner', 'Top-right corner', 'Bottom-right corner', 'Bottom-left corner'];
/** The outline's corners as the handles speak them ("10%, 7%"), in percent. */
const outlineNow = () => Promise.all(CORNERS.map(async (name) => {
  const [x, y] = (await page.getByRole('slider', { name, exact: true }).getAttribute('aria-valuetext')).split(',').map((v) => parseFloat(v));
  return { x, y };
}));

test('scanning waits for the consent, then takes files', { timeout: 120000 }, async () => {
  await drop().getByText('Turn on scanning to upload').waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: 'Turn on scanning', exact: true }).click();
  const text = page.getByTestId('ai-notice-text');
  await text.evaluate((el) => { el.scrollTop = el.scrollHeight; el.dispatchEvent(new Event('scroll')); });
  await page.getByRole('button', { name: 'Agree' }).click();
  await drop().getByText('Drop a document, or click to upload').waitFor({ timeout: 20000 });
});

test('a photographed bill is read on this computer into an 8-row draft for the purchase form', { timeout: 120000 }, async () => {
  sent.length = 0;
  await input().setInputFiles(jpeg('bill.jpg', await billPhoto()));
  await page.getByRole('heading', { name: 'Mark the corners of the page' }).waitFor({ timeout: 15000 });
  await page.getByText('The outline is a guess.', { exact: false }).waitFor({ timeout: 15000 });
  // Saved on the page that was found, not on the inset guess (6 % in from every side): each corner
  // within a point and a half of the paper's own.
  const outline = await outlineNow();
  paperCorners().forEach((p, i) => assert.ok(Math.abs(outline[i].x - p.x * 100) <= 1.5 && Math.abs(outline[i].y - p.y * 100) <= 1.5,
    `${CORNERS[i]} at ${JSON.stringify(outline[i])}, the paper's at ${(p.x * 100).toFixed(1)} %, ${(p.y * 100).toFixed(1)} %`));
  await page.getByRole('button', { name: 'Save' }).click();
  const found = page.getByTestId('scan-text');
  await found.waitFor({ timeout: 30000 });
  // Every printed row is read as its six cells: no grain between the columns read as marks that
  // join or split them.
  const text = await found.textContent();
  assert.match(text, /Basmati Rice/);
  const lines = text.split('\n');
  for (const row of BILL_ROWS) {
    const line = lines.find((l) => l.startsWith(row[0]));
    assert.equal(line?.split(/ {2,}/).length, 6, `the row of ${row[0]} reads ${JSON.stringify(line)}`);
  }
  await page.getByRole('button', { name: 'Continue' }).click();
  await page.getByTestId('scan-draft').waitFor({ timeout: 20000 });
  assert.equal(await page.getByTestId('scan-where').textContent(), 'Read on this computer');
  assert.deepEqual(sent, ['/extract-text']);
  assert.equal(await page.getByTestId('scan-row').count(), 8);

  await page.getByRole('button', { name: 'Check it and save' }).click();
  const route = await page.evaluate(() => window.handedOver);
  assert.equal(route.name, 'newPurchaseBill');
  assert.equal(route.scanV2, true);
  assert.deepEqual(route.draft.lines.map((l) => l.lineTotalPaise), BILL_ROWS.map((r) => Math.round(Number(r[5]) * 100)));
  assert.equal(route.draft.supplier.gstin, BILL_SUPPLIER.gstin);
  const contacts = await session.call('GET', '/contacts?type=VENDOR&limit=100');
  const match = await page.evaluate(([c, r]) => window.supplierOf(c, r), [contacts.items ?? contacts, route]);
  assert.deepEqual(match, { id: 'ct_shah', by: 'gstin' });

  // The purchase form takes the draft: its 8 lines, the supplier matched, and nothing saved.
  await page.getByTestId('scan-summary').getByText('8 rows read from the bill').waitFor({ timeout: 20000 });
  assert.equal(await page.getByTestId('purchase-line').count(), 8);
  const descriptions = await page.getByTestId('purchase-line').getByLabel('Description').evaluateAll((els) => els.map((e) => e.value));
  BILL_ROWS.forEach((row, i) => assert.match(descriptions[i], new RegExp(row[0].split(' ')[0])));
  await page.getByText('Matched to your supplier by GSTIN.').waitFor({ timeout: 20000 });
  await screenshot(page, 'docscan-draft');
  await page.getByRole('button', { name: 'Cancel', exact: true }).first().click();
  await drop().waitFor({ timeout: 10000 });
});

test('a blank page fails the gate and the picture goes up instead', { timeout: 150000 }, async () => {
  sent.length = 0;
  await input().setInputFiles(jpeg('blank.jpg', await billPhoto({ blank: true })));
  await page.getByRole('button', { name: 'Save' }).click({ timeout: 15000 });
  // Grain on the paper may be read as a stray mark or two; the reading stays far below the gate.
  await page.getByText('No text was found on this page.').or(page.getByTestId('scan-text')).waitFor({ timeout: 30000 });
  await page.getByRole('button', { name: 'Continue' }).click();
  // The stand-in's reader takes many seconds over a grainy page, more on a busy machine.
  await page.getByTestId('scan-where').filter({ hasText: 'Read online' }).waitFor({ timeout: 100000 });
  assert.deepEqual(sent, ['/extract']);
  await page.getByText('Nothing could be read').waitFor();
});

test('twelve pictures and an 11 MiB file are refused before anything is sent', { timeout: 120000 }, async () => {
  sent.length = 0;
  const tiny = Buffer.from('ffd8ffe000104a46494600010100000100010000ffd9', 'hex');
  await input().setInputFiles(Array.from({ length: 12 }, (_, i) => jpeg(`p${i}.jpg`, tiny)));
  await page.getByTestId('scan-error').filter({ hasText: 'A bill can have at most 10 pages. Choose fewer pictures.' }).waitFor({ timeout: 10000 });
  const big = Buffer.alloc(11 * 1024 * 1024, 32);
  big.write('%PDF-1.4\n');
  await input().setInputFiles({ name: 'big.pdf', mimeType: 'application/pdf', buffer: big });
  await page.getByTestId('scan-error').filter({ hasText: 'That file is 11 MB — the limit is 10 MB.' }).waitFor({ timeout: 10000 });
  assert.deepEqual(sent, []);
});
