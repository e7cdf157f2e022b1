// Updates in the real desktop shell under a private Xvfb display. The update test's own build
// (`make build-update`) trusts a throwaway key made in its build folder and reads its release
// record over plain http from this computer only. The test serves that record on loopback: the
// first download has one byte flipped (it must be refused and nothing put in), the next is the good
// one. The shell's probe signs in, presses the update bar's button, puts a bill on screen and asks
// to restart (the update waits), saves the bill and asks again; the shell puts the update (the same
// build reporting 0.7.3) in place of its own file and starts again as the new version. The shell
// runs from a copy, so the build stays as it is.
// DEVCLOUD_BIN names the stand-in cloud. Talks only to 127.0.0.1.
import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { followLines, spawnShellInKeyring, startXvfb, updateShell, startShellCloud } from './lib.mjs';
import { testNeeding } from './needs.mjs';
import { signUpdate } from './update-signing.mjs';

const { build: BUILD, shell: SHELL, next: NEXT_SHELL, cloudPort: PORT, releasePort: RELEASE_PORT, missing } = updateShell();
const EMAIL = 'ramesh@ganesh-kirana.example';
const PIN = '4826';
const NEXT = '0.7.3';

/** The release record and its download on the build's loopback port: `payloads` in turn, the last one again. */
function startReleaseServer(payloads, signature) {
  const asked = [];
  const url = `http://127.0.0.1:${RELEASE_PORT}`;
  const server = createServer((req, res) => {
    asked.push(req.url);
    if (req.url === '/latest.json') {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ version: NEXT, notes: 'Customer screen', pub_date: '2026-12-05T09:00:00Z',
        platforms: { 'linux-x86_64': { url: `${url}/palvento-${NEXT}`, signature } } }));
    } else if (req.url === `/palvento-${NEXT}`) {
      const n = asked.filter((u) => u === req.url).length;
      const body = payloads[Math.min(n, payloads.length) - 1];
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': body.length });
      res.end(body);
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(RELEASE_PORT, '127.0.0.1', () => resolve({ asked, stop: () => new Promise((r) => server.close(() => r())) }));
  });
}

testNeeding(missing || false, 'a signed update waits while a bill is on screen, goes in once it is saved and the shell starts again as the new version; a flipped byte puts nothing in', { timeout: 300000 }, async () => {
  process.env.DEVCLOUD_DEMO_PIN = PIN;
  const cloud = await startShellCloud(PORT);
  const home = mkdtempSync(join(tmpdir(), 'palvento-update-shell-'));
  const exe = join(home, 'app', 'palvento');
  mkdirSync(join(home, 'app'));
  copyFileSync(SHELL, exe);
  chmodSync(exe, 0o755);
  const old = readFileSync(exe);
  // The good payload is the same build reporting the next version; the spoiled one flips a byte in
  // its middle under the good one's signature.
  const good = readFileSync(NEXT_SHELL);
  const spoiled = Buffer.from(good);
  spoiled[spoiled.length >> 1] ^= 0x01;
  const releases = await startReleaseServer([spoiled, good], signUpdate(BUILD, good));
  const x = await startXvfb();
  let child = null;
  try {
    await cloud.control('releases', { releases: [
      { platform: 'desktop', version: '0.7.2', name: 'Quorvel 0.7.2', releasedAt: '2026-11-01T04:30:00Z', notes: ['Counter on the desktop'] },
      { platform: 'desktop', version: NEXT, name: `Quorvel ${NEXT}`, releasedAt: '2026-12-05T09:00:00Z', notes: ['Customer screen'] },
    ] });
    const values = { email: EMAIL, password: cloud.password, pin: PIN, from: '0.7.2' };
    child = spawnShellInKeyring(exe, { home, display: x.display, probe: 'update', values });
    // What the file held at each step the probe named, and every report.
    const fileAt = {};
    const reports = [];
    let output = { log: '' };
    const done = new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no report after the restart within 280 s\n${output.log.slice(-3000)}`)), 280000);
      const onLine = (line) => {
        const step = /palvento-probe: (refused|held|saved)/.exec(line);
        if (step) fileAt[step[1]] = readFileSync(exe).equals(old) ? 'old' : 'changed';
        const m = /^palvento-smoke: (.*)$/.exec(line);
        if (!m) return;
        const r = JSON.parse(m[1]);
        reports.push(r);
        if (r.error || r.phase === 'after' || r.stillHere) { clearTimeout(timer); resolve(); }
      };
      output = followLines(child, onLine);
      child.once('exit', (code) => { clearTimeout(timer); reject(new Error(`shell ended (${code})\n${output.log.slice(-3000)}`)); });
    });
    await done;
    for (const r of reports) assert.equal(r.error, undefined, `${r.phase}: ${r.error}\n${JSON.stringify(reports)}\n${output.log.slice(-2000)}`);
    assert.equal(reports.length, 1, 'the page before the restart never finished: it restarted');
    const after = reports[0];

    // The flipped byte: refused with the reason, nothing put in.
    assert.deepEqual(fileAt, { refused: 'old', held: 'old', saved: 'old' });
    assert.equal(releases.asked.filter((u) => u === `/palvento-${NEXT}`).length, 2, 'the spoiled download, then the good one');
    // The good one, after the bill was saved: the shell's own file is the update and it started again from it.
    assert.ok(readFileSync(exe).equals(good), `the update replaced the shell\n${JSON.stringify(after)}\n${output.log.slice(-2000)}`);
    assert.equal(after.phase, 'after');
    assert.equal(after.version, NEXT, 'the shell came back as the new version');
    assert.equal(after.justUpdated, `Quorvel updated to ${NEXT}.`);
    assert.deepEqual(after.records, [null, null], 'the done notice shows once and nothing waits for the next start');
    assert.match(output.log, /the update was refused: the update's signature does not match its contents; nothing was installed/);
    assert.match(output.log, /Save the bill on screen or keep it for later first — the update will wait\./);
    const pid = child.pid;
    const exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
    try { process.kill(-pid, 'SIGTERM'); } catch { /* gone */ }
    await exited;
    child = null;
  } finally {
    if (child) { try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ } }
    x.stop();
    await releases.stop();
    await cloud.stop();
    rmSync(home, { recursive: true, force: true });
  }
});
