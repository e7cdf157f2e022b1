// The customer screen in the real desktop shell under a private Xvfb display: the shell's probe
// signs in, unlocks and presses "Customer screen"; the shell opens a second native window of the
// same interface (one process), which hears the scanned tea and then the UPI code as the counter
// takes payment. The display has no bridge at all. Screenshots of both states are kept.
//
// The shell embeds the interface when it is built, so it needs one built against the stand-in's
// address: the Google build (`make build-google`, on the port kept in its build folder) serves;
// PALVENTO_GOOGLE_BUILD names its folder and DEVCLOUD_BIN the stand-in cloud. Talks only to 127.0.0.1.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readlinkSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ARTIFACTS, followLines, googleShell, spawnShellInKeyring, startXvfb, startShellCloud } from './lib.mjs';
import { testNeeding } from './needs.mjs';
import { TEA_BARCODE } from './counterFlow.mjs';

const { shell: SHELL, port: PORT, missing } = googleShell();
const EMAIL = 'ramesh@ganesh-kirana.example';
const PIN = '4826';

/** The shell's top-level windows larger than a stub: id, size and the process that owns each. */
function shellWindows(display) {
  const tree = execFileSync('xwininfo', ['-display', display, '-root', '-tree'], { encoding: 'utf8' });
  return [...tree.matchAll(/^\s*(0x[0-9a-f]+) "[^"]*": \("palvento" "Palvento"\)\s+(\d+)x(\d+)/gm)]
    .filter((m) => Number(m[2]) > 100)
    .map((m) => {
      const pid = execFileSync('xprop', ['-display', display, '-id', m[1], '_NET_WM_PID'], { encoding: 'utf8' });
      return { id: m[1], width: Number(m[2]), height: Number(m[3]), pid: Number(/= (\d+)/.exec(pid)?.[1]) };
    });
}

function shoot(display, id, name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  execFileSync('import', ['-display', display, '-window', id, join(ARTIFACTS, `${name}.png`)]);
}

testNeeding(missing || false, 'the counter opens the customer screen as a second window of the same shell, which shows the scanned line and the UPI code', { timeout: 240000 }, async () => {
  process.env.DEVCLOUD_DEMO_PIN = PIN;
  const cloud = await startShellCloud(PORT);
  const x = await startXvfb();
  const home = mkdtempSync(join(tmpdir(), 'palvento-customer-shell-'));
  let child = null;
  try {
    const owner = await cloud.login(EMAIL);
    const got = await cloud.request('GET', '/pos/config', undefined, owner.accessToken);
    const config = got.status === 200 ? got.body.data.config : {};
    config.rules = { ...(config.rules ?? {}), customerScreen: { on: true, showDues: false, idleLine: '' } };
    assert.equal((await cloud.request('PUT', '/pos/config', { config, scope: 'default' }, owner.accessToken)).status, 200);

    const values = { email: EMAIL, password: cloud.password, pin: PIN, barcode: TEA_BARCODE };
    // A private keyring, so the session is kept in storage that both windows share.
    child = spawnShellInKeyring(SHELL, { home, display: x.display, probe: 'customer', values });
    const reports = {};
    let output = { log: '' };
    const seen = new Set();
    let shotFailed = null;
    const done = new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no reports within 200 s\n${output.log.slice(-3000)}`)), 200000);
      const onLine = (line) => {
        const progress = /palvento-probe: (customer-line|customer-qr)/.exec(line);
        if (progress && !seen.has(progress[1])) {
          seen.add(progress[1]);
          try {
            const display = shellWindows(x.display).find((w) => w.width === 1000);
            if (display) shoot(x.display, display.id, progress[1] === 'customer-line' ? 'customer-shell-cart' : 'customer-shell-pay');
          } catch (e) { shotFailed = String(e); }
        }
        const m = /^palvento-smoke: (.*)$/.exec(line);
        if (!m) return;
        const r = JSON.parse(m[1]);
        reports[r.window] = r;
        if (r.error || (reports.main && reports.customer)) { clearTimeout(timer); resolve(); }
      };
      output = followLines(child, onLine);
      child.once('exit', (code) => { clearTimeout(timer); reject(new Error(`shell ended (${code})\n${output.log.slice(-3000)}`)); });
    });
    await done;
    for (const r of Object.values(reports)) assert.equal(r.error, undefined, `${r.window}: ${r.error}\n${JSON.stringify(reports)}`);
    assert.equal(shotFailed, null);

    // Two windows, one process: the counter's 1440 x 900 and the display's 1000 x 640.
    const windows = shellWindows(x.display);
    assert.deepEqual(windows.map((w) => [w.width, w.height]).sort((a, b) => b[0] - a[0]), [[1440, 900], [1000, 640]]);
    assert.equal(new Set(windows.map((w) => w.pid)).size, 1, 'one process owns both windows');
    assert.match(readlinkSync(`/proc/${windows[0].pid}/exe`), /\/palvento$/);

    const shown = reports.customer;
    assert.match(shown.href, /^palvento:\/\/app\/(index\.html)?\?app=customer$/);
    assert.equal(shown.bridge, false, 'the display gets no bridge');
    assert.match(shown.line, /^Assam tea 250 g × 1₹\s?140\.00$/);
    assert.equal(shown.qr.width, '240');
    assert.match(shown.qr.viewBox, /^0 0 (\d+) \1$/);
    assert.ok(shown.qr.path > 100, 'the code has its modules');
    assert.match(shown.big, /140\.00/);
    assert.match(reports.main.line, /Assam tea 250 g/);
    assert.ok(existsSync(join(ARTIFACTS, 'customer-shell-cart.png')) && existsSync(join(ARTIFACTS, 'customer-shell-pay.png')));

    const exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
    process.kill(windows[0].pid, 'SIGTERM');
    assert.equal(await exited, 0);
    child = null;
  } finally {
    if (child) { try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ } }
    x.stop();
    await cloud.stop();
    rmSync(home, { recursive: true, force: true });
  }
});
