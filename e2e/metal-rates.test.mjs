// The jeweller's rate board in Chromium against the stand-in cloud: the owner sets 22K far above
// the standing rate, the cloud's jump question shows and nothing is saved until "Yes, save these
// rates"; a staff member cannot set rates; then, with the cloud away, a 22K chain on a new bill is
// priced at the rate kept on this computer. The history, stock and card tabs show what the cloud
// holds. Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

// A bill's day and the rate's day agree at any hour the test runs.
process.env.TZ = 'Asia/Kolkata';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/metalRatesFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'metal-rates' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

const rate22 = (board) => board.items.find((r) => r.metal === 'GOLD' && r.purity === '22K')?.ratePerGramPaise;

test('a big jump is saved only after the yes, staff cannot set rates, and an offline bill is priced at the kept rate', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_suvarna');
  assert.equal(rate22(await call('GET', '/metal-rates')), 715_000);
  const page = await signIn();
  const watch = watchDesk(page, cloud.apiBase);
  await page.getByRole('button', { name: 'Rate board', exact: true }).click();
  await page.getByRole('heading', { name: 'Rate board' }).waitFor({ timeout: 30000 });
  const sell22 = page.getByLabel('Gold 22K Rate a gram (₹)');
  await until('the board is read', async () => (await sell22.inputValue()) === '7150.00', 30000);
  await screenshotsAtSizes(page, 'metal-rates-board');

  await sell22.fill('0');
  await page.getByText('Type the rate in rupees, like 12145 or 6850.50.').waitFor();
  assert.ok(await page.getByRole('button', { name: "Save today's rates" }).isDisabled(), 'a marked row blocks saving');
  await sell22.fill('9,000');
  await page.getByRole('button', { name: "Save today's rates" }).click();
  const question = page.getByRole('alertdialog');
  await question.getByText(/moves from Rs 7,150\.00 to Rs 9,000\.00 a gram/).waitFor({ timeout: 15000 });
  assert.equal(rate22(await call('GET', '/metal-rates')), 715_000, 'nothing is saved while the question is open');
  await screenshotsAtSizes(page, 'metal-rates-jump');
  await question.getByRole('button', { name: 'Yes, save these rates' }).click();
  await page.getByText("Today's rates are saved. New bills are priced from them.").waitFor({ timeout: 15000 });
  assert.equal(rate22(await call('GET', '/metal-rates')), 900_000);

  // A staff member of the shop is refused by the cloud, whatever a screen shows.
  const staff = await cloud.login('pooja@suvarna-jewellers.example');
  const refused = await cloud.request('PUT', '/metal-rates', { rates: [{ metal: 'GOLD', purity: '22K', ratePerGramPaise: 720_000, kind: 'SELL' }] }, staff.accessToken);
  assert.equal(refused.status, 403);
  assert.equal(rate22(await call('GET', '/metal-rates')), 900_000);

  // The history keeps what the new rate replaced; stock by metal values the chain at it.
  await page.getByRole('tab', { name: 'Rate history' }).click();
  const history = page.locator('table').filter({ hasText: 'For the day' }).first();
  await history.getByText('₹7,150.00 a gram').first().waitFor({ timeout: 15000 });
  await history.getByText('Rohit Soni').first().waitFor();
  await page.getByRole('tab', { name: 'Stock by metal' }).click();
  // Seeded: one 22K chain of 10.250 g, at ₹9,000 a gram.
  await page.getByText('₹92,250.00').first().waitFor({ timeout: 15000 });
  await screenshotsAtSizes(page, 'metal-rates-stock');
  await page.getByRole('tab', { name: 'Rate card' }).click();
  await page.getByTestId('rate-card').getByText(/Gold 22K: ₹9,000\.00 a gram/).waitFor({ timeout: 15000 });

  // The cloud goes away: a new bill prices the chain from the board kept on this computer.
  await cloud.control('offline', { on: true });
  await page.getByRole('button', { name: 'Create Invoice', exact: true }).click();
  await page.getByRole('heading', { name: 'Create Invoice' }).waitFor({ timeout: 30000 });
  const items = page.getByRole('combobox', { name: 'Search items' }).last();
  await items.fill('rope');
  await page.getByRole('option', { name: /Gold chain 22K, rope/ }).waitFor({ timeout: 15000 });
  await items.press('Enter');
  await page.waitForFunction(() => document.querySelector('[data-testid="ornament-note"]')?.textContent?.includes('='), null, { timeout: 20000 });
  const note = await page.getByTestId('ornament-note').textContent();
  // 10.250 g at ₹9,000 = ₹92,250; making ₹500 a gram = ₹5,125.
  assert.ok(note.startsWith('Rate ₹9,000.00/g · Metal ₹92,250.00 · Making ₹5,125.00'), note);
  await cloud.control('reset');
  assert.deepEqual(watch.missing, []);
  assert.deepEqual(watch.errors, []);
});
