// Printing at the counter in Chromium against the stand-in cloud: with the counter printing every
// bill and no counter printer set, a cash sale goes to the print window; a bill kept on this
// computer while the cloud is unreachable shows its offline receipt. Loopback only.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, screenshot, startPreview } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { openCounter, sellTeaForCash } from './counterFlow.mjs';

const CLOUD_PORT = 8787;
const PIN = '4826';
const EMAIL = 'ramesh@ganesh-kirana.example';

// Headless print() does nothing visible: count the calls, frame by frame, on the top window.
const COUNT_PRINTS = `(() => {
  window.print = () => { try { const top = window.top; top.__prints = (top.__prints || 0) + 1; } catch { /* other origin */ } };
})();`;

let cloud; let web; let browser;
before(async () => {
  const busy = await fetch(`http://127.0.0.1:${CLOUD_PORT}/api/v1/health`).then(() => true, () => false);
  if (busy) throw new Error(`port ${CLOUD_PORT} is already in use; stop the other stand-in cloud first`);
  process.env.DEVCLOUD_DEMO_PIN = PIN;
  cloud = await startDevcloud({ port: CLOUD_PORT });
  web = await startPreview();
  browser = await launchBrowser();
  const owner = await cloud.login(EMAIL);
  const put = await cloud.request('PUT', '/pos/config', { config: { v: 1, rules: { printAfterPay: 'always' } }, scope: 'default' }, owner.accessToken);
  assert.equal(put.status, 200, JSON.stringify(put.body));
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

/** The texts inside the page images of the print frame (the stand-in draws them as SVG). */
async function printedTexts(page) {
  const srcdoc = await page.locator('iframe[srcdoc]').last().getAttribute('srcdoc');
  const images = [...srcdoc.matchAll(/src="data:image\/svg\+xml;base64,([^"]+)"/g)];
  return images.map((m) => Buffer.from(m[1], 'base64').toString('utf8'));
}

test('no counter printer: a cash sale prints through the print window; an offline bill shows its receipt', { timeout: 120000 }, async () => {
  await browser.context.addInitScript(COUNT_PRINTS);
  const page = await browser.context.newPage();
  await openCounter(page, { cloud, url: web.url, email: EMAIL, pin: PIN });

  const saved = await sellTeaForCash(page);
  const line = (await saved.locator('.sale-bill').textContent()).trim();
  const number = line.replace(/^Bill /, '');
  assert.match(line, /^Bill \S+$/);
  const total = (await saved.locator('strong').first().textContent()).trim();
  await page.waitForFunction(() => window.__prints >= 1, null, { timeout: 15000 });
  await saved.getByRole('status').filter({ hasNotText: 'Printing…' }).waitFor({ timeout: 15000 });
  await screenshot(page, 'print-counter-window');
  assert.equal(await page.evaluate(() => window.__prints), 1, 'the rule prints once, by itself');
  const texts = await printedTexts(page);
  assert.ok(texts.length >= 1, 'the print frame holds the bill page');
  assert.ok(texts.some((t) => t.includes(number)), `bill number ${number} not on the printed page`);
  const rupees = total.replace(/[^\d.]/g, '');
  assert.ok(texts.some((t) => t.includes(`TOTAL Rs. ${rupees}`) || t.includes(rupees)), `total ${total} not on the printed page: ${texts[0]}`);
  await saved.getByRole('button', { name: 'New sale' }).click();

  // The cloud is unreachable: the bill is kept here and its own receipt comes up at once.
  await cloud.control('offline', { on: true });
  try {
    await sellTeaForCash(page).catch(() => null);
    const receipt = page.locator('.offline-receipt').first();
    await receipt.waitFor({ timeout: 15000 });
    await screenshot(page, 'print-counter-offline-receipt');
    const text = await receipt.textContent();
    console.log(`offline receipt: ${text}`);
    const local = await page.evaluate(async () => {
      const db = await new Promise((resolve, reject) => { const r = indexedDB.open('quorvel-local'); r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });
      const rows = await new Promise((resolve) => { const q = db.transaction('invoices').objectStore('invoices').getAll(); q.onsuccess = () => resolve(q.result); });
      db.close();
      return rows.filter((r) => r._sync !== 'synced').map((r) => ({ number: r.offline?.number ?? null, total: r.totalPaise }));
    });
    assert.equal(local.length, 1, JSON.stringify(local));
    if (local[0].number) {
      assert.ok(text.includes(local[0].number), `offline number ${local[0].number} not on the receipt`);
    } else {
      assert.match(text, /TOTAL \(estimated\)/);
    }
    assert.ok(text.includes(total.replace(/^₹\s*/, '')), `total ${total} not on the receipt`);
  } finally {
    await cloud.control('offline', { on: false });
  }
  await page.close();
});
