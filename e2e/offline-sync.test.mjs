// Offline numbers, local bills and the sync end to end: the interface's own modules bundled and
// run in Chromium (real IndexedDB, real Web Locks), against the stand-in cloud over real HTTP,
// with its fault switches. Two browsers are two counters with their own install ids.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { OWNER, PASSWORD, cloudInvoices, control, startTwoCounters, stopStand } from './offline-stand.mjs';

let counters = [];

before(async () => { counters = await startTwoCounters(); });

after(async () => { await stopStand(counters); });

test('each counter gets its own offline number line from the cloud', async () => {
  const lines = await Promise.all(counters.map((c) => c.page.evaluate(() => window.sync.localdb.meta('offlineLine'))));
  assert.ok(lines[0]?.series && lines[1]?.series);
  assert.notEqual(lines[0].series, lines[1].series);
});

test('an online cash sale is created and issued once and its payment settles it', async () => {
  const before = (await cloudInvoices()).length;
  const r = await counters[0].page.evaluate(async () => {
    const { online, bill, run } = window.sync;
    const sold = await online.createAndIssue({
      contactId: 'ct_walkin', reverseCharge: false, placeOfSupplyStateCode: '24',
      lines: [{ productId: 'pr_sugar', quantity: '2', priceIncludesTax: true }],
    });
    await bill.queueFullPayment(sold.id, sold.id, 'CASH');
    await run.syncNow();
    return sold;
  });
  const all = await cloudInvoices();
  assert.equal(all.length, before + 1);
  const one = all.find((i) => i.id === r.id);
  assert.equal(one.status, 'ISSUED');
  assert.equal(one.invoiceNumber, r.number);
  assert.equal(one.balanceDuePaise, 0);
});

test('with the cloud refusing everything, sales on two counters get consecutive offline numbers; back online each is issued once, in order', async () => {
  await control({ action: 'offline', on: true });
  const made = [];
  for (const c of counters) {
    const three = [];
    // Concurrent sales in one window take the numbers one after another under the lock.
    three.push(...await c.page.evaluate(() => Promise.all([
      window.helpers.sale(['pr_sugar']), window.helpers.sale(['pr_toor'], 2), window.helpers.sale(['pr_sugar', 'pr_toor']),
    ])));
    made.push(three);
  }
  for (const three of made) {
    const seqs = three.map((b) => Number(/(\d+)$/.exec(b.number)[1])).sort((a, b) => a - b);
    assert.deepEqual(seqs.map((s) => s - seqs[0]), [0, 1, 2], `consecutive: ${three.map((b) => b.number)}`);
  }
  // The page reloads in the middle of the offline day: nothing is lost.
  await counters[0].page.reload();
  await counters[0].page.waitForFunction(() => Boolean(window.sync && window.helpers));
  const kept = await counters[0].page.evaluate(async () => (await window.sync.localdb.pending('invoices')).length);
  assert.equal(kept, 3);

  await control({ action: 'reset' });
  await counters[0].page.evaluate(({ u, p }) => window.helpers.signIn(u, p), { u: OWNER, p: PASSWORD });
  for (const c of counters) {
    await c.page.evaluate(async () => { await window.sync.api.checkHealth(); await window.sync.run.syncNow(); });
  }
  const all = await cloudInvoices();
  for (const three of made) {
    for (const b of three) {
      const found = all.filter((i) => i.invoiceNumber === b.number);
      assert.equal(found.length, 1, `${b.number} once in the cloud`);
      assert.equal(found[0].status, 'ISSUED');
      assert.equal(found[0].balanceDuePaise, 0, `${b.number} settled by its queued cash`);
    }
  }
  const local = await Promise.all(counters.map((c) => c.page.evaluate(async () => {
    const rows = await window.sync.localdb.allRaw('invoices');
    return rows.filter((r) => r._sync !== 'synced').length + (await window.sync.localdb.pending('payments')).length;
  })));
  assert.deepEqual(local, [0, 0]);
});

test('the cloud commits a create but the connection drops before its answer: the local bill that follows is created under the same key, one bill', async () => {
  const before = (await cloudInvoices()).length;
  const r = await counters[1].page.evaluate(async () => {
    const { online, bill, localdb } = window.sync;
    // The create reaches the cloud and is committed; its answer and everything after it are lost.
    const realFetch = window.fetch;
    let cut = false;
    window.fetch = async (input, init) => {
      if (cut) throw new TypeError('Failed to fetch');
      const res = await realFetch(input, init);
      if (String(input).endsWith('/invoices') && (init?.method ?? 'GET') === 'POST') { cut = true; throw new TypeError('Failed to fetch'); }
      return res;
    };
    try {
      await online.createAndIssue({
        contactId: 'ct_walkin', reverseCharge: false, lines: [{ productId: 'pr_toor', quantity: '1', priceIncludesTax: true }],
      });
      return { error: 'none' };
    } catch (e) {
      const products = await localdb.all('products');
      const p = products.find((x) => x.id === 'pr_toor');
      const row = await bill.createLocalInvoice({
        contactLocalId: 'ct_walkin', placeOfSupply: '24', numbered: true, createAttempt: e.attempt,
        lines: [{ productLocalId: p.id, name: p.name, quantity: '1', unitPricePaise: p.sellingPricePaise, gstRateBps: p.defaultGstRateBps,
          priceIncludesTax: true, hsnCode: p.hsnCode }],
      });
      return { error: e.name, number: row.invoiceNumber };
    } finally {
      window.fetch = realFetch;
    }
  });
  assert.equal(r.error, 'CreateUnanswered');
  assert.equal((await cloudInvoices()).length, before + 1, 'the cloud holds the draft');
  await counters[1].page.evaluate(async () => { await window.sync.api.checkHealth(); await window.sync.run.syncNow(); });
  const all = await cloudInvoices();
  assert.equal(all.length, before + 1, 'one bill, never two');
  const one = all.find((i) => i.invoiceNumber === r.number);
  assert.equal(one?.status, 'ISSUED');
});

test('a split cash and UPI sale saved offline settles with two payments once the cloud is back', async () => {
  await control({ action: 'offline', on: true });
  const r = await counters[0].page.evaluate(async () => {
    const { localdb, bill } = window.sync;
    const p = (await localdb.all('products')).find((x) => x.id === 'pr_toor');
    const row = await bill.createLocalInvoice({ contactLocalId: 'ct_walkin', placeOfSupply: '24', numbered: true,
      lines: [{ productLocalId: p.id, name: p.name, quantity: '3', unitPricePaise: p.sellingPricePaise, gstRateBps: p.defaultGstRateBps,
        priceIncludesTax: true, hsnCode: p.hsnCode }] });
    const cash = Math.floor(row.totalPaise * 0.6);
    await bill.queuePayment({ invoiceLocalId: row.id, source: 'CASH', receivedPaise: cash });
    await bill.queuePayment({ invoiceLocalId: row.id, source: 'UPI', receivedPaise: row.totalPaise - cash, reference: ' upi-123 ' });
    return { number: row.invoiceNumber, total: row.totalPaise, cash };
  });
  await control({ action: 'reset' });
  await counters[0].page.evaluate(async () => { await window.sync.api.checkHealth(); await window.sync.run.syncNow(); });
  const one = (await cloudInvoices()).filter((i) => i.invoiceNumber === r.number);
  assert.equal(one.length, 1);
  assert.equal(one[0].totalPaise, r.total);
  assert.equal(one[0].balanceDuePaise, 0);
  const left = await counters[0].page.evaluate(async () => (await window.sync.localdb.allRaw('payments')).filter((p) => p._sync !== 'synced').length);
  assert.equal(left, 0);
});
