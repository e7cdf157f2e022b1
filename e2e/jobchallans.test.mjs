// The job-work challans desk in Chromium against the stand-in cloud, as a shop owner: 50 kg of an
// item go to a job worker who has no GSTIN, 45 come back and 3 are lost in the process, so 2 are
// still out, on the challan, in the list and in the ITC-04 data of this half-year, agreeing with
// this test's own count. Every day used is today: nothing waits on the clock.
// Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const SENT = 50; const BACK = 45; const LOST = 3;
const VALUE = 200_000; // Rs 2,000 for the 50 kg

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/jobchallansFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'jobchallans' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

async function entry(page, kind, qty) {
  const form = page.locator('[data-movement-form]');
  await form.getByLabel('What happened').selectOption(kind);
  await form.getByLabel('Quantity').fill(String(qty));
  await form.getByRole('button', { name: 'Save entry' }).click();
  await until(`the ${kind} entry is saved`, async () => (await form.getByLabel('Quantity').inputValue()) === '');
}

test('50 sent to a job worker, 45 back and 3 lost: 2 still out on the challan, the list and the ITC-04 data', { timeout: 300000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  await call('POST', '/contacts', { displayName: 'Patel Cleaning Works', type: 'VENDOR', stateCode: '24' });
  const page = await signIn();
  const watch = watchDesk(page, cloud.apiBase);
  await page.getByRole('button', { name: 'Job-work challans', exact: true }).click();
  await page.getByText('No job-work challans yet.').waitFor({ timeout: 30000 });

  await page.getByRole('button', { name: 'New job-work challan' }).click();
  const form = page.locator('[data-challan-form]');
  await form.getByLabel('Job worker').first().fill('Patel');
  await form.getByRole('button', { name: 'Patel Cleaning Works' }).click();
  await form.getByLabel('Process (dyeing, plating…)').fill('Cleaning and grading');
  await form.getByLabel('Item (optional)').first().fill('Sugar');
  await form.getByRole('button', { name: 'Sugar (loose)' }).click();
  await until('the unit comes from the item', async () => (await form.getByLabel('Unit').inputValue()) === 'KGS');
  assert.equal(await form.getByLabel('HSN').inputValue(), '1701');
  await form.getByLabel('Goods', { exact: true }).fill('Raw sugar for cleaning');
  await form.getByLabel('Quantity').fill(String(SENT));
  await form.getByLabel(/^Value \(/).fill(String(VALUE / 100));
  await screenshotsAtSizes(page, 'jobchallans-form');
  await form.getByRole('button', { name: 'Save challan' }).click();
  await page.getByRole('heading', { name: /^JWC\/.* · Patel Cleaning Works$/ }).waitFor({ timeout: 30000 });
  await page.getByText(/The job worker has no GSTIN/).waitFor();

  await entry(page, 'RETURNED', BACK);
  await entry(page, 'WASTE', LOST);
  const left = SENT - BACK - LOST;
  await page.locator('[data-lines] td[data-left]').getByText(String(left), { exact: true }).waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'jobchallans-challan');
  await page.getByRole('button', { name: 'Move the due day (owner or admin)' }).click();
  await page.locator('[data-due-move]').getByText(/Only the Commissioner can extend it/).waitFor();
  await page.locator('[data-due-move]').scrollIntoViewIfNeeded();
  await screenshotsAtSizes(page, 'jobchallans-due-move');

  const [{ id, number }] = (await call('GET', '/manufacturing/jobwork?status=OPEN')).items;
  const c = await call('GET', `/manufacturing/jobwork/${id}`);
  assert.deepEqual([c.lines[0].returned, c.lines[0].waste, c.lines[0].left], [String(BACK), String(LOST), String(left)]);
  assert.equal(c.status, 'OPEN');
  assert.equal(c.entries.length, 2);

  await page.getByRole('button', { name: 'All challans' }).click();
  const row = page.locator('[data-challans] tbody tr', { hasText: number });
  await row.waitFor({ timeout: 30000 });
  assert.equal((await row.locator('td').nth(5).innerText()).trim(), String(left));
  await screenshotsAtSizes(page, 'jobchallans-list');

  await page.getByRole('tab', { name: 'ITC-04 data' }).click();
  await page.getByRole('heading', { name: 'ITC-04: goods with job workers' }).waitFor({ timeout: 30000 });
  const section = (title) => page.locator(`[data-itc04-section="${title}"]`);
  await section('Table 4: goods sent to job workers').getByText(number).waitFor({ timeout: 30000 });
  const back = section('Table 5A: goods received back').locator('tbody tr');
  assert.equal(await back.count(), 2);
  assert.match(await back.nth(1).innerText(), /\(lost\)/);
  const out = section('Not back at the end of the period').locator('tbody tr');
  assert.equal(await out.count(), 1);
  assert.equal((await out.first().locator('td').nth(7).innerText()).trim(), String(left));
  // By hand: 2 of 50 kg carry 2/50 of Rs 2,000.
  assert.match(await page.locator('[data-itc04-totals]').innerText(), /2,000.*80/);
  await screenshotsAtSizes(page, 'jobchallans-itc04');

  assert.deepEqual(watch.missing, []);
  assert.deepEqual(watch.errors, []);
});
