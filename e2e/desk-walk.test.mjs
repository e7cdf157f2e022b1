// A walk over every registered desk, in Chromium against the stand-in cloud, as the owner of a
// kirana, a garments and a pharmacy shop: each desk is opened and left until its calls settle, and
// no call the desks make may answer 404 and no page error may occur. The desks come from the screen
// registrations (e2e/walkFrame.testkit.tsx), so a desk added there is walked too. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { CONTRACT_404, ROOT, freePort, launchBrowser, screenshot } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/walkFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'walk' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

// The one 404 the contract itself answers: a computer's first ask for its offline number line,
// which tells the page to register the computer.

// Until no call to the cloud has been open for a while (or 20 s have gone).
async function settled(page, open) {
  const end = Date.now() + 20000;
  let quietSince = Date.now();
  while (Date.now() < end) {
    await new Promise((r) => setTimeout(r, 100));
    if (open.size > 0) quietSince = Date.now();
    else if (Date.now() - quietSince > 900) return;
  }
}

for (const shop of ['biz_ganesh', 'biz_libas', 'biz_sanjivani']) {
  test(`every desk of ${shop} answers all its calls`, { timeout: 300000 }, async () => {
    const { call, signIn } = await ownerSession(cloud, browser, web.url, shop);
    const items = await call('GET', '/products?page=1&limit=5');
    const item = (items.items ?? items)[0];
    const party = await call('POST', '/contacts', { displayName: 'Walk Customer', type: 'CUSTOMER' });
    const draft = await call('POST', '/invoices', { contactId: party.id, lines: [{ productId: item.id, quantity: '1' }] });
    const bill = await call('POST', `/invoices/${draft.id}/issue`, {});
    const ids = { invoice: { id: bill.id }, editItem: { id: item.id }, salesDebitNote: { invoiceId: bill.id, customer: 'Walk Customer' }, eInvoice: { invoiceId: bill.id } };

    const page = await signIn();
    await page.evaluate((walk) => { window.deskWalk = walk; }, ids);
    const open = new Set();
    const missing = []; const errors = [];
    let desk = 'sign-in';
    const cloudCall = (r) => r.url().startsWith(cloud.apiBase);
    page.on('request', (r) => { if (cloudCall(r)) open.add(r); });
    page.on('requestfinished', (r) => open.delete(r));
    page.on('requestfailed', (r) => open.delete(r));
    page.on('response', (r) => {
      const call = `${r.request().method()} ${r.url().slice(cloud.apiBase.length)}`;
      if (cloudCall(r) && r.status() === 404 && !CONTRACT_404.test(call)) missing.push(`${desk}: ${call}`);
    });
    page.on('pageerror', (e) => errors.push(`${desk}: ${e.message}`));
    await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });
    const desks = await page.locator('[data-desk]').evaluateAll((buttons) => buttons.map((b) => b.dataset.desk));
    assert.ok(desks.length >= 20, `the walk finds the desks (${desks.length})`);
    for (const name of desks) {
      desk = name;
      await page.locator(`[data-desk="${name}"]`).click();
      await page.getByRole('button', { name: 'Back to counter' }).waitFor();
      await settled(page, open);
    }
    if (missing.length || errors.length) await screenshot(page, `desk-walk-${shop}`);
    assert.deepEqual({ missing: [...new Set(missing)], errors }, { missing: [], errors: [] });
    await page.close();
  });
}
