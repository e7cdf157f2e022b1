// The real desktop shell under a private Xvfb display: the start page comes from the embedded
// table, one bridge call is answered and the refused ones are refused, and a screenshot is kept.
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ROOT, ARTIFACTS, startXvfb } from './lib.mjs';
import { testNeeding } from './needs.mjs';

const SHELL = process.env.PALVENTO_SHELL || join(ROOT, 'build', 'palvento');
const haveShell = existsSync(SHELL);
const haveXvfb = (() => { try { execFileSync('sh', ['-c', 'command -v Xvfb']); return true; } catch { return false; } })();
const missing = !haveShell ? 'build/palvento is not built (make build)' : !haveXvfb ? 'Xvfb is not installed' : false;


/** Starts the shell; resolves with its process, the probe's report and its output so far. */
function startShell(env, { waitForProbe = true, ms = 45000 } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(SHELL, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    const timer = setTimeout(() => reject(new Error(`no probe report within ${ms} ms\n${out}\n${err}`)), ms);
    child.stdout.on('data', (d) => {
      out += d.toString();
      const m = out.match(/^palvento-smoke: (.*)$/m);
      if (waitForProbe && m) { clearTimeout(timer); resolve({ child, report: JSON.parse(m[1]), out, err: () => err }); }
    });
    child.stderr.on('data', (d) => { err += d.toString(); });
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      if (waitForProbe) reject(new Error(`shell ended early (${code ?? signal})\n${out}\n${err}`));
      else resolve({ code, out, err: () => err });
    });
  });
}

function cleanEnv(extra) {
  const env = { PATH: process.env.PATH, LANG: 'C.UTF-8', ...extra };
  return env;
}

testNeeding(missing, 'the shell serves the start page and answers the bridge', { timeout: 90000 }, async () => {
  const x = await startXvfb();
  const home = mkdtempSync(join(tmpdir(), 'palvento-shell-'));
  let child;
  try {
    const started = await startShell(cleanEnv({ DISPLAY: x.display, HOME: home, PALVENTO_SMOKE_PROBE: '1' }));
    child = started.child;
    const r = started.report;
    assert.equal(r.href, 'palvento://app/index.html');
    assert.equal(r.rendered, true, 'the interface rendered into #root');
    assert.equal(r.bridge, true);
    assert.equal(r.keyHidden, true, 'the page sees invoke() but never the key');
    assert.deepEqual(r.version, { ok: true, value: '0.7.2' });
    assert.deepEqual(r.dialogOpen, { ok: false, error: 'plugin:dialog|open not allowed by ACL' });
    assert.deepEqual(r.unknown, { ok: false, error: 'plugin:dialog|teleport not found' });
    assert.deepEqual(r.nativeUnknown, { ok: false, error: 'Command Vault_get not found' });
    // Granted, but a release build opens no inspector (the one-window check below).
    assert.deepEqual(r.devtools, { ok: true, value: null });
    assert.deepEqual(r.windowTitle, { ok: true, value: 'Palvento' });
    assert.deepEqual(r.badKey, { ok: false, error: 'invalid bridge key' });
    assert.deepEqual(r.malformed, { ok: false, error: 'invalid bridge message' });
    // The origin is secure, so storage, locks and crypto work in the page.
    assert.equal(r.secureContext, true);
    assert.equal(r.subtle, true);
    assert.equal(r.locks, true);
    assert.deepEqual(r.localStorage, { ok: true, value: '1' });
    assert.deepEqual(r.indexedDB, { ok: true, value: true });
    // The policy header is in force: no eval, no connection to an unlisted address.
    assert.deepEqual(r.evalBlocked, { ok: true, value: true });
    assert.match(String(r.connectBlocked), /^http:\/\/127\.0\.0\.1:9/);
    // alert, confirm and prompt are modal: the code goes on only with the answer.
    assert.equal(r.confirmYes, true);
    assert.equal(r.confirmNo, false);
    assert.equal(r.prompt, 'typed answer');
    assert.equal(r.alertReturned, true);
    // Any address inside the application opens the start page.
    assert.equal(r.page.ok, true);
    assert.equal(r.page.value.status, 200);
    assert.equal(r.page.value.startPage, true);
    assert.equal(r.page.value.type, 'text/html; charset=utf-8');

    // One window, 1440 x 900, centred on the 1600 x 1000 screen, never smaller than 1024 x 600.
    const tree = execFileSync('xwininfo', ['-display', x.display, '-root', '-tree'], { encoding: 'utf8' });
    const windows = [...tree.matchAll(/^\s*(0x[0-9a-f]+) "[^"]*": \("palvento" "Palvento"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/gm)]
      .filter((m) => Number(m[2]) > 100);
    assert.equal(windows.length, 1, tree);
    assert.deepEqual(windows[0].slice(2, 6).map(Number), [1440, 900, 80, 50]);
    const hints = execFileSync('xprop', ['-display', x.display, '-id', windows[0][1], 'WM_NORMAL_HINTS'], { encoding: 'utf8' });
    assert.match(hints, /minimum size: 1024 by 600/);

    await new Promise((res) => setTimeout(res, 3000));  // software rendering under Xvfb: let the paint settle
    mkdirSync(ARTIFACTS, { recursive: true });
    const shot = join(ARTIFACTS, 'shell-smoke.png');
    execFileSync('import', ['-display', x.display, '-window', 'root', shot]);
    assert.ok(existsSync(shot));

    const exited = new Promise((res) => child.once('exit', (code) => res(code)));
    child.kill('SIGTERM');
    assert.equal(await exited, 0, 'a requested stop ends with exit code 0');
    child = null;
  } finally {
    if (child) child.kill('SIGKILL');
    x.stop();
    rmSync(home, { recursive: true, force: true });
  }
});

testNeeding(missing, 'without a display the start fails with exit code 101 and opens no window', { timeout: 30000 }, async () => {
  const home = mkdtempSync(join(tmpdir(), 'palvento-shell-'));
  try {
    for (const display of [undefined, ':987']) {
      const env = cleanEnv({ HOME: home, ...(display ? { DISPLAY: display } : {}) });
      const r = await startShell(env, { waitForProbe: false, ms: 20000 });
      assert.equal(r.code, 101);
      assert.match(r.err(), /^error while running Morvanta Quorvel: /m);
    }
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});
