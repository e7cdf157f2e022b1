// Launch to the first screen: the time from spawning build/palvento to the first painted frame of
// its sign-in screen, beside the same time for a bare WebKitGTK window (bench/bare-webkit.c, an
// empty page from a custom scheme), the two alternated in one run under one private Xvfb display.
// Both are timed on this process's own clock, from the spawn to the line each program prints once
// its page has painted (the page's own clock is not used). Prints both medians and the ratio;
// asserts nothing. RUNS=N sets the number of pairs (default 9).
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = join(fileURLToPath(import.meta.url), '..', '..');
const SHELL = process.env.PALVENTO_SHELL || join(ROOT, 'build', 'palvento');
const RUNS = Number(process.env.RUNS) || 9;
const GOAL = 1.5;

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

/** CPU time (user and system, ms) used so far by a process and every process below it. */
function treeCpuMs(pid) {
  let ms = 0;
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    ms += (Number(f[11]) + Number(f[12])) * TICK_MS;
    for (const t of readdirSync(`/proc/${pid}/task`)) {
      for (const c of readFileSync(`/proc/${pid}/task/${t}/children`, 'utf8').split(' ').filter(Boolean)) ms += treeCpuMs(c);
    }
  } catch { /* the process has just ended */ }
  return ms;
}

/** Spawns one program; resolves with the ms from the spawn to its paint line and the CPU used by then. */
function timeToPaint(file, env, marker) {
  return new Promise((resolve, reject) => {
    const t0 = performance.now();
    const child = spawn(file, [], { env: { PATH: process.env.PATH, LANG: 'C.UTF-8', ...env }, stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    let ms = null;
    let cpu = 0;
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error(`${file}: no paint within 120 s`)); }, 120000);
    child.stdout.on('data', (d) => {
      if (ms !== null) return;
      out += d;
      const m = out.match(marker);
      if (!m) return;
      ms = performance.now() - t0;
      cpu = treeCpuMs(child.pid);
      clearTimeout(timer);
      if (m[1] && JSON.parse(m[1]).painted !== 'sign-in') reject(new Error(`${file}: ${m[1]}`));
      child.kill('SIGTERM');
    });
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      if (ms === null) reject(new Error(`${file} ended before its paint (${code ?? signal})`));
      else resolve({ ms, cpu });
    });
  });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const n = s.length;
  return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
};
const fmt = (v) => `${Math.round(v)} ms`;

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
  // One home for every start, as on a shop's computer: the storage folders are made by the
  // warm-up starts, and with no session kept every start opens on the sign-in screen.
  const env = { DISPLAY: x.display, HOME: mkdtempSync(join(work, 'home-')) };
  // One warm-up of each (the first start pays for cold caches of the disk and fonts), then pairs in
  // alternating order so that a slow moment of the machine falls on both sides alike.
  for (let i = -1; i < RUNS; i++) {
    const runShell = () => timeToPaint(SHELL, { ...env, PALVENTO_SMOKE_PROBE: 'paint' }, /^palvento-smoke: (.*)$/m);
    const runBare = () => timeToPaint(bare, env, /^bare-paint()$/m);
    let s;
    let b;
    if (i % 2) { s = await runShell(); b = await runBare(); } else { b = await runBare(); s = await runShell(); }
    if (i < 0) continue;
    shell.push(s);
    yard.push(b);
    console.log(`pair ${i + 1}: shell ${fmt(s.ms)} (CPU ${fmt(s.cpu)}), bare window ${fmt(b.ms)} (CPU ${fmt(b.cpu)})`);
  }
  const ms = median(shell.map((r) => r.ms));
  const mb = median(yard.map((r) => r.ms));
  const cs = median(shell.map((r) => r.cpu));
  const cb = median(yard.map((r) => r.cpu));
  console.log(`spawn to first painted sign-in screen, shell (median of ${RUNS}): ${fmt(ms)}; CPU of its processes by then ${fmt(cs)}`);
  console.log(`spawn to first painted empty page, bare WebKitGTK window (median of ${RUNS}): ${fmt(mb)}; CPU ${fmt(cb)}`);
  console.log(`ratio shell / bare window: ${(ms / mb).toFixed(2)} (aim: at most ${GOAL}); CPU ratio ${(cs / cb).toFixed(2)}`);
} finally {
  x.stop();
  rmSync(work, { recursive: true, force: true });
}
