// The interface's own bill arithmetic against the stand-in cloud's preview, on a few hundred
// random carts. The two are written apart, so agreement to the paisa on random carts is a
// strong check of both. Talks only to the stand-in cloud on 127.0.0.1.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT } from './lib.mjs';
import { testNeeding } from './needs.mjs';
import { importTs } from '../bench/lib/bundle.mjs';

const BIN = process.env.DEVCLOUD_BIN || join(ROOT, 'build', 'devcloud');
const SEED = join(ROOT, 'devcloud', 'seed', 'demo.json');
const CARTS = 300;
const DAY = '2026-12-15';

function startCloud() {
  const password = `pw-${Math.random().toString(36).slice(2)}`;
  const child = spawn(BIN, ['--port', '0', '--seed', SEED], {
    env: { ...process.env, DEVCLOUD_DEMO_PASSWORD: password },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => {
      child.kill('SIGTERM');
      reject(new Error(`the stand-in cloud did not start:\n${out}`));
    }, 20_000);
    const onData = (b) => {
      out += b.toString();
      const m = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ child, base: `http://127.0.0.1:${m[1]}/api/v1`, password });
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`the stand-in cloud stopped (${code}):\n${out}`));
    });
  });
}

async function call(base, token, method, path, body, headers = {}) {
  const r = await fetch(base + path, {
    method,
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}), ...headers },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(10_000),
  });
  const env = await r.json();
  if (!env.success) throw new Error(`${method} ${path}: ${r.status} ${JSON.stringify(env.error)} ${JSON.stringify(env.details ?? null)}`);
  return env.data;
}

// A small seeded generator so a failing cart can be found again.
function rng(seed) {
  let s = seed >>> 0;
  return (n) => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s % n;
  };
}

testNeeding(!existsSync(BIN) && `no stand-in cloud at ${BIN} (make build makes it)`, 'priceBill agrees with the stand-in cloud preview on random carts', {}, async (t) => {
  const { priceBill, subtotalBeforeDiscounts } = await importTs('web/billing/arithmetic.ts');
  const { tcsTermsFor } = await importTs('web/billing/tcs.ts');
  const { taxSplit, isIntraState } = await importTs('web/billing/gst.ts');
  const cloud = await startCloud();
  try {
    const { base, password } = cloud;
    const login = await call(base, null, 'POST', '/auth/login/password', { identifier: 'ramesh@ganesh-kirana.example', password });
    const token = login.accessToken;
    assert.ok(token, 'signed in');
    // Items the seed lacks: a cess item and an 18 % item.
    for (const [i, p] of [
      { name: 'Aerated drink 600 ml', hsnCode: '2202', unit: 'PCS', sellingPricePaise: 5000, defaultGstRateBps: 2800, defaultCessBps: 1200 },
      { name: 'Steel tumbler', hsnCode: '7323', unit: 'PCS', sellingPricePaise: 9900, defaultGstRateBps: 1800 },
    ].entries()) {
      await call(base, token, 'POST', '/products', { ...p, isGstExempt: false, tracksBatches: false }, { 'Idempotency-Key': `billing-vs-cloud-${i}` });
    }
    const products = (await call(base, token, 'GET', '/products?isActive=true&limit=100&page=1')).items;
    const contacts = (await call(base, token, 'GET', '/contacts?limit=100&page=1')).items.filter((c) => c.type !== 'VENDOR');
    const business = await call(base, token, 'GET', '/businesses/me');
    const shop = (Array.isArray(business) ? business : business.items ?? [business]).find((b) => b.id === 'biz_ganesh') ?? {};
    const prefs = await call(base, token, 'GET', '/business-preferences');
    const seller = shop.stateCode ?? '24';
    const roundOn = prefs.invoiceRoundOffEnabled !== false;
    assert.ok(products.length >= 10 && contacts.length >= 2);

    const misses = [];
    const seen = { intra: 0, inter: 0, sezOrExport: 0, billDiscount: 0, tcs: 0, roundOff: 0, reverseCharge: 0, cess: 0, pureAgent: 0 };
    for (let n = 0; n < CARTS; n++) {
      const r = rng(9000 + n);
      const contact = contacts[r(contacts.length)];
      const pos = r(4) === 0 ? ['24', '27', '04', '29'][r(4)] : null;
      const supplyType = r(8) === 0 ? ['SEZ', 'EXPORT'][r(2)] : null;
      const lines = [];
      const inputs = [];
      const count = 1 + r(8);
      for (let k = 0; k < count; k++) {
        const p = products[r(products.length)];
        const qtyMillis = r(3) === 0 ? 1000 * (1 + r(12)) : 1 + r(99_999);
        const quantity = `${Math.floor(qtyMillis / 1000)}.${String(qtyMillis % 1000).padStart(3, '0')}`;
        const unitPricePaise = r(4) === 0 ? null : [1 + r(100), 1 + r(100_000), 1 + r(50_000_000)][r(3)];
        const discountBps = r(3) === 0 ? r(10_001) : 0;
        const discountPaise = r(4) === 0 ? r(20_000) : 0;
        const inclusive = r(2) === 0;
        const line = { productId: p.id, quantity, priceIncludesTax: inclusive };
        if (unitPricePaise !== null) line.unitPricePaise = unitPricePaise;
        if (discountBps) line.discountBps = discountBps;
        if (discountPaise) line.discountPaise = discountPaise;
        lines.push(line);
        inputs.push({
          qtyMillis, unitPricePaise: unitPricePaise ?? p.sellingPricePaise, gstRateBps: p.isGstExempt ? 0 : p.defaultGstRateBps ?? 0,
          cessRateBps: p.defaultCessBps ?? 0, discountBps, discountPaise, priceIncludesTax: inclusive,
        });
      }
      const charges = [];
      for (let k = r(3); k > 0; k--) {
        {
          // A charge paid on the customer's behalf carries the receipt it was paid against.
          const pureAgent = r(4) === 0;
          charges.push({ name: 'Packing', amountPaise: 1 + r(50_000), gstRateBps: [0, 500, 1200, 1800][r(4)], pureAgent, ...(pureAgent ? { receiptNo: `RCPT-${1000 + r(9000)}` } : {}) });
        }
      }
      const billDiscountBps = r(3) === 0 ? r(3000) : 0;
      const billDiscountPaise = r(3) === 0 ? r(200_000) : 0;
      const tcs = r(5) === 0 ? { tcsRateBps: [10, 100, 75][r(3)], tcsSection: ['206C(1)', '206C(1F)', '206C(1H)', 'OTHER'][r(4)] } : null;
      const reverseCharge = r(10) === 0;

      const draft = {
        contactId: contact.id, invoiceDate: DAY, lines, reverseCharge,
        ...(pos ? { placeOfSupplyStateCode: pos } : {}),
        ...(supplyType ? { supplyType } : {}),
        ...(charges.length ? { additionalCharges: charges } : {}),
        ...(billDiscountBps ? { billDiscountBps } : {}),
        ...(billDiscountPaise ? { billDiscountPaise } : {}),
        ...(tcs ?? {}),
      };
      const preview = await call(base, token, 'POST', '/invoices/preview', draft);

      const placeOfSupply = pos ?? (/^\d\d/.test(contact.gstin ?? '') ? contact.gstin.slice(0, 2) : contact.stateCode ?? seller);
      const evenTax = isIntraState(seller, placeOfSupply, supplyType);
      const terms = tcsTermsFor(tcs ?? {}, contact, prefs, `${DAY}T12:00:00+05:30`);
      const mine = priceBill(
        inputs,
        charges.map((c) => ({ amountPaise: c.amountPaise, gstRateBps: c.pureAgent ? 0 : c.gstRateBps, pureAgent: c.pureAgent })),
        { bps: billDiscountBps, paise: billDiscountPaise },
        roundOn,
        terms,
        evenTax,
        reverseCharge,
      );
      const rows = [...mine.items, ...mine.charges];
      const rates = [...inputs.map((l) => l.gstRateBps), ...charges.map((c) => (c.pureAgent ? 0 : c.gstRateBps))];
      const split = taxSplit(rows.map((m, i) => ({ taxPaise: m.taxPaise, gstRateBps: rates[i] })), seller, placeOfSupply, 'TAX_INVOICE', supplyType);

      const c = preview.totals;
      seen[split.intraState ? 'intra' : 'inter']++;
      if (supplyType) seen.sezOrExport++;
      if (mine.billDiscountPaise > 0) seen.billDiscount++;
      if (mine.bill.tcsPaise > 0) seen.tcs++;
      if (mine.bill.roundOffPaise !== 0) seen.roundOff++;
      if (reverseCharge) seen.reverseCharge++;
      if (mine.bill.cessPaise > 0) seen.cess++;
      if (charges.some((x) => x.pureAgent)) seen.pureAgent++;
      const got = {
        subtotalPaise: c.subtotalPaise, discountPaise: c.discountPaise, taxPaise: c.taxPaise, cessPaise: c.cessPaise,
        roundOffPaise: c.roundOffPaise, tcsPaise: c.tcsPaise, totalPaise: c.totalPaise,
        cgstPaise: c.cgstPaise, sgstPaise: c.sgstPaise + c.utgstPaise, igstPaise: c.igstPaise,
        lines: preview.lines.map((l) => [l.taxableAmountPaise, l.taxPaise, l.cessPaise, l.lineTotalPaise]),
      };
      const want = {
        subtotalPaise: subtotalBeforeDiscounts(mine), discountPaise: mine.bill.discountPaise, taxPaise: mine.bill.taxPaise,
        cessPaise: mine.bill.cessPaise, roundOffPaise: mine.bill.roundOffPaise, tcsPaise: mine.bill.tcsPaise, totalPaise: mine.bill.totalPaise,
        cgstPaise: split.totals.cgstPaise, sgstPaise: split.totals.sgstPaise, igstPaise: split.totals.igstPaise,
        lines: rows.map((m) => [m.taxablePaise, m.taxPaise, m.cessPaise, m.totalPaise]),
      };
      try {
        assert.deepEqual(got, want);
      } catch {
        misses.push({ cart: n, draft, cloud: got, interface: want });
        if (misses.length >= 3) break;
      }
    }
    t.diagnostic(`carts with: ${JSON.stringify(seen)}`);
    assert.equal(misses.length, 0, `carts that differ:\n${JSON.stringify(misses, null, 1)}`);
  } finally {
    cloud.child.kill('SIGTERM');
  }
});
