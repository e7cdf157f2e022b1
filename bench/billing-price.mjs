// priceBill on a 500-line bill, and a 5-line bill priced 100,000 times: microseconds per bill.
import { importTs, timeIt } from './lib/bundle.mjs';

const { priceBill } = await importTs('web/billing/arithmetic.ts');

let seed = 20261215;
const rnd = (n) => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed % n;
};
const RATES = [0, 500, 1200, 1800, 2800];

function randomLine(i) {
  return {
    qtyMillis: 1 + rnd(20000),
    unitPricePaise: 100 + rnd(500000),
    gstRateBps: RATES[i % RATES.length],
    cessRateBps: i % 17 === 0 ? 1200 : 0,
    discountBps: i % 3 === 0 ? rnd(2000) : 0,
    discountPaise: i % 5 === 0 ? rnd(500) : 0,
    priceIncludesTax: i % 2 === 0,
    gstRateSlabs: i % 11 === 0 ? [{ upToPaise: 250000, rateBps: 500 }, { upToPaise: null, rateBps: 1800 }] : undefined,
  };
}

const big = Array.from({ length: 500 }, (_, i) => randomLine(i));
const small = Array.from({ length: 5 }, (_, i) => randomLine(i));
const charges = [{ amountPaise: 5000, gstRateBps: 1800 }, { amountPaise: 2000, gstRateBps: 0, pureAgent: true }];
const tcs = { rateBps: 10, section: '206C(1F)', dayIso: '2026-05-01' };

const bigUs = timeIt(() => priceBill(big, charges, { bps: 500, paise: 1000 }, true, tcs, true));
const bigNoDiscUs = timeIt(() => priceBill(big, charges, null, true, null, true));

const REPEAT = 100_000;
const t0 = process.hrtime.bigint();
let sink = 0;
for (let i = 0; i < REPEAT; i++) sink += priceBill(small, charges, { bps: 300 }, true, tcs, true).bill.totalPaise;
const smallUs = Number(process.hrtime.bigint() - t0) / REPEAT / 1000;

console.log(`priceBill, 500 lines with a bill discount: ${bigUs.toFixed(1)} µs per bill`);
console.log(`priceBill, 500 lines without a bill discount: ${bigNoDiscUs.toFixed(1)} µs per bill`);
console.log(`priceBill, 5 lines x ${REPEAT.toLocaleString('en-IN')}: ${smallUs.toFixed(2)} µs per bill (sum of totals ${sink})`);
