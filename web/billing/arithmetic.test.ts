import { describe, expect, it } from 'vitest';
import {
  billDiscountAmount, billRoundOff, billTotals, priceBill, priceLine, qtyTimesPrice, rerateBySlabs, roundToRupee,
  slabMoveNotes, slabMovesKey, slabRate, spreadByLargestRemainder, withValueSlabs,
  type GstRateSlab, type LineCalcInput,
} from './arithmetic';
import { MoneyRangeError, divRound, mulDivFloor, mulDivRound } from './round';
import { tcsAmount, tcsForSection, tcsTermsFor } from './tcs';

const line = (over: Partial<LineCalcInput>): LineCalcInput => ({
  qtyMillis: 1000, unitPricePaise: 10000, gstRateBps: 1800, priceIncludesTax: false, ...over,
});

describe('priceLine', () => {
  it.each([
    ['inclusive Rs 118 at 18 %', line({ unitPricePaise: 11800, priceIncludesTax: true }),
      { grossPaise: 10000, taxablePaise: 10000, taxPaise: 1800, totalPaise: 11800, discountPaise: 0 }],
    ['inclusive odd GST without even tax', line({ unitPricePaise: 11806, priceIncludesTax: true }),
      { grossPaise: 10005, taxablePaise: 10005, taxPaise: 1801, totalPaise: 11806 }],
    ['inclusive odd GST with even tax: the paisa moves into the value', line({ unitPricePaise: 11806, priceIncludesTax: true, evenTax: true }),
      { grossPaise: 10006, taxablePaise: 10006, taxableBeforeBillPaise: 10006, taxPaise: 1800, totalPaise: 11806 }],
    ['exclusive odd GST without even tax', line({ unitPricePaise: 10006 }),
      { taxablePaise: 10006, taxPaise: 1801, totalPaise: 11807 }],
    ['exclusive odd GST with even tax: one paisa lower', line({ unitPricePaise: 10006, evenTax: true }),
      { taxablePaise: 10006, taxPaise: 1800, totalPaise: 11806 }],
    ['percent 100 % and a flat discount: flat clamped to 0', line({ discountBps: 10000, discountPaise: 500 }),
      { grossPaise: 10000, netPaise: 0, discountPaise: 10000, taxablePaise: 0, taxPaise: 0, totalPaise: 0 }],
    ['percent first, flat on what remains', line({ qtyMillis: 2000, discountBps: 1000, discountPaise: 300 }),
      { grossPaise: 20000, netPaise: 17700, discountPaise: 2300, taxablePaise: 17700, taxPaise: 3186, totalPaise: 20886 }],
    ['percent above 100 % is clamped', line({ discountBps: 25000 }), { netPaise: 0, totalPaise: 0 }],
    ['inclusive, GST 0 and cess 100 bps: the excess is cess', line({ unitPricePaise: 10100, gstRateBps: 0, cessRateBps: 100, priceIncludesTax: true }),
      { taxablePaise: 10000, taxPaise: 0, cessPaise: 100, totalPaise: 10100 }],
    ['inclusive with cess: GST takes the remainder', line({ unitPricePaise: 12999, gstRateBps: 2800, cessRateBps: 1200, priceIncludesTax: true }),
      { taxablePaise: 9285, cessPaise: 1114, taxPaise: 2600, totalPaise: 12999 }],
    ['exclusive with cess', line({ gstRateBps: 2800, cessRateBps: 1200 }),
      { taxablePaise: 10000, taxPaise: 2800, cessPaise: 1200, totalPaise: 14000 }],
    ['quantity in thousandths rounds half up', line({ qtyMillis: 1500, unitPricePaise: 333, gstRateBps: 0 }),
      { grossPaise: 500, totalPaise: 500 }],
    ['bill share on an exclusive line', line({ unitPricePaise: 30000, billDiscountPaise: 3000 }),
      { billBasePaise: 30000, taxableBeforeBillPaise: 30000, taxablePaise: 27000, billDiscountPaise: 3000, taxPaise: 4860, discountPaise: 3000 }],
    ['bill share on an inclusive line is taken from the inclusive value', line({ unitPricePaise: 11800, priceIncludesTax: true, billDiscountPaise: 1180 }),
      { billBasePaise: 11800, taxableBeforeBillPaise: 10000, taxablePaise: 9000, billDiscountPaise: 1000, taxPaise: 1620, totalPaise: 10620 }],
    ['bill share above the base is clamped', line({ billDiscountPaise: 99999 }),
      { taxablePaise: 0, billDiscountPaise: 10000, totalPaise: 0 }],
    ['promoter construction: a third is land', line({ unitPricePaise: 300000, gstRateBps: 500, landDeduction: true }),
      { taxablePaise: 200000, landPaise: 100000, taxPaise: 10000, totalPaise: 310000, billBasePaise: 300000 }],
    ['land deduction ignores an inclusive price', line({ unitPricePaise: 300000, gstRateBps: 500, landDeduction: true, priceIncludesTax: true }),
      { taxablePaise: 200000, landPaise: 100000, taxPaise: 10000, totalPaise: 310000 }],
    ['used vehicle costing more than its price: taxable 0, all untaxed', line({ unitPricePaise: 100000, landDeduction: true, landFixedPaise: 150000 }),
      { taxablePaise: 0, taxPaise: 0, landPaise: 100000, totalPaise: 100000 }],
    ['margin scheme taxes the margin only', line({ unitPricePaise: 100000, landDeduction: true, landFixedPaise: 80000, billDiscountPaise: 5000 }),
      { taxablePaise: 15000, landPaise: 80000, taxPaise: 2700, billDiscountPaise: 5000, totalPaise: 97700 }],
  ])('%s', (_name, input, want) => {
    expect(priceLine(input)).toMatchObject(want);
  });

  it('is exact where the product passes 2^53 and the result does not', () => {
    // 9,000 units at Rs 999,999,999.99: q × p is about 9 × 10^17
    const m = priceLine(line({ qtyMillis: 9_000_000, unitPricePaise: 99_999_999_999, gstRateBps: 1800, priceIncludesTax: true }));
    const gross = (9_000_000n * 99_999_999_999n * 2n + 1000n) / 2000n;
    const taxable = (gross * 10000n * 2n + 11800n) / 23600n;
    expect(BigInt(m.taxablePaise)).toBe(taxable);
    expect(BigInt(m.taxablePaise + m.taxPaise)).toBe(gross);
    expect(m.totalPaise).toBe(Number(gross));
  });

  it('refuses a result beyond the exact range instead of losing paise', () => {
    expect(() => priceLine(line({ qtyMillis: 999_999_999_999, unitPricePaise: 99_999_999_999 }))).toThrow(MoneyRangeError);
  });
});

describe('exact division', () => {
  it('agrees with BigInt on both paths, halves toward plus infinity', () => {
    expect(divRound(1, 2)).toBe(1);
    expect(divRound(-1, 2)).toBe(0);
    expect(divRound(-3, 2)).toBe(-1);
    let seed = 7;
    const rnd = (n: number) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
    for (let i = 0; i < 2000; i++) {
      const a = rnd(2) ? rnd(1e9) * 1e4 + rnd(1e4) : -rnd(1e6);
      const b = rnd(2) ? rnd(1e8) : rnd(20000);
      const d = [3, 1000, 10000, 11800, 10500, 1000000][rnd(6)];
      const exact = BigInt(a) * BigInt(b);
      const rounded = exact * 2n + BigInt(d);
      const q = rounded / (2n * BigInt(d)) - (rounded % (2n * BigInt(d)) < 0n ? 1n : 0n);
      expect(BigInt(mulDivRound(a, b, d))).toBe(q);
      const f = exact / BigInt(d) - (exact % BigInt(d) < 0n ? 1n : 0n);
      expect(BigInt(mulDivFloor(a, b, d))).toBe(f);
    }
  });
});

describe('bill discount and its spread', () => {
  it.each([
    [[1, 1, 1], 10, [4, 3, 3]],
    [[3, 1], 4000, [3000, 1000]],
    [[0, -5, 2], 7, [0, 0, 7]],
    [[1, 2], 0, [0, 0]],
    [[], 5, []],
  ])('spreads over %j: %i → %j', (weights, amount, want) => {
    expect(spreadByLargestRemainder(weights, amount)).toEqual(want);
  });

  it('cuts the amount to the base and caps the percent at 100', () => {
    expect(billDiscountAmount(40000, 1000, 0)).toBe(4000);
    expect(billDiscountAmount(40000, 0, 99999)).toBe(40000);
    expect(billDiscountAmount(40000, 20000, -50)).toBe(40000);
    expect(billDiscountAmount(40000, 500, 100)).toBe(2100);
  });

  it('spreads a bill discount over the lines by weight, never over charges', () => {
    const p = priceBill(
      [line({ unitPricePaise: 30000 }), line({ unitPricePaise: 10000 })],
      [{ amountPaise: 5000, gstRateBps: 1800 }],
      { paise: 99999 },
      false,
      null,
    );
    expect(p.billDiscountPaise).toBe(40000);
    expect(p.items.map((m) => m.taxablePaise)).toEqual([0, 0]);
    expect(p.charges[0]).toMatchObject({ taxablePaise: 5000, taxPaise: 900, totalPaise: 5900 });
    expect(p.bill.totalPaise).toBe(5900);
  });

  it('prices a 10 % bill discount on mixed inclusive and exclusive lines', () => {
    const p = priceBill(
      [line({ unitPricePaise: 11800, priceIncludesTax: true }), line({ unitPricePaise: 10000, gstRateBps: 500 })],
      [],
      { bps: 1000 },
      false,
      null,
    );
    // bases: the inclusive line's net (11800) and the exclusive line's taxable value (10000)
    expect(p.billDiscountPaise).toBe(2180);
    expect(p.items[0]).toMatchObject({ billDiscountPaise: 1000, taxablePaise: 9000, taxPaise: 1620 });
    expect(p.items[1]).toMatchObject({ billDiscountPaise: 1000, taxablePaise: 9000, taxPaise: 450 });
    expect(p.bill).toMatchObject({ subtotalPaise: 18000, taxPaise: 2070, totalPaise: 20070, discountPaise: 2000 });
  });

  it('applies even tax to every line and charge of an intra-state bill', () => {
    const p = priceBill([line({ unitPricePaise: 10006 })], [{ amountPaise: 10006, gstRateBps: 1800 }], null, false, null, true);
    expect(p.items[0].taxPaise).toBe(1800);
    expect(p.charges[0].taxPaise).toBe(1800);
  });
});

describe('value slabs', () => {
  const slabs: GstRateSlab[] = [{ upToPaise: 250000, rateBps: 500 }, { upToPaise: null, rateBps: 1800 }];
  const garment = withValueSlabs(line({ unitPricePaise: 260000, gstRateBps: 500 }), slabs);

  it('chooses the rate by the value per piece at the slab rate', () => {
    expect(garment.gstRateBps).toBe(1800);
    expect(withValueSlabs(line({ unitPricePaise: 250000 }), slabs).gstRateBps).toBe(500);
    // two pieces of one line: the value per piece decides
    expect(withValueSlabs(line({ qtyMillis: 2000, unitPricePaise: 200000 }), slabs).gstRateBps).toBe(500);
    // inclusive Rs 2,600 is Rs 2,476.19 before 5 % GST
    expect(withValueSlabs(line({ unitPricePaise: 260000, priceIncludesTax: true }), slabs).gstRateBps).toBe(500);
    expect(slabRate([{ upToPaise: 100, rateBps: 500 }, { upToPaise: 200, rateBps: 1200 }], 1000, () => 999)).toBe(1200);
    expect(slabRate(null, 1000, () => 0)).toBeNull();
    expect(withValueSlabs(line({}), [])).toEqual(line({}));
  });

  it('moves a line to the lower slab when the bill discount takes it under the limit', () => {
    const p = priceBill([garment, line({ unitPricePaise: 5000 })], [], { paise: 20500 }, false, null);
    expect(p.rates).toEqual([500, 1800]);
    expect(p.slabMoves).toEqual([{ index: 0, fromBps: 1800, toBps: 500 }]);
    expect(slabMovesKey(p.slabMoves)).toBe('0:1800>500');
    expect(slabMoveNotes(p.slabMoves, ['Kurta'])[0]).toContain('moves Kurta from 18% GST to 5% GST');
    expect(rerateBySlabs(garment, 0).gstRateBps).toBe(1800);
    const none = priceBill([garment], [], null, false, null);
    expect(none.slabMoves).toEqual([]);
    expect(none.rates).toEqual([1800]);
  });
});

describe('round-off and totals', () => {
  it.each([
    [12349, -49], [12350, 50], [12300, 0], [999, 0], [-999, 0], [-12350, 50], [-12349, 49], [1000, 0], [1001, -1],
  ])('billRoundOff(%i) = %i', (p, want) => {
    expect(billRoundOff(p)).toBe(want);
  });

  it('roundToRupee works below Rs 10 too', () => {
    expect(roundToRupee(999)).toBe(1);
    expect(roundToRupee(-1)).toBe(1);
  });

  it('rounds the payable both ways', () => {
    const up = priceBill([line({ unitPricePaise: 10465, gstRateBps: 0 })], [], null, true, null);
    expect(up.bill).toMatchObject({ roundOffPaise: 35, totalPaise: 10500 });
    const down = priceBill([line({ unitPricePaise: 10449, gstRateBps: 0 })], [], null, true, null);
    expect(down.bill).toMatchObject({ roundOffPaise: -49, totalPaise: 10400 });
    const off = priceBill([line({ unitPricePaise: 10449, gstRateBps: 0 })], [], null, false, null);
    expect(off.bill).toMatchObject({ roundOffPaise: 0, totalPaise: 10449 });
  });

  it('leaves GST and cess out of the total under reverse charge and rounds what remains', () => {
    const p = priceBill([line({ unitPricePaise: 12349, cessRateBps: 100 })], [], null, true, null, false, true);
    expect(p.bill).toMatchObject({ taxPaise: 2223, cessPaise: 123, roundOffPaise: -49, totalPaise: 12300 });
  });

  it('keeps a pure-agent charge outside the taxable value but inside the total', () => {
    const p = priceBill([], [{ amountPaise: 50000, gstRateBps: 1800, pureAgent: true }], { paise: 1000 }, false, null);
    expect(p.charges[0]).toMatchObject({ taxablePaise: 0, taxPaise: 0, landPaise: 50000, totalPaise: 50000 });
    expect(p.bill).toMatchObject({ landPaise: 50000, taxPaise: 0, totalPaise: 50000 });
    expect(p.billDiscountPaise).toBe(0);
  });

  it('sums rows', () => {
    const rows = [priceLine(line({})), priceLine(line({ discountBps: 1000 }))];
    expect(billTotals(rows, false, null)).toMatchObject({ subtotalPaise: 19000, discountPaise: 1000, taxPaise: 3420, totalPaise: 22420 });
  });
});

describe('TCS', () => {
  it.each([
    ['at the 206C(1F) threshold exactly', 100_000_000, 10, '206C(1F)', '2026-05-01', 0],
    ['one paisa above: on the whole amount', 100_000_100, 10, '206C(1F)', '2026-05-01', 100_000],
    ['206C(1H) after its end day', 100_000_000, 10, '206C(1H)', '2025-04-01', 0],
    ['206C(1H) on its last day', 100_000_000, 10, '206C(1H)', '2025-03-31', 100_000],
    ['half a rupee rounds up', 5000, 100, '206C(1)', '2026-05-01', 100],
    ['under half a rupee', 4999, 100, '206C(1)', '2026-05-01', 0],
    ['unknown section: no threshold', 10000, 100, 'toString', '2026-05-01', 100],
    ['no rate', 10000, 0, null, '2026-05-01', 0],
  ])('%s', (_n, amount, rate, section, day, want) => {
    expect(tcsForSection(amount, rate, section, day)).toBe(want);
  });

  it('works on the rounded amount', () => {
    const p = priceBill([line({ unitPricePaise: 10_000_050, gstRateBps: 0 })], [], null, true, { rateBps: 100, section: 'OTHER', dayIso: '2026-05-01' });
    expect(p.bill).toMatchObject({ roundOffPaise: 50, tcsPaise: 100_000, totalPaise: 10_100_100 });
  });

  it('takes the bill rate, then the party rate, then the business rate; the day in India time', () => {
    const at = '2025-03-31T19:00:00Z';
    expect(tcsTermsFor({ tcsRateBps: 50 }, { tcsSection: '206C(1)' }, { tcsRateBps: 10, tcsSection: 'OTHER' }, at))
      .toEqual({ rateBps: 50, section: '206C(1)', dayIso: '2025-04-01' });
    expect(tcsTermsFor({ tcsRateBps: null }, { tcsRateBps: 20 }, { tcsRateBps: 10, tcsSection: 'OTHER' }, at))
      .toEqual({ rateBps: 20, section: 'OTHER', dayIso: '2025-04-01' });
    expect(tcsTermsFor({}, null, null, at)).toEqual({ rateBps: 0, section: null, dayIso: '2025-04-01' });
    expect(tcsAmount(100, 10, 200)).toBe(0);
  });
});

describe('qtyTimesPrice', () => {
  it('rounds half up at the step', () => {
    expect(qtyTimesPrice(500, 1)).toBe(1);
    expect(qtyTimesPrice(499, 1)).toBe(0);
    expect(qtyTimesPrice(-500, 1)).toBe(0);
  });
});

describe('spreading large amounts', () => {
  it('stays exact when amount × weight passes 2^53', () => {
    const weights = [99_999_999_999, 1, 33_333_333_333, 7];
    const amount = 90_000_000_000;
    const shares = spreadByLargestRemainder(weights, amount);
    expect(shares.reduce((s, x) => s + x, 0)).toBe(amount);
    const total = weights.reduce((s, x) => s + x, 0);
    const floors = weights.map((x) => (BigInt(amount) * BigInt(x)) / BigInt(total));
    shares.forEach((s, i) => expect(BigInt(s) - floors[i] === 0n || BigInt(s) - floors[i] === 1n).toBe(true));
  });
});
