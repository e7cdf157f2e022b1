// The counter's dialogs fit the window in Chromium against the stand-in cloud: at the smallest
// window (1024 x 600) and at 1440 x 900 every dialog of a sale shows its main action without
// scrolling, a split payment saves by clicking its visible button, the offline receipt comes up
// over the counter without moving it, and the rail and the status strip keep their words.
// Screenshots of both sizes are kept under e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { build } from 'vite';
import { ROOT, freePort, launchBrowser, screenshot, startPreview } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { assertInView, openCounter, scanTeaAndPay } from './counterFlow.mjs';

const PIN = '4826';
const EMAIL = 'ramesh@ganesh-kirana.example';
const SIZES = [{ width: 1024, height: 600 }, { width: 1440, height: 900 }];

let cloud; let web; let work;
before(async () => {
  // A cloud on a free port and an interface built to talk to it.
  process.env.DEVCLOUD_DEMO_PIN = PIN;
  cloud = await startDevcloud({ port: await freePort() });
  mkdirSync(join(ROOT, 'build'), { recursive: true });
  work = mkdtempSync(join(ROOT, 'build', 'e2e-fit-'));
  const saved = process.env.VITE_API_BASE;
  process.env.VITE_API_BASE = cloud.apiBase;
  try {
    await build({
      configFile: join(ROOT, 'vite.config.ts'), root: join(ROOT, 'web'), logLevel: 'warn',
      build: { outDir: join(work, 'out'), emptyOutDir: true, reportCompressedSize: false },
    });
  } finally {
    if (saved === undefined) delete process.env.VITE_API_BASE; else process.env.VITE_API_BASE = saved;
  }
  web = await startPreview(join(work, 'out'));
  const owner = await cloud.login(EMAIL);
  const made = await cloud.request('POST', '/products', {
    name: 'Loose rice', barcode: '10077', unit: 'KGS', hsnCode: '1006', sellingPricePaise: 6000, defaultGstRateBps: 0, priceIncludesTax: true,
  }, owner.accessToken);
  assert.ok(made.status === 200 || made.status === 201, `product: ${made.status} ${JSON.stringify(made.body)}`);
});
after(async () => {
  web?.stop();
  await cloud?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

/** Rail buttons that spill out of the rail or out of themselves, or have no title. */
async function railProblems(page) {
  return page.evaluate(() => {
    const nav = document.querySelector('.pos-nav');
    const r = nav.getBoundingClientRect();
    return [...nav.querySelectorAll('button')].filter((b) => {
      const x = b.getBoundingClientRect();
      return x.left < r.left - 0.5 || x.right > r.right + 0.5 || b.scrollWidth > b.clientWidth + 1 || !b.title;
    }).map((b) => b.title || b.textContent);
  });
}

/** Where the counter's grid, cart and "Clear" are drawn. */
async function counterBoxes(page) {
  return {
    grid: await page.locator('.pos-main').boundingBox(),
    cart: await page.locator('.pos-side').boundingBox(),
    clear: await page.getByRole('button', { name: 'Clear' }).boundingBox(),
  };
}

for (const size of SIZES) {
  const tag = `${size.width}x${size.height}`;
  test(`at ${tag} every dialog of a sale shows its main action; a split payment saves by its visible button`, { timeout: 180000 }, async () => {
    // A computer of its own for each size: no cart or bill of the other size is on it.
    const own = await launchBrowser();
    const page = await own.context.newPage();
    await page.setViewportSize(size);
    await openCounter(page, { cloud, url: web.url, email: EMAIL, pin: PIN });
    await screenshot(page, `fit-${tag}-counter`);

    // Payment, then split: "Save sale" is in view and is what saves the sale.
    let pay = await scanTeaAndPay(page);
    await assertInView(page, pay.getByRole('button', { name: /^Save sale ₹/ }), 'payment "Save sale"');
    await screenshot(page, `fit-${tag}-payment`);
    await pay.getByRole('button', { name: 'Split payment' }).click();
    await pay.getByLabel('Cash', { exact: true }).fill('100');
    await pay.getByLabel('UPI', { exact: true }).fill('40');
    const saveSplit = pay.getByRole('button', { name: /^Save sale ₹/ });
    await assertInView(page, saveSplit, 'split "Save sale"');
    await screenshot(page, `fit-${tag}-split`);
    await saveSplit.click();
    let saved = page.getByRole('dialog', { name: 'Sale saved' });
    await saved.waitFor({ timeout: 15000 });
    await assertInView(page, saved.getByRole('button', { name: 'New sale' }), '"Sale saved" "New sale"');
    assert.equal(await saved.getByText(/Change to give/).count(), 0, 'a split has no change to give');
    await screenshot(page, `fit-${tag}-saved`);
    await saved.getByRole('button', { name: 'New sale' }).click();

    // UPI: "Show QR", then "Received" over the code.
    pay = await scanTeaAndPay(page);
    await pay.getByRole('button', { name: 'UPI', exact: true }).click();
    await assertInView(page, pay.getByRole('button', { name: 'Show QR' }), 'UPI "Show QR"');
    await pay.getByRole('button', { name: 'Show QR' }).click();
    await pay.getByText(/is issued\. Press Received when the money arrives\./).waitFor({ timeout: 15000 });
    await assertInView(page, pay.getByRole('button', { name: 'Received' }), 'UPI "Received"');
    assert.equal(await pay.getByText(/Rs\./).count(), 0, 'the screen writes ₹, not Rs.');
    await screenshot(page, `fit-${tag}-upi`);
    await pay.getByRole('button', { name: 'Received' }).click();
    saved = page.getByRole('dialog', { name: 'Sale saved' });
    await saved.getByRole('button', { name: 'New sale' }).click();

    // Loose goods ask for a quantity in the unit's own word.
    await page.getByRole('button', { name: /Loose rice/ }).first().click();
    const loose = page.getByRole('dialog', { name: 'Loose rice' });
    await loose.getByLabel('How much (kg)?').fill('1.5');
    await assertInView(page, loose.getByRole('button', { name: 'Add' }), 'loose quantity "Add"');
    await screenshot(page, `fit-${tag}-loose`);
    await loose.getByRole('button', { name: 'Add' }).click();
    await page.locator('.pos-line').first().waitFor();

    // Offline: the bill is kept here and its receipt comes up over the counter.
    await cloud.control('offline', { on: true });
    try {
      pay = await scanTeaAndPay(page);
      await pay.getByRole('button', { name: 'Exact' }).click();
      await pay.getByLabel('Cash given').press('Enter');
      saved = page.getByRole('dialog', { name: 'Sale saved' });
      await saved.waitFor({ timeout: 20000 });
      const before = await counterBoxes(page);
      await saved.getByRole('button', { name: 'Print / share' }).click();
      const receipt = page.getByRole('dialog').filter({ has: page.locator('.offline-receipt') });
      await assertInView(page, receipt.getByRole('button', { name: /^Print (or save PDF|estimate receipt)$/ }), 'offline receipt print');
      await screenshot(page, `fit-${tag}-offline-receipt`);
      const under = await counterBoxes(page);
      for (const [what, box] of Object.entries(before)) {
        const now = under[what];
        assert.ok(['x', 'y', 'width', 'height'].every((k) => Math.abs(now[k] - box[k]) < 1), `${what} moved under the receipt: ${JSON.stringify({ box, now })}`);
      }
      const view = page.viewportSize();
      assert.ok(under.clear.y + under.clear.height <= view.height, `"Clear" is cut off: ${JSON.stringify(under.clear)}`);
      // On paper the receipt alone prints, whole, from the top of the page: the dialog around it
      // neither floats nor scrolls (marked as the print button marks it).
      await page.evaluate(() => { document.body.classList.add('print-scope'); document.querySelector('.offline-receipt').classList.add('print-scope-target'); });
      await page.emulateMedia({ media: 'print' });
      const paper = await page.locator('.offline-receipt').evaluate((el) => {
        const r = el.getBoundingClientRect();
        let clipped = false;
        for (let p = el.parentElement; p; p = p.parentElement) if (getComputedStyle(p).overflowY !== 'visible' && p.clientHeight < r.height) clipped = true;
        return { top: r.top + window.scrollY, height: r.height, full: el.scrollHeight, clipped };
      });
      await screenshot(page, `fit-${tag}-receipt-paper`);
      await page.emulateMedia({ media: 'screen' });
      await page.evaluate(() => { document.body.classList.remove('print-scope'); document.querySelector('.print-scope-target')?.classList.remove('print-scope-target'); });
      assert.ok(paper.top < 1 && !paper.clipped && paper.height >= paper.full - 1, `the receipt on paper: ${JSON.stringify(paper)}`);
      await receipt.getByRole('button', { name: 'Close' }).last().click();
      // Closing the receipt goes back to "Sale saved".
      await saved.getByRole('button', { name: 'New sale' }).click();
      await saved.waitFor({ state: 'detached' });
    } finally {
      await cloud.control('offline', { on: false });
    }

    // The status strip names every light.
    const lights = await page.locator('.pos-light').evaluateAll((els) => els.map((e) => e.innerText.trim()));
    assert.equal(new Set(lights).size, 5, `the lights read alike: ${lights.join(' · ')}`);
    for (const [i, label] of ['Internet', 'Printer', 'Paper', 'Cash drawer', 'Customer screen'].entries()) assert.ok(lights[i].includes(label), lights.join(' · '));

    // The rail: collapsed at the smallest window, collapsed by its menu button at the larger one;
    // collapsed, every item is an icon with its title and nothing spills out of the rail.
    const nav = page.getByRole('navigation', { name: 'Counter' });
    if (size.width >= 1440) {
      await screenshot(page, `fit-${tag}-rail-open`);
      assert.deepEqual(await railProblems(page), []);
      await page.getByRole('button', { name: 'Close the menu' }).click();
    }
    await page.waitForFunction(() => document.querySelector('.pos-nav')?.getBoundingClientRect().width < 80);
    assert.equal(await nav.getAttribute('data-open'), 'false');
    assert.deepEqual(await railProblems(page), []);
    await screenshot(page, `fit-${tag}-rail-collapsed`);
    assert.ok(await nav.locator('.pos-nav-btn svg').count() >= 6, 'each rail item has its icon');
    if (size.width >= 1440) await page.getByRole('button', { name: 'Open the menu' }).click();

    // Sign out asks first; "Yes" is in view.
    await page.getByRole('button', { name: 'Sign out' }).click();
    const ask = page.getByRole('dialog', { name: 'Please confirm' });
    await assertInView(page, ask.getByRole('button', { name: 'Yes' }), 'sign-out "Yes"');
    await screenshot(page, `fit-${tag}-signout`);
    await ask.getByRole('button', { name: 'No' }).click();
    await own.close();
  });
}
