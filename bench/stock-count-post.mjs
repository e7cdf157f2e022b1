// A stock count of 5,000 lines in the stand-in cloud: the count opened over 5,000 items, every
// line's figure saved in one call, and the count posted (each differing line corrected and its
// movement recorded). Prints the time of each step. Talks only to its own stand-in cloud on a free
// loopback port.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { DEVCLOUD_SEED, startDevcloud } from '../e2e/devcloud.mjs';

const LINES = Number(process.env.BENCH_LINES) || 5000;
const work = mkdtempSync(join(tmpdir(), 'palvento-bench-count-'));
const seed = JSON.parse(readFileSync(DEVCLOUD_SEED, 'utf8'));
const shop = seed.businesses.find((b) => b.id === 'biz_ganesh');
shop.products = [];
for (let i = 0; i < LINES; i += 1) {
  shop.products.push({ id: `pc_${i}`, name: `Counted item ${String(i).padStart(5, '0')}`, unit: 'PCS', sellingPricePaise: 1000,
    purchasePricePaise: 700, openingStock: String(10 + (i % 7)) });
}
const seedFile = join(work, 'seed.json');
writeFileSync(seedFile, JSON.stringify(seed));
const cloud = await startDevcloud({ seed: seedFile, timeoutMs: 120000 });
const timed = async (fn) => { const t = process.hrtime.bigint(); const r = await fn(); return [Number(process.hrtime.bigint() - t) / 1e6, r]; };
try {
  const { accessToken: tok } = await cloud.login('ramesh@ganesh-kirana.example');
  const [startMs, started] = await timed(() => cloud.request('POST', '/inventory/counts', { scope: 'ALL' }, tok));
  if (started.status !== 201) throw new Error(`start: ${started.status}`);
  const id = started.body.data.id;
  const lines = shop.products.map((p, i) => ({ productId: p.id, countedQty: String(10 + (i % 5)) }));
  const [saveMs, saved] = await timed(() => cloud.request('PUT', `/inventory/counts/${id}/lines`, { lines }, tok));
  if (saved.status !== 200) throw new Error(`save: ${saved.status}`);
  const [postMs, posted] = await timed(() => cloud.request('POST', `/inventory/counts/${id}/post`, {}, tok));
  if (posted.status !== 200) throw new Error(`post: ${posted.status}`);
  console.log(`stock count of ${LINES} lines: open ${startMs.toFixed(0)} ms, save every figure ${saveMs.toFixed(0)} ms, post ${postMs.toFixed(0)} ms (${posted.body.data.adjusted} adjusted)`);
} finally {
  await cloud.stop();
  rmSync(work, { recursive: true, force: true });
}
