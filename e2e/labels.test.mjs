// The counter's floor tools in Chromium against the stand-in cloud: a price check by scan shows
// the price and leaves the cart alone; labels put on the shop's list print on a network label
// printer (a listener of the test's own on 127.0.0.1, reached through the shell's raw print
// stood in for here) as exact TSPL and ZPL bytes, and leave the list once sent. Loopback only.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from './lib.mjs';
import { keptCartLines, openCounter, startBuiltStand, TEA_BARCODE } from './counterFlow.mjs';
import { launchWithRawPrint, startFakePrinter, waitForJobs } from './fakePrinter.mjs';

const PIN = '4826';
const EMAIL = 'ramesh@ganesh-kirana.example';
const OIL_BARCODE = '8906001200118';

let stand; let cloud; let web; let printer; let own; let page; let owner;
before(async () => {
  stand = await startBuiltStand(PIN);
  ({ cloud, web } = stand);
  printer = await startFakePrinter();
  own = await launchWithRawPrint(cloud.apiBase, {
    'morvanta.kotNet': JSON.stringify({ label: `127.0.0.1:${printer.port}` }), 'vq.label.lang': 'TSPL',
  });
  page = await own.context.newPage();
  owner = await openCounter(page, { cloud, url: web.url, email: EMAIL, pin: PIN });
});
after(async () => {
  await own?.close();
  await printer?.stop();
  await stand?.stop();
});

async function bothSizes(name) {
  await screenshot(page, `${name}-1440`);
  await page.setViewportSize({ width: 1024, height: 600 });
  await screenshot(page, `${name}-1024`);
  await page.setViewportSize({ width: 1440, height: 900 });
}

async function waitingLabels() {
  const r = await cloud.request('GET', '/pos/labels', undefined, owner.accessToken);
  assert.equal(r.status, 200, JSON.stringify(r.body));
  return r.body.data.items;
}

const cartLines = () => page.locator('.pos-line').count();

test('a price check by scan shows the price and stock facts, puts labels on the list, and leaves the cart untouched', { timeout: 120000 }, async () => {
  assert.equal(await cartLines(), 0);
  await page.getByRole('button', { name: 'Price check', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Price check' });
  await dialog.waitFor();
  const box = dialog.getByRole('searchbox', { name: 'Scan a barcode or type an item name' });
  await box.waitFor();
  await page.keyboard.type(TEA_BARCODE, { delay: 0 });
  await page.keyboard.press('Enter');
  const tea = dialog.getByRole('region', { name: 'Assam tea 250 g' });
  await tea.waitFor({ timeout: 10000 });
  assert.equal((await tea.locator('.pc-price').textContent()).trim(), '₹140.00');
  assert.equal(await box.inputValue(), '', 'the box is ready for the next scan');
  await bothSizes('labels-price-check');

  await tea.getByRole('textbox', { name: 'How many labels' }).fill('3');
  await tea.getByRole('button', { name: 'Add to label list' }).click();
  await dialog.getByText('3 labels added to the label list.').waitFor({ timeout: 10000 });

  await box.fill(OIL_BARCODE);
  await box.press('Enter');
  const oil = dialog.getByRole('region', { name: 'Groundnut oil 1 L pouch' });
  await oil.waitFor();
  await oil.getByRole('textbox', { name: 'How many labels' }).fill('3');
  await oil.getByRole('button', { name: 'Add to label list' }).click();
  await dialog.getByText('3 labels added to the label list.').waitFor({ timeout: 10000 });

  await dialog.getByRole('button', { name: 'Close' }).click();
  await dialog.waitFor({ state: 'detached' });
  assert.equal(await cartLines(), 0, 'the price check put nothing in the cart');
  assert.deepEqual(await keptCartLines(page), [], 'no line kept in the cart');
  assert.deepEqual((await waitingLabels()).map((e) => [e.name, e.qty]), [['Assam tea 250 g', 3], ['Groundnut oil 1 L pouch', 3]]);
});

const TSPL = (name, code, price, copies) => [
  'SIZE 50 mm,30 mm', 'GAP 2 mm,0 mm', 'DIRECTION 1', 'CLS', `TEXT 8,8,"3",0,1,1,"${name}"`,
  `BARCODE 8,44,"128",130,1,0,2,2,"${code}"`, `TEXT 8,184,"3",0,1,1,"${price}"`, `PRINT ${copies},1`, ''].join('\r\n');
const ZPL = (name, code, price, copies) => [
  '^XA', '^PW304', '^LL200', `^FO8,8^A0N,26,26^FD${name}^FS`, `^FO8,44^BCN,80,Y,N,N^FD${code}^FS`,
  `^FO8,144^A0N,30,30^FD${price}^FS`, `^PQ${copies}`, '^XZ', ''].join('\n');

async function printTheList(expectedJobs, shots) {
  await page.getByRole('button', { name: 'Label list', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Label list' });
  await dialog.getByText('Groundnut oil 1 L pouch').waitFor({ timeout: 10000 });
  if (shots) await bothSizes(shots);
  await dialog.getByRole('button', { name: 'Print 6 labels' }).click();
  await dialog.getByText('Sent to the label printer.').waitFor({ timeout: 20000 });
  assert.equal(await waitForJobs(printer, expectedJobs), expectedJobs, `calls: ${own.calls.join(', ')}`);
  await dialog.getByText('No labels are waiting. Add an item from Price check, or from the Palvento phone.').waitFor();
  await dialog.getByRole('button', { name: 'Close' }).click();
  assert.deepEqual(await waitingLabels(), [], 'the printed entries left the list');
  return printer.jobs[expectedJobs - 1];
}

test('3 copies of two labels reach the label printer as exact TSPL, then as exact ZPL on a 38 x 25 label', { timeout: 120000 }, async () => {
  const tspl = await printTheList(1, 'labels-list');
  assert.equal(tspl.toString('latin1'),
    TSPL('Assam tea 250 g', '8901030865279', 'Rs 140.00', 3) + TSPL('Groundnut oil 1 L pouch', '8906001200118', 'Rs 195.00', 3));

  for (const productId of ['pr_tea', 'pr_oil']) {
    const r = await cloud.request('POST', '/pos/labels', { lines: [{ productId, qty: 3, clientId: `zpl-${productId}` }] }, owner.accessToken);
    assert.equal(r.status, 201, JSON.stringify(r.body));
  }
  await page.evaluate(() => { localStorage.setItem('vq.label.lang', 'ZPL'); localStorage.setItem('vq.label.size', '38x25'); });
  const zpl = await printTheList(2, null);
  assert.equal(zpl.toString('latin1'),
    ZPL('Assam tea 250 g', '8901030865279', 'Rs 140.00', 3) + ZPL('Groundnut oil 1 L pouch', '8906001200118', 'Rs 195.00', 3));
  assert.ok(own.calls.filter((c) => c.startsWith('print_raw')).every((c) => c === `print_raw 127.0.0.1:${printer.port}`), own.calls.join(', '));
});
