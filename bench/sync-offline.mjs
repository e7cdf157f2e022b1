// Offline bills in Chromium against the stand-in cloud on 127.0.0.1: how long saving one offline
// bill takes (number under the lock, priced, stored) with few and with many bills already on the
// computer, how fast the push sends them (create, issue, payment), the push of 500 bills with a
// delay added to every reply, one request at a time beside several bills in flight (each run
// checked in the cloud: every bill issued once, every payment once), and a reliability figure:
// two counters billing under random faults, then every bill counted in the cloud.
import { cloudInvoices, cloudList, control, openCounter, startStand, stopStand } from '../e2e/offline-stand.mjs';

const BILLS = Number(process.env.BENCH_BILLS) || 100;
const STORED = Number(process.env.BENCH_STORED) || 20_000;
const SOAK = Number(process.env.BENCH_SOAK_BILLS) || 60;
const PUSH_BILLS = Number(process.env.BENCH_PUSH_BILLS) || 500;
const DELAY_MS = 50;

const counters = [];
try {
  await startStand();
  counters.push(await openCounter(), await openCounter());
  for (const c of counters) await c.page.evaluate(() => window.sync.run.syncNow());
  const page = counters[0].page;

  const save = (n) => page.evaluate(async (count) => {
    const { localdb, bill } = window.sync;
    const p = (await localdb.all('products')).find((x) => x.hsnCode);
    const walkIn = (await localdb.all('contacts')).find((c) => c.displayName === 'Walk-in customer');
    const times = [];
    for (let i = 0; i < count; i += 1) {
      const t0 = performance.now();
      const row = await bill.createLocalInvoice({ contactLocalId: walkIn.id, placeOfSupply: '24', numbered: true,
        lines: [{ productLocalId: p.id, name: p.name, quantity: '1', unitPricePaise: p.sellingPricePaise, gstRateBps: p.defaultGstRateBps ?? 0,
          priceIncludesTax: true, hsnCode: p.hsnCode }] });
      await bill.queueFullPayment(row.id);
      times.push(performance.now() - t0);
    }
    times.sort((a, b) => a - b);
    return { median: times[Math.floor(times.length / 2)], p95: times[Math.floor(times.length * 0.95)] };
  }, n);

  await control({ action: 'offline', on: true });
  const few = await save(BILLS);
  await control({ action: 'reset' });
  const t0 = Date.now();
  await page.evaluate(async () => { await window.sync.api.checkHealth(); await window.sync.run.syncNow(); });
  const pushSec = (Date.now() - t0) / 1000;
  console.log(`offline bill save (number + price + store + cash row): median ${few.median.toFixed(1)} ms, p95 ${few.p95.toFixed(1)} ms`);
  console.log(`push of ${BILLS} offline bills with their cash: ${pushSec.toFixed(2)} s (${(BILLS / pushSec).toFixed(1)} bills/s)`);

  // The same number of bills with every reply 50 ms late: one request at a time (as the push
  // sent them before) and with several bills in flight, measured one after the other.
  const delayed = async (lanes) => {
    await page.evaluate((n) => window.sync.push.setPushLanes(n), lanes);
    await control({ action: 'offline', on: true });
    const made = await page.evaluate(async (count) => {
      const { localdb, bill } = window.sync;
      const p = (await localdb.all('products')).filter((x) => x.hsnCode && x.sellingPricePaise > 0).sort((a, b) => a.sellingPricePaise - b.sellingPricePaise)[0];
      const walkIn = (await localdb.all('contacts')).find((c) => c.displayName === 'Walk-in customer');
      const out = [];
      for (let i = 0; i < count; i += 1) {
        const row = await bill.createLocalInvoice({ contactLocalId: walkIn.id, placeOfSupply: '24', numbered: true,
          lines: [{ productLocalId: p.id, name: p.name, quantity: '1', unitPricePaise: p.sellingPricePaise, gstRateBps: p.defaultGstRateBps ?? 0,
            priceIncludesTax: true, hsnCode: p.hsnCode }] });
        await bill.queueFullPayment(row.id);
        out.push({ id: row.id, number: row.invoiceNumber });
      }
      return out;
    }, PUSH_BILLS);
    await control({ action: 'reset' });
    await page.evaluate(() => window.sync.api.checkHealth());
    await control({ action: 'delay', ms: DELAY_MS });
    const t0 = Date.now();
    const runs = await page.evaluate(async () => {
      const { localdb, run } = window.sync;
      for (let r = 1; r <= 20; r += 1) {
        await run.pushAll();
        if ((await localdb.pending('invoices')).length + (await localdb.pending('payments')).length === 0) return r;
      }
      return -1;
    });
    const sec = (Date.now() - t0) / 1000;
    await control({ action: 'reset' });
    await page.evaluate(() => window.sync.push.setPushLanes(4));
    // Checked in the cloud: each bill issued under its number once, and paid once.
    const wanted = new Set(made.map((m) => m.number));
    const issued = (await cloudInvoices()).filter((i) => wanted.has(i.invoiceNumber) && i.status === 'ISSUED');
    const times = new Map();
    for (const i of issued) times.set(i.invoiceNumber, (times.get(i.invoiceNumber) ?? 0) + 1);
    const billIds = new Map(issued.map((i) => [i.id, i]));
    const paid = new Map();
    for (const pay of await cloudList('/payments')) {
      if (pay.status === 'CANCELLED') continue;
      for (const a of pay.allocations ?? []) if (billIds.has(a.invoiceId)) paid.set(a.invoiceId, (paid.get(a.invoiceId) ?? 0) + 1);
    }
    const lost = [...wanted].filter((n) => !times.has(n)).length;
    const doubled = [...times.values()].filter((n) => n > 1).length;
    const unpaid = issued.filter((i) => !paid.has(i.id) || i.balanceDuePaise !== 0).length;
    const paidTwice = [...paid.values()].filter((n) => n > 1).length;
    return { sec, runs, lost, doubled, unpaid, paidTwice };
  };
  const oneAtATime = await delayed(1);
  const inFlight = await delayed(4);
  const line = (label, r) => `${label}: ${r.sec.toFixed(1)} s (${(PUSH_BILLS / r.sec).toFixed(1)} bills/s, ${r.runs} push runs); `
    + `bills lost ${r.lost}, doubled ${r.doubled}; payments missing ${r.unpaid}, doubled ${r.paidTwice}`;
  console.log(`push of ${PUSH_BILLS} offline bills with their cash, every reply ${DELAY_MS} ms late:`);
  console.log(`  ${line("one request at a time (before)", oneAtATime)}`);
  console.log(`  ${line("several bills in flight (now)", inFlight)}`);
  console.log(`  ${(oneAtATime.sec / inFlight.sec).toFixed(1)} times faster (aim: at least 4)`);

  // Many bills already pulled onto this computer: the number scan reads them all.
  await page.evaluate(async (stored) => {
    const { localdb } = window.sync;
    const rows = [];
    for (let i = 0; i < stored; i += 1) {
      rows.push(localdb.normalise({ id: `old_${i}`, series: 'INV', fiscalYear: '2026-27', sequenceNumber: i + 1, invoiceNumber: `INV/2026-27/${i + 1}`,
        status: 'ISSUED', totalPaise: 10000, lines: [{ name: 'x', quantity: '1' }] }));
    }
    await localdb.putRows('invoices', rows);
  }, STORED);
  await control({ action: 'offline', on: true });
  const many = await save(Math.min(BILLS, 30));
  await control({ action: 'reset' });
  await page.evaluate(async () => { await window.sync.api.checkHealth(); await window.sync.run.syncNow(); });
  console.log(`offline bill save with ${STORED} bills stored: median ${many.median.toFixed(1)} ms, p95 ${many.p95.toFixed(1)} ms`);

  // Reliability under random faults.
  const before = new Set((await cloudInvoices()).map((i) => i.id));
  let faulting = true;
  const faults = (async () => {
    const kinds = [{ action: 'dropReplies', count: 1 }, { action: 'fail', count: 2, status: 503 }, { action: 'delay', ms: 100 }];
    let k = 0;
    while (faulting) {
      await control(kinds[k++ % kinds.length]);
      await new Promise((r) => setTimeout(r, 120));
      await control({ action: 'reset' });
    }
  })();
  const made = await Promise.all(counters.map((c) => c.page.evaluate(async (count) => {
    const { localdb, bill, run } = window.sync;
    const p = (await localdb.all('products')).find((x) => x.hsnCode);
    const walkIn = (await localdb.all('contacts')).find((c) => c.displayName === 'Walk-in customer');
    const numbers = [];
    for (let i = 0; i < count; i += 1) {
      const row = await bill.createLocalInvoice({ contactLocalId: walkIn.id, placeOfSupply: '24', numbered: true,
        lines: [{ productLocalId: p.id, name: p.name, quantity: '2', unitPricePaise: p.sellingPricePaise, gstRateBps: p.defaultGstRateBps ?? 0,
          priceIncludesTax: true, hsnCode: p.hsnCode }] });
      numbers.push(row.invoiceNumber);
      if (i % 10 === 9) await run.syncNow().catch(() => undefined);
    }
    return numbers;
  }, SOAK)));
  faulting = false;
  await faults;
  await control({ action: 'reset' });
  for (const c of counters) {
    for (let r = 0; r < 10; r += 1) {
      const left = await c.page.evaluate(async () => {
        await window.sync.api.checkHealth();
        await window.sync.run.syncNow().catch(() => undefined);
        return (await window.sync.localdb.pending('invoices')).length;
      });
      if (left === 0) break;
    }
  }
  const fresh = (await cloudInvoices()).filter((i) => !before.has(i.id) && i.status === 'ISSUED');
  const wanted = made.flat();
  const once = wanted.filter((n) => fresh.filter((i) => i.invoiceNumber === n).length === 1).length;
  console.log(`reliability: ${wanted.length} offline bills on 2 counters under faults; ${once} in the cloud exactly once, `
    + `${wanted.length - once} missing or doubled; ${fresh.length} new issued bills`);
} finally {
  await stopStand(counters);
}
