// Time from starting build/palvento to the start page rendered in its window, under a private
// Xvfb display, over a few runs. Prints the figures; asserts nothing.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = join(fileURLToPath(import.meta.url), '..', '..');
const SHELL = process.env.PALVENTO_SHELL || join(ROOT, 'build', 'palvento');
const RUNS = 3;

function xvfb() {
  return new Promise((resolve, reject) => {
    const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    x.stdio[3].once('data', (d) => resolve({ display: `:${d.toString().trim()}`, stop: () => x.kill() }));
    x.once('error', reject);
    setTimeout(() => reject(new Error('Xvfb did not start')), 10000);
  });
}

function once(display, home) {
  return new Promise((resolve, reject) => {
    const t0 = performance.now();
    const child = spawn(SHELL, [], { env: { PATH: process.env.PATH, DISPLAY: display, HOME: home, PALVENTO_SMOKE_PROBE: '1' }, stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error('no report')); }, 60000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/^palvento-smoke: (.*)$/m);
      if (m) {
        clearTimeout(timer);
        const total = performance.now() - t0;
        const r = JSON.parse(m[1]);
        child.once('exit', () => resolve({ total, page: r.renderedAtMs }));
        child.kill('SIGTERM');
      }
    });
  });
}

const x = await xvfb();
const home = mkdtempSync(join(tmpdir(), 'palvento-bench-'));
try {
  const runs = [];
  for (let i = 0; i < RUNS; i++) runs.push(await once(x.display, home));
  const fmt = (v) => `${Math.round(v)} ms`;
  for (const [i, r] of runs.entries()) console.log(`start ${i + 1}: start page rendered ${fmt(r.page)} after the page began; probe answered ${fmt(r.total)} after exec (includes the probe's own checks)`);
  const pages = runs.map((r) => r.page).sort((a, b) => a - b);
  console.log(`median page render: ${fmt(pages[Math.floor(pages.length / 2)])} (first run has a cold storage folder)`);
} finally {
  x.stop();
  rmSync(home, { recursive: true, force: true });
}
