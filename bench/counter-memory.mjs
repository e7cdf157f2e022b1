// The counter's memory over a day at a big shop: 100,000 items pulled by the app's own sync, then
// 500 cash sales of three scanned items each on the sale screen in Chromium. Printed: the page's JS
// heap (after a forced collection) after the first sale and after the 500th, and the growth
// between (aim: under 50 MiB). BENCH_SALES sets the number of sales, BENCH_SNAPSHOTS=dir saves a
// heap snapshot after the first sale and after the last, to compare what holds the growth. Talks
// only to its own stand-in cloud on a free loopback port.
//
// The real shell's process tree over the same day is measured by bench/shell-memory.mjs.
import { readFileSync, writeFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { join } from 'node:path';
import { bigShopCounter, cashSale, codeOf, scanFromPage, unlockCounter, waitForPull } from './lib/pulled.mjs';

const ITEMS = Number(process.env.BENCH_ITEMS) || 100_000;
const SALES = Number(process.env.BENCH_SALES) || 500;
const SNAPSHOTS = process.env.BENCH_SNAPSHOTS || null;
const MiB = 1024 * 1024;

const stand = await bigShopCounter({ items: ITEMS });
try {
  const { page } = stand;
  const pullMs = await waitForPull(page, ITEMS);
  await unlockCounter(page);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const heap = async () => {
    // Twice: what the first collection frees may let the second free more.
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('HeapProfiler.collectGarbage');
    const { metrics } = await cdp.send('Performance.getMetrics');
    const m = Object.fromEntries(metrics.map((x) => [x.name, x.value]));
    return { used: m.JSHeapUsedSize, total: m.JSHeapTotalSize, nodes: m.Nodes, listeners: m.JSEventListeners };
  };
  const snapshot = async (name) => {
    if (!SNAPSHOTS) return;
    const parts = [];
    const onChunk = (e) => parts.push(e.chunk);
    cdp.on('HeapProfiler.addHeapSnapshotChunk', onChunk);
    await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
    cdp.off('HeapProfiler.addHeapSnapshotChunk', onChunk);
    writeFileSync(join(SNAPSHOTS, `${name}.heapsnapshot`), parts.join(''));
  };
  // Items spread over the catalogue, never the same one twice in a sale (each scan adds a line).
  let n = 0;
  const next = () => { n += 1; return (n * 7919) % ITEMS; };
  const sell = async () => {
    for (let k = 0; k < 3; k += 1) {
      const lines = await page.locator('.pos-cart-lines .pos-line').count();
      await scanFromPage(page, codeOf(next()));
      await page.waitForFunction((n) => document.querySelectorAll('.pos-cart-lines .pos-line').length > n, lines, { timeout: 20000 });
    }
    await cashSale(page);
  };
  const t0 = Date.now();
  await sell();
  // The first sale's sync is let finish before the first reading.
  await new Promise((r) => setTimeout(r, 4000));
  const first = await heap();
  await snapshot('after-first-sale');
  const every = [];
  for (let s = 2; s <= SALES; s += 1) {
    await sell();
    if (s % 100 === 0) every.push(`${s}: ${((await heap()).used / MiB).toFixed(1)} MiB`);
  }
  await new Promise((r) => setTimeout(r, 4000));
  const last = await heap();
  await snapshot(`after-${SALES}-sales`);
  const grew = (last.used - first.used) / MiB;
  console.log(`counter-memory: ${ITEMS} items pulled in ${(pullMs / 1000).toFixed(1)} s, ${SALES} cash sales of 3 scans each in ${((Date.now() - t0) / 1000).toFixed(0)} s`);
  console.log(`counter-memory: page JS heap after a collection: ${(first.used / MiB).toFixed(1)} MiB after the first sale, ${(last.used / MiB).toFixed(1)} MiB after ${SALES} (grew ${grew.toFixed(1)} MiB; aim: under 50 MiB); along the way ${every.join(', ')}`);
  console.log(`counter-memory: DOM nodes ${first.nodes} then ${last.nodes}, event listeners ${first.listeners} then ${last.listeners}`);
  console.log('counter-memory: the shell\'s process tree: see bench/shell-memory.mjs');
  console.log(`counter-memory: load average ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')} on ${availableParallelism()} cores`);
} finally {
  await stand.stop();
}
