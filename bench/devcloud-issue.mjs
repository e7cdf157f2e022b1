// Benchmark: push 10,000 offline bills through the stand-in cloud the way the sync does (create the
// draft, then issue it with its offline number), on four counter computers at once (COUNTERS=n for more), each with its own
// number line. Prints bills per second, the median and p99 latency of one bill (create + issue), and the server's CPU
// time per bill, which still means something when other work shares the machine.
import http from 'node:http';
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
  // node:http with a keep-alive agent: fetch costs more client CPU per call than the server spends.
  const agent = new http.Agent({ keepAlive: true, maxSockets: COUNTERS });
  const base = new URL(cloud.apiBase);
  function post(path, body, headers) {
    const data = JSON.stringify(body);
    return new Promise((resolve, reject) => {
      const req = http.request({ host: base.hostname, port: base.port, path: base.pathname + path, method: 'POST', agent,
        headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(data), Authorization: `Bearer ${accessToken}`, ...headers } },
      (res) => {
        let text = '';
        res.setEncoding('utf8');
        res.on('data', (c) => { text += c; });
        res.on('end', () => { try { resolve({ status: res.statusCode, body: JSON.parse(text) }); } catch (e) { reject(e); } });
      });
      req.on('error', reject);
      req.end(data);
    });
  }
  const latencies = [];
  let failures = 0;
  async function counter(k, count) {
    const deviceId = `desk-bench-${k}`;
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
  agent.destroy();
} finally {
  await cloud.stop();
}
