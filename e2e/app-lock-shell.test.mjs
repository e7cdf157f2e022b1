// The app lock in the real desktop shell under a private Xvfb display, against the stand-in cloud:
// the account holds an app-lock PIN; after a sign-in the app stays open for the fresh sign-in
// window (two minutes; the test build's own is seconds), then the lock rises when the page comes
// back into view and the account checks the PIN; Ctrl+L locks again, a wrong PIN counts down the tries left and the right one unlocks. A screenshot of the
// lock screen is kept.
//
// The shell embeds the interface when it is built, so it needs one built against the stand-in's
// address: the Google build (`make build-google`, on the port kept in its build folder) serves;
// PALVENTO_GOOGLE_BUILD names its folder and DEVCLOUD_BIN the stand-in cloud. Talks only to 127.0.0.1.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ARTIFACTS, googleShell, startXvfb, startShellCloud } from './lib.mjs';

const { shell: SHELL, port: PORT, freshMs, missing, skip } = googleShell();
const EMAIL = 'ramesh@ganesh-kirana.example';
const LOCK_PIN = '7391';

test('in the real shell the account PIN locks after the fresh sign-in window, Ctrl+L locks, a wrong PIN counts down, the right one unlocks', { skip, timeout: 300000 }, async () => {
  assert.equal(missing, null, missing ?? '');
  const cloud = await startShellCloud(PORT);
  const x = await startXvfb();
  const home = mkdtempSync(join(tmpdir(), 'palvento-applock-shell-'));
  let child = null;
  try {
    const owner = await cloud.login(EMAIL);
    const set = await cloud.request('PUT', '/auth/app-lock', { pin: LOCK_PIN, length: 4 }, owner.accessToken);
    assert.equal(set.status, 200, JSON.stringify(set.body));

    child = spawn(SHELL, [], {
      env: { PATH: process.env.PATH, LANG: 'C.UTF-8', HOME: home, DISPLAY: x.display, PALVENTO_SMOKE_PROBE: 'applock',
        PALVENTO_PROBE_ARGS: JSON.stringify({ email: EMAIL, password: cloud.password, pin: LOCK_PIN, freshMs }) },
      stdio: ['ignore', 'pipe', 'pipe'], detached: true,
    });
    let out = '';
    let shot = null;
    const report = new Promise((resolve) => {
      let pending = '';
      const onData = (d) => {
        out += d;
        pending += d;
        let nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
          const line = pending.slice(0, nl);
          pending = pending.slice(nl + 1);
          if (/palvento-probe: shot/.test(line)) {
            mkdirSync(ARTIFACTS, { recursive: true });
            shot = join(ARTIFACTS, 'app-lock-shell.png');
            try { execFileSync('import', ['-window', 'root', shot], { env: { ...process.env, DISPLAY: x.display }, timeout: 10000 }); }
            catch (e) { shot = `failed: ${e}`; }
          }
          const m = /^palvento-smoke: (.*)$/.exec(line);
          if (m) resolve(JSON.parse(m[1]));
        }
      };
      child.stdout.on('data', onData);
      child.stderr.on('data', onData);
      child.once('exit', (code) => resolve({ error: `shell ended (${code})` }));
    });
    let timer;
    const r = await Promise.race([report, new Promise((resolve) => { timer = setTimeout(() => resolve({ error: `no report within ${(freshMs + 120000) / 1000} s` }), freshMs + 120000); })]);
    clearTimeout(timer);
    assert.equal(r.error, undefined, `${r.error}\n${r.text ?? ''}\n${out.slice(-2000)}`);
    assert.equal(r.lockedAtOnce, false, 'a fresh sign-in with no PIN on this computer is not locked by Ctrl+L');
    assert.equal(r.serverWrong, true);
    assert.equal(r.countdown, 'Wrong PIN. 9 tries left before the PIN is cleared and you must sign in.');
    assert.equal(r.unlocked, true);
    assert.equal(r.record.length, 1);
    assert.equal(r.record[0].failures, 0);
    assert.equal(r.record[0].synced, true);
    assert.ok(shot && !shot.startsWith('failed'), `screenshot: ${shot}`);
    const exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
    child.kill('SIGTERM');
    assert.equal(await exited, 0);
  } finally {
    if (child) { try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ } }
    x.stop();
    await cloud.stop();
    rmSync(home, { recursive: true, force: true });
  }
});
