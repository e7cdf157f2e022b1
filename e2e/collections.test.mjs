// The collection desk in Chromium against the stand-in cloud: a customer whose bill went past its
// due date ten days ago is listed under Money to collect with the amount and the WhatsApp reminder
// written out; the TDS / TCS tab's quarterly TCS return saves the CSV the department's utility
// takes, byte for byte. Screenshots at 1440 x 900 and 1024 x 600. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/collectionFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'collections' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

/** The India day some days from today, "YYYY-MM-DD". */
const indiaDay = (days) => new Date(Date.now() + 19_800_000 + days * 86_400_000).toISOString().slice(0, 10);
const rupees = (paise) => `₹${(paise / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;
const csvRupees = (paise) => `${Math.floor(paise / 100)}.${String(paise % 100).padStart(2, '0')}`;

test('a bill ten days past due is listed to collect with its reminder, and the TCS return saves its CSV', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const customer = await call('POST', '/contacts', { displayName: 'Dinesh Bhatia', type: 'CUSTOMER', phone: '9812345670', stateCode: '24' });
  const draft = await call('POST', '/invoices', {
    contactId: customer.id, invoiceDate: indiaDay(-20), dueDate: indiaDay(-10),
    lines: [{ productId: 'pr_ghee', quantity: '1', unitPricePaise: 45000 }],
  });
  const bill = await call('POST', `/invoices/${draft.id}/issue`, {});
  assert.ok(bill.balanceDuePaise > 0, 'the bill still owes');

  // A bill of this quarter with TCS on it, for the return.
  const buyer = await call('POST', '/contacts', { displayName: 'Sharma Metals', type: 'CUSTOMER', gstin: '24AACFS7712J1Z6' });
  const tcsDraft = await call('POST', '/invoices', {
    contactId: buyer.id, invoiceDate: indiaDay(0), tcsRateBps: 100, tcsSection: '206C(1)',
    lines: [{ productId: 'pr_ghee', quantity: '2', unitPricePaise: 500000 }],
  });
  await call('POST', `/invoices/${tcsDraft.id}/issue`, {});

  const page = await signIn();
  await page.getByRole('button', { name: 'Collection', exact: true }).click({ timeout: 30000 });
  await page.getByRole('heading', { level: 1, name: 'Udhaar collection' }).waitFor({ timeout: 30000 });
  const row = page.getByTestId('collect-row').filter({ hasText: 'Dinesh Bhatia' });
  await row.waitFor({ timeout: 30000 });
  assert.match(await row.textContent(), new RegExp(rupees(bill.balanceDuePaise).replace(/[.₹]/g, '\\$&')));
  const reminder = await row.getByTestId('reminder-text').textContent();
  assert.ok(reminder.startsWith(`Dear Dinesh Bhatia, this is a gentle reminder that ${rupees(bill.balanceDuePaise)} is pending. Please pay at your convenience. Thank you — `),
    reminder);
  assert.equal(await row.getByRole('button', { name: 'Send reminder' }).isDisabled(), false);
  await page.getByRole('region', { name: 'Automatic reminders' }).getByText('Nothing will be sent yet.').waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'collections-desk');

  // The TCS return of this quarter, saved as the file the department's utility reads.
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.getByRole('button', { name: 'Tax at source' }).click();
  await page.getByRole('button', { name: 'TCS return (27EQ)' }).click();
  await page.getByTestId('tcs-row').filter({ hasText: 'Sharma Metals' }).waitFor({ timeout: 30000 });
  const period = await page.getByLabel('Quarter').inputValue();
  const reply = await call('GET', `/accounting/tcs-return?period=${period}`);
  await screenshotsAtSizes(page, 'collections-tcs-return');
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'CSV' }).click()]);
  assert.equal(download.suggestedFilename(), `tcs-return-27EQ-${period}.csv`);
  const bytes = readFileSync(await download.path(), 'utf8');
  const quoted = (cells) => cells.map((c) => `"${String(c).replace(/"/g, '""')}"`).join(',');
  const want = '\uFEFF' + [
    quoted(['Collection date', 'Buyer', 'PAN', 'Section', 'Bill no.', 'Amount of bill (Rs)', 'TCS collected (Rs)', 'TCS to be paid by']),
    ...reply.rows.map((r) => quoted([r.date, r.partyName, r.pan ?? 'PAN NOT GIVEN', r.section, r.reference ?? '', csvRupees(r.grossPaise), csvRupees(r.tcsPaise), r.depositDueOn])),
    quoted(['Total', '', '', '', '', csvRupees(reply.totals.grossPaise), csvRupees(reply.totals.tcsPaise), '']),
  ].join('\r\n');
  assert.equal(bytes, want);
  assert.ok(bytes.includes('"Sharma Metals","AACFS7712J","206C(1)"'), bytes);
  await page.close();
});
