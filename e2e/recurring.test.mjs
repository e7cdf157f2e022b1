// A monthly plan made on the recurring desk, in Chromium against the stand-in cloud, then run for
// its due date by the cloud's daily pass (the stand-in's control): one DRAFT bill with the plan's
// items, and a second pass the same day makes none. The desk then opens that draft from the run.
// Screenshots of the editor, the plan and the list at 1440 x 900 and 1024 x 600 go to
// e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/recurringFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'recurring' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a monthly plan run on its due date makes one DRAFT bill, and running again that day makes none', { timeout: 180000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const read = (path) => call('GET', path);

  const page = await signIn();
  await page.getByRole('button', { name: 'Recurring' }).click({ timeout: 30000 });
  await page.getByRole('heading', { name: 'Recurring Bills' }).waitFor({ timeout: 30000 });
  await page.getByText('No recurring plans').waitFor({ timeout: 20000 });

  await page.getByRole('button', { name: '+ New Plan' }).first().click();
  await page.getByRole('heading', { name: 'New Recurring Plan' }).waitFor({ timeout: 20000 });
  await page.getByRole('combobox', { name: 'Search customers' }).fill('Mehta');
  await page.getByRole('option', { name: /Mehta Caterers/ }).click({ timeout: 20000 });
  await page.getByLabel('Plan name').fill('Monthly tea supply');
  assert.equal(await page.getByLabel('How often').inputValue(), 'MONTHLY');
  const due = await page.getByLabel('Next run').inputValue();
  await page.getByRole('combobox', { name: 'Search items' }).first().fill('Assam');
  await page.getByRole('option', { name: /Assam tea/ }).click({ timeout: 20000 });
  await page.getByRole('textbox', { name: /^Quantity of / }).first().fill('4');
  await page.getByLabel('Invoice notes').fill('Tea for the canteen');
  await page.getByTestId('doc-total').getByText(/₹/).waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'recurring-editor');
  await page.getByRole('button', { name: 'Save plan' }).click();

  await page.getByRole('heading', { name: 'Monthly tea supply' }).waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: 'Generate now' }).waitFor({ timeout: 20000 });
  const { items: [plan] } = await read('/recurring/plans?page=1&limit=100');
  assert.equal(plan.nextRunAt, due);

  const pass = async () => (await cloud.control('recurringRun', { day: due, shopId: 'biz_ganesh' })).made;
  const made = await pass();
  assert.equal(made.length, 1, 'one bill for the due run');
  assert.deepEqual(await pass(), [], 'the same day again makes none');
  const bill = await read(`/invoices/${made[0].invoiceId}`);
  assert.equal(bill.status, 'DRAFT');
  assert.equal(bill.contactId, 'ct_mehta');
  assert.equal(bill.notes, 'Tea for the canteen');
  assert.deepEqual(bill.lines.map((l) => [l.productId, l.quantity]), [['pr_tea', '4']]);
  const runs = await read('/recurring/runs');
  assert.deepEqual(runs.filter((r) => r.invoiceId).map((r) => r.invoiceId), [bill.id]);

  // The plan's view shows the made run with its draft, and the next run a month on.
  await page.getByRole('button', { name: '← All plans' }).click();
  await page.getByRole('row', { name: /Monthly tea supply/ }).first().waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'recurring-list');
  await page.getByRole('cell', { name: 'Monthly tea supply' }).first().click();
  await page.getByRole('button', { name: 'Open draft' }).waitFor({ timeout: 20000 });
  // The paper is priced at today's rates once the cloud's preview answers.
  await page.locator('.doc-paper-grand').getByText("Each bill, at today's prices").waitFor({ timeout: 20000 });
  await screenshotsAtSizes(page, 'recurring-view');
  await page.getByRole('button', { name: 'Open draft' }).click();
  await page.getByRole('heading', { name: 'Draft invoice' }).waitFor({ timeout: 20000 });
  await page.close();
});
