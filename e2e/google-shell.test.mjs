// Google sign-in end to end inside the real desktop shell under a private Xvfb display: the shell's
// loopback listener, the interface's PKCE flow and the stand-in's consent page and code exchange.
// The system browser is this test: the shell's opener hands the consent address to a small
// handler registered as the default web browser, and the test fetches it as a browser would.
//
// The interface and the shell are built for this test with the stand-in as their cloud and
// Google's endpoint (the shell embeds the interface when it is built):
//   VITE_API_BASE=http://127.0.0.1:18731/api/v1 VITE_GOOGLE_CLIENT_ID=devcloud-test \
//   VITE_GOOGLE_AUTH_URL=http://127.0.0.1:18731/api/v1/oauth/google/authorize \
//     npx vite build --outDir /tmp/web-google --emptyOutDir
//   cmake -S . -B /tmp/build-google -DPALVENTO_WEB_DIST=/tmp/web-google \
//     -DPALVENTO_API_BASE=http://127.0.0.1:18731/api/v1 && cmake --build /tmp/build-google -j8 --target palvento devcloud
// `make build-google` does both into build/ with a port it picks free once (kept in the build folder's
// `port` file); PALVENTO_GOOGLE_BUILD names the build folder, PALVENTO_GOOGLE_PORT may name the port
// and DEVCLOUD_BIN the stand-in cloud.
import { testNeeding } from './needs.mjs';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { shellBuildPort, startShellCloud, startXvfb } from './lib.mjs';

const BUILD = process.env.PALVENTO_GOOGLE_BUILD || '/tmp/build-google';
const SHELL = join(BUILD, 'palvento');
// The cloud port the build above has in it: `make build-google` keeps it in the build folder.
const PORT = shellBuildPort(BUILD);
const ACCOUNT = 'ramesh@ganesh-kirana.example';
const haveXvfb = (() => { try { execFileSync('sh', ['-c', 'command -v Xvfb']); return true; } catch { return false; } })();
const CLOUD = process.env.DEVCLOUD_BIN || join(BUILD, 'devcloud');
const missing = !existsSync(SHELL) || !existsSync(CLOUD)
  ? `${BUILD} has no shell and stand-in built for Google sign-in (see the top of this file)`
  : !haveXvfb ? 'Xvfb is not installed' : false;
if (!missing) process.env.DEVCLOUD_BIN = CLOUD;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));


/** A default web browser for this HOME only: it writes each address it is asked to open to a file. */
function fakeBrowser(home) {
  const opened = join(home, 'opened.txt');
  const bin = join(home, 'browser.sh');
  writeFileSync(bin, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(bin, 0o755);
  const apps = join(home, '.local', 'share', 'applications');
  mkdirSync(apps, { recursive: true });
  writeFileSync(join(apps, 'test-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${bin} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n`);
  const config = join(home, '.config');
  mkdirSync(config, { recursive: true });
  writeFileSync(join(config, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=test-browser.desktop\nx-scheme-handler/https=test-browser.desktop\n');
  return {
    env: { XDG_DATA_HOME: join(home, '.local', 'share'), XDG_CONFIG_HOME: config, XDG_DATA_DIRS: '/usr/share' },
    async next(ms = 30000) {
      for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) {
        if (existsSync(opened)) {
          const line = readFileSync(opened, 'utf8').split('\n').find(Boolean);
          if (line) return line;
        }
      }
      throw new Error('the shell opened no address in the browser');
    },
  };
}

/** Runs the shell with the Google probe; `consent` plays the browser with the address the shell opened. */
async function signInWithGoogle(consent, { expectWaiting = false } = {}) {
  const cloud = await startShellCloud(PORT);
  const x = await startXvfb();
  const home = mkdtempSync(join(tmpdir(), 'palvento-google-'));
  const browser = fakeBrowser(home);
  let child;
  try {
    child = spawn(SHELL, [], {
      env: { PATH: process.env.PATH, LANG: 'C.UTF-8', HOME: home, DISPLAY: x.display, PALVENTO_SMOKE_PROBE: 'google', ...browser.env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    let err = '';
    child.stderr.on('data', (d) => { err += d; });
    const report = new Promise((resolve, reject) => {
      child.stdout.on('data', (d) => {
        out += d;
        const m = out.match(/^palvento-smoke: (.*)$/m);
        if (m) resolve(JSON.parse(m[1]));
      });
      child.once('exit', (code, signal) => reject(new Error(`shell ended early (${code ?? signal})\n${out}\n${err}`)));
    });
    report.catch(() => {});

    // What the shell asked the browser to open: the stand-in's consent page, with the PKCE challenge.
    const address = new URL(await browser.next());
    assert.equal(address.origin + address.pathname, `http://127.0.0.1:${PORT}/api/v1/oauth/google/authorize`);
    const q = address.searchParams;
    assert.deepEqual([...q.keys()],
      ['client_id', 'redirect_uri', 'response_type', 'scope', 'code_challenge', 'code_challenge_method', 'state', 'prompt']);
    assert.equal(q.get('client_id'), 'devcloud-test');
    assert.match(q.get('redirect_uri'), /^http:\/\/127\.0\.0\.1:\d+$/);
    assert.match(q.get('code_challenge'), /^[A-Za-z0-9_-]{43}$/);
    assert.match(q.get('state'), /^[A-Za-z0-9_-]{32}$/);
    await consent(address, cloud);

    const r = await report;
    if (process.env.GOOGLE_SHELL_DEBUG) console.log(r);
    assert.equal(r.button, true, `the Google button was shown: ${r.text}`);
    // The page is sampled now and then, so a quick answer can come back before it is seen waiting;
    // the waiting state is reported but only checked where a test asks for it.
    if (expectWaiting) assert.equal(r.waiting, true, 'the button said it waits for the browser');
    const exited = new Promise((res) => child.once('exit', (code) => res(code)));
    child.kill('SIGTERM');
    assert.equal(await exited, 0);
    child = null;
    return { ...r, err };
  } finally {
    if (child) child.kill('SIGKILL');
    x.stop();
    await cloud.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

/** The consent page's answer: the redirect back to the shell's listener. */
function checkedRedirect(to, address) {
  const back = new URL(to);
  assert.equal(back.origin, address.searchParams.get('redirect_uri'));
  assert.equal(back.searchParams.get('state'), address.searchParams.get('state'));
  return back;
}

/** The account form as the consent page posts it: the parameters as JSON, the e-mail and the password. */
async function chooseAccount(address, email, password) {
  const res = await fetch(`${address.origin}${address.pathname}`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ ...Object.fromEntries(address.searchParams), email, password }),
  });
  assert.equal(res.status, 200);
  return checkedRedirect((await res.json()).data.redirectTo, address);
}

testNeeding(missing, 'Google sign-in through the system browser and the loopback listener reaches the counter', { timeout: 120000 }, async () => {
  const r = await signInWithGoogle(async (address, cloud) => {
    // The person sees the account form and signs in there.
    const form = await fetch(address);
    assert.equal(form.status, 200);
    assert.match(await form.text(), /Choose an account/);
    const back = await chooseAccount(address, ACCOUNT, cloud.password);
    // A redirect whose state differs by one character is turned away and the listener keeps waiting.
    const forged = new URL(back);
    const state = back.searchParams.get('state');
    forged.searchParams.set('state', state.slice(0, -1) + (state.endsWith('A') ? 'B' : 'A'));
    assert.equal((await fetch(forged)).status, 404);
    const landed = await fetch(back);
    assert.equal(landed.status, 200, 'the loopback listener took the genuine redirect');
  });
  assert.equal(r.counter, true, `signed in, the page reached the counter: ${r.text}\n${r.err}`);
});

testNeeding(missing, 'consent refused in the browser: the sign-in page says so and stays', { timeout: 120000 }, async () => {
  const r = await signInWithGoogle(async (address) => {
    const denied = new URL(address);
    denied.searchParams.set('deny', '1');
    const consent = await fetch(denied, { redirect: 'manual' });
    assert.equal(consent.status, 302);
    const back = checkedRedirect(consent.headers.get('location'), address);
    assert.equal(back.searchParams.get('error'), 'access_denied');
    assert.equal((await fetch(back)).status, 200);
  }, { expectWaiting: false });
  assert.equal(r.counter, false);
  assert.match(r.text, /Google sign-in was cancelled\./);
  assert.match(r.text, /Continue with Google/);
});
