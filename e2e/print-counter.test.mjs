// Printing at the counter in Chromium against the stand-in cloud: with the counter printing every
// bill and no counter printer set, a cash sale goes to the print window; a bill kept on this
// computer while the cloud is unreachable shows its offline receipt; with a network printer set,
// the shell's raw print (stood in for here) carries the bill and one drawer pulse to a listener
// of the test's own. Loopback only.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { pdfText, screenshot } from './lib.mjs';
import { openCounter, sellTeaForCash, startBuiltStand } from './counterFlow.mjs';
import { launchWithRawPrint, startFakePrinter } from './fakePrinter.mjs';

const PIN = '4826';
const EMAIL = 'ramesh@ganesh-kirana.example';

// Headless print() does nothing visible: count the calls, frame by frame, on the top window.
const COUNT_PRINTS = `(() => {
  window.print = () => { try { const top = window.top; top.__prints = (top.__prints || 0) + 1; } catch { /* other origin */ } };
})();`;

let stand; let cloud; let web; let browser;
before(async () => {
  stand = await startBuiltStand(PIN);
  ({ cloud, web, browser } = stand);
  const owner = await cloud.login(EMAIL);
  const put = await cloud.request('PUT', '/pos/config', { config: { v: 1, rules: { printAfterPay: 'always' } }, scope: 'default' }, owner.accessToken);
  assert.equal(put.status, 200, JSON.stringify(put.body));
});
after(async () => { await stand?.stop(); });

/** The page pictures in the print frame (the stand-in draws them as PNG). */
async function printedPictures(page) {
  const srcdoc = await page.locator('iframe[srcdoc]').last().getAttribute('srcdoc');
  return [...srcdoc.matchAll(/src="(data:image\/png;base64,[^"]+)"/g)].map((m) => m[1]);
}

/** The text of a bill as the stand-in draws it, read from its PDF. */
async function billText(number) {
  const { accessToken } = await cloud.login(EMAIL);
  const list = await cloud.request('GET', '/invoices?page=1&limit=20', undefined, accessToken);
  const bill = (list.body.data.items ?? list.body.data).find((b) => b.invoiceNumber === number);
  assert.ok(bill, `bill ${number} in the cloud`);
  const res = await fetch(`${cloud.apiBase}/billing-deliveries/documents/INVOICE/${bill.id}/pdf?printFormat=A4`, { headers: { Authorization: `Bearer ${accessToken}` } });
  return pdfText(Buffer.from(await res.arrayBuffer()));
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
  assert.ok((await printedPictures(page)).length >= 1, 'the print frame holds the bill page');
  const text = await billText(number);
  assert.ok(text.includes(number), `bill number ${number} not on the printed page`);
  const rupees = total.replace(/[^\d.,]/g, '');
  assert.ok(text.includes(rupees), `total ${total} not on the printed page: ${text}`);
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
    const printsBefore = await page.evaluate(() => window.__prints);
    await page.getByRole('button', { name: 'Print or save PDF' }).click();
    await page.waitForFunction((n) => window.__prints === n + 1, printsBefore, { timeout: 5000 });
  } finally {
    await cloud.control('offline', { on: false });
  }
  await page.close();
});

test('a network printer gets the bill lines, the total and one drawer pulse through the shell', { timeout: 120000 }, async () => {
  const printer = await startFakePrinter();
  const own = await launchWithRawPrint(cloud.apiBase, {
    'vq.thermalPrinter': '1', 'vq.thermalPrinter.via': 'port', 'vq.cashDrawerOnCash': '1',
    'vq.printFormat': 'THERMAL_80', 'morvanta.kotNet': JSON.stringify({ main: `127.0.0.1:${printer.port}` }),
  });
  const { calls } = own;
  try {
    const page = await own.context.newPage();
    await openCounter(page, { cloud, url: web.url, email: EMAIL, pin: PIN });
    const saved = await sellTeaForCash(page);
    const total = (await saved.locator('strong').first().textContent()).trim();
    await saved.getByRole('status').filter({ hasNotText: 'Printing…' }).waitFor({ timeout: 20000 });
    await screenshot(page, 'print-counter-network');
    const status = (await saved.getByRole('status').textContent()).trim();
    assert.ok(printer.jobs.length >= 1 || !/could not|cannot/i.test(status), status);
    const deadline = Date.now() + 5000;
    while (printer.jobs.length < 1 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    assert.equal(printer.jobs.length, 1, `one job to the printer; calls: ${calls.join(', ')}; status: ${status}`);
    const pulsesIn = (job) => {
      let n = 0;
      for (let i = 0; i + 1 < job.length; i += 1) if (job[i] === 0x1b && job[i + 1] === 0x70) n += 1;
      return n;
    };
    const job = printer.jobs[0];
    const text = job.toString('latin1');
    assert.ok(text.includes('Assam tea 250 g'), 'the item line is printed');
    const rupees = total.replace(/[^\d.]/g, '');
    assert.ok(text.includes(rupees), `the total ${rupees} is printed`);
    // Printed at once while the cash payment is still on its way to the cloud: the counter knows cash was taken.
    assert.equal(pulsesIn(job), 1, 'the automatic print of a cash sale opens the drawer once');

    // Once the cash payment has reached the cloud, printing the bill again opens the drawer once.
    const owner = await cloud.login(EMAIL);
    const until = Date.now() + 30000;
    for (;;) {
      const r = await cloud.request('GET', '/payments?page=1&limit=100', undefined, owner.accessToken);
      const rows = r.body.data?.items ?? r.body.data ?? [];
      if (rows.some((p) => p.source === 'CASH')) break;
      if (Date.now() > until) throw new Error('the cash payment never reached the cloud');
      await new Promise((r2) => setTimeout(r2, 250));
    }
    await saved.getByRole('button', { name: 'Print / share' }).click();
    const again = Date.now() + 15000;
    while (printer.jobs.length < 2 && Date.now() < again) await new Promise((r) => setTimeout(r, 50));
    assert.equal(printer.jobs.length, 2, 'the second print reached the printer');
    assert.ok(printer.jobs[1].toString('latin1').includes('Assam tea 250 g'));
    assert.equal(pulsesIn(printer.jobs[1]), 1, 'exactly one drawer pulse for a cash sale');
    assert.ok(calls.every((c) => !c.startsWith('print_raw') || c === `print_raw 127.0.0.1:${printer.port}`), calls.join(', '));
    await page.close();
  } finally {
    await own.close();
    await printer.stop();
  }
});
