// The root's navigation in Chromium against the stand-in cloud. No counter screen of this edition
// links a set-up screen yet, so the root is built here around the plain frame its own tests use:
// sign in with a password, open a desk, ask for a set-up screen and get "Change this in Quorvel",
// open another desk (the note goes), sign out. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { build } from 'vite';
import { ROOT, freePort, launchBrowser, screenshot, startPreview } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';

const ENTRY = `
import { createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { boot } from ${JSON.stringify(join(ROOT, 'web/shell/boot.tsx'))};
import { AppRoot } from ${JSON.stringify(join(ROOT, 'web/shell/root/AppRoot.tsx'))};
import CounterFrame from ${JSON.stringify(join(ROOT, 'web/shell/root/counterFrame.testkit.tsx'))};
import ${JSON.stringify(join(ROOT, 'web/styles/index.css'))};
void boot({ render: (el) => createRoot(el).render(createElement(AppRoot, { counter: CounterFrame })) });
`;

let cloud; let web; let browser; let work;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  // Inside the project, so the page's imports resolve from its node_modules.
  mkdirSync(join(ROOT, 'build'), { recursive: true });
  work = mkdtempSync(join(ROOT, 'build', 'e2e-frame-'));
  writeFileSync(join(work, 'entry.js'), ENTRY);
  writeFileSync(join(work, 'index.html'),
    '<!doctype html><html lang="en" data-theme="light"><meta charset="utf-8"><title>frame</title><div id="root"></div><script type="module" src="./entry.js"></script></html>');
  const saved = process.env.VITE_API_BASE;
  process.env.VITE_API_BASE = cloud.apiBase;
  try {
    await build({
      configFile: join(ROOT, 'vite.config.ts'), root: work, publicDir: false, logLevel: 'warn',
      build: { outDir: join(work, 'out'), emptyOutDir: true, reportCompressedSize: false },
    });
  } finally {
    if (saved === undefined) delete process.env.VITE_API_BASE; else process.env.VITE_API_BASE = saved;
  }
  web = await startPreview(join(work, 'out'));
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close(); web?.stop(); await cloud?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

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
