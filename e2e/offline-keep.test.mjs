// The offline keep against the stand-in cloud on 127.0.0.1: a kept read served while the cloud is
// away, stock entries queued offline and sent once and in order when it returns, the cloud's
// refusal on the refused list; and in the built counter, the strip and panel of waiting and
// refused changes, at 1440 x 900 and 1024 x 600.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { control, openCounter as openStandPage, startStand, stopStand } from './offline-stand.mjs';
import { openCounter, startBuiltStand } from './counterFlow.mjs';
import { screenshot } from './lib.mjs';

const NOT_KEPT = 'This has not been saved on this computer yet. Open it once with a connection and it will be here next time.';

test('a kept read offline, queued stock entries sent once in order on reconnect, and a refusal kept with its reason', { timeout: 180_000 }, async () => {
  const pages = [];
  try {
    await startStand();
    const first = await openStandPage();
    pages.push(first);
    const page = first.page;
    const product = await page.evaluate(async () => {
      await window.sync.run.syncNow();
      const p = (await window.sync.localdb.all('products')).find((x) => x.name);
      // Online, an entry goes straight to the cloud; the batch list read after it is kept.
      await window.sync.api.apiRequest('/inventory/stock-entries', { method: 'POST',
        body: JSON.stringify({ direction: 'IN', lines: [{ productId: p.id, quantity: '3', batchNo: 'E2E-1' }] }) });
      await window.sync.api.apiRequest(`/inventory/batches?productId=${encodeURIComponent(p.id)}`);
      await window.sync.keep.saveKeptReadsNow();
      const onHand = Number((await window.sync.api.apiRequest(`/inventory-items/by-product/${encodeURIComponent(p.id)}`)).quantityOnHand);
      return { id: p.id, name: p.name, onHand };
    });
    const batches = `/inventory/batches?productId=${encodeURIComponent(product.id)}`;

    // The connection goes; the page is opened again.
    await control({ action: 'offline', on: true });
    await page.reload();
    await page.waitForFunction(() => Boolean(window.sync), null, { timeout: 15000 });
    const offline = await page.evaluate(async ({ path, otherPath, allButOne }) => {
      const { api, keep, session } = window.sync;
      const kept = await api.apiRequest(path);
      const never = await api.apiRequest(otherPath).then(() => 'answered', (e) => e.message);
      const entry = (lines, direction = 'IN') => api.apiRequest('/inventory/stock-entries', { method: 'POST', body: JSON.stringify({ direction, lines }) });
      const pid = new URLSearchParams(path.split('?')[1]).get('productId');
      const answers = [
        await entry([{ productId: pid, quantity: '5', batchNo: 'E2E-1' }]),
        await entry([{ productId: pid, quantity: String(allButOne) }], 'OUT'),
        await entry([{ productId: pid, quantity: '50' }], 'OUT'),
        await entry([{ productId: pid, quantity: '2', batchNo: 'E2E-2' }]),
      ];
      const status = keep.keepStatus(session.currentBusinessId());
      return { kept, never, answers, waiting: status.waiting.map((w) => w.label) };
    }, { path: batches, otherPath: '/inventory/batches?productId=none', allButOne: product.onHand + 5 - 1 });
    assert.deepEqual(offline.kept.items.map((b) => [b.batchNo, b.quantityInStock]), [['E2E-1', '3']]);
    assert.equal(offline.never, NOT_KEPT);
    assert.deepEqual(offline.answers, Array(4).fill({ id: 'queued', queued: true }));
    assert.deepEqual(offline.waiting, Array(4).fill('Stock in / out'));

    // The connection returns: one sync run sends the queue.
    await control({ action: 'reset' });
    const after = await page.evaluate(async ({ path, id }) => {
      const { api, keep, run, session } = window.sync;
      await api.checkHealth();
      await run.syncNow();
      const status = keep.keepStatus(session.currentBusinessId());
      return {
        waiting: status.waiting.length,
        refused: status.refused.map((r) => [r.label, r.reason]),
        batches: (await api.apiRequest(path)).items.map((b) => [b.batchNo, b.quantityInStock]).sort(),
        stock: (await api.apiRequest(`/inventory-items/by-product/${encodeURIComponent(id)}`)).quantityOnHand,
      };
    }, { path: batches, id: product.id });
    assert.equal(after.waiting, 0);
    assert.deepEqual(after.refused, [['Stock in / out', `Not enough stock of ${product.name} to take out`]]);
    // Sent once each and in order: what was there and 5 in, all but 1 out (which only fits after
    // the 5 came in), 50 out refused, 2 in.
    assert.equal(after.stock, '3');
    assert.deepEqual(after.batches, [['E2E-1', '8'], ['E2E-2', '2']]);
  } finally {
    await stopStand(pages);
  }
});

test('the counter strip shows changes waiting and refused, and its panel lists them and clears the refused list', { timeout: 180_000 }, async () => {
  const PIN = '4826';
  const stand = await startBuiltStand(PIN);
  try {
    const page = await stand.browser.context.newPage();
    const owner = await openCounter(page, { cloud: stand.cloud, url: stand.web.url, email: 'ramesh@ganesh-kirana.example', pin: PIN });
    const shop = JSON.parse(Buffer.from(owner.accessToken.split('.')[1], 'base64url').toString()).businessId;
    const listed = await stand.cloud.request('GET', '/products?page=1&limit=5', undefined, owner.accessToken);
    const product = (listed.body.data.items ?? listed.body.data)[0];
    const onHand = async () => Number((await stand.cloud.request('GET', `/inventory-items/by-product/${encodeURIComponent(product.id)}`,
      undefined, owner.accessToken)).body.data?.quantityOnHand ?? 0);
    const before = await onHand();
    await stand.cloud.control('offline', { on: true });
    // Two entries made on this computer while the cloud was away, waiting in the local database.
    await page.evaluate(async ({ shopId, productId }) => {
      const db = await new Promise((resolve, reject) => { const r = indexedDB.open('quorvel-local'); r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });
      const tx = db.transaction('queuedWrites', 'readwrite');
      const write = (n, direction, quantity) => ({ id: `e2e-${n}`, shop: shopId, seq: n, key: `e2e-key-${n}`, method: 'POST', path: '/inventory/stock-entries',
        body: JSON.stringify({ direction, lines: [{ productId, quantity }] }), label: 'Stock in / out', at: Date.now() - 60_000 + n });
      tx.objectStore('queuedWrites').put(write(1, 'IN', '1'));
      tx.objectStore('queuedWrites').put(write(2, 'OUT', '99999'));
      await new Promise((resolve, reject) => { tx.oncomplete = resolve; tx.onerror = () => reject(tx.error); });
      db.close();
    }, { shopId: shop, productId: product.id });
    await page.reload();
    await page.getByRole('button', { name: /Kiran/ }).click();
    await page.keyboard.type(PIN);
    await page.keyboard.press('Enter');
    const waiting = page.getByRole('button', { name: '2 changes waiting to be sent' });
    await waiting.waitFor({ timeout: 15000 });
    await waiting.click();
    const panel = page.getByRole('dialog', { name: 'Changes made offline' });
    await panel.waitFor();
    assert.equal(await panel.getByText('Stock in / out').count(), 2);
    await screenshot(page, 'keep-panel-waiting-1440x900');
    await panel.getByRole('button', { name: 'Close' }).last().click();

    // The connection returns: the sync run sends the queue; the cloud refuses the second.
    await stand.cloud.control('reset');
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
    const refused = page.getByRole('button', { name: '1 change refused' });
    await refused.waitFor({ timeout: 30000 });
    assert.equal(await page.getByRole('button', { name: /waiting to be sent/ }).count(), 0);
    for (const [w, h] of [[1440, 900], [1024, 600]]) {
      await page.setViewportSize({ width: w, height: h });
      await refused.click();
      await panel.waitFor();
      const list = panel.getByRole('list', { name: 'Refused by Quorvel' });
      assert.match(await list.innerText(), /Not enough stock of .* to take out/);
      const clear = panel.getByRole('button', { name: 'Clear the refused list' });
      const box = await clear.boundingBox();
      assert.ok(box && box.y + box.height <= h, `the clear button is in view at ${w} x ${h}`);
      await screenshot(page, `keep-panel-refused-${w}x${h}`);
      if (w === 1024) await clear.click(); else await panel.getByRole('button', { name: 'Close' }).last().click();
    }
    await panel.getByText('Nothing was refused.').waitFor();
    await panel.getByRole('button', { name: 'Close' }).last().click();
    assert.equal(await refused.count(), 0);
    assert.equal(await onHand(), before + 1, 'the entry that fitted was recorded once');
  } finally {
    await stand.stop();
  }
});
