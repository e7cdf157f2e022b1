// The party page of a customer who is also a supplier, in Chromium against the stand-in cloud:
// the supplier details card, the balance link (shared on the stand-in's own loopback address,
// then stopped) and store credit from a return spent on a later bill from its page. Screenshots
// at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshotsAtSizes } from './lib.mjs';
import { openCounter, startBuiltStand } from './counterFlow.mjs';

const PIN = '6193';
const EMAIL = 'ramesh@ganesh-kirana.example';
let stand; let page; let token; let party; let later; let credit;
const api = async (method, path, body) => {
  const r = await stand.cloud.request(method, path, body, token);
  assert.ok(r.status < 300, `${method} ${path}: ${JSON.stringify(r.body)}`);
  return r.body.data;
};

before(async () => {
  stand = await startBuiltStand(PIN);
  token = (await stand.cloud.login(EMAIL)).accessToken;
  party = await api('POST', '/contacts', {
    displayName: 'Mehta Traders', type: 'BOTH', phone: '9825011133', stateCode: '24', gstin: '24AAACM1234F1Z4', paymentTermsDays: 30,
    billingAddress: { line1: '12 Station Road', city: 'Surat', state: 'Gujarat', pincode: '395003' }, payoutUpiId: 'mehta@okbank', payoutIfsc: 'HDFC0001234',
  });
  // A paid bill of two teas, one brought back and kept as store credit.
  const first = await api('POST', `/invoices/${(await api('POST', '/invoices', { contactId: party.id, lines: [{ productId: 'pr_tea', quantity: '2', unitPricePaise: 10000, gstRateBps: 0 }] })).id}/issue`, {});
  const pay = await api('POST', '/payments', { source: 'CASH', amountPaise: first.totalPaise, contactId: party.id });
  await api('POST', `/payments/${pay.id}/allocate`, { allocations: [{ invoiceId: first.id, amountPaise: first.totalPaise }] });
  const note = await api('POST', '/credit-notes', { originalInvoiceId: first.id, reason: 'Damaged', lines: [{ originalInvoiceLineId: first.lines[0].id ?? 'ln_1', quantity: '1' }] });
  await api('POST', `/credit-notes/${note.id}/issue`, {});
  await api('POST', `/store-credit/credit-notes/${note.id}/keep`, {});
  credit = (await api('GET', `/store-credit/customers/${party.id}`)).balancePaise;
  later = await api('POST', `/invoices/${(await api('POST', '/invoices', { contactId: party.id, lines: [{ productId: 'pr_tea', quantity: '3', unitPricePaise: 10000, gstRateBps: 0 }] })).id}/issue`, {});
  page = await stand.browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await openCounter(page, { cloud: stand.cloud, url: stand.web.url, email: EMAIL, pin: PIN });
});
after(async () => { await stand?.stop(); });

test('supplier details, a balance link shared and stopped, and store credit spent on a later bill', { timeout: 180000 }, async () => {
  assert.ok(credit > 0 && credit < later.balanceDuePaise, 'a credit smaller than the later bill');
  await page.getByRole('button', { name: 'Customers' }).click();
  await page.getByLabel('Search customers').fill('Mehta');
  await page.getByRole('row', { name: /Mehta Traders/ }).first().click();
  await page.getByRole('heading', { name: 'Mehta Traders' }).waitFor({ timeout: 15000 });

  const details = page.getByRole('region', { name: 'Supplier details' });
  await details.getByText('12 Station Road, Surat, Gujarat, 395003').waitFor({ timeout: 15000 });
  await details.getByText('mehta@okbank').waitFor();
  await details.getByText('30 days').waitFor();

  const panel = page.getByRole('region', { name: 'Customer balance link' });
  await panel.getByRole('button', { name: 'Share balance link' }).click();
  const wa = panel.getByRole('link', { name: 'Open WhatsApp' });
  await wa.waitFor({ timeout: 15000 });
  const href = await wa.getAttribute('href');
  const text = decodeURIComponent(href.split('?text=')[1]);
  assert.match(href, /^https:\/\/wa\.me\/919825011133\?text=/);
  assert.match(text, /^Namaste Mehta Traders, see your account with .+ and pay by UPI here: http:\/\/127\.0\.0\.1:\d+\/balance\/\S+$/);
  await screenshotsAtSizes(page, 'party-page-details');
  await panel.getByRole('button', { name: 'Stop old links' }).click();
  await panel.getByText('1 link stopped').waitFor({ timeout: 15000 });

  await page.getByRole('region', { name: 'Store credit' }).getByText('Spend it from the bill').waitFor({ timeout: 15000 });
  await page.getByRole('region', { name: 'History' }).getByRole('row', { name: new RegExp(later.invoiceNumber) }).click();
  const use = page.getByRole('region', { name: 'Store credit' });
  await use.getByRole('button', { name: 'Use store credit' }).click();
  await screenshotsAtSizes(page, 'invoice-store-credit');
  await use.getByRole('button', { name: /^Use ₹/ }).click();
  const due = later.balanceDuePaise - credit;
  // An issued bill shows the cloud's own pages; its head carries what is paid of the total.
  const paid = `Part paid ₹${((later.totalPaise - due) / 100).toFixed(2)} of ₹${(later.totalPaise / 100).toFixed(2)}`;
  await page.locator('.invoice-view .pill').filter({ hasText: paid }).first().waitFor({ timeout: 15000 });
  assert.equal((await api('GET', `/invoices/${later.id}`)).balanceDuePaise, due);
  assert.equal((await api('GET', `/store-credit/customers/${party.id}`)).balancePaise, 0);
  // Nothing left to use: the box goes once the credit is read again.
  await page.getByRole('region', { name: 'Store credit' }).waitFor({ state: 'detached', timeout: 15000 });
});
