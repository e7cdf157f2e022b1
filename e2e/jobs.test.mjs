// The job desk in Chromium against the stand-in cloud, as the owner of a phone repair shop: a
// repair job with two parts and labour is written down, its estimate approved, an advance of
// Rs 500 taken, the work finished and the job billed; the draft bill has the parts and labour and
// the advance put against it, equal to the hand calculation below. A status move back is refused
// by the cloud with 409. Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only
// to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { DEVCLOUD_SEED, startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

// Prices with GST inside for the parts; the labour is priced before its 18% GST.
const TEA = 14_000; const DETERGENT = 12_000; const LABOUR = 50_000; const ADVANCE = 50_000;
const HAND_TOTAL = 2 * TEA + DETERGENT + LABOUR + (LABOUR * 1800) / 10_000;  // ₹990.00, no round-off

let work; let cloud; let web; let browser;
before(async () => {
  // The kirana works as a phone and appliance repair shop here.
  work = mkdtempSync(join(tmpdir(), 'palvento-e2e-jobs-'));
  const seed = JSON.parse(readFileSync(DEVCLOUD_SEED, 'utf8'));
  const shop = seed.businesses.find((b) => b.id === 'biz_ganesh');
  shop.industryType = 'retail';
  shop.tradeSections = ['electronics'];
  shop.serviceItems.push({ id: 'sv_labour', name: 'Repair labour', sacCode: '998714', unit: 'NOS', sellingPricePaise: LABOUR, defaultGstRateBps: 1800, isGstExempt: false });
  const seedFile = join(work, 'seed.json');
  writeFileSync(seedFile, JSON.stringify(seed));
  cloud = await startDevcloud({ port: await freePort(), seed: seedFile });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/jobsFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'jobs' });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close(); web?.stop(); await cloud?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

test('a repair with two parts and labour is approved, advanced Rs 500, finished and billed with the advance put against the bill', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const owner = cloud.users.find((u) => u.role === 'owner' && u.shop === 'biz_ganesh');
  const { accessToken } = await cloud.login(owner.email);
  const page = await signIn();
  const watch = watchDesk(page, cloud.apiBase);
  await page.getByRole('button', { name: 'Job orders', exact: true }).click();
  await page.getByText('No open jobs', { exact: true }).waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'jobs-empty');

  await page.getByRole('button', { name: '+ New job' }).first().click();
  await page.getByRole('heading', { name: 'New job' }).waitFor({ timeout: 20000 });
  const save = page.getByRole('button', { name: 'Save job' });
  assert.equal(await save.isDisabled(), true, 'no customer yet');
  await page.getByRole('combobox', { name: 'Search customers' }).fill('Mehta');
  await page.getByRole('option', { name: /Mehta Caterers/ }).click({ timeout: 20000 });
  await page.getByLabel('Device handed in').fill('Mixer grinder');
  await page.getByLabel('IMEI / serial no.').fill('MG-4411');
  await page.getByLabel('What is wrong').fill('Does not start, smells burnt');
  await page.getByLabel('Estimate told to the customer (₹)').fill('1500');
  await page.getByLabel('Lock code / pattern').fill('2580');
  await page.getByRole('combobox', { name: 'Search items' }).first().fill('Assam');
  await page.getByRole('option', { name: /Assam tea/ }).click({ timeout: 20000 });
  await page.getByLabel('Quantity of Assam tea 250 g').fill('2');
  await page.getByRole('combobox', { name: 'Search items' }).last().fill('Detergent');
  await page.getByRole('option', { name: /Detergent powder/ }).click({ timeout: 20000 });
  await page.getByRole('combobox', { name: 'Search items' }).last().fill('Repair labour');
  await page.getByRole('option', { name: /Repair labour/ }).click({ timeout: 20000 });
  await page.getByLabel('Quantity of Repair labour').waitFor({ timeout: 20000 });
  await page.waitForFunction((want) => document.querySelector('[data-testid="doc-total"]')?.textContent?.endsWith(want), '₹990.00', { timeout: 20000 });
  await screenshotsAtSizes(page, 'jobs-form');
  await save.click();

  const heading = page.getByRole('heading', { name: /^Job JC\// });
  await heading.waitFor({ timeout: 30000 });
  const number = (await heading.innerText()).replace(/^Job /, '');
  const [row] = (await call('GET', '/job-orders?page=1')).items;
  assert.equal(row.number, number);
  // The lock code is on the page only when asked for.
  const facts = page.locator('[data-facts]');
  assert.equal((await facts.innerText()).includes('2580'), false);
  await facts.getByRole('button', { name: 'Show' }).click();
  await facts.getByText('2580').waitFor();
  await facts.getByRole('button', { name: 'Hide' }).click();

  // The customer agrees to the estimate on the phone.
  await page.getByRole('button', { name: 'Write it down' }).click();
  await page.getByText('Estimate agreed').waitFor({ timeout: 20000 });
  // An advance of Rs 500 by UPI.
  await page.getByRole('button', { name: 'Take advance' }).click();
  await page.getByLabel('Amount (₹)').fill('500');
  await page.getByLabel('Paid by').selectOption('UPI');
  await page.getByRole('button', { name: 'Save advance' }).click();
  await until('the advance is on the job', async () => (await page.locator('[data-advance-sum]').count()) === 1
    && (await page.locator('[data-advance-sum]').innerText()) === '₹500.00');

  const status = page.locator('[data-status]');
  await page.getByRole('button', { name: 'Start work' }).click();
  await until('the work has started', async () => (await status.innerText()) === 'In progress');
  await page.getByRole('button', { name: 'Mark ready' }).click();
  await until('the job is ready', async () => (await status.innerText()) === 'Ready for pickup');
  await page.locator('[data-ready]').waitFor();
  await screenshotsAtSizes(page, 'jobs-page');

  // A ready job cannot go back to being worked on: the cloud refuses it whatever the desk offered.
  const back = await cloud.request('POST', `/job-orders/${row.id}/status`, { status: 'IN_PROGRESS' }, accessToken);
  assert.equal(back.status, 409);
  assert.equal(back.body.details.code, 'JOB_STATUS_BACKWARD');
  assert.equal((await call('GET', `/job-orders/${row.id}`)).status, 'READY', 'nothing moved');

  await page.getByRole('button', { name: 'Make the bill' }).click();
  await page.getByText('The estimate is not on the bill: only the parts and labour are billed.').waitFor();
  await page.getByRole('button', { name: 'Yes, make the draft bill' }).click();
  const job = await until('the job is billed', async () => {
    const j = await call('GET', `/job-orders/${row.id}`);
    return j.invoiceId ? j : null;
  });
  const bill = await call('GET', `/invoices/${job.invoiceId}`);
  assert.equal(bill.status, 'DRAFT');
  assert.equal(bill.contactId, 'ct_mehta');
  assert.deepEqual(bill.lines.map((l) => [l.productId ?? l.serviceItemId, Number(l.quantity)]).sort(),
    [['pr_detergent', 1], ['pr_tea', 2], ['sv_labour', 1]], 'the two parts and the labour');
  assert.equal(bill.totalPaise, HAND_TOTAL, 'two teas and a detergent with GST inside, and the labour with its 18%');
  assert.equal(bill.amountPaidPaise, ADVANCE, 'the advance is put against the bill');
  assert.equal(bill.balanceDuePaise, HAND_TOTAL - ADVANCE);
  assert.equal(job.toPayPaise, HAND_TOTAL - ADVANCE);
  // Back on the list, the job stands ready with its estimate.
  await page.getByRole('button', { name: 'Job orders', exact: true }).click();
  await page.getByRole('tab', { name: 'Ready (1)' }).or(page.getByRole('button', { name: 'Ready (1)' })).first().click({ timeout: 20000 });
  await page.locator('[data-jobs]').getByText(number).waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'jobs-list');
  await page.locator('[data-jobs]').getByText(number).click();
  await page.locator('[data-bill-card]').getByText('Draft bill').waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'jobs-billed');
  assert.deepEqual(watch.missing, []);
  assert.deepEqual(watch.errors, []);
});
