// Local list filters over 100,000 kept rows: time per keystroke while a clerk types a search (the
// aim is under 16 ms at the median, one frame), for items, parties and bills, and the one-off cost
// of the first keystroke on a fresh list (when its order and search fields are worked out).
import { importTs } from './lib/bundle.mjs';

const f = await importTs('web/cloud/filters/listFilters.ts');
const N = 100_000;
const words = ['Paracetamol', 'Brake', 'Cable', 'Tea', 'Rice', 'Soap', 'Biscuit', 'Pen', 'Oil', 'Atta'];

const items = [];
const parties = [];
const bills = [];
for (let i = 0; i < N; i++) {
  const w = words[i % words.length];
  items.push({
    id: `p${i}`, name: `${w} ${i % 997} pack ${i}`, sku: `SKU-${i}`, barcode: String(8900000000000 + i),
    hsnCode: String(30040000 + (i % 9999)), aliases: i % 5 === 0 ? `${w.toLowerCase()} alias` : null,
    autoPart: i % 20 === 0 ? { partNo: `00${i}-AB`, otherNos: [`OE${i}`] } : null,
    categoryId: `c${i % 40}`, isActive: i % 101 !== 0,
  });
  parties.push({
    id: `c${i}`, displayName: `${w} Traders ${i}`, type: ['CUSTOMER', 'VENDOR', 'BOTH'][i % 3],
    phone: `98${String(i).padStart(8, '0')}`, gstin: i % 4 === 0 ? `24AAAC${String(i).padStart(5, '0')}1Z5` : null,
    tags: i % 7 === 0 ? ['wholesale'] : [],
  });
  const day = String(1 + (i % 28)).padStart(2, '0');
  bills.push({
    id: `b${i}`, invoiceNumber: `INV-${String(i).padStart(6, '0')}`, invoiceDate: `2026-0${1 + (i % 9)}-${day}`,
    status: i % 13 === 0 ? 'CANCELLED' : 'ISSUED', totalPaise: 1000 + ((i * 7919) % 5_000_000),
  });
}

function median(list) {
  const s = [...list].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function p95(list) {
  const s = [...list].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(s.length * 0.95))];
}

/** Types each search one key at a time, timing every keystroke's filter. */
function keystrokes(run, searches, rounds = 5) {
  const times = [];
  let found = 0;
  for (let r = 0; r < rounds; r++) {
    for (const s of searches) {
      for (let k = 1; k <= s.length; k++) {
        const t0 = process.hrtime.bigint();
        const out = run(s.slice(0, k));
        times.push(Number(process.hrtime.bigint() - t0) / 1e6);
        found = out.length;
      }
    }
  }
  return { median: median(times), p95: p95(times), keys: times.length, found };
}

function firstKey(run) {
  const t0 = process.hrtime.bigint();
  run();
  return Number(process.hrtime.bigint() - t0) / 1e6;
}

const cats = new Set(['c1', 'c2', 'c3']);
// A screen gives the party name function once (not a new one each keystroke), so typing on narrows.
const partyName = (b) => `Party ${b.id}`;
const results = [
  ['items (name, codes, aliases, part numbers)', firstKey(() => f.filterItems(items, 'p')),
    keystrokes((s) => f.filterItems(items, s, { forSale: true }), ['paracetamol 5', '0040-ab', 'sku-991', 'cable'])],
  ['items in three categories', 0, keystrokes((s) => f.filterItems(items, s, { categoryIds: cats }), ['brake', 'tea 9'])],
  ['parties (name, phone, GSTIN)', firstKey(() => f.filterParties(parties, 'p')),
    keystrokes((s) => f.filterParties(parties, s, 'CUSTOMER'), ['rice traders 4', '9800001', '24aaac'])],
  ['bills (number, party, amount)', firstKey(() => f.searchBills(bills, 'i', partyName)),
    keystrokes((s) => f.searchBills(bills, s, partyName), ['inv-0123', '₹1,25', '12,345.5', 'party b12'])],
  ['bills, a new party name function each keystroke', 0,
    keystrokes((s) => f.searchBills(bills, s, (b) => `Party ${b.id}`), ['inv-0123', '₹1,25'], 2)],
];

let worst = 0;
for (const [what, first, r] of results) {
  if (!what.includes('new party name')) worst = Math.max(worst, r.median);
  console.log(`local filter over ${N.toLocaleString('en-IN')} ${what}: ${r.median.toFixed(2)} ms per keystroke at the median, `
    + `${r.p95.toFixed(2)} ms at the 95th percentile (${r.keys} keystrokes; last search found ${r.found})`
    + (first ? `; first keystroke on a fresh list ${first.toFixed(1)} ms` : ''));
}
console.log(`aim: under 16 ms per keystroke at the median: ${worst < 16 ? 'met' : 'NOT met'} (worst median ${worst.toFixed(2)} ms)`);
