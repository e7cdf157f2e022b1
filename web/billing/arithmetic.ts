// The one money engine of every bill the interface prices itself: the counter, the invoice
// editor, the restaurant bill and the offline bill. Pure and synchronous. Money is whole paise,
// rates basis points, quantities thousandths; every division is rounded where it happens.
// The cloud's own totals replace these estimates as soon as it answers.
import { markText, translateWith } from '../i18n/translate';
import { clamp, compareProducts, divRound, int, mulDivFloor, mulDivRound, safe, sumSafe } from './round';
import { tcsForSection, type TcsTerms } from './tcs';

export interface GstRateSlab {
  /** Limit of the taxable value per piece; null for the open top slab. */
  upToPaise: number | null;
  rateBps: number;
}

export interface LineCalcInput {
  qtyMillis: number;
  unitPricePaise: number;
  gstRateBps: number;
  cessRateBps?: number;
  discountBps?: number;
  discountPaise?: number;
  priceIncludesTax: boolean;
  billDiscountPaise?: number;
  landDeduction?: boolean;
  landFixedPaise?: number | null;
  evenTax?: boolean;
  gstRateSlabs?: GstRateSlab[] | null;
  pieceMillis?: number;
}

export interface LineMoney {
  grossPaise: number;
  discountPaise: number;
  taxablePaise: number;
  taxPaise: number;
  cessPaise: number;
  totalPaise: number;
  taxableBeforeBillPaise: number;
  billBasePaise: number;
  billDiscountPaise: number;
  netPaise: number;
  landPaise: number;
}

export interface BillCharge {
  amountPaise: number;
  gstRateBps: number;
  pureAgent?: boolean;
}

export interface BillTotals {
  subtotalPaise: number;
  discountPaise: number;
  landPaise: number;
  taxPaise: number;
  cessPaise: number;
  roundOffPaise: number;
  tcsPaise: number;
  totalPaise: number;
}

export interface SlabMove {
  index: number;
  fromBps: number;
  toBps: number;
}

export interface PricedBill {
  items: LineMoney[];
  charges: LineMoney[];
  billDiscountPaise: number;
  bill: BillTotals;
  rates: number[];
  slabMoves: SlabMove[];
}

export interface BillDiscount {
  bps?: number;
  paise?: number;
}

export const EVEN_TAX_NOTE = markText('CGST and SGST are kept equal; the odd paisa of tax is in Round off.');
export const REVERSE_CHARGE_NOTE = markText(
  'Tax payable on reverse charge: Yes. The GST shown is payable by the recipient and is not included in the total.',
);

/** round(q × p / 1000): the money of a quantity in thousandths at a unit price. */
export function qtyTimesPrice(qtyMillis: number, pricePaise: number): number {
  return mulDivRound(int(qtyMillis), int(pricePaise), 1000);
}

/** round(a × r / 10000). */
export function percentOf(paise: number, bps: number): number {
  return mulDivRound(int(paise), int(bps), 10000);
}

export function priceLine(input: LineCalcInput): LineMoney {
  return priceLineWith(input, input.evenTax === true, input.billDiscountPaise);
}

// The bill prices its lines with its own even-tax flag and share without copying every input.
function priceLineWith(input: LineCalcInput, evenTax: boolean, billDiscountPaise: number | undefined, rateBps?: number): LineMoney {
  const gstBps = int(rateBps ?? input.gstRateBps);
  const cessBps = int(input.cessRateBps);
  const land = input.landDeduction === true;
  const fixed = input.landFixedPaise;
  const untaxedOf = (l: number): number =>
    fixed === null || fixed === undefined ? divRound(Math.max(0, l), 3) : clamp(int(fixed), 0, l);

  const gross = qtyTimesPrice(input.qtyMillis, input.unitPricePaise);
  const pct = clamp(int(input.discountBps), 0, 10000);
  const percentOff = pct ? mulDivRound(gross, pct, 10000) : 0;
  const flatOff = clamp(int(input.discountPaise), 0, gross - percentOff);
  const net = gross - percentOff - flatOff;

  const divisor = 10000 + gstBps + cessBps;
  const inclusive = input.priceIncludesTax === true && !land;
  let shownGross = inclusive ? mulDivRound(gross, 10000, divisor) : gross;
  let taxableBefore = inclusive ? mulDivRound(net, 10000, divisor) : net - (land ? untaxedOf(net) : 0);
  const billBase = inclusive || land ? net : taxableBefore;
  const share = clamp(int(billDiscountPaise), 0, billBase);
  const after = net - share;
  const untaxed = land ? untaxedOf(after) : 0;
  let taxable = inclusive ? mulDivRound(after, 10000, divisor) : after - untaxed;

  let gst: number;
  let cess: number;
  if (inclusive) {
    const taxIn = after - taxable;
    if (gstBps === 0) {
      cess = taxIn;
      gst = 0;
    } else {
      cess = Math.min(cessBps ? mulDivRound(taxable, cessBps, 10000) : 0, taxIn);
      gst = taxIn - cess;
    }
  } else {
    gst = mulDivRound(taxable, gstBps, 10000);
    cess = cessBps ? mulDivRound(taxable, cessBps, 10000) : 0;
  }

  if (evenTax && gst % 2 !== 0) {
    gst -= 1;
    if (inclusive) {
      taxable += 1;
      taxableBefore += 1;
      shownGross += 1;
    }
  }

  const billShown = land ? share : taxableBefore - taxable;
  return {
    grossPaise: shownGross,
    discountPaise: shownGross - taxable - untaxed,
    taxablePaise: taxable,
    taxPaise: gst,
    cessPaise: cess,
    totalPaise: safe(taxable + untaxed + gst + cess),
    taxableBeforeBillPaise: taxableBefore,
    billBasePaise: billBase,
    billDiscountPaise: billShown,
    netPaise: net,
    landPaise: untaxed,
  };
}

/** The bill discount actually given: percent of the base plus the flat amount, at most the base. */
export function billDiscountAmount(basePaise: number, bps?: number, paise?: number): number {
  const b = int(bps);
  const pct = b > 0 ? mulDivRound(basePaise, Math.min(b, 10000), 10000) : 0;
  return clamp(pct + Math.max(0, int(paise)), 0, Math.max(0, basePaise));
}

/**
 * Splits an amount over weights; leftover paise go to the largest remainders, earlier first.
 * Weights are proportions (10 paise over 1, 1, 1 is 4, 3, 3); callers pass amounts no larger
 * than what they spread over.
 */
export function spreadByLargestRemainder(weights: readonly number[], amount: number): number[] {
  const w = weights.map((x) => Math.max(0, int(x)));
  const total = sumSafe(w);
  const a = Math.max(0, int(amount));
  if (total === 0 || a === 0) return w.map(() => 0);
  // share_i = floor(a × w_i / total) and its remainder, exact: in doubles while a × total is
  // far below 2^53, else through BigInt (a remainder is below total, so it fits a double)
  let shares: number[];
  let rems: number[];
  if (a * total < 2 ** 52) {
    shares = w.map((x) => mulDivFloor(a, x, total));
    rems = w.map((x, i) => a * x - shares[i] * total);
  } else {
    const A = BigInt(a);
    const T = BigInt(total);
    shares = [];
    rems = [];
    for (const x of w) {
      const p = A * BigInt(x);
      shares.push(Number(p / T));
      rems.push(Number(p % T));
    }
  }
  let left = a - sumSafe(shares);
  if (left === 0) return shares;
  const order = w.map((_, i) => i);
  order.sort((i, j) => rems[j] - rems[i] || i - j);
  for (const i of order) {
    if (left === 0) break;
    shares[i] += 1;
    left -= 1;
  }
  return shares;
}

/**
 * The slab rate for a value per piece: the first slab whose limit holds the taxable value per
 * piece worked at that slab's own rate; the last slab's rate when none fits; null without slabs.
 */
export function slabRate(
  slabs: readonly GstRateSlab[] | null | undefined,
  pieceMillis: number,
  taxableAt: (rateBps: number) => number,
): number | null {
  if (!slabs || slabs.length === 0) return null;
  for (const s of slabs) {
    if (s.upToPaise === null || s.upToPaise === undefined) return s.rateBps;
    if (compareProducts(taxableAt(s.rateBps), 1000, s.upToPaise, int(pieceMillis)) <= 0) return s.rateBps;
  }
  return slabs[slabs.length - 1].rateBps;
}

/** Sets the slab rate a line takes before any bill discount. */
export function withValueSlabs(
  input: LineCalcInput,
  slabs: readonly GstRateSlab[] | null | undefined,
  unitFactorMillis = 1000,
  freeMillis = 0,
): LineCalcInput {
  if (!slabs || slabs.length === 0) return input;
  const pieceMillis = mulDivRound(int(input.qtyMillis) + int(freeMillis), int(unitFactorMillis), 1000);
  const rate = slabRate(slabs, pieceMillis, (r) => priceLineWith(input, input.evenTax === true, 0, r).taxablePaise);
  return { ...input, gstRateBps: rate ?? input.gstRateBps, gstRateSlabs: [...slabs], pieceMillis };
}

/** The rate a line takes once its share of the bill discount is taken off. */
export function rerateBySlabs(input: LineCalcInput, sharePaise: number, evenTax = input.evenTax === true): LineCalcInput {
  const slabs = input.gstRateSlabs;
  if (!slabs || slabs.length === 0) return input;
  const rate = slabRate(slabs, input.pieceMillis ?? input.qtyMillis, (r) =>
    priceLineWith(input, evenTax, sharePaise, r).taxablePaise,
  );
  return rate === null || rate === input.gstRateBps ? input : { ...input, gstRateBps: rate };
}

/** Adjustment to the nearest rupee, 50 paise up. */
export function roundToRupee(paise: number): number {
  const r = ((int(paise) % 100) + 100) % 100;
  if (r === 0) return 0;
  return r >= 50 ? 100 - r : -r;
}

/** Round-off of a bill: nothing under Rs 10. */
export function billRoundOff(paise: number): number {
  return Math.abs(paise) < 1000 ? 0 : roundToRupee(paise);
}

export function billTotals(
  rows: readonly LineMoney[],
  roundOn: boolean,
  tcs: TcsTerms | null | undefined,
  reverseCharge = false,
): BillTotals {
  const taxable = sumSafe(rows.map((r) => r.taxablePaise));
  const discount = sumSafe(rows.map((r) => r.discountPaise));
  const land = sumSafe(rows.map((r) => r.landPaise));
  const tax = sumSafe(rows.map((r) => r.taxPaise));
  const cess = sumSafe(rows.map((r) => r.cessPaise));
  const payable = safe(taxable + land + (reverseCharge ? 0 : tax + cess));
  const roundOff = roundOn ? billRoundOff(payable) : 0;
  const tcsPaise = tcs ? tcsForSection(payable + roundOff, tcs.rateBps, tcs.section, tcs.dayIso) : 0;
  return {
    subtotalPaise: taxable,
    discountPaise: discount,
    landPaise: land,
    taxPaise: tax,
    cessPaise: cess,
    roundOffPaise: roundOff,
    tcsPaise,
    totalPaise: safe(payable + roundOff + tcsPaise),
  };
}

/**
 * The subtotal a bill's summary shows above its discount row: the value before every discount,
 * untaxed parts of the lines included and pure-agent charges left to their own row, so that
 * subtotal − discount − untaxed + tax + cess + untaxed + pure-agent + round off + TCS is the total.
 */
export function subtotalBeforeDiscounts(p: Pick<PricedBill, 'items' | 'charges'>): number {
  return sumSafe([...p.items.map((m) => m.taxablePaise + m.discountPaise + m.landPaise),
    ...p.charges.map((m) => m.taxablePaise + m.discountPaise)]);
}

function priceCharge(c: BillCharge, evenTax: boolean): LineMoney {
  const amount = int(c.amountPaise);
  if (c.pureAgent === true) {
    return {
      grossPaise: 0, discountPaise: 0, taxablePaise: 0, taxPaise: 0, cessPaise: 0,
      totalPaise: amount, taxableBeforeBillPaise: 0, billBasePaise: 0, billDiscountPaise: 0,
      netPaise: 0, landPaise: amount,
    };
  }
  return priceLine({
    qtyMillis: 1000,
    unitPricePaise: amount,
    gstRateBps: int(c.gstRateBps),
    priceIncludesTax: false,
    evenTax,
  });
}

export function priceBill(
  lines: readonly LineCalcInput[],
  charges: readonly BillCharge[],
  discount: BillDiscount | null | undefined,
  roundOn: boolean,
  tcs: TcsTerms | null | undefined,
  evenTax = false,
  reverseCharge = false,
): PricedBill {
  const first = lines.map((l) => priceLineWith(l, evenTax, 0));
  const bases = first.map((m) => m.billBasePaise);
  const base = sumSafe(bases);
  const given = billDiscountAmount(base, discount?.bps, discount?.paise);
  let items = first;
  let rated: readonly LineCalcInput[] = lines;
  if (given > 0) {
    const shares = spreadByLargestRemainder(bases, given);
    rated = lines.map((l, i) =>
      shares[i] > 0 && l.gstRateSlabs?.length ? rerateBySlabs(l, shares[i], evenTax) : l,
    );
    items = rated.map((l, i) => priceLineWith(l, evenTax, shares[i]));
  }
  const chargeRows = charges.map((c) => priceCharge(c, evenTax));
  return {
    items,
    charges: chargeRows,
    billDiscountPaise: given,
    bill: billTotals([...items, ...chargeRows], roundOn, tcs, reverseCharge),
    rates: rated.map((l) => int(l.gstRateBps)),
    slabMoves: slabMovesOf(lines, rated),
  };
}

export function slabMovesOf(before: readonly LineCalcInput[], after: readonly LineCalcInput[]): SlabMove[] {
  const out: SlabMove[] = [];
  for (let i = 0; i < before.length && i < after.length; i++) {
    const from = int(before[i].gstRateBps);
    const to = int(after[i].gstRateBps);
    if (from !== to) out.push({ index: i, fromBps: from, toBps: to });
  }
  return out;
}

export function slabMovesKey(moves: readonly SlabMove[]): string {
  return moves.map((m) => `${m.index}:${m.fromBps}>${m.toBps}`).join(',');
}

function bpsPercent(bps: number): string {
  const whole = Math.trunc(bps / 100);
  const frac = Math.abs(bps % 100);
  if (frac === 0) return `${whole}%`;
  return `${bps < 0 && whole === 0 ? '-' : ''}${whole}.${String(frac).padStart(2, '0').replace(/0$/, '')}%`;
}

/** One note per slab move, naming the line's item (or "-"). */
export function slabMoveNotes(moves: readonly SlabMove[], names: readonly (string | null | undefined)[]): string[] {
  return moves.map((m) =>
    translateWith(
      'The discount on the whole bill moves {0} from {1} GST to {2} GST (the Rs 2,500 price line, CGST Act s.15(3)(a)). The rate is worked on the value after the discount.',
      names[m.index]?.trim() || '-',
      bpsPercent(m.fromBps),
      bpsPercent(m.toBps),
    ),
  );
}
