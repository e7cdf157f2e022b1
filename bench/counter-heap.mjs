// The counter's live JavaScript memory at a big shop, in Chromium: 100,000 items put into the
// stand-in cloud and pulled by the app's own sync, then cash sales of three scanned items each.
// After the first sale and every 20th, the collector is run (three times) and the page's live heap
// and DOM counts are printed, so what a day of sales adds (or what the items cost) is seen apart
// from what the collector has not yet taken back. BENCH_ITEMS and BENCH_SALES set the scale;
// BENCH_SNAPSHOT=<file> saves a heap snapshot after the last sale. Talks only to its own stand-in
// cloud on a free loopback port.
import { writeFileSync, readFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { bigShopCounter, cashSale, codeOf, COUNTER_PIN, scanFromPage, waitForPull } from './lib/pulled.mjs';

const ITEMS = Number(process.env.BENCH_ITEMS) || 100_000;
const SALES = Number(process.env.BENCH_SALES) || 100;
const SNAPSHOT = process.env.BENCH_SNAPSHOT || '';
const MiB = 1024 * 1024;
const load = () => `load average ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')} on ${availableParallelism()} cores`;

const stand = await bigShopCounter({ items: ITEMS });
try {
  const { page } = stand;
  const t0 = Date.now();
  await waitForPull(page, ITEMS, 900_000);
  console.log(`counter-heap: ${ITEMS} items pulled in ${((Date.now() - t0) / 1000).toFixed(0)} s`);
  await page.getByRole('button', { name: /Ramesh/ }).click();
  await page.keyboard.type(COUNTER_PIN);
  await page.keyboard.press('Enter');
  await page.locator('.pos-tile').first().waitFor({ timeout: 60000 });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.enable');
  const measure = async () => {
    for (let i = 0; i < 3; i += 1) await cdp.send('HeapProfiler.collectGarbage');
    const heap = await cdp.send('Runtime.getHeapUsage');
    const dom = await cdp.send('Memory.getDOMCounters');
    return { used: heap.usedSize, nodes: dom.nodes, listeners: dom.jsEventListeners };
  };
  let rnd = 7;
  const rand = () => { rnd = (rnd * 1103515245 + 12345) % 2147483648; return rnd; };
  let first = null;
  let last = null;
  for (let s = 1; s <= SALES; s += 1) {
    for (let k = 0; k < 3; k += 1) {
      await scanFromPage(page, codeOf(rand() % ITEMS));
      await new Promise((r) => setTimeout(r, 60));
    }
    await cashSale(page);
    if (s === 1 || s % 20 === 0 || s === SALES) {
      // The sale's sync and the stock read after it settle first.
      await new Promise((r) => setTimeout(r, 3000));
      last = await measure();
      first ??= last;
      console.log(`counter-heap: after sale ${s}: live heap ${(last.used / MiB).toFixed(1)} MiB, ${last.nodes} DOM nodes, ${last.listeners} listeners`);
    }
  }
  console.log(`counter-heap: ${ITEMS} items, ${SALES} sales: live heap ${(first.used / MiB).toFixed(1)} MiB after the first, ${(last.used / MiB).toFixed(1)} MiB after the last (grew ${((last.used - first.used) / MiB).toFixed(1)} MiB); ${load()}`);
  if (SNAPSHOT) {
    const chunks = [];
    cdp.on('HeapProfiler.addHeapSnapshotChunk', (e) => chunks.push(e.chunk));
    await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
    writeFileSync(SNAPSHOT, chunks.join(''));
    console.log(`counter-heap: heap snapshot in ${SNAPSHOT}`);
  }
} finally {
  await stand.stop();
}
