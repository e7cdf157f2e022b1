// E-invoice and e-way bill in Chromium against the stand-in cloud in sample mode: a B2B bill above
// ₹50,000 gets its sample IRN (the hash of the seller's GSTIN, "INV", its number and year) and an
// e-way bill, which is cancelled within its 24 hours; on a second bill whose e-way bill is moved
// back past its window the same cancel is refused. The GST periods screen lists this year's periods
// and their due dates. Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';

const SIZES = [{ width: 1440, height: 900 }, { width: 1024, height: 600 }];

let cloud; let web; let browser;
// A screenshot at each size with the part looked at scrolled into sight.
async function shotsShowing(page, locator, name) {
  for (const size of SIZES) {
    await page.setViewportSize(size);
    await locator.scrollIntoViewIfNeeded();
    await screenshotsAtSizes(page, name, [size]);
  }
}
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/einvoiceFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'einvoice' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a B2B bill above ₹50,000 gets a sample IRN and an e-way bill, cancelled in its window and refused after it', { timeout: 180000 }, async () => {
  const owner = cloud.users.find((u) => u.role === 'owner' && u.shop === 'biz_ganesh');
  const { accessToken } = await cloud.login(owner.email);
  const call = async (method, path, body) => {
    const r = await cloud.request(method, path, body, accessToken);
    assert.ok(r.status < 300, `${method} ${path}: ${r.status} ${JSON.stringify(r.body)}`);
    return r.body.data;
  };
  const issue = async (pricePaise) => {
    const draft = await call('POST', '/invoices', { contactId: 'ct_mehta', lines: [{ productId: 'pr_tea', quantity: '1', unitPricePaise: pricePaise, gstRateBps: 0 }] });
    return call('POST', `/invoices/${draft.id}/issue`, {});
  };
  const first = await issue(6_000_000);
  const second = await issue(7_500_000);
  const irn = createHash('sha256').update(`24AAKFG5310M1ZE|INV|${first.invoiceNumber}|${first.fiscalYear}`).digest('hex');

  const page = await browser.context.newPage();
  await page.setViewportSize(SIZES[0]);
  await page.goto(web.url);
  await page.getByLabel('Email or mobile number').fill(owner.email);
  await page.getByLabel('Password', { exact: true }).fill(cloud.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByRole('button', { name: 'E-invoice' }).click();
  await page.getByRole('heading', { name: 'E-Invoice & E-Way Bill' }).waitFor({ timeout: 20000 });
  const rowOf = (bill) => page.getByTestId('einvoice-row').filter({ hasText: bill.invoiceNumber });

  await rowOf(first).getByRole('button', { name: 'See a sample' }).click();
  await page.getByText(`Create a sample IRN for ${first.invoiceNumber}?`).waitFor();
  await page.getByRole('button', { name: 'Show me the sample' }).click();
  await rowOf(first).getByText(`${irn.slice(0, 12)}…`).waitFor({ timeout: 20000 });
  assert.equal(await rowOf(first).locator('.pill').first().textContent(), 'Sample');

  await rowOf(first).getByRole('button', { name: 'Raise' }).click();
  const raise = page.getByRole('region', { name: `Sample e-way bill for ${first.invoiceNumber}` });
  await raise.getByLabel('Distance (km)').fill('120');
  await raise.getByLabel(/^Vehicle number/).fill('gj 01 ab 1234');
  await shotsShowing(page, raise, 'einvoice-raise');
  await raise.getByRole('button', { name: 'Show the sample e-way bill' }).click();
  await raise.waitFor({ state: 'detached', timeout: 20000 });
  await rowOf(first).locator('td').nth(5).getByText(/^[1-9]\d{11}$/).waitFor({ timeout: 20000 });
  const ewbText = await rowOf(first).locator('td').nth(5).textContent();
  const ewb = /^[1-9]\d{11}/.exec(ewbText)?.[0];
  assert.ok(ewb, ewbText);
  assert.match(ewbText, /GJ01AB1234/);
  await screenshotsAtSizes(page, 'einvoice-desk', SIZES);

  await rowOf(first).getByRole('button', { name: 'Cancel', exact: true }).click();
  const cancel = page.getByRole('region', { name: `Cancel e-way bill ${ewb}?` });
  await cancel.getByLabel('Reason').selectOption('2');
  await cancel.getByLabel('Remark').fill('order dropped');
  await cancel.getByRole('button', { name: 'Cancel it' }).click();
  await rowOf(first).getByText(`${ewb} cancelled`).waitFor({ timeout: 20000 });
  const kept = (await call('GET', '/e-invoice')).invoices.find((r) => r.invoiceId === first.id);
  assert.equal(kept.ewayBill.status, 'CANCELLED');
  assert.equal(kept.irn, irn);

  // The second bill's e-way bill is opened for cancelling, then made 25 hours old before the click.
  const other = await call('POST', `/e-way-bill/${second.id}/generate`, { distanceKm: 300, transportMode: 'ROAD', vehicleNumber: 'MH12XY9876' });
  await page.getByRole('button', { name: 'E-invoice' }).click();
  await page.getByRole('button', { name: 'Back to counter' }).click();
  await page.getByRole('button', { name: 'E-invoice' }).click();
  await rowOf(second).getByRole('button', { name: 'Cancel', exact: true }).click({ timeout: 20000 });
  const late = page.getByRole('region', { name: `Cancel e-way bill ${other.ewbNumber}?` });
  await late.getByLabel('Remark').fill('duplicate bill');
  await cloud.control('einvoiceAge', { shopId: 'biz_ganesh', invoiceId: second.id, hours: 25 });
  await late.getByRole('button', { name: 'Cancel it' }).click();
  const refused = page.getByRole('alert').filter({ hasText: 'An e-way bill can be cancelled only within 24 hours of making it.' });
  await refused.waitFor({ timeout: 20000 });
  await shotsShowing(page, refused, 'einvoice-cancel-refused');
  const still = (await call('GET', '/e-invoice')).invoices.find((r) => r.invoiceId === second.id);
  assert.equal(still.ewayBill.status, 'ACTIVE');

  await page.getByRole('button', { name: 'GST periods' }).click();
  await page.getByRole('heading', { name: 'GST periods' }).waitFor({ timeout: 20000 });
  assert.ok(await page.getByTestId('gst-period-row').count() >= 1);
  await screenshotsAtSizes(page, 'gst-periods', SIZES);
  await page.close();
});
