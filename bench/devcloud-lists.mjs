// Benchmark: one page of the stand-in cloud's bill list at 1,000, 10,000 and 100,000 bills. The lists
// filter, count and order in SQL and read only the page, so a page at 100,000 bills should cost within
// two times a page at 1,000. Bills are added through the control endpoint's copyBills (copies of one
// issued bill under numbers of their own, written as any bill is), not by 100,000 calls. Prints the median time of one page of
// each list asked, side by side, and the ratio to the 1,000-bill figure.
import { startDevcloud } from '../e2e/devcloud.mjs';

const SIZES = (process.env.SIZES || '1000,10000,100000').split(',').map(Number);
const ROUNDS = Number(process.env.ROUNDS || 200);

const cloud = await startDevcloud({ timeoutMs: 20000 });
try {
  const owner = cloud.users.find((u) => u.role === 'owner' && u.shop === 'biz_ganesh');
  const { accessToken } = await cloud.login(owner.email);
  const headers = { Authorization: `Bearer ${accessToken}`, 'Content-Type': 'application/json' };
  async function call(method, path, body) {
    const r = await fetch(`${cloud.apiBase}${path}`, { method, headers, body: body ? JSON.stringify(body) : undefined });
    const json = await r.json();
    if (!r.ok) throw new Error(`${method} ${path}: ${r.status} ${JSON.stringify(json)}`);
    return json.data;
  }
  const lines = [
    { productId: 'pr_sugar', quantity: '1.25' },
    { productId: 'pr_tea', quantity: '1' },
    { productId: 'pr_soap', quantity: '3', discountBps: 500 },
  ];
  const made = await call('POST', '/invoices', { contactId: 'ct_mehta', lines });
  const issued = await call('POST', `/invoices/${made.id}/issue`, {});
  let bills = 1;

  // What one list page costs: the median of ROUNDS calls, after a few to warm up.
  async function pageMs(path) {
    const times = [];
    for (let i = 0; i < ROUNDS + 10; i++) {
      const t0 = performance.now();
      const r = await fetch(`${cloud.apiBase}${path}`, { headers });
      await r.arrayBuffer();
      if (!r.ok) throw new Error(`GET ${path}: ${r.status}`);
      if (i === 0) firstAsk[path] = performance.now() - t0;
      if (i >= 10) times.push(performance.now() - t0);
    }
    times.sort((a, b) => a - b);
    return times[Math.floor(times.length / 2)];
  }
  // The first ask of a page after the bills changed: a search's count is kept between asks until the
  // list changes, so the median shows paging and the first ask shows a new search.
  const firstAsk = {};
  const lists = [
    ['bills, first page', '/invoices?page=1&limit=20'],
    ['bills, page 5', '/invoices?page=5&limit=20'],
    ['bills of one customer', '/invoices?contactId=ct_mehta&limit=20'],
    ['issued bills', '/invoices?status=ISSUED&limit=20'],
    ['counter search for a bill number', `/invoices?search=${encodeURIComponent(issued.invoiceNumber)}&limit=8`],
    ['search matching every bill', '/invoices?search=mehta&limit=8'],
  ];
  const results = {};
  const firsts = {};
  for (const size of SIZES) {
    const t0 = performance.now();
    if (size > bills) await cloud.control('copyBills', { shopId: 'biz_ganesh', invoiceId: made.id, count: size - bills });
    const seeded = ((performance.now() - t0) / 1000).toFixed(1);
    bills = Math.max(bills, size);
    const check = await call('GET', '/invoices?limit=1');
    if (check.pagination.total !== bills) throw new Error(`expected ${bills} bills, the list says ${check.pagination.total}`);
    for (const [name, path] of lists) (results[name] ??= []).push(await pageMs(path));
    for (const [name, path] of lists) (firsts[name] ??= []).push(firstAsk[path]);
    console.log(`  ${bills} bills ready (${seeded} s to add)`);
  }
  const col = (s) => String(s).padStart(12);
  console.log(`devcloud list pages, median of ${ROUNDS} (ms): ${' '.repeat(8)}${SIZES.map((n) => col(`${n} bills`)).join('')}   ratio last/first (aim: at most 2x)`);
  for (const [name, times] of Object.entries(results)) {
    const ratio = times[times.length - 1] / times[0];
    console.log(`  ${name.padEnd(48)}${times.map((t) => col(t.toFixed(3))).join('')}   ${ratio.toFixed(2)}x`);
  }
  console.log(`first ask after the bills were added (ms):${' '.repeat(8)}${SIZES.map((n) => col(`${n} bills`)).join('')}`);
  for (const [name, times] of Object.entries(firsts)) console.log(`  ${name.padEnd(48)}${times.map((t) => col(t.toFixed(3))).join('')}`);
} finally {
  await cloud.stop();
}
