// The Tally card in Chromium against the stand-in cloud: the masters and two periods of vouchers
// made into one ZIP, which passes `unzip -t` and holds the three XML files byte for byte as the
// cloud sends them, a party named with & and < escaped in them. Then the commission desk of an
// auto-parts shop: a rate saved for a tagged mechanic and his commission from a bill that names
// him. Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/tallyFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'tally' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

const pad = (n) => String(n).padStart(2, '0');
const localDay = (d = new Date()) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

/** The days of this and of last financial year, as the card works them out on the computer's date. */
function years() {
  const d = new Date();
  const y = d.getMonth() + 1 >= 4 ? d.getFullYear() : d.getFullYear() - 1;
  return { fy: { from: `${y}-04-01`, to: localDay(d) }, lastFy: { from: `${y - 1}-04-01`, to: `${y}-03-31` } };
}

async function rawFile(token, query) {
  const res = await fetch(`${cloud.apiBase}/accounting/tally-export?${query}`, { headers: { Authorization: `Bearer ${token}` } });
  assert.equal(res.status, 200, query);
  assert.match(res.headers.get('content-type') ?? '', /^application\/xml/);
  return Buffer.from(await res.arrayBuffer());
}

test('three Tally files made into one ZIP that holds them as the cloud sent them', { timeout: 180000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const party = await call('POST', '/contacts', { displayName: 'Shah & Sons <Tools>', type: 'CUSTOMER', stateCode: '24' });
  const bill = await call('POST', '/invoices', { contactId: party.id, lines: [{ productId: 'pr_sugar', quantity: '2' }] });
  await call('POST', `/invoices/${bill.id}/issue`, {});

  const page = await signIn();
  await page.getByRole('button', { name: 'Tally' }).click({ timeout: 30000 });
  await page.getByText('Send to Tally').waitFor({ timeout: 30000 });
  await page.getByRole('button', { name: 'Last financial year' }).click();
  assert.equal(await page.getByRole('button', { name: 'Last financial year' }).getAttribute('aria-pressed'), 'true');
  await page.getByText('3 files, sent together as one ZIP').waitFor();
  await page.getByRole('button', { name: 'Make 3 files in one' }).click();
  const name = `tally-export-${localDay()}.zip`;
  await page.getByText(name, { exact: true }).waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'tally-export');

  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 20000 }), page.getByRole('button', { name: 'Save to this computer' }).click()]);
  assert.equal(download.suggestedFilename(), name);
  const zip = await download.path();
  execFileSync('unzip', ['-tq', zip]);  // throws when the archive does not test clean

  // The cloud's own files, asked for directly with the same session.
  const { accessToken } = await cloud.login(cloud.users.find((u) => u.role === 'owner' && u.shop === 'biz_ganesh').email);
  const { fy, lastFy } = years();
  const expected = [
    ['tally-masters.xml', await rawFile(accessToken, 'part=masters')],
    [`tally-vouchers-${fy.from}_to_${fy.to}.xml`, await rawFile(accessToken, `part=vouchers&from=${fy.from}&to=${fy.to}`)],
    [`tally-vouchers-${lastFy.from}_to_${lastFy.to}.xml`, await rawFile(accessToken, `part=vouchers&from=${lastFy.from}&to=${lastFy.to}`)],
  ];
  const listed = execFileSync('unzip', ['-Z1', zip], { encoding: 'utf8' }).trim().split('\n');
  assert.deepEqual(listed, expected.map(([n]) => n));
  for (const [entry, bytes] of expected) {
    const inside = execFileSync('unzip', ['-p', zip, entry], { maxBuffer: 64 * 1024 * 1024 });
    assert.ok(inside.equals(bytes), `${entry} is the file as the cloud sent it`);
  }
  const masters = expected[0][1].toString('utf8');
  assert.ok(masters.includes('Shah &amp; Sons &lt;Tools&gt;'), 'the party name is escaped');
  assert.ok(expected[1][1].toString('utf8').includes('<PARTYLEDGERNAME>Shah &amp; Sons &lt;Tools&gt;</PARTYLEDGERNAME>'));
  assert.ok(readFileSync(zip).length > 0);
});

test('the commission desk of an auto-parts shop: a rate for a mechanic and what his bills earn', { timeout: 180000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_singhauto');
  const raju = await call('POST', '/contacts', { displayName: 'Raju Motor Works', type: 'CUSTOMER', stateCode: '24', tags: ['mechanic'] });
  const buyer = await call('POST', '/contacts', { displayName: 'Karan Patel', type: 'CUSTOMER', stateCode: '24' });
  const bill = await call('POST', '/invoices', { contactId: buyer.id, tradeFields: { mechanicContactId: raju.id }, lines: [{ productId: 'pr_sa_oilfilter', quantity: '4' }] });
  const issued = await call('POST', `/invoices/${bill.id}/issue`, {});
  const before = issued.totalPaise - issued.totalTaxPaise;

  const page = await signIn();
  await page.getByRole('button', { name: 'Commission' }).click({ timeout: 30000 });
  const person = page.getByRole('combobox', { name: 'Mechanic' });
  await person.waitFor({ timeout: 30000 });
  await page.getByText('Raju Motor Works').first().waitFor({ state: 'attached', timeout: 30000 });
  await person.selectOption({ label: 'Raju Motor Works' });
  await page.getByLabel('Commission %').fill('2.5');
  await page.getByRole('button', { name: 'Save', exact: true }).click();
  await page.getByText('2.50%').waitFor({ timeout: 20000 });
  const rates = await call('GET', '/auto/mechanic-rates');
  assert.deepEqual(rates.items.map((r) => [r.contactId, r.rateBps]), [[raju.id, 250]]);
  const figures = await call('GET', '/auto/commission');
  assert.equal(figures.items[0].salesPaise, before);
  assert.equal(figures.items[0].commissionPaise, Math.round(before * 250 / 10000));
  await page.getByText('Mechanic leaderboard').waitFor();
  await page.getByRole('button', { name: 'Pay commission' }).waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'commission-desk');
  await page.getByRole('button', { name: 'Pay commission' }).click();
  await page.getByRole('dialog').waitFor();
  await screenshotsAtSizes(page, 'commission-pay');
});
