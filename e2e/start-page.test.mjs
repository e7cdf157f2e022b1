import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { startPreview, launchBrowser, screenshot } from './lib.mjs';

let server; let browser;
before(async () => { server = await startPreview(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

test('the start page paints in a plain browser', async () => {
  const page = await browser.context.newPage();
  await page.goto(server.url);
  await page.getByRole('heading', { name: 'Palvento' }).waitFor();
  assert.equal(await page.title(), 'Palvento');
  await screenshot(page, 'start-page');
});
