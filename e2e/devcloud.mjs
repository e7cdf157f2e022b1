// Starts the stand-in cloud (build/devcloud) for end-to-end tests and benchmarks.
//   const cloud = await startDevcloud();            // a free loopback port
//   const cloud = await startDevcloud({ port });       // a port of the caller's choosing
//   ... cloud.apiBase, await cloud.login(cloud.users[0].email), await cloud.control('offline', { on: true })
//   await cloud.stop();
// The demo password, staff PIN and control token come from DEVCLOUD_DEMO_PASSWORD, DEVCLOUD_DEMO_PIN and
// DEVCLOUD_CONTROL_TOKEN when set, else fresh random ones are made for this run; the server never prints
// them because it is given them.
import { spawn } from 'node:child_process';
import { randomBytes, randomInt } from 'node:crypto';
import { existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
/** The stand-in cloud: DEVCLOUD_BIN, else the one `make build` made; null when there is none. */
export function devcloudBinary() {
  for (const p of [process.env.DEVCLOUD_BIN, join(ROOT, 'build/devcloud'), join(ROOT, 'build/native/devcloud')]) {
    if (p && existsSync(p)) return p;
  }
  return null;
}
export const DEVCLOUD_BIN = devcloudBinary() ?? join(ROOT, 'build', 'devcloud');
export const DEVCLOUD_SEED = join(ROOT, 'devcloud', 'seed', 'demo.json');

/**
 * @param {{port?: number, data?: string, seed?: string|null, allowOrigins?: string[], printCodes?: boolean, timeoutMs?: number}} [opts]
 */
export async function startDevcloud(opts = {}) {
  if (!existsSync(DEVCLOUD_BIN)) throw new Error(`${DEVCLOUD_BIN} is missing: run make build first`);
  const password = process.env.DEVCLOUD_DEMO_PASSWORD || `pw-${randomBytes(9).toString('base64url')}`;
  const controlToken = process.env.DEVCLOUD_CONTROL_TOKEN || randomBytes(18).toString('base64url');
  const pin = process.env.DEVCLOUD_DEMO_PIN || String(randomInt(1000, 10000));
  const args = ['--port', String(opts.port ?? 0)];
  if (opts.seed !== null) args.push('--seed', opts.seed || DEVCLOUD_SEED);
  if (opts.data) args.push('--data', opts.data);
  for (const o of opts.allowOrigins || []) args.push('--allow-origin', o);
  if (opts.printCodes) args.push('--print-codes');
  const child = spawn(DEVCLOUD_BIN, args, {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, DEVCLOUD_DEMO_PASSWORD: password, DEVCLOUD_CONTROL_TOKEN: controlToken, DEVCLOUD_DEMO_PIN: pin },
  });
  const users = [];
  let out = '';
  let errText = '';
  child.stderr.on('data', (d) => { errText += d; });
  // Generous: files run side by side, and the seed's password hashing takes a loaded machine a while.
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error(`devcloud did not start: ${errText}`)); }, opts.timeoutMs ?? 60000);
    child.once('exit', (code) => { clearTimeout(timer); reject(new Error(`devcloud exited (${code}): ${errText.trim()}`)); });
    child.stdout.on('data', (d) => {
      out += d;
      let nl;
      while ((nl = out.indexOf('\n')) >= 0) {
        const line = out.slice(0, nl).trim();
        out = out.slice(nl + 1);
        const u = /^devcloud: demo user (\S+) role (\S+) shop (\S+)(?: (two-step on|two-step to set up))?$/.exec(line);
        if (u) users.push({ email: u[1], role: u[2], shop: u[3], twoStep: u[4] === 'two-step on' ? 'on' : u[4] ? 'setup' : 'off' });
        const l = /^devcloud: listening on (http:\/\/127\.0\.0\.1:\d+)$/.exec(line);
        if (l) { clearTimeout(timer); child.removeAllListeners('exit'); resolve(l[1]); }
      }
    });
  });
  child.stdout.resume();
  const apiBase = `${url}/api/v1`;
  const health = await fetch(`${apiBase}/health`);
  if (health.status !== 200) throw new Error(`devcloud health answered ${health.status}`);

  // A cloud that went away mid-file says how, so a failed call is not just "fetch failed".
  let ended = null;
  child.on('exit', (code, signal) => { ended = `exit code ${code}, signal ${signal}`; });
  const whyUnreachable = (e) => new Error(`devcloud unreachable (${ended ?? 'still running'}): ${e.cause?.code ?? e.message}; stderr: ${errText.trim().slice(-800)}`);

  async function request(method, path, body, token, headers = {}) {
    const res = await fetch(`${apiBase}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}), ...headers },
      body: body === undefined ? undefined : JSON.stringify(body),
    }).catch((e) => { throw whyUnreachable(e); });
    const text = await res.text();
    let json = null;
    try { json = JSON.parse(text); } catch { /* not JSON */ }
    return { status: res.status, body: json, headers: res.headers };
  }
  /** Fault switches and test hooks: control('fail', {count: 2, status: 503}), control('offline', {on: true}),
   *  control('dropReplies', {count: 1, pathEnds: '/allocate'}), control('delay', {ms: 500}), control('reset'), control('code', {email}),
   *  control('totp', {email}), control('phoneBill', {...}), control('releases', {releases}),
   *  control('recurringRun', {day, shopId}). */
  async function control(action, extra = {}) {
    const res = await fetch(`${url}/__devcloud/control`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Control-Token': controlToken },
      body: JSON.stringify({ action, ...extra }),
    });
    const j = await res.json();
    if (!j.success) throw new Error(`control ${action}: ${j.error}`);
    return j.data;
  }
  /** Password sign-in of a demo user; returns {accessToken, refreshToken, expiresIn}. */
  async function login(email) {
    const r = await request('POST', '/auth/login/password', { identifier: email, password });
    if (r.status !== 200 || !r.body?.data?.accessToken) throw new Error(`login ${email}: ${r.status} ${r.body?.error}`);
    return r.body.data;
  }
  async function stop() {
    if (child.exitCode !== null) return;
    await new Promise((resolve) => { child.once('exit', resolve); child.kill('SIGTERM'); });
  }
  return { url, apiBase, controlToken, password, pin, users, request, control, login, stop, process: child };
}
