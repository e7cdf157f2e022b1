// A hard kill right after an offline sale in the real desktop shell under a private Xvfb display:
// the shell's sale probe signs in, unlocks and sells one tea for cash while the stand-in cloud
// refuses everything; the shell is killed with SIGKILL within 100 ms of "Sale saved", its browser
// storage thrown away as a crash may lose it; started again on the same HOME with the cloud back,
// the bill is issued once under its offline number and its payment recorded.
//
// The shell embeds the interface when it is built, so it needs one built against the stand-in's
// address: the Google build (`make build-google`, on the port kept in its build folder) serves; PALVENTO_GOOGLE_BUILD names
// its folder and DEVCLOUD_BIN the stand-in cloud. Talks only to 127.0.0.1.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { googleShell, startXvfb, startShellCloud } from './lib.mjs';

// The shell, and the cloud port that build has in it (kept in its build folder); a missing one skips outside CI.
const { shell: SHELL, port: PORT, missing, skip } = googleShell();
const EMAIL = 'ramesh@ganesh-kirana.example';
const PIN = '4826';
/** Waits for p, at most ms; the timer never keeps the test process alive. */
function within(p, ms, onTimeout) {
  let timer;
  const late = new Promise((resolve) => { timer = setTimeout(() => { onTimeout(); resolve(); }, ms); });
  return Promise.race([p, late]).finally(() => clearTimeout(timer));
}


/** The shell with the sale probe, in a process group of its own (its web processes with it). */
function startShell(env, values, onLine) {
  const child = spawn(SHELL, [], {
    env: { ...env, PALVENTO_SMOKE_PROBE: 'sale', PALVENTO_PROBE_ARGS: JSON.stringify(values) },
    stdio: ['ignore', 'pipe', 'pipe'], detached: true,
  });
  const run = { child, out: '', err: '', exited: null };
  run.exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve(code ?? signal)));
  // The page's console lines come on either stream, depending on the web view's process.
  const lines = (key) => {
    let pending = '';
    return (d) => {
      run[key] += d;
      pending += d;
      let nl;
      while ((nl = pending.indexOf('\n')) >= 0) {
        const line = pending.slice(0, nl);
        pending = pending.slice(nl + 1);
        onLine(line);
      }
    };
  };
  child.stdout.on('data', lines('out'));
  child.stderr.on('data', lines('err'));
  return run;
}

function endGroup(run) {
  try { process.kill(-run.child.pid, 'SIGKILL'); } catch { /* already gone */ }
}

function report(line) {
  const m = /^palvento-smoke: (.*)$/.exec(line);
  return m ? JSON.parse(m[1]) : null;
}

/** Folders under dir whose name says they hold browser local storage. */
function localStorageDirs(dir) {
  const found = [];
  for (const name of readdirSync(dir)) {
    const p = join(dir, name);
    if (!statSync(p).isDirectory()) continue;
    if (/^localstorage$/i.test(name)) found.push(p);
    else found.push(...localStorageDirs(p));
  }
  return found;
}

test('the real shell killed with SIGKILL within 100 ms of an offline sale issues that bill once after a restart, paid', { skip, timeout: 300000 }, async () => {
  assert.equal(missing, null, missing ?? '');
  process.env.DEVCLOUD_DEMO_PIN = PIN;
  const cloud = await startShellCloud(PORT);
  const x = await startXvfb();
  const home = mkdtempSync(join(tmpdir(), 'palvento-crash-shell-'));
  const env = { PATH: process.env.PATH, LANG: 'C.UTF-8', HOME: home, DISPLAY: x.display };
  const values = { email: EMAIL, password: cloud.password, pin: PIN, api: cloud.apiBase };
  const runs = [];
  try {
    const owner = await cloud.login(EMAIL);
    const invoices = async () => {
      const r = await cloud.request('GET', '/invoices?page=1&limit=100', undefined, (await cloud.login(EMAIL)).accessToken);
      return r.body.data.items ?? r.body.data;
    };
    const before = await invoices();

    // First run: sell offline, then the kill.
    let killedAfter = null;
    let shown = null;
    let failed = null;
    const sold = new Promise((resolve) => {
      const run = startShell(env, { ...values, phase: 'sell' }, (line) => {
        const saved = /palvento-probe: saved (.*)$/.exec(line);
        if (saved && shown === null) {
          const at = Date.now();
          process.kill(run.child.pid, 'SIGKILL');
          killedAfter = Date.now() - at;
          shown = saved[1].trim();
          resolve();
          return;
        }
        if (/palvento-probe: ready/.test(line)) {
          cloud.control('offline', { on: true }).catch((e) => { failed = String(e); resolve(); });
          return;
        }
        const r = report(line);
        if (r?.error) { failed = `${r.error} (${JSON.stringify({ ...r, error: undefined, text: undefined })})`; resolve(); }
      });
      runs.push(run);
      run.exited.then((how) => { if (shown === null) { failed ??= `shell ended (${how})\n${run.out}\n${run.err}`; resolve(); } });
    });
    await within(sold, 150000, () => { failed ??= `no sale within 150 s\n${runs[0].out}`; });
    endGroup(runs[0]);
    await runs[0].exited;
    assert.equal(failed, null, `${failed}\n${runs[0].out.slice(-2000)}\n${runs[0].err.slice(-2000)}`);
    assert.ok(killedAfter < 100, `killed ${killedAfter} ms after "Sale saved"`);
    const number = /^Bill (\S+)$/.exec(shown)?.[1];
    assert.ok(number, `the sale showed its offline number: "${shown}"`);

    // The worst a crash can do to browser storage, which is written lazily: all of it gone.
    const lost = localStorageDirs(home);
    assert.ok(lost.length > 0, 'the shell kept browser storage under HOME');
    for (const d of lost) rmSync(d, { recursive: true, force: true });

    // Second run on the same HOME with the cloud back.
    await cloud.control('offline', { on: false });
    let after = null;
    const done = new Promise((resolve) => {
      const run = startShell(env, { ...values, phase: 'after' }, (line) => {
        const r = report(line);
        if (r) { after = r; resolve(); }
      });
      runs.push(run);
      run.exited.then((how) => { after ??= { error: `shell ended (${how})\n${run.out}\n${run.err}` }; resolve(); });
    });
    await within(done, 150000, () => undefined);
    assert.ok(after, `no report from the restarted shell\n${runs[1].out}`);
    assert.equal(after.error, undefined, `${after.error}\n${after.text}`);
    assert.equal(after.left, 'none');
    assert.deepEqual(after.carts.filter((n) => n > 0), [], 'the cart the sale emptied stays empty');

    const found = (await invoices()).filter((i) => i.invoiceNumber === number);
    assert.equal(found.length, 1, `bill ${number} once in the cloud`);
    assert.equal(found[0].status, 'ISSUED');
    assert.equal(found[0].offline?.number, number, 'issued under its offline number');
    assert.equal(found[0].balanceDuePaise, 0);
    const history = await cloud.request('GET', `/payments/invoices/${found[0].id}/history`, undefined, owner.accessToken);
    assert.deepEqual(history.body.data.items.map((h) => [h.payment.source, h.amountPaise]), [['CASH', found[0].totalPaise]]);
    assert.equal((await invoices()).length, before.length + 1, 'no stray draft beside it');

    const exited = runs[1].exited;
    runs[1].child.kill('SIGTERM');
    assert.equal(await exited, 0);
  } finally {
    for (const r of runs) endGroup(r);
    x.stop();
    await cloud.stop();
    rmSync(home, { recursive: true, force: true });
  }
});
