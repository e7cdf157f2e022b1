// Launch to the first screen: the time from spawning build/palvento to the first painted frame of
// its sign-in screen, beside the same time for a bare WebKitGTK window (bench/bare-webkit.c, an
// empty page from a custom scheme), the two alternated in one run under one private Xvfb display.
// Both are timed on this process's own clock, from the spawn to the line each program prints once
// its page has painted (the page's own clock is not used). Prints the median of the per-pair ratios
// beside the ratio of the medians, and the load average before and after; asserts nothing.
// RUNS=N sets the number of pairs (at least 9). TRACE=1 also prints the median time from the spawn
// of each step of both programs (PALVENTO_START_TRACE, set only here: the programs' own steps, the
// page's marks and the files it was served, and the CPU by program: the shell's own process shows
// as "main", its main thread's name); TRACE=2 prints every start's steps as well, TRACE=3 with the
// moments each file was asked for and read. LIVE=1 times the interface's own sign-in screen instead
// of the first painted one (the shell paints a kept copy of it before the interface's code has run;
// the copy is kept by a start that shows the screen, so the warm-up start stays open a moment, as a
// person would look at it, and its time is printed as the first start of this build).
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = join(fileURLToPath(import.meta.url), '..', '..');
const SHELL = process.env.PALVENTO_SHELL || join(ROOT, 'build', 'palvento');
const RUNS = Math.max(9, Number(process.env.RUNS) || 9);
const TRACE = Number(process.env.TRACE) || 0;
const LIVE = process.env.LIVE === '1';
const GOAL = 1.4;

function xvfb() {
  return new Promise((resolve, reject) => {
    const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp', '-noreset'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    const timer = setTimeout(() => { x.kill('SIGKILL'); reject(new Error('Xvfb did not start')); }, 10000);
    x.stdio[3].once('data', (d) => { clearTimeout(timer); resolve({ display: `:${d.toString().trim()}`, stop: () => x.kill() }); });
    x.once('error', reject);
  });
}

function buildBare(dir) {
  const out = join(dir, 'bare-webkit');
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'webkit2gtk-4.1']).toString().trim().split(/\s+/);
  execFileSync('cc', ['-O2', '-o', out, join(ROOT, 'bench', 'bare-webkit.c'), ...flags]);
  return out;
}

const TICK_MS = 1000 / Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

/** CPU time (user and system, ms) used so far by a process and every process below it; `each`
 * gathers it by program name. */
function treeCpuMs(pid, each = null) {
  let ms = 0;
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const own = (Number(f[11]) + Number(f[12])) * TICK_MS;
    ms += own;
    if (each) {
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      each[name] = (each[name] || 0) + own;
    }
    for (const t of readdirSync(`/proc/${pid}/task`)) {
      for (const c of readFileSync(`/proc/${pid}/task/${t}/children`, 'utf8').split(' ').filter(Boolean)) ms += treeCpuMs(c, each);
    }
  } catch { /* the process has just ended */ }
  return ms;
}

/** Spawns one program; resolves with the ms from the spawn to its paint line, the CPU used by then
 * and, under TRACE, the shell's steps and the page's marks as ms from the spawn. */
function timeToPaint(file, env, marker, stayMs = 0) {
  return new Promise((resolve, reject) => {
    const t0 = performance.now();
    const epoch0 = performance.timeOrigin + t0;
    const child = spawn(file, [], { env: { PATH: process.env.PATH, LANG: 'C.UTF-8', ...env }, stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    let ms = null;
    let cpu = 0;
    let early = false;
    const steps = [];
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error(`${file}: no paint within 120 s`)); }, 120000);
    child.stdout.on('data', (d) => {
      if (ms !== null) return;
      out += d;
      const m = out.match(marker);
      if (!m) return;
      ms = performance.now() - t0;
      const each = {};
      cpu = treeCpuMs(child.pid, each);
      for (const [name, v] of Object.entries(each)) steps.push([`cpu:${name}`, v]);
      clearTimeout(timer);
      // The shell's steps carry its wall clock in ms; the page's marks are on its own time origin.
      steps.push(...[...out.matchAll(/^palvento-trace: (\S+) ([\d.]+)$/gm)].map((t) => [t[1], Number(t[2]) - epoch0]));
      if (m[1]) {
        const seen = JSON.parse(m[1]);
        if (seen.painted !== 'sign-in') reject(new Error(`${file}: ${m[1]}`));
        for (const [name, at] of seen.marks || []) steps.push([`page:${name}`, seen.timeOrigin + at - epoch0]);
      }
      steps.push(['seen', ms]);
      early = Boolean(m[1] && JSON.parse(m[1]).early);
      setTimeout(() => child.kill('SIGTERM'), stayMs);
    });
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      if (ms === null) reject(new Error(`${file} ended before its paint (${code ?? signal})`));
      else resolve({ ms, cpu, steps, early });
    });
  });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const n = s.length;
  return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
};
const fmt = (v) => `${Math.round(v)} ms`;

/** Of each file fetched, the moment it was answered; the other steps as they came. */
function named(steps) {
  return steps.filter(([n]) => (TRACE === 3 || !/^(asked|read):(?!\/index\.html)/.test(n)) && !/>$/.test(n))
    .map(([n, t]) => [n.replace(/^served:.*\//, 'served:').replace(/-[\w-]{8}\.(js|css|woff2)$/, '.$1'), t]);
}
const line = (steps) => named(steps).sort((p, q) => p[1] - q[1]).map(([n, t]) => `${n} ${Math.round(t)}`).join(', ');

/** The median time of each step over the starts that had it, in the order of those medians
 * (`cpu` true: the CPU ms by program instead). */
function stepMedians(runs, cpu = false) {
  const at = new Map();
  for (const r of runs) for (const [n, t] of named(r.steps)) if (n.startsWith('cpu:') === cpu) at.set(n, [...(at.get(n) || []), t]);
  return [...at].map(([n, ts]) => [n, median(ts)]).sort((p, q) => p[1] - q[1]).map(([n, t]) => `${n} ${Math.round(t)}`).join(', ');
}

const load = () => loadavg().map((v) => v.toFixed(2)).join(' ');

if (!existsSync(SHELL)) {
  console.log(`shell-start: ${SHELL} is not built`);
  process.exit(0);
}
const work = mkdtempSync(join(tmpdir(), 'palvento-bench-'));
const x = await xvfb();
try {
  const bare = buildBare(work);
  const shell = [];
  const yard = [];
  const ratios = [];
  // One home for every start, as on a shop's computer: the storage folders are made by the
  // warm-up starts, and with no session kept every start opens on the sign-in screen.
  const env = { DISPLAY: x.display, HOME: mkdtempSync(join(work, 'home-')) };
  const shellEnv = { ...env, PALVENTO_SMOKE_PROBE: LIVE ? 'paint-live' : 'paint', ...(TRACE ? { PALVENTO_START_TRACE: '1' } : {}) };
  console.log(`load average before (1, 5, 15 min): ${load()}`);
  // One warm-up of each (the first start pays for cold caches of the disk and fonts), then pairs
  // whose order alternates, so that a slow moment of the machine falls on both sides alike.
  for (let i = -1; i < RUNS; i++) {
    const runShell = () => timeToPaint(SHELL, shellEnv, /^palvento-smoke: (.*)$/m, i < 0 ? 3000 : 0);
    const runBare = () => timeToPaint(bare, TRACE ? { ...env, PALVENTO_START_TRACE: '1' } : env, /^bare-paint()$/m);
    const shellFirst = i % 2 !== 0;
    let s;
    let b;
    if (shellFirst) { s = await runShell(); b = await runBare(); } else { b = await runBare(); s = await runShell(); }
    if (i < 0) {
      console.log(`first start of this build in this home: shell ${fmt(s.ms)}${s.early ? ' (early copy)' : ''}, bare window ${fmt(b.ms)}`);
      continue;
    }
    shell.push(s);
    yard.push(b);
    ratios.push(s.ms / b.ms);
    console.log(`pair ${i + 1} (${shellFirst ? 'shell' : 'bare'} first): shell ${fmt(s.ms)} (CPU ${fmt(s.cpu)}), bare window ${fmt(b.ms)} (CPU ${fmt(b.cpu)}), ratio ${(s.ms / b.ms).toFixed(2)}${s.early ? ', early copy painted' : ''}`);
    if (TRACE === 2) {
      console.log(`  shell: ${line(s.steps)}`);
      console.log(`  bare:  ${line(b.steps)}`);
    }
  }
  const ms = median(shell.map((r) => r.ms));
  const mb = median(yard.map((r) => r.ms));
  const cs = median(shell.map((r) => r.cpu));
  const cb = median(yard.map((r) => r.cpu));
  const what = LIVE ? 'the interface\'s own sign-in screen' : 'first painted sign-in screen';
  console.log(`spawn to ${what}, shell (median of ${RUNS}): ${fmt(ms)}; CPU of its processes by then ${fmt(cs)}; ${shell.filter((r) => r.early).length} of ${RUNS} painted the early copy`);
  console.log(`spawn to first painted empty page, bare WebKitGTK window (median of ${RUNS}): ${fmt(mb)}; CPU ${fmt(cb)}`);
  console.log(`median of the per-pair ratios shell / bare window: ${median(ratios).toFixed(2)} (aim: at most ${GOAL}); ratio of the medians ${(ms / mb).toFixed(2)}; CPU ratio ${(cs / cb).toFixed(2)}`);
  if (TRACE) {
    console.log(`median ms from the spawn, shell: ${stepMedians(shell)}`);
    console.log(`median ms from the spawn, bare window: ${stepMedians(yard)}`);
    console.log(`median CPU ms by the paint, shell: ${stepMedians(shell, true)}; bare window: ${stepMedians(yard, true)}`);
  }
  console.log(`load average after (1, 5, 15 min): ${load()}`);
} finally {
  x.stop();
  rmSync(work, { recursive: true, force: true });
}
