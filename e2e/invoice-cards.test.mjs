// The cards beside one bill in Chromium against the stand-in cloud on a free port: an issued bill
// that still owes offers online collection and a payment link is made (recorded by the stand-in,
// on its loopback address); a bill whose trade fields carry a ready day shows the ready-for-pickup
// message word for word. Screenshots at 1440 x 900 and 1024 x 600.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { LOOK_SIZES, screenshot, screenshotsAtSizes, until } from './lib.mjs';
import { checkedApi, openCounter, startBuiltStand } from './counterFlow.mjs';

const PIN = '3917';
const OWNER = 'ramesh@ganesh-kirana.example';
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
let stand;
before(async () => { stand = await startBuiltStand(PIN); });
after(async () => { await stand?.stop(); });

// A day some days from today in India, as the bill keeps it and as the message writes it.
function dayAhead(days) {
  const d = new Date(Date.now() + 19_800_000 + days * 86_400_000);
  return { iso: d.toISOString().slice(0, 10), text: `${d.getUTCDate()} ${MONTHS[d.getUTCMonth()]} ${d.getUTCFullYear()}` };
}

test('an issued bill that owes makes a payment link, and its ready day gives the pickup message', { timeout: 300000 }, async () => {
  const { cloud, web, browser } = stand;
  const { accessToken: token } = await cloud.login(OWNER);
  const api = checkedApi(cloud, token);
  const ready = dayAhead(10);
  const made = await api('POST', '/invoices', { contactId: 'ct_mehta', tradeFields: { readyOn: ready.iso },
    lines: [{ productId: 'pr_ghee', quantity: '1', unitPricePaise: 10000 }] });
  const bill = await api('POST', `/invoices/${made.id}/issue`, {});
  assert.ok(bill.balanceDuePaise > 0 && bill.balanceDuePaise < 100_000, `a small balance: ${bill.balanceDuePaise}`);
  const balance = `₹${(bill.balanceDuePaise / 100).toFixed(2)}`;

  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await openCounter(page, { cloud, url: web.url, email: OWNER, pin: PIN, staff: 'Ramesh' });
  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: 'Bill history' }).click();
  await page.getByRole('heading', { name: 'All Invoices' }).waitFor({ timeout: 15000 });
  await page.getByLabel('Search invoices…').fill(bill.invoiceNumber);
  await page.getByTestId('invoice-row').filter({ hasText: bill.invoiceNumber }).click({ timeout: 30000 });
  await page.getByRole('heading', { name: bill.invoiceNumber }).waitFor({ timeout: 15000 });

  const message = page.getByTestId('ready-message');
  await message.waitFor({ timeout: 20000 });
  assert.equal(await message.textContent(),
    `Namaste Mehta Caterers, your order ${bill.invoiceNumber} will be ready on ${ready.text}. Balance to pay: ${balance}. Thank you — Shree Ganesh Kirana`);

  const collect = page.getByRole('region', { name: 'Collect online' });
  await collect.getByRole('button', { name: 'Make a payment link' }).click({ timeout: 20000 });
  const shown = collect.getByTestId('pay-link');
  await until('the link shown', async () => /^http:\/\/127\.0\.0\.1:\d+\/pay\//.test(await shown.inputValue().catch(() => '')), 20000);
  const kept = (await api('GET', `/payment-links/invoices/${bill.id}`)).link;
  assert.equal(kept.url, await shown.inputValue());
  assert.equal(kept.amountPaise, bill.balanceDuePaise);
  assert.equal(kept.status, 'ACTIVE');

  // The customer's phone is on the customer kept on this computer: WhatsApp can be opened.
  assert.equal(await collect.getByRole('button', { name: 'Send on WhatsApp' }).isDisabled(), false);
  await collect.scrollIntoViewIfNeeded();
  await screenshotsAtSizes(page, 'invoice-cards');
  for (const size of LOOK_SIZES) {
    await page.setViewportSize(size);
    await page.getByRole('region', { name: 'Tell the customer' }).evaluate((el) => el.scrollIntoView({ block: 'end' }));
    await screenshot(page, `invoice-cards-ready-${size.width}x${size.height}`);
  }
  await page.close();
});
