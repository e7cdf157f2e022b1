// The root's navigation in Chromium against the stand-in cloud. No counter screen of this edition
// links a set-up screen yet, so the root is built here around the plain frame its own tests use:
// sign in with a password, open a desk, ask for a set-up screen and get "Change this in Quorvel",
// open another desk (the note goes), sign out. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshot } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'web/shell/root/counterFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'frame' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a refused set-up screen says "Change this in Quorvel" and leaves the desk open; the next desk clears it', { timeout: 90000 }, async () => {
  const page = await browser.context.newPage();
  await page.goto(web.url);
  await page.getByLabel('Email or mobile number').fill('ramesh@ganesh-kirana.example');
  await page.getByLabel('Password', { exact: true }).fill(cloud.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });

  await page.getByRole('button', { name: 'Bill history' }).click();
  await page.getByRole('button', { name: 'Back to counter' }).waitFor();
  await page.getByRole('button', { name: 'Settings' }).click();
  await page.getByRole('status').filter({ hasText: 'Change this in Quorvel' }).waitFor();
  assert.equal(await page.getByRole('button', { name: 'Back to counter' }).count(), 1, 'the open desk stays');
  await screenshot(page, 'frame-refused');

  await page.getByRole('button', { name: 'Customers' }).click();
  await page.getByRole('button', { name: 'Back to counter' }).waitFor();
  assert.equal(await page.getByText('Change this in Quorvel').count(), 0, 'the next navigation clears the note');

  await page.getByRole('button', { name: 'Sign out' }).click();
  await page.getByLabel('Email or mobile number').waitFor();
  await page.close();
});
