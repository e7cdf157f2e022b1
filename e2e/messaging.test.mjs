// Messaging in Chromium against the stand-in cloud: the shop's own WhatsApp wording saved on the
// stand-in is what a customer's overdue bill, opened from their party page, goes out with; on the
// payment reminders screen, with no channel connected, "Send on my WhatsApp" asks the stand-in for a
// fresh address and opens it. Nothing leaves the machine: every address off loopback is refused and
// window.open is recorded instead of followed. Screenshots at 1440 x 900 and 1024 x 600.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, loopbackOnlyRecordingOpens, screenshotsAtSizes, until } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/messagingFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'messaging' });
  browser = await launchBrowser();
  await loopbackOnlyRecordingOpens(browser.context);
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

/** The India day some days from today, "YYYY-MM-DD". */
const indiaDay = (days) => new Date(Date.now() + 19_800_000 + days * 86_400_000).toISOString().slice(0, 10);
const amount = (paise) => (paise / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const opened = (page) => page.evaluate(() => window.__opened.slice());

test('an overdue bill from the party page goes on WhatsApp in the shop\'s own words; a reminder opens a fresh address', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const wording = 'Namaste {party}, bill {invoice_no} of Rs {amount} from {shop} is still open. See it here: {link}';
  await call('PUT', '/messaging/templates/invoice/whatsapp', { body: wording });
  const customer = await call('POST', '/contacts', { displayName: 'Meena Shah', type: 'CUSTOMER', phone: '098250 11223', stateCode: '24' });
  const draft = await call('POST', '/invoices', {
    contactId: customer.id, invoiceDate: indiaDay(-25), dueDate: indiaDay(-10),
    lines: [{ productId: 'pr_ghee', quantity: '1', unitPricePaise: 45000 }],
  });
  const bill = await call('POST', `/invoices/${draft.id}/issue`, {});
  assert.ok(bill.balanceDuePaise > 0, 'the bill still owes');
  const shop = await call('GET', '/businesses/biz_ganesh');

  const page = await signIn();
  const asked = [];
  page.on('request', (r) => { if (r.url().includes('/messaging/')) asked.push(`${r.method()} ${new URL(r.url()).pathname.replace(/^.*\/api\/v1/, '')}`); });
  await page.getByRole('button', { name: 'Customers', exact: true }).click({ timeout: 30000 });
  await page.locator('tr', { hasText: 'Meena Shah' }).first().click({ timeout: 30000 });
  const history = page.getByRole('region', { name: 'History' });
  const row = history.locator('tr', { hasText: bill.invoiceNumber });
  await row.waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'messaging-party-page');
  await row.click();

  const card = page.getByTestId('print-share-card');
  await card.waitFor({ timeout: 30000 });
  await card.getByRole('button', { name: 'WhatsApp', exact: true }).click();
  const first = await until('WhatsApp opened for the bill', async () => (await opened(page)).at(0));
  const url = new URL(first);
  assert.equal(`${url.origin}${url.pathname}`, 'https://wa.me/919825011223');
  const lines = url.searchParams.get('text').split('\n');
  const link = /(\S+\/share\/[A-Za-z0-9_-]+)/.exec(lines[0])?.[1];
  assert.ok(link, `the message carries the bill's link: ${lines[0]}`);
  const shopName = shop.tradeName || shop.legalName;
  assert.equal(lines[0], `Namaste Meena Shah, bill ${bill.invoiceNumber} of Rs ${amount(bill.totalPaise)} from ${shopName} is still open. See it here: ${link}`);
  assert.equal(lines.at(-1), 'Powered by Quorvel · Morvanta');
  assert.ok(asked.includes('GET /messaging/templates'), `the wording was read from the cloud: ${asked.join(', ')}`);
  await card.getByRole('link', { name: 'Open WhatsApp with this message' }).scrollIntoViewIfNeeded();
  await screenshotsAtSizes(page, 'messaging-bill-whatsapp');

  // The reminders screen: the stand-in has no channel, so each party is sent from the user's own WhatsApp.
  await page.getByRole('button', { name: 'Reminders', exact: true }).click();
  const remind = page.getByRole('region', { name: 'Remind all dues' });
  const party = remind.locator('.remind-party', { hasText: 'Meena Shah' });
  await party.waitFor({ timeout: 30000 });
  assert.equal(await remind.getByRole('checkbox').count(), 0, 'no channel: nothing to tick');
  await screenshotsAtSizes(page, 'messaging-remind-all');
  await party.getByRole('button', { name: 'Send on my WhatsApp' }).click();
  const second = await until('WhatsApp opened for the reminder', async () => (await opened(page)).at(1));
  const fresh = await call('POST', '/messaging/remind-all/link', { contactId: customer.id });
  assert.equal(second, fresh.waLink);
  const reminder = new URL(second);
  assert.equal(`${reminder.origin}${reminder.pathname}`, 'https://wa.me/919825011223');
  assert.equal(reminder.searchParams.get('text'), `Hi Meena Shah, ₹${amount(bill.balanceDuePaise)} is past its due date.`);
  assert.ok(asked.includes('POST /messaging/remind-all/link'), `a fresh address was asked for: ${asked.join(', ')}`);
});
