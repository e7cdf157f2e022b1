// Benchmark: the stand-in cloud's list pages and summary pages at 1,000, 10,000 and 100,000 bills.
// A page at 100,000 bills should cost within two times the same page at 1,000.
//
// Each size is its own stand-in (its own data), all running at once, so the sizes are measured side
// by side: every round asks each page of every size in turn, the order of the sizes turning each
// round, so a busy moment of the machine falls on all sizes alike. The asks vary from round to round
// (page numbers, filters, search texts, periods), so no answer kept from an earlier ask serves them all.
// The bills are copies of a few issued, part paid, draft and cancelled bills of different customers,
// days and due days (the control endpoint's copyBills, written as any bill is), with payments of
// their own on days spread over three months.
//
// Settings: SIZES (default 1000,10000,100000), ROUNDS (asks of each page at each size, default 100),
// PAGES (a comma list of words: only the pages whose name holds one of them), DEVCLOUD_BIN.
// Prints the median and the 95th percentile per page per size, and the ratio of the last size to the first.
import { startDevcloud } from '../e2e/devcloud.mjs';

const SIZES = (process.env.SIZES || '1000,10000,100000').split(',').map(Number);
const ROUNDS = Number(process.env.ROUNDS || 100);
const WARM = 3;
const ONLY = (process.env.PAGES || '').split(',').map((s) => s.trim()).filter(Boolean);

const dayOffset = (days) => new Date(Date.now() + 5.5 * 3600e3 + days * 86400e3).toISOString().slice(0, 10);
const today = dayOffset(0);

// The bills the copies are made of: [customer, days before today it was billed, days to its due day, how it stands, share of the copies].
const SOURCES = [
  ['ct_mehta', 0, 15, 'issued', 0.25],
  ['ct_sunita', 20, 7, 'part paid', 0.15],
  ['ct_pune', 70, 30, 'issued', 0.15],
  ['ct_walkin', 3, null, 'paid', 0.15],
  ['ct_walkin', 45, null, 'issued', 0.1],
  ['ct_mehta', 120, 10, 'issued', 0.1],
  ['ct_sunita', 1, null, 'draft', 0.05],
  ['ct_pune', 10, null, 'cancelled', 0.05],
];
const CUSTOMERS = ['ct_mehta', 'ct_sunita', 'ct_pune', 'ct_walkin'];

async function shopOfSize(size) {
  const cloud = await startDevcloud({ timeoutMs: 30000 });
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
  const t0 = performance.now();
  let made = 0;
  let number = '';
  for (const [i, [contactId, ago, dueIn, stands, share]] of SOURCES.entries()) {
    const body = { lines, invoiceDate: dayOffset(-ago) };
    if (contactId) body.contactId = contactId;
    if (dueIn !== null) body.dueDate = dayOffset(-ago + dueIn);
    const bill = await call('POST', '/invoices', body);
    if (stands !== 'draft') {
      const issued = await call('POST', `/invoices/${bill.id}/issue`, {});
      number ||= issued.invoiceNumber;
      if (stands === 'paid' || stands === 'part paid') {
        const amountPaise = stands === 'paid' ? issued.totalPaise : Math.floor(issued.totalPaise / 3);
        const p = await call('POST', '/payments', { source: 'UPI', amountPaise, ...(contactId ? { contactId } : {}) });
        await call('POST', `/payments/${p.id}/allocate`, { allocations: [{ invoiceId: bill.id, amountPaise }] });
      }
      if (stands === 'cancelled') await call('POST', `/invoices/${bill.id}/cancel`, { reason: 'Entered twice' });
    }
    const count = i === SOURCES.length - 1 ? size - SOURCES.length - made : Math.round((size - SOURCES.length) * share);
    if (count > 0) await cloud.control('copyBills', { shopId: 'biz_ganesh', invoiceId: bill.id, count });
    made += Math.max(count, 0);
  }
  // Payments on their own, one for every fifty bills, on days over the last three months.
  for (let i = 0; i < Math.round(size / 50); i++) {
    await call('POST', '/payments', { source: 'UPI', amountPaise: 10000 + i, contactId: CUSTOMERS[i % 4], receivedAt: `${dayOffset(-(i % 90))}T11:00:00+05:30` });
  }
  const check = await call('GET', '/invoices?limit=1');
  if (check.pagination.total !== size) throw new Error(`expected ${size} bills, the list says ${check.pagination.total}`);
  console.log(`  ${size} bills ready (${((performance.now() - t0) / 1000).toFixed(1)} s to add)`);
  return { size, cloud, headers, number };
}

// Each page: its name, and the path of its i-th ask (the same ask at every size within a round).
const searches = (number) => [number, 'COPY/1', 'mehta', 'sunita', 'COPY/77', 'pune', 'cop', 'walk'];
const statuses = ['ISSUED', 'DRAFT', 'CANCELLED'];
const periods = [[], [today.slice(0, 8) + '01', today], [dayOffset(-30), today], [dayOffset(-90), dayOffset(-10)], [dayOffset(-400), today]];
const period = (i, a = 'from', b = 'to') => {
  const p = periods[i % periods.length];
  return p.length ? `${a}=${p[0]}&${b}=${p[1]}` : '';
};
const PAGES = [
  ['bills, page 1 to 50', (i) => `/invoices?page=${1 + ((i * 7) % 50)}&limit=20`],
  ['bills of one customer, pages 1 to 10', (i) => `/invoices?contactId=${CUSTOMERS[i % 4]}&page=${1 + (i % 10)}&limit=20`],
  ['bills of a status, pages 1 to 3', (i) => `/invoices?status=${statuses[i % 3]}&page=${1 + (i % 3)}&limit=20`],
  ['bills in a period', (i) => `/invoices?${period(i + 1)}&page=${1 + (i % 4)}&limit=20`],
  ['counter search, texts in turn', (i, s) => `/invoices?search=${encodeURIComponent(searches(s.number)[i % 8])}&page=${1 + (i % 2)}&limit=8`],
  ['payments, pages 1 to 10', (i) => `/payments?page=${1 + (i % 10)}&limit=20`],
  ['summary: dashboard, periods in turn', (i) => `/billing-reports/dashboard?${period(i)}`],
  ['summary: receivables ageing', () => '/billing-reports/receivables-aging'],
  ['summary: customer summary', () => '/billing-reports/customer-summary'],
  ['summary: advances held', () => '/billing-reports/advances-held'],
  ['summary: sales by category, periods', (i) => `/item-categories/summary?${period(i)}`],
  ['summary: reminders to all', () => '/messaging/remind-all'],
  ['summary: money accounts', () => '/bank-accounts'],
  ['summary: supplier bills payable', () => '/purchases/bills'],
  ['summary: ledgers', () => '/accounting/ledgers'],
  ['summary: trial balance, days in turn', (i) => `/accounting/trial-balance${i % 3 ? `?asOf=${dayOffset(-(i % 60))}` : ''}`],
  ['summary: balance sheet', () => '/accounting/reports/balance-sheet'],
].filter(([name]) => !ONLY.length || ONLY.some((w) => name.includes(w)));

const shops = [];
try {
  for (const size of SIZES) shops.push(await shopOfSize(size));
  const times = PAGES.map(() => SIZES.map(() => []));
  for (let r = 0; r < ROUNDS + WARM; r++) {
    for (const [p, [, pathOf]] of PAGES.entries()) {
      for (let k = 0; k < shops.length; k++) {
        const s = (r + k) % shops.length;
        const shop = shops[s];
        const path = pathOf(r, shop);
        const t0 = performance.now();
        const res = await fetch(`${shop.cloud.apiBase}${path}`, { headers: shop.headers });
        await res.arrayBuffer();
        const ms = performance.now() - t0;
        if (!res.ok) throw new Error(`GET ${path} at ${shop.size} bills: ${res.status}`);
        if (r >= WARM) times[p][s].push(ms);
      }
    }
  }
  const at = (xs, q) => {
    const s = [...xs].sort((a, b) => a - b);
    return s[Math.min(s.length - 1, Math.floor(q * s.length))];
  };
  const col = (s) => String(s).padStart(19);
  console.log(`devcloud pages, ${ROUNDS} asks each, median / p95 (ms):`.padEnd(44) + SIZES.map((n) => col(`${n} bills`)).join('') + '   ratio last/first (aim: at most 2x)');
  for (const [p, [name]] of PAGES.entries()) {
    const med = times[p].map((xs) => at(xs, 0.5)), p95 = times[p].map((xs) => at(xs, 0.95));
    const cells = med.map((m, s) => col(`${m.toFixed(2)} / ${p95[s].toFixed(2)}`)).join('');
    const ratio = med[med.length - 1] / med[0], ratio95 = p95[p95.length - 1] / p95[0];
    console.log(`  ${name.padEnd(42)}${cells}   ${ratio.toFixed(2)}x (p95 ${ratio95.toFixed(2)}x)`);
  }
} finally {
  await Promise.all(shops.map((s) => s.cloud.stop()));
}
