// Two counters sell 200 bills each while the stand-in cloud drops answers, delays, fails and goes
// away at random. At the end every bill exists once in the cloud, issued, each counter's offline
// numbers are unique and without gaps, and every total equals the sum of its lines. Bounded in time.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cloudInvoices, control, startTwoCounters, stopStand } from './offline-stand.mjs';

const BILLS = Number(process.env.SOAK_BILLS || 200);
let counters = [];

before(async () => { counters = await startTwoCounters(); });

after(async () => { await stopStand(counters); });

// One seeded generator per run, so a failure can be replayed with SOAK_SEED.
function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

test(`two counters, ${BILLS} bills each, under random faults: every bill once, numbers without gaps, totals add up`, {
  timeout: 300_000,
}, async () => {
  const seed = Number(process.env.SOAK_SEED || Date.now() % 100000);
  const random = rng(seed);
  let selling = true;
  const faults = (async () => {
    while (selling) {
      const r = random();
      if (r < 0.25) await control({ action: 'dropReplies', count: 1 });
      else if (r < 0.45) await control({ action: 'fail', count: 2, status: 503 });
      else if (r < 0.55) await control({ action: 'delay', ms: 150 });
      else if (r < 0.65) {
        await control({ action: 'offline', on: true });
        await new Promise((res) => setTimeout(res, 400));
      }
      await new Promise((res) => setTimeout(res, 150));
      await control({ action: 'reset' });
    }
  })();

  const started = Date.now();
  const sold = await Promise.all(counters.map((c, n) => c.page.evaluate(async ({ count, seed }) => {
    const { online, bill, localdb, run } = window.sync;
    // Paid by UPI: this many walk-in sales in cash would pass the day's cash limit for one party,
    // which the cloud refuses (Income-tax s.269ST) and the push cancels and marks, as it should.
    let s = seed >>> 0;
    const rand = () => { s = (Math.imul(s, 1103515245) + 12345) >>> 0; return s / 4294967296; };
    const products = (await localdb.all('products')).filter((p) => p.hsnCode && typeof p.sellingPricePaise === 'number');
    const walkIn = (await localdb.all('contacts')).find((c) => c.displayName === 'Walk-in customer');
    const out = { local: [], online: [], drafts: 0, shown: 0, errors: [] };
    for (let i = 0; i < count; i += 1) {
      const picked = products.filter(() => rand() < 0.3).slice(0, 4);
      if (picked.length === 0) picked.push(products[i % products.length]);
      const qty = picked.map(() => String(1 + Math.floor(rand() * 3)));
      const lines = picked.map((p, k) => ({ productLocalId: p.id, name: p.name, quantity: qty[k], unitPricePaise: p.sellingPricePaise,
        gstRateBps: p.defaultGstRateBps ?? 0, priceIncludesTax: p.priceIncludesTax === true, hsnCode: p.hsnCode }));
      let attempt = null;
      if (rand() < 0.25) {
        try {
          const done = await online.createAndIssue({ contactId: walkIn.serverId, reverseCharge: false,
            lines: picked.map((p, k) => ({ productId: p.serverId, quantity: qty[k], priceIncludesTax: p.priceIncludesTax === true })) });
          out.online.push(done.id);
          await bill.queueFullPayment(done.id, done.id, 'UPI');
          continue;
        } catch (e) {
          if (e.name === 'IssueFailed') { out.drafts += 1; continue; }
          // A refusal or a server failure is shown to the clerk, who saves the sale again; here it
          // is saved on this computer at once.
          if (e.name === 'CreateUnanswered') attempt = e.attempt; else out.shown += 1;
        }
      }
      try {
        const row = await bill.createLocalInvoice({ contactLocalId: walkIn.id, lines, placeOfSupply: '24', numbered: true, createAttempt: attempt });
        await bill.queueFullPayment(row.id, null, 'UPI');
        out.local.push(row.id);
      } catch (e) { out.errors.push(e.message); }
      if (i % 20 === 19) await run.syncNow().catch(() => undefined);
    }
    return out;
  }, { count: BILLS, seed: seed + n })));
  selling = false;
  await faults;
  await control({ action: 'reset' });
  const sellMs = Date.now() - started;

  // Sync until nothing is owed (bounded).
  const owed = [];
  for (const c of counters) {
    let left = -1;
    for (let round = 0; round < 15 && left !== 0; round += 1) {
      left = await c.page.evaluate(async () => {
        const { api, run, localdb } = window.sync;
        await api.checkHealth();
        await run.syncNow().catch(() => undefined);
        return (await localdb.pending('invoices')).length + (await localdb.pending('payments')).length;
      });
    }
    owed.push(left);
  }
  assert.deepEqual(sold.map((s) => s.errors), [[], []], `seed ${seed}`);
  assert.deepEqual(owed, [0, 0], `seed ${seed}: everything sent`);

  const all = await cloudInvoices();
  const issued = all.filter((i) => i.status === 'ISSUED');
  const byId = new Map(issued.map((i) => [i.id, i]));
  for (const [n, c] of counters.entries()) {
    const rows = await c.page.evaluate(async (ids) => {
      const { localdb } = window.sync;
      return Promise.all(ids.map((id) => localdb.get('invoices', id)));
    }, sold[n].local);
    const refused = rows.filter((r) => r._sync === 'error').map((r) => r._error);
    assert.deepEqual(refused, [], `seed ${seed}: no bill refused`);
    const refusedCash = await c.page.evaluate(async () => (await window.sync.localdb.rejected('payments')).map((p) => p._error));
    assert.deepEqual(refusedCash, [], `seed ${seed}: no payment refused`);
    for (const r of rows) {
      const cloudBill = byId.get(r.serverId);
      assert.ok(cloudBill, `seed ${seed}: ${r.invoiceNumber} is issued in the cloud`);
      assert.equal(issued.filter((i) => i.invoiceNumber === r.invoiceNumber).length, 1, `seed ${seed}: ${r.invoiceNumber} once`);
      assert.equal(cloudBill.balanceDuePaise, 0, `seed ${seed}: ${r.invoiceNumber} settled once by its queued payment`);
    }
    for (const id of sold[n].online) assert.ok(byId.has(id), `seed ${seed}: online bill ${id} issued`);
    const seqs = rows.filter((r) => r.offline).map((r) => r.offline.sequence).sort((a, b) => a - b);
    assert.equal(new Set(seqs).size, seqs.length, `seed ${seed}: offline numbers unique`);
    seqs.forEach((q, i) => assert.equal(q, seqs[0] + i, `seed ${seed}: no gap at ${q}`));
  }
  for (const i of issued) {
    const lineSum = (i.lines ?? []).reduce((sum, l) => sum + Number(l.lineTotalPaise ?? 0), 0);
    assert.equal(i.totalPaise, lineSum + Number(i.roundOffPaise ?? 0) + Number(i.tcsPaise ?? 0), `${i.invoiceNumber} total is the sum of its lines`);
  }
  const payments = sold.reduce((n, s) => n + s.local.length + s.online.length, 0);
  console.log(`soak: seed ${seed}; ${BILLS * 2} sales (${payments} billed, ${sold[0].drafts + sold[1].drafts} left as cloud drafts, `
    + `${sold[0].shown + sold[1].shown} cloud failures shown) `
    + `in ${(sellMs / 1000).toFixed(1)} s under faults; ${issued.length} issued bills in the cloud`);
});
