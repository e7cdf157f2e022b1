// The counter at the smallest window and across a change of shop, in Chromium against the stand-in
// cloud: at 1024 x 600 a five-line bill shows three whole lines (the one just added among them)
// and its Pay button, and every status light keeps its state in words; signing out and in as
// another shop's cashier asks who is at the counter; a garage's counter offers no old-phone
// exchange. Screenshots at 1440 x 900 and 1024 x 600 are kept under e2e/artifacts/. Talks only to
// 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshotsAtSizes } from './lib.mjs';
import { assertInView, openCounter, startBuiltStand } from './counterFlow.mjs';

const PIN = '3862';
const SMALL = { width: 1024, height: 600 };
const ITEMS = [/Whole wheat atta 5 kg/, /Groundnut oil 1 L pouch/, /Assam tea 250 g/, /Glucose biscuits 200 g/, /Bathing soap 100 g/];

let stand;
before(async () => { stand = await startBuiltStand(PIN); });
after(async () => { await stand?.stop(); });

/** The cart lines drawn wholly inside the cart's scrolled list, by item name. */
async function wholeLines(page) {
  return page.evaluate(() => {
    const list = document.querySelector('.pos-cart-lines').getBoundingClientRect();
    return [...document.querySelectorAll('.pos-cart-lines .pos-line')].filter((l) => {
      const r = l.getBoundingClientRect();
      return r.top >= list.top - 0.5 && r.bottom <= list.bottom + 0.5;
    }).map((l) => l.querySelector('.pos-name').textContent);
  });
}

test('at 1024 x 600 a five-line bill shows three whole lines with the last added, its Pay button, and each light\'s state', { timeout: 150000 }, async () => {
  const page = await stand.browser.context.newPage();
  await page.setViewportSize(SMALL);
  await openCounter(page, { cloud: stand.cloud, url: stand.web.url, email: 'ramesh@ganesh-kirana.example', pin: PIN });
  for (const [i, name] of ITEMS.entries()) {
    await page.getByRole('button', { name }).first().click();
    await page.locator('.pos-line').nth(i).waitFor();
    const shown = await wholeLines(page);
    const added = (await page.locator('.pos-line .pos-name').nth(i).textContent());
    assert.ok(shown.includes(added), `the line just added (${added}) is in view: ${JSON.stringify(shown)}`);
  }
  const shown = await wholeLines(page);
  assert.ok(shown.length >= 3, `three whole lines at least: ${JSON.stringify(shown)}`);
  assert.ok(shown.includes('Bathing soap 100 g'), `the last added among them: ${JSON.stringify(shown)}`);
  await assertInView(page, page.getByRole('button', { name: /^Pay ₹/ }), 'Pay');

  // Every light keeps the word of its state, readable, with its name in its title.
  const lights = await page.locator('.pos-light').evaluateAll((els) => els.map((el) => {
    const word = el.querySelector('.pos-light-word');
    const r = word?.getBoundingClientRect();
    return { title: el.title, word: word?.textContent ?? '', seen: Boolean(r && r.width > 0 && r.height > 0) };
  }));
  assert.equal(lights.length, 5);
  for (const l of lights) {
    assert.ok(l.seen && l.word, `a light shows its state: ${JSON.stringify(l)}`);
    assert.ok(l.title.endsWith(`: ${l.word}`), `its title names it: ${JSON.stringify(l)}`);
  }
  // The rail's words fit their buttons, "Sign out" included.
  await screenshotsAtSizes(page, 'counter-five-lines');
  await page.close();
});

test('signing out and in as another shop\'s cashier asks who is at the counter', { timeout: 150000 }, async () => {
  const page = await stand.browser.context.newPage();
  await openCounter(page, { cloud: stand.cloud, url: stand.web.url, email: 'ramesh@ganesh-kirana.example', pin: PIN, staff: 'Ramesh' });
  const strip = page.getByRole('status', { name: 'Counter status' });
  assert.match(await strip.textContent(), /Ramesh/);
  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: 'Sign out' }).click();
  await page.getByRole('button', { name: 'Yes' }).click();
  await page.getByLabel('Email or mobile number').waitFor({ timeout: 20000 });

  await page.getByLabel('Email or mobile number').fill('sagar@sanjivani-medical.example');
  await page.getByLabel('Password', { exact: true }).fill(stand.cloud.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  const lock = page.getByRole('dialog', { name: 'Counter locked' });
  await lock.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
  assert.equal(await lock.getByRole('button', { name: /Ramesh/ }).count(), 0, 'the first shop\'s people are not offered');
  assert.doesNotMatch(await page.locator('.pos-strip').textContent(), /Ramesh/);
  await screenshotsAtSizes(page, 'counter-other-shop-asks');
  await page.close();
});

test('a garage\'s counter offers no old-phone exchange', { timeout: 150000 }, async () => {
  const page = await stand.browser.context.newPage();
  await openCounter(page, {
    cloud: stand.cloud, url: stand.web.url, email: 'bharat@bharat-motor.example', pin: PIN, staff: 'Bharat', ready: /Engine oil 10W-40/,
  });
  await page.getByRole('button', { name: /Engine oil 10W-40/ }).first().click();
  await page.locator('.pos-line').first().waitFor();
  await page.getByRole('button', { name: /^Vehicle/ }).waitFor();
  assert.equal(await page.getByRole('button', { name: /Old phone/ }).count(), 0);
  assert.equal(await page.getByText(/Old phone/).count(), 0);
  await screenshotsAtSizes(page, 'counter-garage-fields');
  await page.close();
});
