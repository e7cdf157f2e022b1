// The offline keep after an outage, in Chromium against the stand-in cloud on 127.0.0.1: 500 stock
// entries queued while the cloud was away, then the flush: time until the queue is empty and the
// longest stretch the page's main thread was blocked meanwhile. Beside it, in the same run, the
// same 500 entries sent straight by the client one after another, and queueing itself.
import { control, openCounter, startStand, stopStand } from '../e2e/offline-stand.mjs';

const WRITES = Number(process.env.BENCH_KEEP_WRITES) || 500;

const counters = [];
try {
  await startStand();
  counters.push(await openCounter());
  const page = counters[0].page;
  const productId = await page.evaluate(async () => {
    await window.sync.run.syncNow();
    return (await window.sync.localdb.all('products')).find((x) => x.name).id;
  });

  // Runs `work` in the page while a timer loop and the long-task observer watch the main thread.
  const watched = (work, args) => page.evaluate(async ({ body, a }) => {
    let longest = 0;
    let longTasks = 0;
    const observer = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) { longTasks += 1; longest = Math.max(longest, e.duration); }
    });
    try { observer.observe({ type: 'longtask', buffered: false }); } catch { /* not offered */ }
    let gap = 0;
    let last = performance.now();
    let on = true;
    const probe = () => {
      const t = performance.now();
      gap = Math.max(gap, t - last);
      last = t;
      if (on) setTimeout(probe, 0);
    };
    setTimeout(probe, 0);
    const t0 = performance.now();
    // eslint-disable-next-line no-new-func
    const result = await new Function('a', `return (async () => { ${body} })();`)(a);
    const ms = performance.now() - t0;
    on = false;
    observer.disconnect();
    return { ms, gap, longest, longTasks, result };
  }, { body: work, a: args });

  const entry = `JSON.stringify({ direction: 'IN', lines: [{ productId: a.productId, quantity: '1' }] })`;

  // Sent straight, online: the yardstick.
  const direct = await watched(`
    const { api } = window.sync;
    for (let i = 0; i < a.n; i += 1) await api.sendQueuedWrite('POST', '/inventory/stock-entries', ${entry}, 'direct-' + i + '-' + a.stamp);
  `, { n: WRITES, productId, stamp: Date.now() });

  // The outage: every entry waits in the keep.
  await control({ action: 'offline', on: true });
  const queued = await watched(`
    const { api, keep, session } = window.sync;
    for (let i = 0; i < a.n; i += 1) await api.apiRequest('/inventory/stock-entries', { method: 'POST', body: ${entry} });
    await keep.keepSaved();
    return keep.keepStatus(session.currentBusinessId()).waiting.length;
  `, { n: WRITES, productId });
  if (queued.result !== WRITES) throw new Error(`only ${queued.result} of ${WRITES} entries were queued`);

  await control({ action: 'reset' });
  const flushed = await watched(`
    const { api, keep, session } = window.sync;
    await api.checkHealth();
    const shop = session.currentBusinessId();
    const r = await keep.flushKeep(shop, api.sendQueuedWrite);
    return { ...r, refused: keep.keepStatus(shop).refused.length };
  `, {});
  if (flushed.result.left !== 0 || flushed.result.sent !== WRITES || flushed.result.refused !== 0) {
    throw new Error(`flush: ${JSON.stringify(flushed.result)}`);
  }
  const stock = await page.evaluate(async (id) => (await window.sync.api.apiRequest(`/inventory-items/by-product/${id}`)).quantityOnHand, productId);
  if (Number(stock) < 2 * WRITES) throw new Error(`the cloud holds ${stock}, fewer than the ${2 * WRITES} entries sent`);

  const ms = (n) => `${n.toFixed(1)} ms`;
  console.log(`queueing ${WRITES} writes offline: ${ms(queued.ms)} (${ms(queued.ms / WRITES)} each); longest main-thread block ${ms(queued.gap)}`);
  console.log(`flush of ${WRITES} queued writes after an outage: queue empty after ${(flushed.ms / 1000).toFixed(2)} s `
    + `(${(WRITES / (flushed.ms / 1000)).toFixed(0)} writes/s); longest main-thread block ${ms(flushed.gap)} `
    + `(long tasks: ${flushed.longTasks}, longest ${ms(flushed.longest)})`);
  console.log(`the same ${WRITES} writes sent straight: ${(direct.ms / 1000).toFixed(2)} s; longest block ${ms(direct.gap)}; `
    + `flush / straight = ${(flushed.ms / direct.ms).toFixed(2)}`);
} finally {
  await stopStand(counters);
}
