// A bank statement in Chromium against the stand-in cloud: an HDFC statement file is read, its
// layout recognised and imported; the receipt the shop recorded is confirmed as the sure match,
// the SMS charges become an expense, a cash withdrawal is ignored; bank vs books then holds only
// the interest line, the same file sent again adds nothing, and removing the file takes its lines
// away. Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const STATEMENT = join(ROOT, 'devcloud/testdata/hdfc_statement.csv');

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/statementFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'bank-statement' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a statement is imported, matched, made into entries and removed', { timeout: 180000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  // The frame shows the shop's first bank account: the demo shop's HDFC current account.
  const bank = (await call('GET', '/bank-accounts')).accounts.find((a) => a.type === 'BANK');
  assert.equal(bank.reconciliation, undefined);
  const party = await call('POST', '/contacts', { displayName: 'Mehta Caterers', type: 'CUSTOMER' });
  await call('POST', '/payments', { source: 'BANK', amountPaise: 500000, contactId: party.id, bankAccountId: bank.id,
    receivedAt: '2026-04-03T11:00:00+05:30', reference: 'UTR88123' });

  const page = await signIn();
  const panel = page.locator('.statement-panel');
  await panel.waitFor({ timeout: 30000 });
  await page.getByText('Import the bank’s statement to tick off each line against your books.').waitFor({ timeout: 20000 });
  await page.getByText('Every bank line is matched or ignored.').waitFor({ timeout: 20000 });

  // Import: the file is read, HDFC's layout recognised, and the sample scrolls inside the panel.
  await page.getByRole('tab', { name: 'Import bank statement' }).click();
  await page.getByLabel('Bank statement file (CSV or Excel)').setInputFiles(STATEMENT);
  await page.getByText(/^Detected: HDFC Bank · \d+ rows in hdfc_statement\.csv$/).waitFor({ timeout: 20000 });
  assert.equal(await page.getByLabel('Money columns').inputValue(), 'split');
  assert.equal(await page.getByLabel('Column names are on row').inputValue(), '6');
  await page.setViewportSize({ width: 1024, height: 600 });
  const widths = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
  assert.ok(widths[0] <= widths[1], `the page scrolls sideways at 1024: ${widths}`);
  await page.setViewportSize({ width: 1440, height: 900 });
  await screenshotsAtSizes(page, 'bank-statement-mapping');
  await page.getByRole('button', { name: 'Import these lines' }).click();
  const result = page.locator('.statement-import-result');
  await result.getByText('4 lines added').waitFor({ timeout: 20000 });
  assert.match(await result.textContent(), /^4 lines added · 0 already there · \d+ skipped · 03 Apr 2026 – 09 Apr 2026/);
  await result.getByRole('button', { name: 'Go to matching' }).click();

  // Reconcile: the receipt is the one sure match; the desk's counts follow.
  await page.getByText('4 lines from the bank · 4 not matched · last 09 Apr 2026').waitFor({ timeout: 20000 });
  const line = (text) => page.getByTestId('statement-line').filter({ hasText: text });
  await line('MEHTA CATERERS').getByText('Sure', { exact: true }).waitFor({ timeout: 20000 });
  assert.match(await line('MEHTA CATERERS').textContent(), /The amount is the same\./);
  await screenshotsAtSizes(page, 'bank-statement-reconcile');
  await page.getByRole('button', { name: 'Confirm all sure matches (1)' }).click();
  await page.getByText('4 lines from the bank · 3 not matched', { exact: false }).waitFor({ timeout: 20000 });
  await until('the matched line to leave the list', async () => (await line('MEHTA CATERERS').count()) === 0);

  // The SMS charges become an expense in the category the cloud proposes; the withdrawal is ignored.
  await line('SMS CHARGES').getByRole('button', { name: 'Make entry' }).click();
  await line('SMS CHARGES').getByText('New expense from this bank line').waitFor({ timeout: 20000 });
  assert.equal(await line('SMS CHARGES').getByLabel('Category').inputValue(), 'Bank charges');
  await line('SMS CHARGES').getByRole('button', { name: 'Save' }).click();
  await until('the expense line to be matched', async () => (await line('SMS CHARGES').count()) === 0);
  await line('CASH WDL').getByRole('button', { name: 'Ignore' }).click();
  await until('the withdrawal to be ignored', async () => (await line('CASH WDL').count()) === 0);
  await page.getByLabel('Bank lines to show').selectOption('all');
  await line('CASH WDL').getByText('Ignored', { exact: true }).waitFor({ timeout: 20000 });
  assert.match(await page.getByTestId('reconcile-summary').textContent(), /^2 matched · 1 not matched · 1 ignored · bank ₹1,28,632\.00 · books /);

  // Bank vs books as on the statement's last day: only the interest is left.
  await page.getByRole('tab', { name: 'Bank vs books' }).click();
  await page.getByLabel('As on').fill('2026-04-09');
  const brs = page.locator('.statement-brs');
  await brs.getByText('Add: money in at the bank, not in our books (1)').waitFor({ timeout: 20000 });
  assert.match(await brs.textContent(), /INTEREST PAID, SAVINGS · ₹250\.00/);
  assert.match(await brs.textContent(), /Less: money we recorded in, bank has not shown yet \(0\)/);
  await screenshotsAtSizes(page, 'bank-statement-brs');

  // The same file again adds nothing; removing it takes its lines and matches off.
  await page.getByRole('tab', { name: 'Import bank statement' }).click();
  await page.getByLabel('Bank statement file (CSV or Excel)').setInputFiles(STATEMENT);
  await page.getByText(/^Saved for this account · \d+ rows/).waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: 'Import these lines' }).click();
  await page.locator('.statement-import-result').getByText('0 lines added').waitFor({ timeout: 20000 });
  assert.match(await page.locator('.statement-import-result').textContent(), /0 lines added · 4 already there/);
  await page.getByRole('tab', { name: 'Imported files' }).click();
  const file = page.locator('.statement-import-row').filter({ hasText: 'hdfc_statement.csv' });
  await file.getByText(/^4 lines · imported .* · 03 Apr 2026 – 09 Apr 2026$/).waitFor({ timeout: 20000 });
  assert.equal(await page.locator('.statement-import-row').count(), 1);
  await file.getByRole('button', { name: 'Remove' }).click();
  await file.getByRole('button', { name: 'Yes, remove' }).click();
  await page.locator('.statement-imports').getByText('No bank statement imported yet.').waitFor({ timeout: 20000 });
  const view = await call('GET', `/bank-accounts/${bank.id}/reconciliation?status=all`);
  assert.equal(view.lines.length, 0);
  await page.getByText('No bank statement imported yet.').first().waitFor();
  await page.close();
});
