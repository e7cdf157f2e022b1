// Sign-in against the stand-in cloud in Chromium: a password, then an e-mailed code with the
// second step; the counter frame, a desk and sign-out. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from './lib.mjs';
import { startBuiltStand } from './counterFlow.mjs';

const PIN = '4826';

/** The counter asks who is at it; a staff member and the PIN open it. */
async function unlockCounter(page, who) {
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: who }).click();
  await page.keyboard.type(PIN);
  await page.keyboard.press('Enter');
  await page.getByRole('button', { name: 'Bill history' }).waitFor({ timeout: 15000 });
}

let stand; let cloud; let web; let browser;
before(async () => {
  stand = await startBuiltStand(PIN);
  ({ cloud, web, browser } = stand);
});
after(async () => { await stand?.stop(); });

test('a password reaches the counter; a desk opens and closes; sign-out returns to sign-in', { timeout: 90000 }, async () => {
  const page = await browser.context.newPage();
  await page.goto(web.url);
  await page.getByLabel('Email or mobile number').fill('ramesh@ganesh-kirana.example');
  await page.getByLabel('Password', { exact: true }).fill(cloud.password);
  await screenshot(page, 'signin-password');
  await page.getByRole('button', { name: 'Sign In' }).click();

  await unlockCounter(page, /Ramesh/);
  assert.equal(await page.title(), 'Palvento');

  await page.getByRole('button', { name: 'Bill history' }).click();
  await page.getByRole('button', { name: 'Back to counter' }).waitFor();
  await screenshot(page, 'signin-counter-desk');
  await page.getByRole('button', { name: 'Back to counter' }).click();
  assert.equal(await page.getByRole('button', { name: 'Back to counter' }).count(), 0);

  await page.getByRole('button', { name: 'Sign out' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Yes' }).click();
  await page.getByLabel('Email or mobile number').waitFor();
  const stored = await page.evaluate(() => localStorage.getItem('morvanta.session.v1') ?? sessionStorage.getItem('morvanta.session.v1'));
  assert.equal(stored, null);
  await page.close();
});

test('an e-mailed code and the second step reach the counter', { timeout: 120000 }, async () => {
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
  const { code } = await cloud.control('code', { email, purpose: 'login' });
  await page.getByLabel('6-digit code').fill(code);
  await page.getByRole('button', { name: 'Verify & Sign In' }).click();

  const dialog = page.getByRole('dialog', { name: 'Two-step login' });
  await dialog.waitFor();
  const totp = (await cloud.control('totp', { email })).code;
  // Typed with a blank in the middle, as people do.
  await dialog.getByLabel('Code').fill(`${totp.slice(0, 3)} ${totp.slice(3)}`);
  await screenshot(page, 'signin-two-step');
  await dialog.getByRole('button', { name: 'Continue' }).click();

  await unlockCounter(page, /Hetal/);
  await screenshot(page, 'signin-otp-counter');
  await page.close();
});
