// A customer's price list prices the bill, in Chromium against the stand-in cloud: Mehta Caterers
// are on "Caterer rates" (Assam tea at ₹130) and were charged ₹150 on an earlier bill. A new bill
// to them, picking the customer first and then the tea, and again the tea first and then the
// customer, leaves the rate to the list: the draft saved is priced ₹130, and ₹150 stays offered
// under the last prices. Screenshots at 1440 x 900 and 1024 x 600. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/newBillFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'price-list-bill' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

for (const order of ['customer first', 'item first']) {
  test(`the list's ₹130 beats the last ₹150 with the ${order}`, { timeout: 180000 }, async () => {
    const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
    const name = `Mehta Caterers ${order === 'customer first' ? 'A' : 'B'}`;
    const list = await call('POST', '/price-lists', { name: `Caterer rates ${name}` });
    await call('POST', `/price-lists/${list.id}/items`, { items: [{ productId: 'pr_tea', pricePaise: 13000, minQuantity: 1 }] });
    const mehta = await call('POST', '/contacts', { displayName: name, type: 'CUSTOMER', priceListId: list.id });
    const earlier = await call('POST', '/invoices', { contactId: mehta.id, priceListId: null, lines: [{ productId: 'pr_tea', quantity: '1', unitPricePaise: 15000 }] });
    await call('POST', `/invoices/${earlier.id}/issue`, {});

    const page = await signIn();
    await page.getByRole('button', { name: 'New bill' }).click({ timeout: 30000 });
    const customer = async () => {
      const party = page.getByRole('combobox', { name: 'Search customers' });
      await party.fill(name);
      await page.getByRole('option', { name: new RegExp(name) }).waitFor({ timeout: 20000 });
      await party.press('Enter');
      await page.getByTestId('inv-customer').filter({ hasText: name }).waitFor();
    };
    const tea = async () => {
      const items = page.getByRole('combobox', { name: 'Search items' }).last();
      await items.fill('Assam tea');
      await page.getByRole('option', { name: /Assam tea 250 g/ }).waitFor({ timeout: 20000 });
      await items.press('Enter');
      await page.getByLabel('Rate of Assam tea 250 g').waitFor();
    };
    if (order === 'customer first') { await customer(); await tea(); } else { await tea(); await customer(); }

    // The last prices are offered, and the rate box is left to the list.
    await page.getByRole('button', { name: 'Last 1 prices' }).waitFor({ timeout: 20000 });
    await page.waitForFunction(() => [...document.querySelectorAll('button')].some((b) => b.textContent === 'Save as Draft' && !b.disabled) && !document.querySelector('.inv-pricing'),
      null, { timeout: 20000 });
    assert.equal(await page.getByLabel('Rate of Assam tea 250 g').inputValue(), '', 'no last price typed over the list');
    if (order === 'customer first') await screenshotsAtSizes(page, 'price-list-bill');
    await page.getByRole('button', { name: 'Save as Draft', exact: true }).click();
    await page.getByRole('heading', { name: 'Create Invoice' }).waitFor({ state: 'detached', timeout: 20000 });

    const bills = await call('GET', `/invoices?page=1&limit=20&contactId=${mehta.id}`);
    const draft = (bills.items ?? bills).find((b) => b.status === 'DRAFT');
    assert.ok(draft, 'the draft was saved');
    const saved = await call('GET', `/invoices/${draft.id}`);
    const line = saved.lines.find((l) => l.productId === 'pr_tea');
    assert.equal(line.priceIncludesTax ? line.inclusivePricePaise ?? line.unitPricePaise : line.unitPricePaise, 13000, JSON.stringify(line));
    await page.close();
  });
}
