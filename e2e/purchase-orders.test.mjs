// A purchase order of 10 billed in two parts, in Chromium against the stand-in cloud: the first
// bill is written from the order and cut to 6, the second is handed only the 4 left, and the order
// ends fully billed with nothing more to write. Screenshots of the order at 1440 x 900 and
// 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';
import { orderScreens } from './purchaseOrderKit.mjs';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/purchaseOrdersFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'purchase-orders' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('an order of 10 billed 6 then 4 hands the second bill only the 4 left, then closes', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_ganesh');
  const order = await call('POST', '/purchase-orders', {
    vendorName: 'Deccan Foods Pvt Ltd', lines: [{ productId: 'pr_tea', description: 'Tea', quantity: '10', unitCostPaise: 10000 }],
  });
  const page = await signIn();
  const { open, writeBill } = orderScreens(page, order);

  await open();
  await writeBill('10', '6', 'DF/1');
  await open();
  await page.getByText('Part of it arrived').first().waitFor();
  await screenshotsAtSizes(page, 'purchase-order-part');
  await writeBill('4', '4', 'DF/2');
  await open();
  await page.getByText('All of it arrived').first().waitFor();
  assert.equal(await page.getByRole('button', { name: 'The goods came — write the bill' }).count(), 0);
  assert.equal(await page.getByRole('button', { name: 'Edit' }).isDisabled(), true);

  const after = await call('GET', `/purchase-orders/${encodeURIComponent(order.id)}`);
  assert.equal(after.status, 'CLOSED');
  assert.deepEqual(after.bills.map((b) => b.quantity), ['6', '4']);
  assert.equal(after.lines[0].billedQuantity, '10');
  await page.close();
});
