// The item list in Chromium against the stand-in cloud: a pharmacy's list names its medicines in the
// heading, tags a cold-chain item and shows the opened strip of a medicine in stock; a parts shop
// keeps the parts that fit the make and model picked. Screenshots of both lists at 1440 x 900 and
// 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { LOOK_SIZES, ROOT, freePort, launchBrowser, screenshot, screenshotsAtSizes } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { ownerSession } from './deskSession.mjs';
import { serveFramePage } from './framePage.mjs';

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/itemListFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'itemlist' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

const rowOf = (page, name) => page.locator('.item-row', { hasText: name });

/** The heading at each size, then the rows with the row named in the middle of the window. */
async function lookAt(page, name, row) {
  await screenshotsAtSizes(page, name);
  for (const size of LOOK_SIZES) {
    await page.setViewportSize(size);
    await rowOf(page, row).evaluate((el) => el.scrollIntoView({ block: 'center' }));
    await screenshot(page, `${name}-rows-${size.width}x${size.height}`);
  }
  await page.setViewportSize(LOOK_SIZES[0]);
}

test('a pharmacy\'s list: its own words, a cold-chain tag and the opened strip of a medicine', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_sanjivani');
  const insulin = await call('POST', '/products', { name: 'Insulin glargine pen', hsnCode: '3004', unit: 'PCS', sellingPricePaise: 98_000, defaultGstRateBps: 500,
    tradeFields: { coldChain: true, manufacturer: 'Biocon' } });
  const tabs = await call('POST', '/products', { name: 'Azithral 500 tablet', hsnCode: '3004', unit: 'TAB', sellingPricePaise: 2_400, defaultGstRateBps: 500,
    unitRates: [{ unit: 'STRIP', factor: '5', pricePaise: 12_000 }] });
  await call('POST', '/inventory/stock-entries', { direction: 'IN', lines: [{ productId: tabs.id, quantity: '12' }, { productId: insulin.id, quantity: '4' }] });

  const page = await signIn();
  await page.getByRole('button', { name: 'Item list' }).click();
  await page.getByText('Medicines with batch and expiry, live stock, GST rate, HSN and low-stock alerts.').waitFor({ timeout: 30000 });
  for (const name of ['Import medicines', 'Bulk edit', '+ Add medicine']) assert.equal(await page.getByRole('button', { name, exact: false }).count() > 0, true, name);
  await rowOf(page, 'Insulin glargine pen').getByText('Cold chain', { exact: true }).waitFor({ timeout: 30000 });
  await rowOf(page, 'Azithral 500 tablet').getByText('Opened strip: 2 of 5 TAB left').waitFor({ timeout: 30000 });
  await lookAt(page, 'item-list-pharmacy', 'Insulin glargine pen');
  await page.close();
});

test('a parts shop keeps the parts that fit the make and model picked', { timeout: 240000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, 'biz_singhauto');
  for (const [name, fits] of [['Cabin filter (Dzire)', ['maruti/dzire']], ['Brake pad (Swift, i20)', ['maruti/swift', 'hyundai/i20']]]) {
    await call('POST', '/products', { name, hsnCode: '8421', unit: 'PCS', sellingPricePaise: 45_000, defaultGstRateBps: 1800, autoPart: { partNo: name.slice(0, 10), fits } });
  }
  const page = await signIn();
  await page.getByRole('button', { name: 'Item list' }).click();
  await rowOf(page, 'Cabin filter (Dzire)').waitFor({ timeout: 30000 });
  await page.getByLabel('Fits make').selectOption({ label: 'Maruti Suzuki' });
  await page.getByLabel('Fits model').selectOption({ label: 'Swift' });
  await rowOf(page, 'Cabin filter (Dzire)').waitFor({ state: 'detached', timeout: 10000 });
  await rowOf(page, 'Brake pad (Swift, i20)').waitFor({ timeout: 10000 });
  await lookAt(page, 'item-list-parts', 'Brake pad (Swift, i20)');
  await page.close();
});
