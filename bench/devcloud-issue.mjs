// Benchmark: push 10,000 offline bills through the stand-in cloud the way the sync does (create the
// draft, then issue it with its offline number), on four counter computers at once (COUNTERS=n for more), each with its own
// number line. Prints bills per second, the median and p99 latency of one bill (create + issue), and the server's CPU
// time per bill, which still means something when other work shares the machine.
import net from 'node:net';
import { readFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { startDevcloud } from '../e2e/devcloud.mjs';

const BILLS = Number(process.env.BILLS || 10000);
const COUNTERS = Number(process.env.COUNTERS || 4);

function renderNumber(format, fy, n, series) {
  return format.replace(/\{([^}]+)\}/g, (all, name) => {
    if (name === 'SERIES') return series;
    if (name === 'FY') return fy;
    if (name === 'FYSHORT') return fy.slice(2);
    if (name === 'YYYY') return fy.slice(0, 4);
    if (name === 'YY') return fy.slice(2, 4);
    if (name === 'N') return String(n);
    const m = /^N:([1-9])$/.exec(name);
    return m ? String(n).padStart(Number(m[1]), '0') : all;
  });
}

// START_TIMEOUT_MS: room to start under a profiler (valgrind --tool=callgrind through DEVCLOUD_BIN).
const cloud = await startDevcloud({ timeoutMs: Number(process.env.START_TIMEOUT_MS || 10000) });
try {
  const owner = cloud.users.find((u) => u.role === 'owner' && u.shop === 'biz_ganesh');
  const { accessToken } = await cloud.login(owner.email);
  const lines = [
    { productId: 'pr_sugar', quantity: '1.25', priceIncludesTax: true },
    { productId: 'pr_tea', quantity: '1', priceIncludesTax: true },
    { productId: 'pr_soap', quantity: '3', priceIncludesTax: true, discountBps: 500 },
  ];
  // Each counter keeps one loopback connection and speaks HTTP/1.1 on it directly: node:http costs
  // the client more CPU per call than the server spends on it, so with it the figure measured the
  // client. The requests are the same bytes a browser's fetch would send, every reply is read in
  // full by its Content-Length and parsed as JSON.
  const base = new URL(cloud.apiBase);
  const hostHeader = `${base.hostname}:${base.port}`;
  // The server ends a kept connection after many requests (or when it sat idle): a reply that says
  // "Connection: close" or a close between requests opens a new one for the next request, and a request
  // whose connection closed before any byte of its reply came back is sent once more on a new one (every
  // bill request carries an Idempotency-Key, so a repeat is never applied twice).
  function connection() {
    let sock = null;
    let ready = null;
    let buf = Buffer.alloc(0);
    let waiting = null;  // {resolve, reject, gotBytes} of the request on the wire
    function open() {
      const s = net.connect({ host: base.hostname, port: Number(base.port) });
      s.setNoDelay(true);
      sock = s;
      buf = Buffer.alloc(0);
      ready = new Promise((resolve, reject) => { s.once('connect', resolve); s.once('error', reject); });
      ready.catch(() => {});
      s.on('data', (chunk) => {
        if (s !== sock) return;
        buf = buf.length ? Buffer.concat([buf, chunk]) : chunk;
        if (waiting) { waiting.gotBytes = true; tryReply(); }
      });
      s.on('error', (e) => { if (s === sock && waiting) waiting.reject(e); });
      s.on('close', () => {
        if (s !== sock) return;
        sock = null;
        if (waiting) {
          const e = new Error('connection closed');
          e.beforeReply = !waiting.gotBytes;
          waiting.reject(e);
        }
      });
    }
    function tryReply() {
      const head = buf.indexOf('\r\n\r\n');
      if (head < 0) return;
      const lines = buf.toString('latin1', 0, head).split('\r\n');
      const status = Number(lines[0].split(' ')[1]);
      let length = -1;
      let closing = false;
      for (let i = 1; i < lines.length; i++) {
        const colon = lines[i].indexOf(':');
        const name = lines[i].slice(0, colon).toLowerCase();
        const value = lines[i].slice(colon + 1).trim().toLowerCase();
        if (name === 'content-length') length = Number(value);
        if (name === 'connection' && value === 'close') closing = true;
        if (name === 'transfer-encoding') { waiting.reject(new Error('chunked replies are not read by this bench')); return; }
      }
      if (length < 0) { waiting.reject(new Error('reply without Content-Length')); return; }
      if (buf.length < head + 4 + length) return;
      const text = buf.toString('utf8', head + 4, head + 4 + length);
      buf = buf.subarray(head + 4 + length);
      const w = waiting;
      waiting = null;
      if (closing) { const s = sock; sock = null; s.destroy(); }
      try { w.resolve({ status, body: JSON.parse(text) }); } catch (e) { w.reject(e); }
    }
    async function send(path, data, headers) {
      if (!sock) open();
      await ready;
      let head = `POST ${base.pathname}${path} HTTP/1.1\r\nHost: ${hostHeader}\r\nContent-Type: application/json\r\n` +
        `Content-Length: ${Buffer.byteLength(data)}\r\nAuthorization: Bearer ${accessToken}\r\n`;
      for (const [k, v] of Object.entries(headers)) head += `${k}: ${v}\r\n`;
      return new Promise((resolve, reject) => {
        waiting = { resolve, reject, gotBytes: false };
        sock.write(`${head}Connection: keep-alive\r\n\r\n${data}`);
      });
    }
    return {
      async post(path, body, headers) {
        const data = JSON.stringify(body);
        try {
          return await send(path, data, headers);
        } catch (e) {
          if (!e.beforeReply) throw e;
          return send(path, data, headers);
        }
      },
      close() { if (sock) sock.destroy(); sock = null; },
    };
  }
  const connections = [];
  const latencies = [];
  let failures = 0;
  async function counter(k, count) {
    const deviceId = `desk-bench-${k}`;
    const conn = connection();
    connections.push(conn);
    const post = conn.post;
    const reg = await post('/devices/register', { deviceId, platform: 'DESK', label: `Bench ${k}`, app: 'counter' }, {});
    const line = reg.body.data.offlineLine;
    const headers = { 'X-Device-Id': deviceId };
    for (let i = 0; i < count; i++) {
      const seq = line.nextNumber + i;
      const t0 = performance.now();
      const made = await post('/invoices', { contactId: 'ct_walkin', series: line.series, lines },
        { ...headers, 'Idempotency-Key': `inv-create:${deviceId}:${seq}` });
      const id = made.body?.data?.id;
      const issued = id && await post(`/invoices/${id}/issue`,
        { offline: { sequence: seq, number: renderNumber(line.numberFormat, line.fiscalYear, seq, line.series) } },
        { ...headers, 'Idempotency-Key': `inv-issue:${deviceId}:${seq}` });
      latencies.push(performance.now() - t0);
      if (!issued || issued.status !== 200) failures++;
    }
  }
  // The server's own CPU time (user + system, in clock ticks of 10 ms) from /proc.
  // Its user and system times apart: the system part is the sockets, the user part the server's own work.
  const serverTicks = () => { const f = readFileSync(`/proc/${cloud.process.pid}/stat`, 'utf8').split(') ')[1].split(' '); return [Number(f[11]), Number(f[12])]; };
  const ticks0 = serverTicks();
  const client0 = process.cpuUsage();
  const start = performance.now();
  const per = Math.ceil(BILLS / COUNTERS);
  await Promise.all(Array.from({ length: COUNTERS }, (_, k) => counter(k, Math.min(per, BILLS - k * per))));
  const seconds = (performance.now() - start) / 1000;
  const ticks1 = serverTicks();
  const userMs = ((ticks1[0] - ticks0[0]) * 10) / BILLS, sysMs = ((ticks1[1] - ticks0[1]) * 10) / BILLS;
  const serverMsPerBill = userMs + sysMs;
  const client = process.cpuUsage(client0);
  const clientMsPerBill = (client.user + client.system) / 1000 / BILLS;
  latencies.sort((a, b) => a - b);
  const pct = (p) => latencies[Math.min(latencies.length - 1, Math.floor(latencies.length * p))].toFixed(2);
  console.log(`devcloud offline bills through issue: ${latencies.length} bills on ${COUNTERS} counters in ${seconds.toFixed(2)} s`);
  console.log(`  ${(latencies.length / seconds).toFixed(0)} bills/s; per bill (create + issue) median ${pct(0.5)} ms, p99 ${pct(0.99)} ms; refused ${failures}`);
  console.log(`  server CPU ${serverMsPerBill.toFixed(3)} ms per bill (user ${userMs.toFixed(3)}, system ${sysMs.toFixed(3)}; about ${(1000 / serverMsPerBill).toFixed(0)} bills/s per core)`);
  console.log(`  this client's CPU ${clientMsPerBill.toFixed(3)} ms per bill; load average ${readFileSync('/proc/loadavg', 'utf8').split(' ')[0]} on ${availableParallelism()} cores`);
  for (const c of connections) c.close();
} finally {
  await cloud.stop();
}
