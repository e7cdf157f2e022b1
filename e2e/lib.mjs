// Shared helpers of the end-to-end tests: the built interface served on loopback, Debian's
// Chromium driven by playwright-core, and artefacts (screenshots) kept under e2e/artifacts/.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createServer } from 'node:net';
import { chromium } from 'playwright-core';

export const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
export const ARTIFACTS = join(ROOT, 'e2e', 'artifacts');

export function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

/** Waits until the address answers with anything below 500; the bound is generous, as files run
 *  side by side and a loaded machine starts its servers slowly. */
export async function waitForHttp(url, ms = 60000) {
  const end = Date.now() + ms;
  for (;;) {
    try { const r = await fetch(url); if (r.status < 500) return; } catch { /* not up yet */ }
    if (Date.now() > end) throw new Error(`timed out waiting for ${url}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** Serves the built interface with vite preview on a free loopback port: build/web, or the
 *  folder given (or named by E2E_WEB_DIR, for a build of one's own). */
export async function startPreview(dir = process.env.E2E_WEB_DIR) {
  const port = await freePort();
  const args = [join(ROOT, 'node_modules/vite/bin/vite.js'), 'preview',
    '--port', String(port), '--strictPort', '--host', '127.0.0.1', '--bypass-lock'];
  if (dir) args.push('--outDir', dir);
  const child = spawn(process.execPath, args, { cwd: ROOT, stdio: 'ignore' });
  const url = `http://127.0.0.1:${port}/`;
  await waitForHttp(url);
  return { url, port, stop: () => child.kill('SIGTERM') };
}

export { devcloudBinary } from './devcloud.mjs';

// The cloud address compiled into build/web (the Makefile passes it as VITE_API_BASE).
export const BUILD_API_BASE = (process.env.VITE_API_BASE || 'http://127.0.0.1:8787/api/v1').replace(/\/+$/, '');

/** The browser's own mapping of the build's cloud address to the test's stand-in (none: to no
 *  address at all), when the two differ only by host and port. Calls then go straight to the
 *  stand-in: routing each through node cost the browsers and node a round trip and a copy of the
 *  body per call. */
function cloudMapping(apiBase) {
  const from = new URL(BUILD_API_BASE);
  if (!apiBase) return `MAP ${from.host} ~NOTFOUND`;
  const to = new URL(apiBase.replace(/\/+$/, ''));
  return to.protocol === from.protocol && to.pathname === from.pathname ? `MAP ${from.host} ${to.host}` : null;
}

/** Sends the built interface's cloud calls to the given stand-in cloud instead (none: refuses them),
 *  so a test's cloud takes a free port and a cloud of `make run` on the build's own port is never
 *  reached. */
export async function routeBuildCloud(context, apiBase = null) {
  const from = BUILD_API_BASE;
  const to = apiBase ? apiBase.replace(/\/+$/, '') : null;
  if (from === to) return;
  // The route fetches from node, where Chromium's offline emulation does not reach: while the
  // context is set offline its cloud calls fail as they would in a real outage.
  let offline = false;
  const setOffline = context.setOffline.bind(context);
  context.setOffline = async (value) => { offline = Boolean(value); await setOffline(value); };
  await context.route((u) => u.href === from || u.href.startsWith(`${from}/`) || u.href.startsWith(`${from}?`), async (route) => {
    if (offline) { await route.abort('internetdisconnected').catch(() => {}); return; }
    if (!to) { await route.abort('connectionrefused').catch(() => {}); return; }
    const url = to + route.request().url().slice(from.length);
    let response;
    try { response = await route.fetch({ url, maxRedirects: 0 }); }
    catch { await route.abort('connectionrefused').catch(() => {}); return; }
    await route.fulfill({ response }).catch(() => {});
  });
}

function chromiumPath() {
  try { return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(); }
  catch { throw new Error('chromium is not installed: run scripts/setup.sh'); }
}

/** A fresh headless Chromium profile whose calls to the build's cloud address go to `apiBase` (or
 *  are refused when none is given), with any further launch `args`; close() removes it. */
export async function launchBrowser({ apiBase = null, args = [] } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'palvento-e2e-'));
  const mapping = cloudMapping(apiBase);
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: chromiumPath(),
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      ...(mapping ? [`--host-resolver-rules=${mapping}`] : []), ...args],
    viewport: { width: 1440, height: 900 },
    // No looping caret or shimmer: each one repaints every frame in software, and with eight files
    // side by side those frames were a sixth of the browsers' time.
    reducedMotion: 'reduce',
  });
  if (!mapping) await routeBuildCloud(context, apiBase);
  return { context, close: async () => { await context.close(); rmSync(dir, { recursive: true, force: true }); } };
}

export async function screenshot(page, name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  const path = join(ARTIFACTS, `${name}.png`);
  await page.screenshot({ path });
  return path;
}

/** The text poppler's pdftotext reads from PDF bytes (the stand-in draws its documents' text as glyphs). */
export function pdfText(bytes) {
  const dir = mkdtempSync(join(tmpdir(), 'pdf-text-'));
  try {
    const file = join(dir, 'doc.pdf');
    writeFileSync(file, bytes);
    return execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8', timeout: 20000 });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** The two window sizes screens are looked at in. */
export const LOOK_SIZES = [{ width: 1440, height: 900 }, { width: 1024, height: 600 }];

/** A screenshot at each size (named with it), back at the first size after. */
export async function screenshotsAtSizes(page, name, sizes = LOOK_SIZES) {
  for (const s of sizes) {
    await page.setViewportSize(s);
    await new Promise((r) => setTimeout(r, 150));
    await screenshot(page, `${name}-${s.width}x${s.height}`);
  }
  await page.setViewportSize(sizes[0]);
}

/**
 * A 404 the cloud gives by contract: a computer asking for its offline number line before it is
 * registered, or a chemist's bill that has no prescription photo.
 */
export const CONTRACT_404 = /^GET \/(devices\/[^/]+\/offline-line|pharmacy\/prescriptions\/[^/?]+)(\?.*)?$/;

/**
 * Gathers what a desk walk must not meet: cloud calls the stand-in answers 404 (but those the
 * contract gives, and any `allowed` matches) and errors thrown in the page.
 */
export function watchDesk(page, apiBase, allowed = null) {
  const missing = []; const errors = [];
  page.on('response', (r) => {
    const said = `${r.request().method()} ${r.url().slice(apiBase.length)}`;
    if (r.url().startsWith(apiBase) && r.status() === 404 && !CONTRACT_404.test(said) && !allowed?.test(said)) missing.push(said);
  });
  page.on('pageerror', (e) => errors.push(e.message));
  return { missing, errors };
}

/** Asks fn every 250 ms until it gives something true, which it returns; fails after ms. */
export async function until(what, fn, ms = 30000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`waited ${ms} ms for ${what}`);
    await new Promise((r) => setTimeout(r, 250));
  }
}

/**
 * Waits until the page has fetched the named chunks of the built interface (file names as
 * "<name>-<hash>.js"). The shell serves the interface from inside itself, so a desk's code is
 * there offline; a browser test serves it over loopback, and going offline before the idle
 * prefetch has run would fail a desk that the shell would open. The prefetch fetches one desk
 * after the other is wholly in, so waiting for the last of a desk's followers covers them all.
 */
export async function chunksFetched(page, names, ms = 30000) {
  await page.evaluate(() => {
    if (window.__chunksSeen) return;
    const seen = window.__chunksSeen = new Set();
    // An observer sees every entry, also once the page's timing buffer is full.
    new PerformanceObserver((list) => { for (const e of list.getEntries()) seen.add(e.name); })
      .observe({ type: 'resource', buffered: true });
  });
  await until(`the code of ${names.join(', ')}`, () => page.evaluate((want) => {
    const files = [...window.__chunksSeen].map((u) => u.split('/').pop());
    return want.every((n) => files.some((f) => f.startsWith(`${n}-`) && f.endsWith('.js')));
  }, names), ms);
}

/** The cloud port a shell built by `make build-google` has in it, kept in its build folder. */
export function shellBuildPort(build) {
  const file = join(build, 'port');
  return Number(process.env.PALVENTO_GOOGLE_PORT || (existsSync(file) ? readFileSync(file, 'utf8').trim() : 18731));
}

export function haveXvfb() {
  try { execFileSync('sh', ['-c', 'command -v Xvfb']); return true; } catch { return false; }
}

/** The shell built against the stand-in's address by `make build-google` (PALVENTO_GOOGLE_BUILD
 *  names its folder), its cloud port, its fresh sign-in window (kept in the folder beside the port), and what is missing to run it (null when nothing); `skip` is
 *  that reason outside CI, where a missing shell or display fails instead. */
export function googleShell() {
  const build = process.env.PALVENTO_GOOGLE_BUILD || join(ROOT, 'build', 'google-native');
  const shell = join(build, 'palvento');
  const missing = !existsSync(shell) ? `${shell} is not built (make build-google)` : !haveXvfb() ? 'Xvfb is not installed' : null;
  const freshFile = join(build, 'fresh-ms');
  const freshMs = existsSync(freshFile) ? Number(readFileSync(freshFile, 'utf8').trim()) || 120000 : 120000;
  return { build, shell, port: shellBuildPort(build), freshMs, missing, skip: missing && process.env.CI !== 'true' ? missing : false };
}

/** The update test's shell (`make build-update`, PALVENTO_UPDATE_BUILD names its folder): the Google
 *  build's interface and cloud port, the update it is given (the same build reporting 0.7.3), a throwaway signing key and the loopback port of its release
 *  record kept in its folder, and what is missing to run it (null when nothing). */
export function updateShell() {
  const build = process.env.PALVENTO_UPDATE_BUILD || join(ROOT, 'build', 'update-native');
  const shell = join(build, 'palvento');
  const next = join(build, 'palvento-0.7.3');
  const missing = ![shell, next].every(existsSync) ? `${shell} or ${next} is not built (make build-update)` : !haveXvfb() ? 'Xvfb is not installed' : null;
  const portFile = join(build, 'port');
  return { build, shell, next, cloudPort: googleShell().port, releasePort: existsSync(portFile) ? Number(readFileSync(portFile, 'utf8').trim()) : 0, missing };
}

/** The shell started with a probe in a private session bus and keyring under home (so the session
 *  is kept as on a shop's computer), in a process group of its own. */
export function spawnShellInKeyring(shell, { home, display, probe, values }) {
  const runtime = join(home, 'run');
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  return spawn('dbus-run-session', ['--', 'sh', '-c',
    'echo "" | gnome-keyring-daemon --daemonize --unlock --components=secrets >/dev/null && exec "$0"', shell], {
    env: { PATH: process.env.PATH, LANG: 'C.UTF-8', HOME: home, XDG_RUNTIME_DIR: runtime, DISPLAY: display,
      PALVENTO_SMOKE_PROBE: probe, PALVENTO_PROBE_ARGS: JSON.stringify(values) },
    stdio: ['ignore', 'pipe', 'pipe'], detached: true,
  });
}

/** Calls onLine with each line a child writes on either stream (the shell's page console comes on
 *  either, depending on the web view's process); `log` holds everything written so far. */
export function followLines(child, onLine) {
  const seen = { log: '' };
  for (const stream of [child.stdout, child.stderr]) {
    let pending = '';
    stream.on('data', (d) => {
      seen.log += d;
      pending += d;
      let nl;
      while ((nl = pending.indexOf('\n')) >= 0) { onLine(pending.slice(0, nl)); pending = pending.slice(nl + 1); }
    });
  }
  return seen;
}

/** Holds the cloud port a real-shell build has in it for this test file, waiting while another
 *  file runs side by side on it: the shells of one build share that port, so their tests take turns.
 *  The hold is a folder made atomically, with the holder's pid; a holder that died leaves it free. */
export async function holdShellPort(port, ms = 600000) {
  const dir = join(tmpdir(), `palvento-e2e-shell-port-${port}.lock`);
  const pidFile = join(dir, 'pid');
  const alive = (pid) => { try { process.kill(pid, 0); return true; } catch (e) { return e.code === 'EPERM'; } };
  for (const end = Date.now() + ms; ;) {
    try {
      mkdirSync(dir);
      writeFileSync(pidFile, String(process.pid));
      let released = false;
      const release = () => { if (!released) { released = true; rmSync(dir, { recursive: true, force: true }); } };
      process.once('exit', release);
      return release;
    } catch (e) {
      if (e.code !== 'EEXIST') throw e;
      let pid = 0;
      try { pid = Number(readFileSync(pidFile, 'utf8')); } catch { /* being written or removed */ }
      if (pid && !alive(pid)) { rmSync(dir, { recursive: true, force: true }); continue; }
    }
    if (Date.now() > end) throw new Error(`port ${port} stayed held by another test for ${ms} ms`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

/** Starts the stand-in cloud on the port a real-shell build has in it, once no other test file
 *  holds it, refusing when a stand-in outside the tests already holds that port (the two would
 *  share the shell's connections); stop() lets the next test have it. */
export async function startShellCloud(port) {
  const release = await holdShellPort(port);
  try {
    const busy = await fetch(`http://127.0.0.1:${port}/api/v1/health`).then(() => true, () => false);
    if (busy) throw new Error(`port ${port} is already in use; stop the other stand-in cloud first`);
    // Loaded here, after the caller has set what the stand-in reads from the environment.
    const { startDevcloud } = await import('./devcloud.mjs');
    const cloud = await startDevcloud({ port });
    return { ...cloud, stop: async () => { try { await cloud.stop(); } finally { release(); } } };
  } catch (e) { release(); throw e; }
}

/** A private display; Xvfb picks the number itself and writes it to fd 3. */
export function startXvfb() {
  return new Promise((resolve, reject) => {
    const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp', '-noreset'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let text = '';
    const timer = setTimeout(() => { x.kill('SIGKILL'); reject(new Error('Xvfb did not start')); }, 30000);
    x.stdio[3].on('data', (d) => {
      text += d.toString();
      if (text.includes('\n')) { clearTimeout(timer); resolve({ display: `:${text.trim()}`, stop: () => x.kill('SIGTERM') }); }
    });
    x.once('error', (e) => { clearTimeout(timer); reject(e); });
    // A display that cannot start ends the process: say so at once rather than at the bound.
    x.once('exit', (code) => { clearTimeout(timer); reject(new Error(`Xvfb ended (${code}) before naming a display`)); });
  });
}

/** Every address off this computer is refused, and window.open is recorded in window.__opened instead of followed. */
export async function loopbackOnlyRecordingOpens(context) {
  await context.route((u) => !['127.0.0.1', 'localhost', '[::1]'].includes(u.hostname) && /^https?:$/.test(u.protocol),
    (route) => route.abort('blockedbyclient'));
  await context.addInitScript(() => {
    window.__opened = [];
    window.open = (url) => { window.__opened.push(String(url)); return null; };
  });
}

/** A Chromium started with --remote-debugging-port=0, joined over the DevTools address it prints. */
export async function overDevTools(child) {
  const ws = await new Promise((resolve, reject) => {
    let err = '';
    const timer = setTimeout(() => reject(new Error(`chromium did not start: ${err}`)), 20000);
    child.stderr.on('data', (d) => {
      err += d;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(err);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    child.once('exit', (code) => { clearTimeout(timer); reject(new Error(`chromium ended (${code}): ${err}`)); });
  });
  child.stderr.resume();
  const browser = await chromium.connectOverCDP(ws);
  const context = browser.contexts()[0];
  const page = context.pages()[0] ?? await context.newPage();
  return { browser, context, page };
}
