// The counter in Chromium against the stand-in cloud: a cashier unlocks with a PIN, scans three
// items (one twice, one loose by weight from a scale sticker), changes a quantity, gives a
// discount within the cap and one above it (a manager's PIN), and cannot void without a manager.
// Talks only to the stand-in cloud on 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from './lib.mjs';
import { openCounter, startBuiltStand } from './counterFlow.mjs';
import { importTs } from '../bench/lib/bundle.mjs';

const PIN = '4826';

function ean13(twelve) {
  let sum = 0;
  for (let i = 0; i < 12; i += 1) sum += Number(twelve[i]) * (i % 2 ? 3 : 1);
  return twelve + ((10 - (sum % 10)) % 10);
}

let stand; let cloud; let web; let browser; let arithmetic;
before(async () => {
  stand = await startBuiltStand(PIN);
  ({ cloud, web, browser } = stand);
  arithmetic = await importTs('web/billing/arithmetic.ts');
});
after(async () => { await stand?.stop(); });

test('a cashier rings up a sale to the paisa; a discount over the cap and a void need a manager', { timeout: 90000 }, async () => {
  const owner = await cloud.login('ramesh@ganesh-kirana.example');
  const made = await cloud.request('POST', '/products', {
    name: 'Sugar (scale)', barcode: '10001', unit: 'KGS', hsnCode: '1701', sellingPricePaise: 4400, defaultGstRateBps: 500, priceIncludesTax: true,
  }, owner.accessToken);
  assert.ok(made.status === 200 || made.status === 201, `product: ${made.status} ${JSON.stringify(made.body)}`);
  const page = await browser.context.newPage();
  await openCounter(page, { cloud, url: web.url, email: 'ramesh@ganesh-kirana.example', pin: PIN });
  await screenshot(page, 'counter-unlocked');

  // A wedge scanner types fast wherever the focus is; Enter ends each code.
  const scan = async (code) => { await page.keyboard.type(code, { delay: 0 }); await page.keyboard.press('Enter'); };
  await page.getByRole('button', { name: /Assam tea 250 g/ }).first().focus();
  await scan('8901030865279');
  await scan('8906001200118');
  await scan('8901030865279');
  await scan(ean13('20' + '10001' + '01250'));

  const lines = page.locator('.pos-line');
  await assert.doesNotReject(lines.nth(2).waitFor());
  const read = async () => page.evaluate(() => [...document.querySelectorAll('.pos-line')].map((l) => [
    l.querySelector('.pos-name').textContent, l.querySelector('input[aria-label="Quantity"]').value, l.querySelector('[data-testid="line-total"]').textContent,
  ]));
  assert.deepEqual(await read(), [
    ['Assam tea 250 g', '2', '₹280.00'],
    ['Groundnut oil 1 L pouch', '1', '₹195.00'],
    ['Sugar (scale)', '1.25', '₹55.00'],
  ]);

  // A quantity changed by hand.
  await lines.nth(1).getByLabel('Quantity').fill('3');
  const priced = arithmetic.priceBill([
    { qtyMillis: 2000, unitPricePaise: 14000, gstRateBps: 500, priceIncludesTax: true, evenTax: true },
    { qtyMillis: 3000, unitPricePaise: 19500, gstRateBps: 500, priceIncludesTax: true, evenTax: true },
    { qtyMillis: 1250, unitPricePaise: 4400, gstRateBps: 500, priceIncludesTax: true, evenTax: true },
  ], [], null, true, null, true);
  const money = (p) => `₹${Math.floor(p / 100).toLocaleString('en-IN')}.${String(p % 100).padStart(2, '0')}`;
  await page.getByTestId('total').filter({ hasText: '₹920.00' }).waitFor();
  assert.equal(priced.bill.totalPaise, 92000);
  assert.equal(await page.getByTestId('gst').textContent(), money(priced.bill.taxPaise));
  assert.equal(await page.getByTestId('subtotal').textContent(), money(priced.bill.subtotalPaise));

  // 10 % is the shop's cap: applied at once.
  await page.getByRole('button', { name: 'Apply discount' }).click();
  await page.getByLabel('Discount (%)').first().fill('10');
  await page.getByRole('button', { name: 'Apply', exact: true }).click();
  await page.getByTestId('total').filter({ hasText: '₹828.00' }).waitFor();
  assert.equal(await page.getByTestId('discount').textContent(), '₹92.00');

  // 15 % is over it: a manager approves with a PIN, checked by the cloud.
  await page.getByRole('button', { name: 'Discount 10%' }).click();
  await page.getByLabel('Discount (%)').first().fill('15');
  await page.getByRole('button', { name: 'Apply', exact: true }).click();
  const prompt = page.getByRole('dialog', { name: 'Manager’s PIN needed' });
  await prompt.waitFor();
  await prompt.getByRole('button', { name: /Hetal/ }).click();
  await page.keyboard.type('0000');
  await page.keyboard.press('Enter');
  await prompt.getByText(/That PIN is not right\. 4 tries left\./).waitFor();
  await page.keyboard.type(PIN);
  await page.keyboard.press('Enter');
  await prompt.waitFor({ state: 'detached' });
  await page.getByTestId('total').filter({ hasText: '₹782.00' }).waitFor();
  assert.equal(await page.getByTestId('discount').textContent(), '₹138.00');
  await screenshot(page, 'counter-cart');

  // A cashier's void: the guard asks for a manager; without one the sale stays.
  await page.getByRole('button', { name: 'Clear' }).click();
  const voidPrompt = page.getByRole('dialog', { name: 'Manager’s PIN needed' });
  await voidPrompt.getByText('A manager must approve: Cancel a sale').waitFor();
  await voidPrompt.getByRole('button', { name: 'Close' }).click();
  await voidPrompt.waitFor({ state: 'detached' });
  assert.equal(await lines.count(), 3);
  assert.equal(await page.getByTestId('total').textContent(), '₹782.00');

  // The cart survives a restart of the window.
  await page.reload();
  await page.getByRole('button', { name: /Kiran/ }).click();
  await page.keyboard.type(PIN);
  await page.keyboard.press('Enter');
  await page.getByTestId('total').filter({ hasText: '₹782.00' }).waitFor({ timeout: 15000 });
  await page.close();
});
