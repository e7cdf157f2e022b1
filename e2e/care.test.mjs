// The care desk in Chromium against the stand-in cloud, as a shop owner: a dental plan of 4 root
// canal visits for a customer, priced from the procedure list; 2 visits are recorded done and
// billed together as one draft, whose amount is the 2 visits at the list's price, and the plan's
// bill shows "Draft". Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/.
// Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const ROOT_CANAL = 350_000;

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/careFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'care' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a dental plan of 4 visits, 2 done, bills the 2 done as one draft at the list price', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const list = { procedures: [{ name: 'Root canal', ratePaise: ROOT_CANAL, sac: '999312' }, { name: 'Scaling', ratePaise: 80_000 }] };
  await call('PUT', '/care/settings/dental', list);
  const page = await signIn();
  const watch = watchDesk(page, cloud.apiBase);
  await page.getByRole('button', { name: 'Dental plans', exact: true }).click();
  await page.getByText('No dental plans yet').waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'care-empty');

  await page.getByRole('button', { name: '+ Start a plan' }).first().click();
  await page.getByRole('heading', { name: 'Start a plan' }).waitFor();
  const start = page.getByRole('button', { name: 'Start the plan' });
  assert.equal(await start.isDisabled(), true, 'no patient yet');
  await page.getByLabel('Search customers').fill('Mehta');
  await page.getByRole('option', { name: /Mehta Caterers/ }).first().click();
  await page.getByLabel('Problem', { exact: true }).fill('Decay, lower left');
  await page.getByLabel('Procedure', { exact: true }).fill('Root canal');
  await page.getByLabel(/^Price \(₹\), empty = from the list$/).waitFor();
  await page.getByLabel('Tooth', { exact: true }).fill('36');
  await page.getByLabel('How many times', { exact: true }).fill('4');
  await screenshotsAtSizes(page, 'care-intake');
  await start.click();

  await page.getByRole('heading', { name: 'CP-1' }).waitFor({ timeout: 30000 });
  const counts = page.locator('[data-counts]');
  assert.equal(await counts.innerText(), '0 done, 4 planned');
  for (let done = 1; done <= 2; done += 1) {
    await page.getByRole('button', { name: 'Record', exact: true }).first().click();
    await page.getByLabel('Treatment note').fill(`Visit ${done} done`);
    await page.getByRole('button', { name: 'Save the visit' }).click();
    await until(`visit ${done} is recorded`, async () => (await counts.innerText()) === `${done} done, 4 planned`);
  }
  await page.getByLabel('Pick visit 1').check();
  await page.getByLabel('Pick visit 2').check();
  await screenshotsAtSizes(page, 'care-plan');
  await page.getByRole('button', { name: 'Make one bill for 2 visits' }).click();

  const [row] = (await call('GET', '/care/plans?section=dental&page=1')).items;
  const plan = await until('the plan is billed', async () => {
    const p = await call('GET', `/care/plans/${row.id}`);
    return p.invoices.length ? p : null;
  });
  assert.equal(plan.unbilled, 0);
  assert.equal(plan.invoices.length, 1);
  const invoice = await call('GET', `/invoices/${plan.invoices[0].id}`);
  assert.equal(invoice.status, 'DRAFT');
  assert.equal(invoice.contactId, 'ct_mehta');
  assert.equal(invoice.lines.length, 2);
  assert.equal(invoice.totalPaise, 2 * ROOT_CANAL, 'two visits at the list price, exempt from GST');

  // Back on the desk, the plan's bill is still a draft.
  await page.getByRole('button', { name: 'Dental plans', exact: true }).click();
  await page.getByRole('cell', { name: 'CP-1' }).click();
  await page.locator('[data-bill]').getByRole('button', { name: 'Draft' }).waitFor({ timeout: 30000 });
  assert.deepEqual(watch.missing, []);
  assert.deepEqual(watch.errors, []);
});
