// The lab desk in Chromium against the stand-in cloud, as a shop owner: a walk-in patient's sample
// with two tests from the test list and one typed one-off; the release waits for the third result,
// the report is released and handed over, its PDF saved under the report's number, and the sample
// is billed once as a draft of the three prices to the account picked on the bill card.
// Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const HB = 15_000; const SUGAR = 8_000; const TSH = 45_000;

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/labFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'lab' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a lab sample goes from intake to a released report and one draft bill', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  await call('PUT', '/lab/settings', { tests: [
    { name: 'Haemoglobin', sample: 'Blood', ratePaise: HB, hours: 6, unit: 'g/dL', range: '12-16' },
    { name: 'Blood sugar (fasting)', sample: 'Blood', ratePaise: SUGAR, hours: 30, unit: 'mg/dL', range: '70-100' },
    { name: 'Urine routine', sample: 'Urine', ratePaise: 12_000 },
  ] });
  const page = await signIn();
  const watch = watchDesk(page, cloud.apiBase);
  await page.getByRole('button', { name: 'Lab samples', exact: true }).click();
  await page.getByText('No samples to do').waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'lab-empty');

  await page.getByRole('button', { name: '+ Take a sample' }).first().click();
  await page.getByRole('heading', { name: 'Take a sample' }).waitFor();
  const take = page.getByRole('button', { name: 'Take the sample' });
  await page.getByLabel("Or a walk-in patient's name").fill('Asha Patel');
  await page.getByLabel('Age', { exact: true }).fill('54');
  await page.getByLabel('Sex').selectOption('FEMALE');
  await page.getByLabel('Referred by (doctor)').fill('Dr. Shah');
  assert.equal(await take.isDisabled(), true, 'no test yet');
  await page.getByLabel('Find a test').fill('blood');
  await page.getByRole('checkbox', { name: /Blood sugar \(fasting\)/ }).check();
  await page.getByLabel('Find a test').fill('');
  await page.getByRole('checkbox', { name: /Haemoglobin/ }).check();
  await page.getByLabel('A test not in the list').fill('Thyroid (TSH)');
  await page.getByLabel('Price (₹)', { exact: true }).fill('450');
  await page.getByRole('button', { name: 'Add this test' }).click();
  await page.getByText('Thyroid (TSH) · ₹450.00').waitFor();
  await page.getByLabel('Phone', { exact: true }).fill('98250');
  assert.equal(await take.isDisabled(), true, 'a phone of 5 digits');
  await page.getByLabel('Phone', { exact: true }).fill('+91 98250 11111');
  await screenshotsAtSizes(page, 'lab-intake');
  await take.click();

  const heading = page.getByRole('heading', { name: /^LAB\// });
  await heading.waitFor({ timeout: 30000 });
  const sampleNo = await heading.innerText();
  const tests = page.locator('[data-tests]');
  await tests.getByText('Tests · 0 of 3 results in').waitFor();
  await page.getByLabel('Result of Blood sugar (fasting)').fill('92');
  await page.getByLabel('Result of Haemoglobin').fill('11.2');
  await page.getByLabel('Flag of Haemoglobin').selectOption('LOW');
  await page.getByRole('button', { name: 'Save results' }).click();
  await tests.getByText('Tests · 2 of 3 results in').waitFor({ timeout: 30000 });
  const release = page.getByRole('button', { name: 'Release the report' });
  assert.equal(await release.isDisabled(), true, 'two results of three');
  await page.getByLabel('Result of Thyroid (TSH)').fill('2.1');
  assert.equal(await release.isDisabled(), true, 'the third result is not saved yet');
  await page.locator('[data-release-hint]').waitFor();
  await page.getByRole('button', { name: 'Save results' }).click();
  await tests.getByText('Tests · 3 of 3 results in').waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'lab-results');
  await release.click();

  await page.locator('[data-status]').getByText('Report ready').waitFor({ timeout: 30000 });
  const reportText = await page.locator('[data-status]').getByText(/Report REP\//).innerText();
  const reportNo = reportText.split('Report ').pop();
  const [download] = await Promise.all([page.waitForEvent('download'),
    page.locator('.card', { hasText: 'Laboratory report' }).getByRole('button', { name: 'Save to this computer' }).click()]);
  assert.equal(download.suggestedFilename(), `${reportNo.replace(/[^A-Za-z0-9-]/g, '-')}.pdf`);
  assert.equal(readFileSync(await download.path()).subarray(0, 4).toString(), '%PDF');
  await page.getByRole('button', { name: 'Handed over to the patient' }).click();
  await page.locator('[data-status]').getByText('Handed over').waitFor({ timeout: 30000 });

  await page.getByLabel('Search customers').fill('Mehta');
  await page.getByRole('option', { name: /Mehta Caterers/ }).first().click();
  await screenshotsAtSizes(page, 'lab-sample');
  await page.getByRole('button', { name: 'Make the bill' }).click();

  const [row] = (await call('GET', '/lab/orders?page=1&status=all')).items;
  assert.equal(row.sampleNo, sampleNo);
  const sample = await until('the sample is billed', async () => {
    const s = await call('GET', `/lab/orders/${row.id}`);
    return s.invoice ? s : null;
  });
  assert.equal(sample.status, 'DELIVERED');
  assert.equal(sample.reportNo, reportNo);
  const invoice = await call('GET', `/invoices/${sample.invoice.id}`);
  assert.equal(invoice.status, 'DRAFT');
  assert.equal(invoice.contactId, 'ct_mehta');
  assert.equal(invoice.lines.length, 3);
  assert.equal(invoice.totalPaise, HB + SUGAR + TSH, 'the three prices, exempt from GST');

  // Back on the desk, the sample's bill is a draft and no second bill is offered.
  await page.getByRole('button', { name: 'Lab samples', exact: true }).click();
  await page.getByRole('tab', { name: 'All', exact: true }).click();
  await page.getByRole('cell', { name: sampleNo }).waitFor({ timeout: 30000 });
  await screenshotsAtSizes(page, 'lab-list');
  await page.getByRole('cell', { name: sampleNo }).click();
  await page.locator('[data-bill]').getByRole('button', { name: 'Draft' }).waitFor({ timeout: 30000 });
  assert.equal(await page.getByRole('button', { name: 'Make the bill' }).count(), 0);
  assert.deepEqual(watch.missing, []);
  assert.deepEqual(watch.errors, []);
});
