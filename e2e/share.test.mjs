// Sharing and report files in Chromium against the stand-in cloud: a bill issued at the counter for
// a customer with a phone opens its print and share card; WhatsApp (not connected for the shop)
// opens a WhatsApp address with the customer's number in WhatsApp form and the bill's message; its
// PDF downloads under the bill's number; the shift report is saved as a CSV the cloud makes, checked
// byte for byte. Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Only loopback is
// reached: every other address is refused, and window.open is recorded instead of followed.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { loopbackOnlyRecordingOpens, pdfText, screenshotsAtSizes, until } from './lib.mjs';
import { openCounter, sellTeaForCash, startBuiltStand } from './counterFlow.mjs';

const PIN = '4826';
const OWNER = 'ramesh@ganesh-kirana.example';

let stand; let page;
before(async () => {
  stand = await startBuiltStand(PIN);
  const { context } = stand.browser;
  await loopbackOnlyRecordingOpens(context);
  page = await context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await openCounter(page, { cloud: stand.cloud, url: stand.web.url, email: OWNER, pin: PIN });
});
after(async () => { await stand?.stop(); });

const shiftControl = () => page.locator('[data-shift-control]');
async function shiftDialog(title, field, rupees) {
  await shiftControl().click();
  const dlg = page.getByRole('dialog', { name: title });
  await dlg.getByLabel(field).fill(rupees);
  await dlg.getByLabel(field).press('Enter');
  await dlg.waitFor({ state: 'detached' });
}

test('a bill\'s share card opens WhatsApp for the customer\'s number with the bill\'s text, and its PDF downloads', { timeout: 180000 }, async () => {
  await until('the shift control', async () => (await shiftControl().textContent()) === 'Open shift');
  await shiftDialog('Open shift', 'Cash in the drawer now', '2000');
  await until('the shift recorded', async () => (await shiftControl().textContent()) === 'Close shift');

  await page.locator('.pos-cust-box').click();
  const picker = page.getByRole('dialog', { name: 'Customer' });
  await picker.getByLabel('Find a customer by name or phone').fill('Sunita');
  await picker.getByRole('button', { name: /Sunita Desai/ }).click();
  await page.locator('.pos-cust-name', { hasText: 'Sunita Desai' }).waitFor();

  const saved = await sellTeaForCash(page);
  const billLine = await saved.locator('.sale-bill').textContent();
  const number = /^Bill (.+)$/.exec(billLine ?? '')?.[1];
  assert.ok(number, `the bill has its number: ${billLine}`);
  await saved.getByRole('button', { name: 'Share', exact: true }).click();
  const card = saved.getByTestId('print-share-card');
  await card.waitFor();
  await screenshotsAtSizes(page, 'share-card');

  await card.getByRole('button', { name: 'WhatsApp' }).click();
  const opened = await until('WhatsApp opened', async () => (await page.evaluate(() => window.__opened)).at(0));
  const url = new URL(opened);
  assert.equal(`${url.origin}${url.pathname}`, 'https://wa.me/919925033344');
  const text = url.searchParams.get('text');
  const link = /(\S+\/share\/[A-Za-z0-9_-]+)/.exec(text)?.[1];
  assert.ok(link, `the text carries the share link: ${text}`);
  assert.equal(text, `Namaste Sunita Desai, here is your bill ${number} for ₹140.00 from Shree Ganesh Kirana. View / download: ${link} Thank you!`
    + '\nAssam tea 250 g 1 PCS\nPowered by Quorvel · Morvanta');
  assert.equal(await card.getByRole('link', { name: 'Open WhatsApp with this message' }).getAttribute('href'), opened);
  await card.getByText('Sent & shared').waitFor();
  await screenshotsAtSizes(page, 'share-card-whatsapp');

  const [download] = await Promise.all([page.waitForEvent('download'), card.getByRole('button', { name: 'Download PDF' }).click()]);
  assert.equal(download.suggestedFilename(), `invoice-${number.toLowerCase().replace(/[^a-z0-9-]+/g, '-')}.pdf`);
  const pdf = readFileSync(await download.path());
  assert.equal(pdf.subarray(0, 5).toString(), '%PDF-');
  assert.ok(pdfText(pdf).includes(number));
  await saved.getByRole('button', { name: 'New sale' }).click();
  await saved.waitFor({ state: 'detached' });
});

test('the shift report is saved as the cloud\'s CSV, byte for byte', { timeout: 120000 }, async () => {
  await shiftDialog('Close shift', 'Cash counted in the drawer', '2140');
  const report = page.getByRole('dialog', { name: 'Shift report' });
  await report.waitFor();
  await report.getByRole('button', { name: 'CSV' }).waitFor();
  await screenshotsAtSizes(page, 'share-shift-report-export');
  const [download] = await Promise.all([page.waitForEvent('download'), report.getByRole('button', { name: 'CSV' }).click()]);
  const day = await page.evaluate(() => { const d = new Date(); return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`; });
  assert.equal(download.suggestedFilename(), `morvanta-shift-report-${day}.csv`);
  const bytes = readFileSync(await download.path());
  const subtitle = /^\uFEFF"Shift report"\r\n"([^"]+)"\r\n/.exec(bytes.toString('utf8'))?.[1];
  assert.match(subtitle ?? '', / · /, 'the station and the shift\'s opening time');
  const want = ['\uFEFF"Shift report"', `"${subtitle}"`, '"Entry","Bills","Amount"', '"Sales","1","140.00"', '"Cash","1","140.00"',
    '"Opening cash","","2000.00"', '"Cash taken","","140.00"', '"Cash expected","","2140.00"', '"Cash counted","","2140.00"',
    '"Difference","","0.00"', '"Management figures, not for filing. Ask your CA for the figures you file."', ''].join('\r\n');
  assert.deepEqual(bytes, Buffer.from(want, 'utf8'));
  await report.getByRole('button', { name: 'Done' }).click();
});
