// The app lock in Chromium against the stand-in cloud: a PIN kept on the account locks the app
// when it starts again and is checked with the account; then Ctrl+L locks, the PIN is checked on
// this computer, a wrong PIN counts down the tries left and the right one unlocks. Talks only to
// 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from './lib.mjs';
import { startBuiltStand } from './counterFlow.mjs';

const STAFF_PIN = '4826';
const LOCK_PIN = '7391';
const EMAIL = 'ramesh@ganesh-kirana.example';

let stand;
before(async () => { stand = await startBuiltStand(STAFF_PIN); });
after(async () => { await stand?.stop(); });

/** A new page signed in with the password, at the counter. */
async function signedIn() {
  const page = await stand.browser.context.newPage();
  await page.goto(stand.web.url);
  await page.getByLabel('Email or mobile number').fill(EMAIL);
  await page.getByLabel('Password', { exact: true }).fill(stand.cloud.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 30000 });
  return page;
}

async function lockShots(page, name) {
  await screenshot(page, `${name}-1440x900`);
  await page.setViewportSize({ width: 1024, height: 600 });
  // The whole keypad and the way out stay in view on a small screen.
  for (const name of ['0', 'Forgot PIN?']) {
    const box = await page.getByRole('button', { name, exact: true }).boundingBox();
    assert.ok(box && box.y >= 0 && box.y + box.height <= 600, `${name} in view at 1024 x 600: ${JSON.stringify(box)}`);
  }
  await screenshot(page, `${name}-1024x600`);
  await page.setViewportSize({ width: 1440, height: 900 });
}

test('Ctrl+L locks; a wrong PIN counts down the tries left; the right PIN unlocks', { timeout: 120000 }, async () => {
  const { cloud } = stand;
  const owner = await cloud.login(EMAIL);
  const set = await cloud.request('PUT', '/auth/app-lock', { pin: LOCK_PIN, length: 4 }, owner.accessToken);
  assert.equal(set.status, 200, JSON.stringify(set.body));

  const page = await signedIn();
  // Signed in moments ago: the account's PIN does not lock the app at once, and with no PIN on
  // this computer Ctrl+L does nothing.
  await page.keyboard.press('Control+L');
  await page.waitForTimeout(500);
  assert.equal(await page.getByText('Quorvel is locked').count(), 0);

  // Started again: the account's PIN locks the app, and the account checks it.
  await page.reload();
  await page.getByText('Enter the PIN you set for this account.').waitFor({ timeout: 30000 });
  assert.equal(await page.locator('.lock-dot').count(), 4);
  await page.keyboard.type('0000');
  await page.getByText('Wrong PIN. Try again.').waitFor({ timeout: 15000 });
  await page.keyboard.type(LOCK_PIN);
  await page.getByText('Who is at the counter?').waitFor({ timeout: 30000 });
  const kept = await page.evaluate(() => Object.entries(localStorage).filter(([k]) => k.startsWith('morvanta.applock.v1.')).map(([, v]) => JSON.parse(v)));
  assert.equal(kept.length, 1);
  assert.equal(kept[0].synced, true);
  assert.equal(kept[0].length, 4);
  assert.equal(kept[0].alg, 'sha256-iter-v1');
  // Every value, not the text: a random hash or salt may hold the PIN's four digits by chance.
  const values = (v) => (v && typeof v === 'object' ? Object.values(v).flatMap(values) : [String(v)]);
  assert.ok(!values(kept[0]).includes(LOCK_PIN), 'no PIN in the clear');

  // Second lock: checked on this computer.
  await page.keyboard.press('Control+L');
  await page.getByText('Enter your PIN to continue.').waitFor({ timeout: 10000 });
  await page.keyboard.type('1111');
  await page.getByText('Wrong PIN. 9 tries left before the PIN is cleared and you must sign in.').waitFor({ timeout: 15000 });
  await page.getByRole('button', { name: '2', exact: true }).click();
  await page.keyboard.type('580');
  await page.getByText('Wrong PIN. 8 tries left before the PIN is cleared and you must sign in.').waitFor({ timeout: 15000 });
  await lockShots(page, 'app-lock');
  await page.keyboard.type(LOCK_PIN);
  await page.getByText('Who is at the counter?').waitFor({ timeout: 30000 });
  const after = await page.evaluate(() => Object.entries(localStorage).find(([k]) => k.startsWith('morvanta.applock.v1.'))[1]);
  assert.equal(JSON.parse(after).failures, 0);

  // Forgot PIN: the sign-in page under its notice, and back.
  await page.keyboard.press('Control+L');
  await page.getByRole('button', { name: 'Forgot PIN?' }).click();
  await page.getByText('Forgot your PIN? Sign in to your account, then set a new one.').waitFor();
  await screenshot(page, 'app-lock-forgot-1440x900');
  await page.getByRole('button', { name: 'Back to PIN' }).click();
  await page.keyboard.type(LOCK_PIN);
  await page.getByText('Who is at the counter?').waitFor({ timeout: 30000 });
  await page.close();
});

test('Forgot PIN: signing in again sets a new PIN on the account; an easy one is refused', { timeout: 120000 }, async () => {
  const { cloud } = stand;
  const NEW_PIN = '6049';
  const page = await signedIn();
  // This computer keeps the PIN of the first test.
  await page.keyboard.press('Control+L');
  await page.getByRole('button', { name: 'Forgot PIN?' }).click();
  await page.getByLabel('Email or mobile number').fill(EMAIL);
  await page.getByLabel('Password', { exact: true }).fill(cloud.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByText('Set a new PIN').waitFor({ timeout: 30000 });
  await screenshot(page, 'app-lock-new-pin-1440x900');
  await page.setViewportSize({ width: 1024, height: 600 });
  const box = await page.getByRole('button', { name: 'Save PIN' }).boundingBox();
  assert.ok(box && box.y + box.height <= 600, `Save PIN in view at 1024 x 600: ${JSON.stringify(box)}`);
  await screenshot(page, 'app-lock-new-pin-1024x600');
  await page.getByLabel('New PIN (4–6 digits)').fill('1234');
  await page.getByLabel('Enter it again').fill('1234');
  await page.getByRole('button', { name: 'Save PIN' }).click();
  await page.getByText('That PIN is too easy to guess. Pick another one.').waitFor();
  await page.getByLabel('New PIN (4–6 digits)').fill(NEW_PIN);
  await page.getByLabel('Enter it again').fill(NEW_PIN);
  await page.getByRole('button', { name: 'Save PIN' }).click();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 30000 });
  // The account takes the new PIN (sent in the background).
  const token = (await cloud.login(EMAIL)).accessToken;
  let check = null;
  for (const end = Date.now() + 15000; Date.now() < end;) {
    check = await cloud.request('POST', '/auth/app-lock/verify', { pin: NEW_PIN }, token);
    if (check.status === 200) break;
    await new Promise((r) => setTimeout(r, 300));
  }
  assert.equal(check?.status, 200, JSON.stringify(check?.body));
  await page.keyboard.press('Control+L');
  await page.getByText('Enter your PIN to continue.').waitFor({ timeout: 10000 });
  await page.keyboard.type(NEW_PIN);
  await page.getByText('Who is at the counter?').waitFor({ timeout: 30000 });
  await page.close();
});
