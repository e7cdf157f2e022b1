// The return form's own arithmetic: what a bill line sold, what an amount credited comes to in
// quantity, the checks on a typed amount and on quantities above what was billed, and the last day
// a credit note can still cut the bill's tax. Figures of the credit itself are the cloud's.
import { mulDivRound } from '../../billing/round';
import { parseQtyMillis, qtyText } from '../../billing/helpers';
import { toPaise } from '../../shell/format';
import { markText } from '../../i18n/translate';

export type BillLine = {
  id: string;
  productId?: string | null;
  serviceItemId?: string | null;
  isCharge?: boolean | null;
  name?: string | null;
  sourceName?: string | null;
  description?: string | null;
  hsnCode?: string | null;
  sacCode?: string | null;
  quantity?: string | null;
  freeQuantity?: string | null;
  unit?: string | null;
  unitFactor?: string | null;
  unitPricePaise?: number | null;
  gstRateBps?: number | null;
  taxPaise?: number | null;
  lineTotalPaise?: number | null;
  batchNo?: string | null;
  serialNumbers?: string[] | null;
  /** The jewellery details of an ornament's line (metal, purity, net weight). */
  tradeFields?: Record<string, unknown> | null;
};

/** The share part / whole of an amount in paise, halves up, the product formed exactly. */
export function shareOf(paise: number, part: number, whole: number): number {
  return whole > 0 ? mulDivRound(paise, part, whole) : 0;
}

/** What a line sold in thousandths: its quantity and its free quantity; null when unreadable. */
export function billedMillis(line: BillLine): number | null {
  const q = parseQtyMillis(line.quantity);
  if (q === null) return null;
  const free = parseQtyMillis(line.freeQuantity);
  return q + (free ?? 0);
}

/** The billed quantity as text; the quantity text itself when it does not read as a number. */
export function billedQuantity(line: BillLine): string {
  const m = billedMillis(line);
  return m === null ? String(line.quantity ?? '') : qtyText(m);
}

export const lineName = (l: BillLine): string => l.name || l.sourceName || l.description || '';

/** A line with a service item and no product that is not a charge. */
export function isServiceLine(l: BillLine): boolean {
  return Boolean(l.serviceItemId) && !l.productId && !l.isCharge;
}

/** Every line has a SAC code and no HSN, or an HSN of 99 and four digits. */
export function isServiceOnlyBill(lines: ReadonlyArray<BillLine>): boolean {
  return lines.length > 0 && lines.every((l) => (l.sacCode && !l.hsnCode) || /^99\d{4}$/.test(l.hsnCode ?? ''));
}

const amountPaise = (text: string): number | null => toPaise(text.replace(/[₹,\s]/g, ''));

/**
 * The quantity an amount credited on a service line stands for: billed × amount / line total, to
 * three decimals, at least 0.001 and at most the billed quantity; null when any of them is not above zero.
 */
export function quantityForAmount(line: BillLine, amountText: string): string | null {
  const amount = amountPaise(amountText);
  const total = line.lineTotalPaise ?? 0;
  const billed = billedMillis(line) ?? 0;
  if (amount === null || amount <= 0 || total <= 0 || billed <= 0) return null;
  return qtyText(Math.min(billed, Math.max(1, shareOf(billed, amount, total))));
}

/** What is wrong with an amount typed to credit on a line, or null. */
export function creditAmountProblem(text: string, lineTotalPaise: number): string | null {
  const amount = amountPaise(text);
  if (amount === null) return markText('Type the amount as a number, like 5460 or 5460.50');
  if (amount <= 0) return markText('The amount must be more than zero');
  if (amount > lineTotalPaise) return markText('You cannot credit more than the line holds');
  return null;
}

/** The amount typed, in paise, once it has no problem. */
export function creditAmountPaise(text: string, lineTotalPaise: number): number | null {
  return creditAmountProblem(text, lineTotalPaise) === null ? amountPaise(text) : null;
}

/** The names of the lines whose typed quantity is above what they billed. */
export function overBilledNames(lines: ReadonlyArray<BillLine>, typed: Readonly<Record<string, string>>): string[] {
  return lines.filter((l) => {
    const q = parseQtyMillis(typed[l.id]);
    const billed = billedMillis(l);
    return q !== null && billed !== null && q > billed;
  }).map(lineName);
}

/** The fiscal year of an ISO day, written YYYY-YY ("2025-05-10" → "2025-26"). */
export function fiscalYearOf(day: string): string {
  const y = Number(day.slice(0, 4));
  const start = Number(day.slice(5, 7)) >= 4 ? y : y - 1;
  return `${start}-${String((start + 1) % 100).padStart(2, '0')}`;
}

/**
 * The last day a credit note can still cut a bill's tax: 30 November after its fiscal year ends,
 * or the day the shop filed that year's annual return when earlier.
 */
export function taxCutDeadline(invoiceDate: string, annualReturnFiled?: Readonly<Record<string, unknown>> | null): string {
  const fy = fiscalYearOf(invoiceDate);
  const dflt = `${Number(fy.slice(0, 4)) + 1}-11-30`;
  const filed = annualReturnFiled?.[fy];
  return typeof filed === 'string' && /^\d{4}-\d{2}-\d{2}/.test(filed) && filed.slice(0, 10) < dflt ? filed.slice(0, 10) : dflt;
}

// ---- a jewellery return weighed as old gold ----

export type OldGoldMetal = 'GOLD' | 'SILVER' | 'PLATINUM';
const METALS: readonly OldGoldMetal[] = ['GOLD', 'SILVER', 'PLATINUM'];
/** Fineness numbers and karats that name the same gold. */
export const PURITY_KARATS: Readonly<Record<string, string>> = { 916: '22K', 750: '18K', 585: '14K' };
const samePurity = (p: string) => PURITY_KARATS[p] ?? p;

export type OldGoldWeighing =
  | { ok: true; metal: OldGoldMetal; purity: string; weightMg: number; weight: string }
  | { ok: false; problem: 'nothing' | 'mixed' | 'unweighable' };

/** Thousandths of a text with up to 6 whole digits and 3 decimals; null otherwise. */
function millisOf(text: unknown): number | null {
  const t = typeof text === 'number' ? String(text) : typeof text === 'string' ? text.trim() : '';
  const m = /^(\d{1,6})(?:\.(\d{0,3}))?$/.exec(t);
  return m ? Number(m[1]) * 1000 + Number((m[2] ?? '').padEnd(3, '0')) : null;
}

/**
 * The returned ornaments as one old-gold entry: every typed line needs its metal, purity and a
 * weight (the quantity itself for a line sold in grams, else net weight × quantity), and all must
 * be one metal of one purity.
 */
export function oldGoldFromReturn(lines: readonly BillLine[], typed: Readonly<Record<string, string>>): OldGoldWeighing {
  const picked = lines.map((l) => ({ l, q: millisOf(typed[l.id]) })).filter((x): x is { l: typeof x.l; q: number } => x.q !== null && x.q > 0);
  if (!picked.length) return { ok: false, problem: 'nothing' };
  let metal: OldGoldMetal | null = null; let purity = ''; let mg = 0;
  for (const { l, q } of picked) {
    const f = l.tradeFields ?? {};
    const m = String(f.metal ?? '').trim().toUpperCase() as OldGoldMetal;
    const p = String(f.purity ?? '').trim().toUpperCase();
    if (!METALS.includes(m) || !p) return { ok: false, problem: 'unweighable' };
    const net = millisOf(f.netWt);
    const gms = String(l.unit ?? '').trim().toUpperCase() === 'GMS';
    if (!gms && !(net && net > 0)) return { ok: false, problem: 'unweighable' };
    if (metal !== null && (m !== metal || samePurity(p) !== samePurity(purity))) return { ok: false, problem: 'mixed' };
    if (metal === null) { metal = m; purity = p; }
    mg += gms ? q : Math.floor((net! * q + 500) / 1000);
  }
  if (mg <= 0 || metal === null) return { ok: false, problem: 'unweighable' };
  return { ok: true, metal, purity, weightMg: mg, weight: (mg / 1000).toFixed(3) };
}
