// The contractor desk's money in Chromium against the stand-in cloud, as a shop owner: an advance
// taken on the project page gets its receipt voucher with the GST inside it; two RA bills are made
// and issued; today's index on a new RA bill adds its price escalation line; the advance recovered on RA bill 1 is put against its bill once from its page; the
// finished project's overdue retention is released bill by bill on the retention card, a release
// above what the chosen bill holds being refused on screen; every amount equals this test's own
// hand calculation. Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { LOOK_SIZES, ROOT, freePort, launchBrowser, screenshot, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const SHOP = 'biz_ganesh';
const money = (paise) => `₹${(paise / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

// By hand. The advance Rs 59,000 holds GST 18 % inside: 59,000 x 18 / 118 = Rs 9,000.
const ADVANCE = 5_900_000;
const ADVANCE_GST = 900_000;
// RA bill 1: 100 sq m of plaster at Rs 250.50 = Rs 25,050; GST Rs 4,509; bill Rs 29,559; retention
// 10 % Rs 2,955.90; Rs 5,000 of the advance recovered: net Rs 21,603.10.
const GROSS_1 = 2_505_000 + 450_900;
const RETENTION_1 = 295_590;
const RECOVERED_1 = 500_000;
const NET_1 = GROSS_1 - RETENTION_1 - RECOVERED_1;
// RA bill 2: 60.5 sq m more = Rs 15,155.25; GST Rs 2,727.945, so Rs 2,727.95; Rs 17,883.20, which
// the bill rounds to Rs 17,883; retention 10 % of Rs 17,883.20 is Rs 1,788.32; net Rs 16,094.68.
const RETENTION_2 = Math.round((1_515_525 + 272_795) / 10);
const GROSS_2 = 1_788_300;
const NET_2 = GROSS_2 - RETENTION_2;

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/projectsFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'projects-retention' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

async function lookAt(page, name, part) {
  for (const size of LOOK_SIZES) {
    await page.setViewportSize(size);
    await part.evaluate((e) => e.scrollIntoView());
    await screenshot(page, `${name}-${size.width}x${size.height}`);
  }
  await page.setViewportSize(LOOK_SIZES[0]);
}

test('an advance with its GST, put against RA bill 1 once, and retention released on a finished project, to the paisa', { timeout: 300000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, SHOP);
  const made = await call('POST', '/contract-projects', {
    contactId: 'ct_mehta', name: 'Shiv Nagar school', contractValuePaise: 10_000_000, startOn: '2026-01-05', retentionBps: 1000,
    retentionBase: 'GROSS', retentionSlabs: [], retentionDueOn: '2026-01-31', emdPaise: 0, securityDepositPaise: 0, bankGuaranteePaise: 0,
  });
  const withBoq = await call('PUT', `/contract-projects/${made.id}/boq`, { lines: [{ description: 'Plaster 12 mm', unit: 'SQM', contractQty: '500', ratePaise: 25050 }] });
  const line = withBoq.boq[0].id;

  const page = await signIn();
  const { missing, errors } = watchDesk(page, cloud.apiBase);
  page.on('dialog', (d) => { void d.dismiss(); });
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });
  await page.locator('[data-desk="projects"]').click();
  await page.locator(`[data-project="${made.code}"]`).click();
  await page.getByRole('heading', { name: made.name, level: 1 }).waitFor();

  // The advance and its receipt voucher.
  await page.locator('[name="advance-amount"]').fill('59000');
  await page.getByRole('button', { name: 'Take advance' }).click();
  await until('the advance shows', async () => (await page.locator('[data-figure="advance-gst"]').count()) && (await page.locator('[data-figure="advance-gst"]').innerText()) === money(ADVANCE_GST) || null);
  assert.equal(await page.locator('[data-figure="advance-received"]').innerText(), money(ADVANCE));
  const taken = (await call('GET', `/contract-projects/${made.id}`)).advances[0];
  assert.equal(taken.voucher.taxPaise, ADVANCE_GST);
  await page.locator(`[data-advance="${taken.voucher.number}"]`).getByText(`GST ${money(ADVANCE_GST)}`).waitFor();
  await page.getByRole('button', { name: 'Receipt voucher (PDF)' }).waitFor();

  // Two RA bills, made and issued.
  const bills = [];
  for (const [qty, recovered] of [['100', RECOVERED_1], ['160.5', 0]]) {
    const body = { measuredOn: '2026-02-14', lines: [{ boqLineId: line, cumulativeQty: qty }] };
    if (recovered) body.advanceRecoveredPaise = recovered;
    const ra = await call('POST', `/contract-projects/${made.id}/ra-bills`, body);
    const { invoiceId } = await call('POST', `/contract-ra-bills/${ra.id}/invoice`, {});
    await call('POST', `/invoices/${invoiceId}/issue`, {});
    bills.push({ ra, invoiceId });
  }
  assert.deepEqual(await Promise.all(bills.map(async (b) => (await call('GET', `/invoices/${b.invoiceId}`)).totalPaise)), [GROSS_1, GROSS_2]);

  // Today's labour index on a new RA bill adds the escalation as its line: 39.5 sq m more is
  // Rs 9,894.75, 80 % of it moves with labour from 100 to 110: Rs 791.58. Not saved.
  await call('PUT', `/contract-projects/${made.id}/escalation`, { formula: { kind: 'INDEX', fixedBps: 2000, parts: [{ name: 'Labour', shareBps: 8000, baseIndex: '100' }] } });
  await page.getByRole('button', { name: '+ New RA bill' }).click();
  await page.getByLabel('Quantity to date, line 1').fill('200');
  await page.getByLabel('Index now: Labour').fill('110');
  await until('the escalation line', async () => (await page.locator('[data-figure="escalation"]').count()) && (await page.locator('[data-figure="escalation"]').innerText()) === money(79_158) || null);
  await page.getByText('Price escalation (a line of this bill)').waitFor();
  await lookAt(page, 'projects-ra-escalation', page.locator('.ra-escalation'));
  await page.getByRole('button', { name: 'Not now' }).click();
  await page.getByRole('heading', { name: made.name, level: 1 }).waitFor();

  // RA bill 1's advance against its bill, once.
  await page.locator('[data-desk="raBills"]').click();
  await page.getByRole('heading', { name: 'RA bills', level: 1 }).waitFor();
  await page.getByText('RA-1', { exact: true }).click();
  const put = page.getByRole('button', { name: 'Put the advance against the bill' });
  await put.click();
  await until('the advance is against the bill', async () => (await put.getAttribute('title')) === 'The advance recovered on this bill is already against it.' || null);
  assert.equal(await put.isDisabled(), true);
  await page.getByText(money(GROSS_1 - RECOVERED_1), { exact: true }).waitFor();
  assert.equal((await call('GET', `/invoices/${bills[0].invoiceId}`)).balanceDuePaise, GROSS_1 - RECOVERED_1);
  await lookAt(page, 'projects-ra-advance', page.locator('[data-billed-figures]'));

  // The work is finished; the retention, due in January, is overdue.
  await page.getByRole('button', { name: '← The project' }).click();
  await page.getByRole('button', { name: 'Mark completed' }).click();
  await page.getByText('Completed', { exact: true }).first().waitFor();
  await page.getByText('This retention is overdue: ask the client to release it.').waitFor();
  assert.equal(await page.locator('[data-figure="retention-still-held"]').innerText(), money(RETENTION_1 + RETENTION_2));
  assert.equal(await page.locator('[data-figure="payable-now"]').innerText(), money(NET_1 + NET_2));

  await page.getByRole('button', { name: 'Release retention' }).click();
  await page.locator('[name="release-bill"]').selectOption({ label: `RA-1 — ${money(RETENTION_1)} held` });
  await page.locator('[name="release-amount"]').fill(String((RETENTION_1 + 1) / 100));
  await page.getByText(`More than the retention held (${money(RETENTION_1)})`).waitFor();
  assert.equal(await page.getByRole('button', { name: 'Record release' }).isDisabled(), true);
  await page.locator('[name="release-amount"]').fill(String(RETENTION_1 / 100));
  await lookAt(page, 'projects-retention', page.locator('.retention-release'));
  await page.getByRole('button', { name: 'Record release' }).click();
  await until('RA-1 is released', async () => (await page.locator('[data-figure="retention-still-held"]').innerText()) === money(RETENTION_2) || null);
  await page.getByRole('button', { name: 'Release retention' }).click();
  await page.locator('[name="release-amount"]').fill(String(RETENTION_2 / 100));
  await page.getByRole('button', { name: 'Record release' }).click();
  await until('all is released', async () => (await page.locator('[data-figure="retention-still-held"]').innerText()) === money(0) || null);
  assert.equal(await page.locator('[data-figure="retention-released"]').innerText(), money(RETENTION_1 + RETENTION_2));
  assert.equal(await page.getByRole('button', { name: 'Release retention' }).count(), 0);
  assert.equal(await page.getByText('This retention is overdue: ask the client to release it.').count(), 0);
  assert.equal(await page.getByRole('button', { name: 'Release note (PDF)' }).count(), 2);
  await lookAt(page, 'projects-retention-released', page.locator('[data-figure="retention-still-held"]'));

  // Each bill now owes exactly its net; what is payable now is the two nets.
  assert.deepEqual(await Promise.all(bills.map(async (b) => (await call('GET', `/invoices/${b.invoiceId}`)).balanceDuePaise)), [NET_1, NET_2]);
  const p = await call('GET', `/contract-projects/${made.id}`);
  assert.equal(p.figures.payableNowPaise, NET_1 + NET_2);
  assert.deepEqual(p.retentionReleases.map((r) => [r.amountPaise, r.bills.map((b) => b.ra)]), [[RETENTION_1, ['RA-1']], [RETENTION_2, ['RA-2']]]);
  assert.equal(await page.locator('[data-figure="payable-now"]').innerText(), money(NET_1 + NET_2));

  assert.deepEqual(missing, []);
  assert.deepEqual(errors, []);
});
