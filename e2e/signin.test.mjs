// Sign-in against the stand-in cloud in Chromium: a password, then an e-mailed code with the
// second step; the counter frame, a desk, a refused set-up screen and sign-out.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { randomBytes } from 'node:crypto';
import { ROOT, freePort, launchBrowser, screenshot } from './lib.mjs';

// The development build talks to this address (VITE_API_BASE).
const CLOUD_PORT = 8787;
const PASSWORD = `pw-${randomBytes(6).toString('hex')}`;
const CONTROL = randomBytes(12).toString('hex');

function devcloudBinary() {
  for (const p of [process.env.DEVCLOUD_BIN, join(ROOT, 'build/devcloud'), join(ROOT, 'build/native/devcloud')]) {
    if (p && existsSync(p)) return p;
  }
  throw new Error('devcloud is not built: run make build');
}

async function waitFor(url, ms = 15000) {
  const end = Date.now() + ms;
  for (;;) {
    try { const r = await fetch(url); if (r.status < 500) return; } catch { /* not up yet */ }
    if (Date.now() > end) throw new Error(`timed out waiting for ${url}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

function startCloud() {
  const dir = mkdtempSync(join(tmpdir(), 'palvento-cloud-'));
  const child = spawn(devcloudBinary(), ['--port', String(CLOUD_PORT), '--data', join(dir, 'cloud.db'),
    '--seed', join(ROOT, 'devcloud/seed/demo.json'), '--control-token', CONTROL], {
    env: { ...process.env, DEVCLOUD_DEMO_PASSWORD: PASSWORD, DEVCLOUD_DEMO_PIN: '4826' }, stdio: 'ignore',
  });
  return { child, stop: () => { child.kill('SIGTERM'); rmSync(dir, { recursive: true, force: true }); } };
}

// Serves the built interface; E2E_WEB_DIR points at another build folder than build/web.
async function startWeb() {
  const port = await freePort();
  const args = [join(ROOT, 'node_modules/vite/bin/vite.js'), 'preview', '--port', String(port), '--strictPort', '--host', '127.0.0.1', '--bypass-lock'];
  if (process.env.E2E_WEB_DIR) args.push('--outDir', process.env.E2E_WEB_DIR);
  const child = spawn(process.execPath, args, { cwd: ROOT, stdio: 'ignore' });
  const url = `http://127.0.0.1:${port}/`;
  await waitFor(url);
  return { url, stop: () => child.kill('SIGTERM') };
}

async function control(body) {
  const r = await fetch(`http://127.0.0.1:${CLOUD_PORT}/__devcloud/control`, {
    method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Control-Token': CONTROL }, body: JSON.stringify(body),
  });
  const env = await r.json();
  if (!env.success) throw new Error(`control ${body.action}: ${env.error}`);
  return env.data;
}

let cloud; let web; let browser;
before(async () => {
  // Another cloud on the build's port would answer for ours with other passwords.
  const busy = await fetch(`http://127.0.0.1:${CLOUD_PORT}/health`).then(() => true, () => false);
  if (busy) throw new Error(`port ${CLOUD_PORT} is already in use; stop the other stand-in cloud first`);
  cloud = startCloud();
  await waitFor(`http://127.0.0.1:${CLOUD_PORT}/health`);
  web = await startWeb();
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); cloud?.stop(); });

test('a password reaches the counter; a desk opens, a set-up screen is refused, sign-out returns', { timeout: 60000 }, async () => {
  const page = await browser.context.newPage();
  await page.goto(web.url);
  await page.getByLabel('Email or mobile number').fill('ramesh@ganesh-kirana.example');
  await page.getByLabel('Password', { exact: true }).fill(PASSWORD);
  await screenshot(page, 'signin-password');
  await page.getByRole('button', { name: 'Sign In' }).click();

  await page.getByText('Shree Ganesh Kirana', { exact: true }).waitFor({ timeout: 15000 });
  assert.equal(await page.title(), 'Palvento');

  await page.getByRole('button', { name: 'Bill history' }).click();
  await page.getByRole('button', { name: 'Back to counter' }).waitFor();
  await page.getByRole('button', { name: 'Settings' }).click();
  await page.getByText('Change this in Quorvel').waitFor();
  assert.ok(await page.getByRole('button', { name: 'Back to counter' }).isVisible(), 'the desk stays open');
  await screenshot(page, 'signin-counter-refused');

  await page.getByRole('button', { name: 'Back to counter' }).click();
  assert.equal(await page.getByText('Change this in Quorvel').count(), 0);

  await page.getByRole('button', { name: 'Sign out' }).click();
  await page.getByLabel('Email or mobile number').waitFor();
  const stored = await page.evaluate(() => localStorage.getItem('morvanta.session.v1') ?? sessionStorage.getItem('morvanta.session.v1'));
  assert.equal(stored, null);
  await page.close();
});

test('an e-mailed code and the second step reach the counter', { timeout: 60000 }, async () => {
  const page = await browser.context.newPage();
  await page.goto(web.url);
  const email = 'hetal@ganesh-kirana.example';
  await page.getByRole('tab', { name: 'Use OTP' }).click();
  await page.getByLabel('Email address').fill('98250 12345');
  await page.getByRole('button', { name: 'Send code' }).click();
  await page.getByText('Codes by SMS are not switched on yet.', { exact: false }).waitFor();

  await page.getByLabel('Email address').fill(email);
  await page.getByRole('button', { name: 'Send code' }).click();
  await page.getByText(`Sent to ${email}`).waitFor();
  const { code } = await control({ action: 'code', email, purpose: 'login' });
  await page.getByLabel('6-digit code').fill(code);
  await page.getByRole('button', { name: 'Verify & Sign In' }).click();

  const dialog = page.getByRole('dialog', { name: 'Two-step login' });
  await dialog.waitFor();
  const totp = (await control({ action: 'totp', email })).code;
  // Typed with a blank in the middle, as people do.
  await dialog.getByLabel('Code').fill(`${totp.slice(0, 3)} ${totp.slice(3)}`);
  await screenshot(page, 'signin-two-step');
  await dialog.getByRole('button', { name: 'Continue' }).click();

  await page.getByText('Shree Ganesh Kirana', { exact: true }).waitFor({ timeout: 15000 });
  await screenshot(page, 'signin-otp-counter');
  await page.close();
});
