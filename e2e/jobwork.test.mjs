// The job work register in Chromium against the stand-in cloud, as a kirana owner: 30 MTR of
// georgette goes to a supplier for 30 shirts; 28 shirts come back with 27.5 MTR used, 1.125 wasted
// and 0.5 handed back, so the worker still holds 0.875 MTR and wastage is 3.75 % of what was
// given, on the screen and in the cloud; labour of Rs 840 is part paid (more than is due is refused); closing while he holds
// material asks why, a blank answer keeps the job open and a reason closes it.
// Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

// By hand, in thousandths of a metre: 30000 given, 27500 + 1125 + 500 back, 875 held;
// 1125 / 30000 = 3.75 %. Labour Rs 840, Rs 500 paid, Rs 340 due.
const HELD = '0.875';
const WASTAGE = '3.75%';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/jobworkFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'jobwork' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('material out, goods back, holdings and wastage as worked by hand, the worker paid and the job closed with a reason', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const page = await signIn();
  const watch = watchDesk(page, cloud.apiBase);
  await page.getByRole('button', { name: 'Job work', exact: true }).click();
  await page.getByText('No jobs here yet.').waitFor({ timeout: 30000 });

  // A refusal keeps what was typed.
  await page.getByLabel('Job, like 30 shirts').fill('30 shirts');
  await page.getByRole('button', { name: 'Start job' }).click();
  await page.getByText('Pick the worker (a supplier in your parties)').waitFor();
  assert.equal(await page.getByLabel('Job, like 30 shirts').inputValue(), '30 shirts');

  await page.getByLabel('Find the worker').fill('Shah');
  await page.getByRole('option', { name: /Shah Wholesale Traders/ }).click();
  await page.locator('[data-worker]').getByText('Shah Wholesale Traders').waitFor();
  await page.getByLabel('Material given, like Georgette').fill('Georgette');
  await page.getByLabel('Quantity', { exact: true }).fill('30');
  assert.equal(await page.getByLabel('Unit', { exact: true }).inputValue(), 'MTR');
  await page.getByRole('button', { name: 'Start job' }).click();

  const job = page.locator('[data-job="JW-1"]');
  await job.waitFor({ timeout: 30000 });
  assert.match(await job.innerText(), /JW-1 · Shah Wholesale Traders · 30 shirts \(open\)/);
  await job.getByRole('button', { name: 'Open', exact: true }).click();

  await job.getByLabel('Finished goods').fill('Shirts');
  await job.getByLabel('Pieces').fill('28');
  assert.equal(await job.getByLabel('Unit', { exact: true }).inputValue(), 'MTR');
  await job.getByLabel('Used', { exact: true }).fill('27.5');
  await job.getByLabel('Wastage', { exact: true }).fill('1.125');
  await job.getByLabel('Handed back', { exact: true }).fill('0.5');
  await job.getByLabel('Labour ₹').fill('840');
  await job.getByRole('button', { name: 'Save' }).click();

  const summary = job.locator('[data-summary]');
  await until('the goods back are shown', async () => (await summary.innerText()).includes('finished 28'));
  assert.equal(await summary.innerText(), `Worker holds: ${HELD} MTR · finished 28 · labour ₹840.00 · paid ₹0.00 · due ₹840.00`);
  const row = await job.locator('table').first().locator('tbody tr').first().innerText();
  assert.deepEqual(row.split('\t').map((s) => s.trim()), ['30 MTR', '27.5', '1.125', '0.5', HELD, WASTAGE]);
  const [saved] = (await call('GET', '/job-work?status=OPEN')).items;
  assert.deepEqual(saved.units, [{ unit: 'MTR', issued: '30', used: '27.5', wastage: '1.125', returned: '0.5', pending: HELD, wastageBps: 375 }]);
  assert.equal(saved.pieces, 28);
  assert.equal(saved.labourPaise, 84_000);
  await screenshotsAtSizes(page, 'jobwork-register');
  // The stand-in makes no Excel file: the register's error line says the file was not made.
  await page.getByRole('button', { name: 'Excel', exact: true }).click();
  await page.getByRole('alert').getByText(/Something went wrong at our end/).waitFor();

  // More than is due is refused on the form; part of it is paid.
  await job.getByLabel('Amount in rupees').fill('900');
  await job.getByRole('button', { name: 'Pay', exact: true }).click();
  await job.getByText('That is more than is due to the worker').waitFor();
  await job.getByLabel('Amount in rupees').fill('500');
  await job.getByRole('button', { name: 'Pay', exact: true }).click();
  await until('the payment is shown', async () => (await summary.innerText()).includes('due ₹340.00'));
  assert.equal((await call('GET', `/job-work/${saved.id}`)).paidPaise, 50_000);

  // He still holds 0.875 MTR: a blank answer keeps the job open, a reason closes it.
  let asked = '';
  page.once('dialog', (d) => { asked = d.message(); void d.accept(''); });
  await job.getByRole('button', { name: 'Close the job' }).click();
  await until('the question is asked', async () => asked);
  assert.equal(asked, 'The worker still holds material. Why are you closing the job?');
  assert.equal((await call('GET', `/job-work/${saved.id}`)).status, 'OPEN');
  page.once('dialog', (d) => void d.accept('Worker keeps the offcuts'));
  await job.getByRole('button', { name: 'Close the job' }).click();
  await page.getByText('No jobs here yet.').waitFor({ timeout: 30000 });
  const closed = await call('GET', `/job-work/${saved.id}`);
  assert.equal(closed.status, 'CLOSED');
  assert.equal(closed.closeNote, 'Worker keeps the offcuts');

  await page.getByLabel('Show').selectOption('CLOSED');
  await page.locator('[data-job="JW-1"]').getByText(/\(closed\)/).waitFor();
  const ledger = await page.locator('[data-ledger] tbody tr').first().innerText();
  assert.deepEqual(ledger.split('\t').map((s) => s.trim()), ['Shah Wholesale Traders', '0/1', `${HELD} MTR`, '₹840.00', '₹500.00', '₹340.00']);
  await page.locator('[data-job="JW-1"]').getByRole('button', { name: 'Open', exact: true }).click();
  await screenshotsAtSizes(page, 'jobwork-closed');
  assert.deepEqual(watch.missing, []);
  assert.deepEqual(watch.errors, []);
});
