// The real desktop shell's memory over a day at a big shop: build/google-native/palvento (built
// against the stand-in cloud's address by `make build-google`; PALVENTO_GOOGLE_BUILD names another
// folder) under a private Xvfb display, with the stand-in holding 100,000 coded items. The shell's
// sales probe (PALVENTO_SMOKE_PROBE=sales, a test-only page script) signs in, waits for the app's
// own sync to pull every item, unlocks the counter and makes 500 cash sales of three scanned items
// each. Printed: the resident memory (RSS, and PSS, which counts shared pages once) of the shell's
// whole process tree, its web processes included, after the first sale and after the last, and the
// growth between; and once more when the page has stood as long after the last sale as the first
// reading stood after the first, with the growth from the first to that (aim: under 50 MiB). BENCH_ITEMS and BENCH_SALES set the scale. Talks only to its
// own stand-in cloud on 127.0.0.1. To find what grows: BENCH_TRACE=1 prints the probe's lines and its
// count of the page's local-database reads by store; BENCH_OFFLINE=1 stops the stand-in after the
// first reading, so the later sales are made offline; BENCH_IDLE_MS makes the second reading after the
// page stood that long untouched instead of after more sales; BENCH_SETTLE_MS is the wait after the
// first sale before the first reading (60 s); JSC_* and WEBKIT_* reach the shell.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { join } from 'node:path';
import { googleShell, startXvfb } from '../e2e/lib.mjs';
import { bigShopItems, codeOf, COUNTER_PIN, COUNTER_SHOP } from './lib/pulled.mjs';

const ITEMS = Number(process.env.BENCH_ITEMS) || 100_000;
const SALES = Number(process.env.BENCH_SALES) || 500;
// The first reading waits this long after the first sale: the start's own work (the sale lists of
// every item, made in slices) is then done, and only what the sales add is counted.
const SETTLE_MS = Number(process.env.BENCH_SETTLE_MS ?? 60_000);
const MiB = 1024 * 1024;
const load = () => `load average ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')} on ${availableParallelism()} cores`;

/** The process and every one below it. */
function tree(pid) {
  const out = [pid];
  try {
    for (const t of readdirSync(`/proc/${pid}/task`)) {
      for (const c of readFileSync(`/proc/${pid}/task/${t}/children`, 'utf8').split(' ').filter(Boolean)) out.push(...tree(Number(c)));
    }
  } catch { /* ended meanwhile */ }
  return out;
}

/** RSS, PSS and anonymous (bytes) summed over the tree, with each program's share of the RSS. */
function treeMemory(pid) {
  let rss = 0;
  let pss = 0;
  let anon = 0;
  const each = {};
  for (const p of tree(pid)) {
    try {
      const status = readFileSync(`/proc/${p}/status`, 'utf8');
      const name = /^Name:\s+(.*)$/m.exec(status)?.[1] ?? '?';
      const r = Number(/^VmRSS:\s+(\d+) kB$/m.exec(status)?.[1] ?? 0) * 1024;
      rss += r;
      each[name] = (each[name] ?? 0) + r;
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      pss += Number(/^Pss:\s+(\d+) kB$/m.exec(rollup)?.[1] ?? 0) * 1024;
      anon += Number(/^Anonymous:\s+(\d+) kB$/m.exec(rollup)?.[1] ?? 0) * 1024;
    } catch { /* ended meanwhile */ }
  }
  return { rss, pss, anon, each };
}
const mib = (b) => `${(b / MiB).toFixed(1)} MiB`;
const eachText = (m) => Object.entries(m.each).sort((a, b) => b[1] - a[1]).map(([n, b]) => `${n} ${mib(b)}`).join(', ');

const { shell: SHELL, port: PORT, missing } = googleShell();
if (missing) {
  console.log(`shell-memory: ${missing}`);
  process.exit(0);
}
const work = mkdtempSync(join(tmpdir(), 'palvento-bench-shell-memory-'));
process.env.DEVCLOUD_DEMO_PIN = COUNTER_PIN;
const { DEVCLOUD_SEED, startDevcloud } = await import('../e2e/devcloud.mjs');
const seed = JSON.parse(readFileSync(DEVCLOUD_SEED, 'utf8'));
seed.businesses.find((b) => b.id === COUNTER_SHOP).products.push(...bigShopItems(ITEMS, (i) => ({ mrpPaise: null, barcode: codeOf(i), openingStock: '50' })));
writeFileSync(join(work, 'seed.json'), JSON.stringify(seed));
if (await fetch(`http://127.0.0.1:${PORT}/api/v1/health`).then(() => true, () => false)) throw new Error(`port ${PORT} is in use: stop the other stand-in cloud first`);
const cloud = await startDevcloud({ port: PORT, seed: join(work, 'seed.json'), timeoutMs: 600000 });
const x = await startXvfb();
let child = null;
let cloudStopped = null;
try {
  const values = { email: 'ramesh@ganesh-kirana.example', password: cloud.password, pin: COUNTER_PIN, items: ITEMS, sales: SALES, trace: !!process.env.BENCH_TRACE, idleMs: Number(process.env.BENCH_IDLE_MS) || 0, settleMs: SETTLE_MS };
  const jsc = Object.fromEntries(Object.entries(process.env).filter(([k]) => k.startsWith('JSC_') || k.startsWith('WEBKIT_') || k === 'Malloc'));
  child = spawn(SHELL, [], {
    env: { PATH: process.env.PATH, LANG: 'C.UTF-8', HOME: mkdtempSync(join(work, 'home-')), DISPLAY: x.display, ...jsc, PALVENTO_SMOKE_PROBE: 'sales', PALVENTO_PROBE_ARGS: JSON.stringify(values) },
    stdio: ['ignore', 'pipe', 'pipe'], detached: true,
  });
  const t0 = Date.now();
  const seen = {};
  const result = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no end within 90 minutes; at ${JSON.stringify(Object.keys(seen))}`)), 90 * 60_000);
    let pending = '';
    const onData = (d) => {
      pending += d;
      let nl;
      while ((nl = pending.indexOf('\n')) >= 0) {
        const line = pending.slice(0, nl);
        pending = pending.slice(nl + 1);
        if (process.env.BENCH_TRACE && /palvento-probe/.test(line)) console.log(line);
        const m = /palvento-probe: measure (first|last|settled)/.exec(line);
        if (m) { seen[m[1]] = { ...treeMemory(child.pid), at: Date.now() - t0, load: load() }; if (m[1] === 'first' && process.env.BENCH_OFFLINE) { cloudStopped = cloud.stop(); console.log('shell-memory: the stand-in stopped: the sales after the first are made offline'); }
          console.log(`shell-memory: ${m[1] === 'settled' ? 'standing after the last' : `after the ${m[1]}`} sale (${(seen[m[1]].at / 1000).toFixed(0)} s in): RSS ${mib(seen[m[1]].rss)}, PSS ${mib(seen[m[1]].pss)}, anonymous ${mib(seen[m[1]].anon)} (${eachText(seen[m[1]])}); ${seen[m[1]].load}`); }
        const r = /^palvento-smoke: (.*)$/.exec(line);
        if (r) { clearTimeout(timer); resolve(JSON.parse(r[1])); }
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.once('exit', (code, signal) => { clearTimeout(timer); reject(new Error(`the shell ended (${code ?? signal})`)); });
  });
  if (result.error || !seen.first || !seen.last) throw new Error(`the probe stopped after ${result.sold} sales: ${result.error ?? "no reading"} (${JSON.stringify({ ...result, text: undefined })})`);
  console.log(`shell-memory: ${ITEMS} items, ${result.sold} cash sales of 3 scans each in the real shell; process tree RSS ${mib(seen.first.rss)} after the first sale and ${SETTLE_MS / 1000} s (${seen.first.load}), ${mib(seen.last.rss)} after ${result.sold} (${seen.last.load}); grew ${mib(seen.last.rss - seen.first.rss)} (aim: under 50 MiB); PSS ${mib(seen.first.pss)} then ${mib(seen.last.pss)} (grew ${mib(seen.last.pss - seen.first.pss)}); anonymous grew ${mib(seen.last.anon - seen.first.anon)}`);
  if (seen.settled) console.log(`shell-memory: standing ${SETTLE_MS / 1000} s after the last sale, as the first reading stood after the first: RSS ${mib(seen.settled.rss)} (${seen.settled.load}); grew ${mib(seen.settled.rss - seen.first.rss)} over the first reading (aim: under 50 MiB); PSS grew ${mib(seen.settled.pss - seen.first.pss)}`);
} finally {
  if (child) { try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ } }
  x.stop();
  await (cloudStopped ?? cloud.stop());
  rmSync(work, { recursive: true, force: true });
}
