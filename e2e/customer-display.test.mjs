// The customer display and the update bars in Chromium against the stand-in cloud, looked at on
// a wide and a small screen: the counter opens the display as a pop-up, which follows the sale
// from idle to cart, pay with the UPI code and thanks; and a page that believes it runs in the
// desktop shell (a stand-in bridge, no native code) shows the update prompt, bar and details.
// Talks only to the stand-in cloud on 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from './lib.mjs';
import { TEA_BARCODE, openCounter, startBuiltStand } from './counterFlow.mjs';

const PIN = '4826';
const EMAIL = 'ramesh@ganesh-kirana.example';
const SIZES = [{ width: 1440, height: 900 }, { width: 1024, height: 600 }];

let stand;
before(async () => { stand = await startBuiltStand(PIN); });
after(async () => { await stand?.stop(); });

/** Switches the shop's customer screen on in the cloud, keeping the rest of its counter settings. */
async function customerScreenOn(cloud, token) {
  const got = await cloud.request('GET', '/pos/config', undefined, token);
  const config = got.status === 200 ? got.body.data.config : {};
  config.rules = { ...(config.rules ?? {}), customerScreen: { on: true, showDues: false, idleLine: 'Fresh atta and tea today' } };
  const put = await cloud.request('PUT', '/pos/config', { config, scope: 'default' }, token);
  assert.equal(put.status, 200, JSON.stringify(put.body));
}

async function shoot(page, name) {
  for (const size of SIZES) {
    await page.setViewportSize(size);
    await screenshot(page, `${name}-${size.width}x${size.height}`);
    // Nothing spills out sideways and the page itself never scrolls.
    const fits = await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth && document.documentElement.scrollHeight <= innerHeight);
    assert.ok(fits, `${name} fits ${size.width} x ${size.height}`);
  }
}

test('the counter opens the customer display, which follows the sale from idle to thanks', { timeout: 180000 }, async () => {
  const { cloud, web, browser } = stand;
  const owner = await cloud.login(EMAIL);
  await customerScreenOn(cloud, owner.accessToken);
  const page = await browser.context.newPage();
  await openCounter(page, { cloud, url: web.url, email: EMAIL, pin: PIN });
  const [display] = await Promise.all([
    page.waitForEvent('popup'),
    page.getByRole('button', { name: 'Customer screen' }).click(),
  ]);
  const screenRoot = display.getByRole('application', { name: 'Customer screen' });
  await display.getByText('Fresh atta and tea today').waitFor({ timeout: 15000 });
  assert.match(display.url(), /\?app=customer$/);
  await shoot(display, 'customer-idle');

  await page.getByRole('button', { name: /Assam tea 250 g/ }).first().focus();
  await page.keyboard.type(TEA_BARCODE, { delay: 0 });
  await page.keyboard.press('Enter');
  await display.locator('.pos-cs-line').first().waitFor();
  assert.equal(await display.locator('.pos-cs-line').first().textContent(), 'Assam tea 250 g × 1₹140.00');
  assert.equal(await display.locator('.pos-cs-total').textContent(), 'Total₹140.00');
  await shoot(display, 'customer-cart');

  await page.getByRole('button', { name: /^Pay ₹/ }).click();
  const pay = page.getByRole('dialog', { name: 'Take payment' });
  await display.getByText('Please pay').waitFor();
  await pay.getByRole('button', { name: 'UPI', exact: true }).click();
  await pay.getByRole('button', { name: 'Show QR' }).click();
  const qr = display.getByRole('img', { name: 'UPI' });
  await qr.waitFor({ timeout: 15000 });
  assert.match(await qr.getAttribute('viewBox'), /^0 0 \d+ \d+$/);
  assert.equal(await display.locator('.pos-cs-qr path').count(), 1);
  await shoot(display, 'customer-pay');

  await pay.getByRole('button', { name: 'Received' }).click();
  await display.getByText('Thank you').waitFor({ timeout: 15000 });
  await shoot(display, 'customer-thanks');
  assert.equal(await screenRoot.count(), 1);
  await display.close();
  await page.close();
});

// A stand-in of the shell's bridge for the page: the updater finds 0.7.3 and downloads it with
// progress; everything else answers nothing.
const FAKE_SHELL = () => {
  const progress = (detail) => window.dispatchEvent(new CustomEvent('vq:update-progress', { detail }));
  window.__palvento = {
    invoke: async (command) => {
      if (command === 'plugin:updater|check') return { version: '0.7.3' };
      if (command === 'plugin:updater|download') {
        progress({ event: 'Started', contentLength: 1000 });
        progress({ event: 'Progress', chunkLength: 400 });
        progress({ event: 'Progress', chunkLength: 600 });
        progress({ event: 'Finished' });
        return null;
      }
      if (command === 'plugin:updater|install') throw new Error('the test installs nothing');
      return null;
    },
  };
};

test('the update prompt, bar and details dialog on a wide and a small screen', { timeout: 120000 }, async () => {
  const { cloud, web, browser } = stand;
  await cloud.control('releases', { releases: [
    { platform: 'desktop', version: '0.7.2', name: 'Quorvel 0.7.2', releasedAt: '2026-11-01T04:30:00Z', notes: ['Counter on the desktop'] },
    { platform: 'desktop', version: '0.7.3', name: 'Quorvel 0.7.3', releasedAt: '2026-12-05T09:00:00Z', notes: ['Customer screen for the second monitor', 'Faster scanning'], downloadUrl: 'https://downloads.example/quorvel-0.7.3' },
  ] });
  const page = await browser.context.newPage();
  await page.addInitScript(FAKE_SHELL);
  await page.goto(web.url);
  const prompt = page.getByRole('dialog', { name: 'Update ready' });
  await prompt.waitFor({ timeout: 20000 });
  assert.equal(await prompt.getByRole('button', { name: 'Update now' }).evaluate((b) => b === document.activeElement), true);
  await shoot(page, 'update-prompt');
  await prompt.getByRole('button', { name: 'Later' }).click();
  const bar = page.locator('.update-bar');
  await bar.waitFor();
  assert.equal((await bar.textContent()).startsWith('Quorvel 0.7.3 is ready — version 0.7.3'), true);
  await shoot(page, 'update-bar');
  await bar.getByRole('button', { name: "What's new" }).click();
  const details = page.getByRole('dialog', { name: 'Quorvel 0.7.3' });
  await details.getByText('Customer screen for the second monitor').waitFor();
  await details.getByRole('button', { name: 'Download update' }).click();
  await details.getByRole('button', { name: 'Restart to update' }).waitFor();
  await shoot(page, 'update-details');
  // The install fails in this stand-in: the bar says so and offers to try again.
  await details.getByRole('button', { name: 'Restart to update' }).click();
  await page.getByText('The update could not finish · the test installs nothing').waitFor();
  await page.keyboard.press('Escape');
  await shoot(page, 'update-bar-failed');
  await page.close();
});
