// A cloth shop's exchange in Chromium against the stand-in cloud: a paid bill's M shirt comes back
// and an L shirt goes out from the bill view's exchange dialog. The M is back on the shelf, the L
// is off it, the credit note and the new bill are the cloud's, the money paid moves to the new
// bill, and "Done" opens it. Screenshots of the panel and the dialog at 1440 x 900 and 1024 x 600
// go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

process.env.TZ = 'Asia/Kolkata';

const M = 'pr_lb_tee_m_whi';
const L = 'pr_lb_tee_l_whi';
let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/garmentsExchangeFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'garments-exchange' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a paid shirt is exchanged for another size: stock moves both ways and the new bill opens', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_libas');
  const onHand = async (id) => Number((await call('GET', `/inventory-items/by-product/${id}`)).quantityOnHand);
  const made = await call('POST', '/invoices', { contactId: 'ct_lb_noor', lines: [{ productId: M, quantity: '1' }] });
  const bill = await call('POST', `/invoices/${made.id}/issue`, {});
  const pay = await call('POST', '/payments', { source: 'CASH', amountPaise: bill.totalPaise, contactId: 'ct_lb_noor' });
  await call('POST', `/payments/${pay.id}/allocate`, { allocations: [{ invoiceId: bill.id, amountPaise: bill.totalPaise }] });
  const [m0, l0] = [await onHand(M), await onHand(L)];

  const page = await signIn();
  const watch = watchDesk(page, cloud.apiBase);
  await page.getByRole('button', { name: 'Bill history', exact: true }).click();
  await page.getByRole('heading', { name: 'All Invoices' }).waitFor({ timeout: 30000 });
  await page.getByLabel('Search invoices…').fill(bill.invoiceNumber);
  await page.getByTestId('invoice-row').filter({ hasText: bill.invoiceNumber }).click({ timeout: 30000 });
  await page.getByRole('heading', { name: bill.invoiceNumber }).waitFor({ timeout: 15000 });
  const open = page.getByRole('button', { name: 'Exchange — goods back, new goods out' });
  await open.scrollIntoViewIfNeeded({ timeout: 15000 });
  await screenshotsAtSizes(page, 'garments-exchange-panel');

  await open.click();
  const dialog = page.getByRole('dialog', { name: 'Exchange' });
  await dialog.getByText('Sold 1 · ₹499.00').waitFor({ timeout: 15000 });
  await dialog.getByLabel('Cotton T-shirt, round neck - M / White coming back').fill('1');
  await dialog.getByLabel('Why is it coming back?').selectOption('Size issue');
  await dialog.getByRole('textbox', { name: 'Search items' }).fill('L / White');
  await dialog.getByRole('option', { name: /L \/ White/ }).first().click({ timeout: 15000 });
  await dialog.getByLabel('Cotton T-shirt, round neck - L / White going out').waitFor();
  // Paid in full: the paid part of the shirt back goes to the new one.
  await dialog.getByText('Already paid, moved to the new bill').waitFor();
  // The shop's prices hold their GST: the same price out as back is an even exchange.
  await dialog.getByText('Even exchange — nothing to pay').waitFor({ timeout: 15000 });
  await screenshotsAtSizes(page, 'garments-exchange-dialog');
  await page.setViewportSize({ width: 1024, height: 600 });
  const button = await dialog.getByRole('button', { name: 'Exchange', exact: true }).boundingBox();
  await page.setViewportSize({ width: 1440, height: 900 });
  assert.ok(button, 'the Exchange button is drawn at 1024 x 600');
  await dialog.getByRole('button', { name: 'Exchange', exact: true }).click();

  const done = page.getByRole('dialog', { name: 'Exchange done' });
  await done.waitFor({ timeout: 20000 });
  const text = await done.textContent();
  assert.match(text, /Goods back \(credit note\)CN\/[^ ]+ · ₹499\.00/);
  assert.match(text, /Already paid, moved to the new bill₹499\.00/);
  assert.match(text, /Customer pays now₹0\.00/);
  await screenshotsAtSizes(page, 'garments-exchange-done');
  assert.equal(await onHand(M), m0 + 1, 'the M shirt is back on the shelf');
  assert.equal(await onHand(L), l0 - 1, 'the L shirt went out');

  const notes = await call('GET', `/credit-notes?invoiceId=${bill.id}`);
  assert.equal(notes.items.length, 1);
  assert.equal(notes.items[0].status, 'ISSUED');
  const newNumber = /New bill(\S+) ·/.exec(text)[1];
  await done.getByRole('button', { name: 'Done' }).click();
  await page.getByRole('heading', { name: newNumber }).waitFor({ timeout: 15000 });
  assert.deepEqual(watch.missing, []);
  assert.deepEqual(watch.errors, []);
});
