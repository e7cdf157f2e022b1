// Code lookup over 100,000 kept items: time per lookup (the aim is under 1 ms, so a scan never
// waits on it). Measures the pure match on a snapshot and the local-store lookup on its kept
// snapshot, and the one-off cost of indexing a fresh snapshot.
import { importTs } from './lib/bundle.mjs';

const codes = await importTs('web/items/codes.ts');
const N = 100_000;

function ean13(body12) {
  return body12 + String(codes.ean13CheckDigit(body12));
}

const rows = [];
for (let i = 0; i < N; i++) {
  const body = '890' + String(i).padStart(9, '0');
  rows.push({
    id: `p${i}`,
    name: `Item number ${i}`,
    barcode: i % 10 === 0 ? '0' + ean13(body) : ean13(body),
    sku: `SKU-${i}`,
    unit: i % 7 === 0 ? 'KG' : 'PCS',
    autoPart: i % 50 === 0 ? { partNo: `AP-${i}-X`, otherNos: [`OE${i}`] } : null,
  });
}
// scale items keyed by a 5-digit code
for (let i = 0; i < 500; i++) rows.push({ id: `s${i}`, name: `Loose ${i}`, barcode: String(10000 + i), unit: 'KG' });

const pick = (i) => rows[(i * 7919) % N];
const queries = [];
for (let i = 0; i < 2000; i++) {
  const r = pick(i);
  switch (i % 6) {
    case 0: queries.push(r.barcode); break;
    case 1: queries.push(r.sku.toLowerCase()); break;
    case 2: queries.push('0' + r.barcode.replace(/^0/, '')); break; // leading zeros
    case 3: queries.push(`(01)0${r.barcode.replace(/^0/, '')}(17)270200(10)B${i}`); break; // GS1
    case 4: queries.push(`AP-${(i % 2000) * 50}-x`); break; // part number
    default: queries.push(`NOPE${i}`); // miss
  }
}

function perLookupUs(fn, list) {
  for (const q of list) fn(q); // warm
  let rounds = 0;
  const t0 = process.hrtime.bigint();
  let ns = 0;
  while (ns < 400e6) {
    for (const q of list) fn(q);
    rounds++;
    ns = Number(process.hrtime.bigint() - t0);
  }
  return ns / (rounds * list.length) / 1000;
}

const t0 = process.hrtime.bigint();
codes.matchProductCode(rows, 'warm-up'); // builds the index of this snapshot
const indexMs = Number(process.hrtime.bigint() - t0) / 1e6;

let hits = 0;
for (const q of queries) if (codes.matchProductCode(rows, q)) hits++;
const matchUs = perLookupUs((q) => codes.matchProductCode(rows, q), queries);

const layout = codes.DEFAULT_SCALE_LAYOUT;
const stickers = Array.from({ length: 200 }, (_, i) => {
  const body = '20' + String(10000 + (i % 500)).padStart(5, '0') + String(1000 + i).padStart(5, '0');
  return ean13(body);
});
const scaleUs = perLookupUs((q) => codes.matchScaleCode(rows, q, layout), stickers);

// The local-store lookup: the same rows behind the store seam, read once per change of the store.
const store = await importTs('bench/lib/lookup-entry.ts');
let version = 1;
store.setProductSource({ rows: async () => rows, version: () => version });
await store.productByCode('warm-up');
const t1 = process.hrtime.bigint();
let storeHits = 0;
for (let round = 0; round < 5; round++) for (const q of queries) if (await store.productByCode(q)) storeHits++;
const storeUs = Number(process.hrtime.bigint() - t1) / (5 * queries.length) / 1000;

console.log(`code lookup over ${N.toLocaleString('en-IN')} items: ${matchUs.toFixed(2)} µs per lookup (${hits} of ${queries.length} found; barcode, SKU, leading zeros, GS1, part number, miss)`);
console.log(`local-store lookup (productByCode on its kept snapshot): ${storeUs.toFixed(2)} µs per lookup (${storeHits / 5} found)`);
console.log(`scale sticker lookup: ${scaleUs.toFixed(2)} µs per lookup`);
console.log(`indexing a fresh snapshot of ${rows.length.toLocaleString('en-IN')} items (once per change of the store): ${indexMs.toFixed(1)} ms`);
