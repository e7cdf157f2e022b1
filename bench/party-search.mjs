// Party search over 50,000 parties, one keystroke at a time as a clerk types: locally, through the
// same filter the parties desk runs over the kept rows, and through the stand-in cloud's party list
// (the page the cloud search asks for), and through the customer list's own order (its first page
// of matches, each key narrowing the last key's matches as the list does). Prints the median, p95
// and worst per keystroke of each with the load average; the aim is one frame (16 ms) locally.
// Talks only to its own stand-in cloud on a free loopback port.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { DEVCLOUD_SEED, startDevcloud } from '../e2e/devcloud.mjs';
import { importTs } from './lib/bundle.mjs';
import { bigShopParties, pct } from './lib/pulled.mjs';

/** importTs with React bundled in: the list's order lives beside its hooks. */
async function importWithReact(entry) {
  const { rolldown } = await import('rolldown');
  const out = mkdtempSync(join(tmpdir(), 'palvento-bench-'));
  const bundle = await rolldown({ input: join(import.meta.dirname, '..', entry), platform: 'node', logLevel: 'silent', external: [/^zxing-wasm/] });
  await bundle.write({ dir: out, format: 'esm', entryFileNames: 'entry.mjs', codeSplitting: false });
  await bundle.close();
  return import(pathToFileURL(join(out, 'entry.mjs')).href);
}

const PARTIES = Number(process.env.BENCH_PARTIES) || 50_000;
const ROUNDS = Number(process.env.ROUNDS) || 3;
const SHOP = 'biz_ganesh';
const SEARCHES = ['amul honey traders 4', '9800012', 'dabur tea'];

async function keystrokes(run) {
  const times = [];
  let found = 0;
  for (let r = 0; r < ROUNDS; r++) {
    for (const s of SEARCHES) {
      for (let k = 1; k <= s.length; k++) {
        const t0 = performance.now();
        found = await run(s.slice(0, k));
        times.push(performance.now() - t0);
      }
    }
  }
  return { median: pct(times, 0.5), p95: pct(times, 0.95), worst: Math.max(...times), keys: times.length, found };
}
const load = () => `load ${loadavg().map((v) => v.toFixed(2)).join(' ')}`;
const line = (what, r) => console.log(`${what.padEnd(34)} median ${r.median.toFixed(2)} ms  p95 ${r.p95.toFixed(2)} ms  worst ${r.worst.toFixed(2)} ms  (${r.keys} keys; last search found ${r.found}); ${load()}`);

const parties = bigShopParties(PARTIES);
const f = await importTs('web/cloud/filters/listFilters.ts');
const kept = parties.map((p) => ({ ...p, isActive: true }));
line(`local, ${PARTIES} kept parties`, await keystrokes((s) => (f.filterParties(kept, s) ?? []).slice(0, 200).length));
const o = await importWithReact('web/parties/list/partyOrder.ts');
const order = o.partyOrderOf(kept);
let last = null;
line(`list order, ${PARTIES} kept parties`, await keystrokes((s) => {
  const m = o.firstMatches(order, s, null, 20, last);
  last = m.hits ?? null;
  return m.rows.length;
}));

const work = mkdtempSync(join(tmpdir(), 'palvento-bench-parties-'));
const seed = JSON.parse(readFileSync(DEVCLOUD_SEED, 'utf8'));
const shop = seed.businesses.find((b) => b.id === SHOP);
shop.contacts = [...(shop.contacts ?? []), ...parties];
const seedFile = join(work, 'seed.json');
writeFileSync(seedFile, JSON.stringify(seed));
const cloud = await startDevcloud({ seed: seedFile, timeoutMs: 180000 });
try {
  const owner = cloud.users.find((u) => u.role === 'owner' && u.shop === SHOP);
  const { accessToken } = await cloud.login(owner.email);
  const headers = { Authorization: `Bearer ${accessToken}` };
  line(`cloud, ${PARTIES} parties`, await keystrokes(async (s) => {
    const r = await fetch(`${cloud.apiBase}/contacts?page=1&limit=20&isActive=true&search=${encodeURIComponent(s)}&type=BOTH`, { headers });
    const body = await r.json();
    if (!r.ok) throw new Error(`GET /contacts: ${r.status}`);
    return (body.data.items ?? body.data).length;
  }));
} finally {
  await cloud.stop();
  rmSync(work, { recursive: true, force: true });
}
