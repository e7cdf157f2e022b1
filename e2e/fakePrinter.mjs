// A network printer stood in for on 127.0.0.1, and a browser whose page sees the shell's bridge:
// raw print forwarded to that printer from node (loopback only), a vault kept on the node side
// (it must outlive a reload after seeding), and every other command refused as a plain browser
// would refuse it.
import { connect, createServer } from 'node:net';
import { launchBrowser } from './lib.mjs';

/** Keeps the bytes of every connection, one job per connection. */
export async function startFakePrinter() {
  const jobs = [];
  const server = createServer((socket) => {
    const parts = [];
    socket.on('data', (d) => parts.push(d));
    socket.on('end', () => { jobs.push(Buffer.concat(parts)); socket.end(); });
    socket.on('error', () => {});
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { port: server.address().port, jobs, stop: () => new Promise((r) => server.close(r)) };
}

/** Waits until the printer holds `count` jobs or the limit passes. */
export async function waitForJobs(printer, count, ms = 15000) {
  const deadline = Date.now() + ms;
  while (printer.jobs.length < count && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  return printer.jobs.length;
}

/** The shell's raw print, done from node: loopback only, one connection per job. */
function sendRaw(host, port, bytes) {
  if (host !== '127.0.0.1') return Promise.reject(new Error(`refusing to print to ${host}`));
  return new Promise((resolve, reject) => {
    const socket = connect({ host, port }, () => socket.end(Buffer.from(bytes)));
    socket.setTimeout(5000, () => socket.destroy(new Error('printer timed out')));
    socket.on('error', reject);
    socket.on('close', (failed) => { if (!failed) resolve(null); });
  });
}

function bridgeStandIn(settings) {
  return `(() => {
    const settings = ${JSON.stringify(settings)};
    try { for (const [k, v] of Object.entries(settings)) localStorage.setItem(k, v); } catch { /* opaque frame */ }
    window.__palvento = {
      invoke: async (command, args) => {
        if (command === 'vault_get') return window.__standinVault('get', null);
        if (command === 'vault_set') return window.__standinVault('set', args.secret);
        if (command === 'vault_delete') return window.__standinVault('delete', null);
        if (command === 'print_raw') return window.__standinPrintRaw(args.host, args.port, args.bytes);
        throw new Error('not in this stand-in: ' + command);
      },
    };
  })();`;
}

/**
 * A browser on the stand-in cloud whose pages start with the given browser-storage settings and
 * the bridge stand-in. `calls` lists the commands the page sent, in order.
 */
export async function launchWithRawPrint(apiBase, settings) {
  const browser = await launchBrowser({ apiBase });
  const calls = [];
  let vault = null;
  await browser.context.exposeFunction('__standinVault', (op, secret) => {
    calls.push(`vault_${op}`);
    if (op === 'set') vault = secret;
    if (op === 'delete') vault = null;
    return op === 'get' ? vault : null;
  });
  await browser.context.exposeFunction('__standinPrintRaw', (host, port, bytes) => {
    calls.push(`print_raw ${host}:${port}`);
    return sendRaw(host, port, bytes);
  });
  await browser.context.addInitScript(bridgeStandIn(settings));
  return { ...browser, calls };
}
