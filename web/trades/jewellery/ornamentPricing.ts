// The price of an ornament from the day's metal rate, and the checks of a jewellery line. Pure:
// the bill editor, the counter, the item list, labels and the weight counter all call these.
// Money is integer paise, weights integer milligrams, percentages basis points (1% = 100).
import { markText } from '../../i18n/translate';

export type Fields = Readonly<Record<string, unknown>> | null | undefined;
export type Translate = (text: string) => string;

export const JEWEL_LINE_FIELDS = [
  'metal', 'purity', 'grossWt', 'stoneWt', 'netWt', 'makingMode', 'making', 'stoneValue', 'huid', 'wastage', 'makingDisc',
] as const;
export const JEWEL_PRICE_FIELDS = ['metalPaise', 'makingPaise', 'stonePaise', 'wastagePaise', 'makingDiscPaise'] as const;

export const MAX_RATE_PER_GRAM_PAISE = 5_000_000;
export const MAX_JEWEL_PERCENT_BPS = 10_000;
export const CASH_LIMIT_PAISE = 20_000_000;
const MAX_MG = 99_999_999;

export const PURITY_ALIASES: Readonly<Record<string, string>> = { 916: '22K', 750: '18K', 585: '14K', '22K': '916', '18K': '750', '14K': '585' };

export type MakingMode = 'PER_GRAM' | 'PERCENT' | 'FLAT';
const MODES: readonly string[] = ['PER_GRAM', 'PERCENT', 'FLAT'];

export interface BoardRate { metal: string; purity: string; ratePerGramPaise: number; rateDay: string }
export interface RateBoard {
  day: string;
  items: readonly BoardRate[];
  buyingItems?: readonly BoardRate[] | null;
  bullionItems?: readonly BoardRate[] | null;
}

export interface JewelPrice {
  netMg: number;
  ratePaise: number;
  metalPaise: number;
  makingPaise: number;
  stonePaise: number;
  wastagePaise: number;
  makingDiscPaise: number;
  unitPricePaise: number;
}

export type JewelPriceField = 'netWt' | 'making' | 'makingMode' | 'stoneValue' | 'wastage' | 'makingDisc';
export interface JewelPriceProblem { key: JewelPriceField; why: 'missing' | 'format' | 'tooBig' }

export type PricedJewelLine =
  | { ok: true; price: JewelPrice; metal: string; purity: string; byGram: boolean; rateDay: string | null }
  | { ok: false; why: 'noPurity' | 'noRate' | 'cannotPrice'; metal: string; purity: string; bad?: JewelPriceProblem | null };

const str = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
const key = (v: unknown): string => str(v).toUpperCase();
const isSet = (v: unknown): boolean => v !== null && v !== undefined && v !== '';
const validRate = (r: unknown): r is number => typeof r === 'number' && Number.isInteger(r) && r >= 1 && r <= MAX_RATE_PER_GRAM_PAISE;

/** a × b / d rounded half up, in exact integers (never through a fraction). */
export function mulDivRound(a: number, b: number, d: number): number {
  const p = BigInt(a) * BigInt(b);
  const dd = BigInt(d);
  let q = p / dd;
  let r = p - q * dd;
  // BigInt division truncates toward zero; bring the remainder into 0 ≤ r < d (d is positive).
  if (r < 0n) { q -= 1n; r += dd; }
  return Number(2n * r >= dd ? q + 1n : q);
}

/** Grams text (1-5 digits, up to 3 decimals) to milligrams; null when not in that form. */
export function parseGramsToMg(text: unknown): number | null {
  const m = /^(\d{1,5})(?:\.(\d{1,3}))?$/.exec(str(text));
  if (!m) return null;
  const mg = Number(m[1]) * 1000 + Number((m[2] ?? '').padEnd(3, '0'));
  return mg <= MAX_MG ? mg : null;
}

/** Rupees or a percentage (1-9 digits, up to 2 decimals) to hundredths; blank is 0; else null. */
export function rupeesOrZero(text: unknown): number | null {
  const t = str(text);
  if (!t) return 0;
  const m = /^(\d{1,9})(?:\.(\d{1,2}))?$/.exec(t);
  return m ? Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0')) : null;
}

/** The other spelling of a gold purity ("916" ⇄ "22K"); null for other metals or purities. */
export function purityAlias(metal: unknown, purity: unknown): string | null {
  if (key(metal) !== 'GOLD') return null;
  return PURITY_ALIASES[key(purity)] ?? null;
}

function boardEntry(entries: readonly BoardRate[] | null | undefined, metal: unknown, purity: unknown): BoardRate | null {
  if (!entries) return null;
  const m = key(metal);
  const p = key(purity);
  const find = (pp: string) => entries.find((e) => key(e.metal) === m && key(e.purity) === pp) ?? null;
  const direct = find(p);
  if (direct) return direct;
  const alias = purityAlias(m, p);
  return alias ? find(alias) : null;
}

/** The selling rate a gram of a metal and purity on the board (an alias of a gold purity counts). */
export function rateOnBoard(board: RateBoard | null | undefined, metal: unknown, purity: unknown): number | null {
  return boardEntry(board?.items, metal, purity)?.ratePerGramPaise ?? null;
}

function makingOf(mode: string, making: number, netMg: number, metalPaise: number): number | null {
  if (mode === 'PER_GRAM') return making <= MAX_RATE_PER_GRAM_PAISE ? mulDivRound(netMg, making, 1000) : null;
  if (mode === 'PERCENT') return making <= MAX_JEWEL_PERCENT_BPS ? mulDivRound(metalPaise, making, 10_000) : null;
  if (mode === 'FLAT') return making;
  return null;
}

/** Metal, making and stones of an ornament, without wastage and making discount; null when out of form. */
export function jewelBasePrice(fields: Fields): JewelPrice | null {
  const netMg = parseGramsToMg(fields?.netWt);
  if (netMg === null) return null;
  const ratePaise = fields?.ratePaise;
  if (!validRate(ratePaise)) return null;
  const metalPaise = mulDivRound(netMg, ratePaise, 1000);
  const making = rupeesOrZero(fields?.making);
  const stonePaise = rupeesOrZero(fields?.stoneValue);
  if (making === null || stonePaise === null) return null;
  const makingPaise = makingOf(key(fields?.makingMode) || 'FLAT', making, netMg, metalPaise);
  if (makingPaise === null) return null;
  return {
    netMg, ratePaise, metalPaise, makingPaise, stonePaise, wastagePaise: 0, makingDiscPaise: 0,
    unitPricePaise: metalPaise + makingPaise + stonePaise,
  };
}

/** The whole price of an ornament; each part rounded on its own before the sum. */
export function jewelLinePrice(fields: Fields): JewelPrice | null {
  const base = jewelBasePrice(fields);
  if (!base) return null;
  const wastage = rupeesOrZero(fields?.wastage);
  const disc = rupeesOrZero(fields?.makingDisc);
  if (wastage === null || disc === null || wastage > MAX_JEWEL_PERCENT_BPS || disc > MAX_JEWEL_PERCENT_BPS) return null;
  const wastagePaise = mulDivRound(base.metalPaise, wastage, 10_000);
  const makingDiscPaise = mulDivRound(base.makingPaise, disc, 10_000);
  return {
    ...base, wastagePaise, makingDiscPaise,
    unitPricePaise: base.metalPaise + wastagePaise + base.makingPaise - makingDiscPaise + base.stonePaise,
  };
}

function percentProblem(k: 'wastage' | 'makingDisc', v: unknown): JewelPriceProblem | null {
  const bps = rupeesOrZero(v);
  if (bps === null) return { key: k, why: 'format' };
  return bps > MAX_JEWEL_PERCENT_BPS ? { key: k, why: 'tooBig' } : null;
}

/** The first thing out of form among the pricing fields, or null. */
export function jewelPriceProblem(fields: Fields): JewelPriceProblem | null {
  if (!str(fields?.netWt)) return { key: 'netWt', why: 'missing' };
  if (parseGramsToMg(fields?.netWt) === null) return { key: 'netWt', why: 'format' };
  const making = rupeesOrZero(fields?.making);
  if (making === null) return { key: 'making', why: 'format' };
  const mode = key(fields?.makingMode) || 'FLAT';
  if (!MODES.includes(mode)) return { key: 'makingMode', why: 'format' };
  if (mode === 'PER_GRAM' && making > MAX_RATE_PER_GRAM_PAISE) return { key: 'making', why: 'tooBig' };
  if (mode === 'PERCENT' && making > MAX_JEWEL_PERCENT_BPS) return { key: 'making', why: 'tooBig' };
  if (rupeesOrZero(fields?.stoneValue) === null) return { key: 'stoneValue', why: 'format' };
  return percentProblem('wastage', fields?.wastage) ?? percentProblem('makingDisc', fields?.makingDisc);
}

const PROBLEM_TEXTS: Readonly<Record<string, string>> = {
  'netWt.missing': markText('The net weight is empty - type it in grams, like 10.250'),
  'netWt.format': markText('The net weight must be grams with up to 3 decimals, like 10.250'),
  'making.tooBig': markText('The making charge is too big (a percentage is at most 100)'),
  'making.format': markText('The making charge must be a number with up to 2 decimals'),
  makingMode: markText('Pick how the making charge is worked out (flat, per gram or percent)'),
  'wastage.tooBig': markText('The wastage is too big (a percentage is at most 100)'),
  'wastage.format': markText('The wastage must be a percentage with up to 2 decimals'),
  'makingDisc.tooBig': markText('The discount on making is too big (a percentage is at most 100)'),
  'makingDisc.format': markText('The discount on making must be a percentage with up to 2 decimals'),
  stoneValue: markText('The stone value must be rupees with up to 2 decimals'),
};

/** The translated message of a pricing problem. */
export function jewelProblemText(problem: JewelPriceProblem, t: Translate): string {
  const text = PROBLEM_TEXTS[`${problem.key}.${problem.why}`] ?? PROBLEM_TEXTS[problem.key];
  return t(text ?? PROBLEM_TEXTS['netWt.format']);
}

export const CANNOT_PRICE_TEXT = markText('Check the net weight, making charge and stone value');

/** A jewellery line is one whose metal is a non-empty string. */
export function isJewelLine(fields: Fields): boolean {
  return typeof fields?.metal === 'string' && fields.metal.trim() !== '';
}

/** The key of a held rate: metal, purity and rate joined by a vertical bar. */
export function heldRateKey(metal: unknown, purity: unknown, ratePaise: number): string {
  return `${key(metal)}|${key(purity)}|${ratePaise}`;
}

/**
 * The price of a bill line: its own field values where set, else the product's. Null when the
 * line has no metal (not an ornament).
 */
export function priceJewelLine(productFields: Fields, lineFields: Fields, unit: string | null | undefined,
  board: RateBoard | null | undefined, heldKeys?: ReadonlySet<string> | null): PricedJewelLine | null {
  const pick = (k: string): unknown => (isSet(lineFields?.[k]) ? lineFields?.[k] : productFields?.[k]);
  const metal = key(pick('metal'));
  if (!metal) return null;
  const purity = key(pick('purity'));
  if (!purity) return { ok: false, why: 'noPurity', metal, purity };
  const own = lineFields?.ratePaise;
  let rate: number | null = null;
  let rateDay: string | null = null;
  if (typeof own === 'number' && Number.isInteger(own) && heldKeys?.has(heldRateKey(metal, purity, own))) {
    rate = own;
  } else {
    const entry = boardEntry(board?.items, metal, purity);
    if (entry) { rate = entry.ratePerGramPaise; rateDay = entry.rateDay ?? null; }
  }
  if (rate === null) return { ok: false, why: 'noRate', metal, purity };
  const netSet = isSet(pick('netWt'));
  const byGram = key(unit) === 'GMS' && !netSet;
  const fields = {
    netWt: byGram ? '1' : pick('netWt'), ratePaise: rate, makingMode: pick('makingMode'), making: pick('making'),
    stoneValue: pick('stoneValue'), wastage: pick('wastage'), makingDisc: pick('makingDisc'),
  };
  const price = jewelLinePrice(fields);
  if (price) return { ok: true, price, metal, purity, byGram, rateDay };
  return { ok: false, why: 'cannotPrice', metal, purity, bad: jewelPriceProblem(fields) };
}

/** The unit price of an item from its own fields (item list, labels, counter tiles); null when it does not price. */
export function jewelUnitPrice(productFields: Fields, unit: string | null | undefined, board: RateBoard | null | undefined): number | null {
  const priced = priceJewelLine(productFields, null, unit, board, null);
  return priced?.ok ? priced.price.unitPricePaise : null;
}

const GRAM_FIELD_TEXTS = {
  grossWt: markText('The gross weight must be grams with up to 3 decimals, like 10.250'),
  stoneWt: markText('The stone weight must be grams with up to 3 decimals, like 10.250'),
  netWt: markText('The net weight must be grams with up to 3 decimals, like 10.250'),
} as const;

/** The first problem of an item's or line's jewellery fields, as its field and message; null when none or no metal. */
export function jewelFieldProblem(fields: Fields, t: Translate): { key: string; text: string } | null {
  if (!isJewelLine(fields)) return null;
  const huid = str(fields?.huid);
  if (huid && !/^[A-Za-z0-9]{6}$/.test(huid)) return { key: 'huid', text: t(markText('A HUID is 6 letters or digits.')) };
  const mg: Record<string, number | null> = {};
  for (const k of ['grossWt', 'stoneWt', 'netWt'] as const) {
    if (!str(fields?.[k])) { mg[k] = null; continue; }
    mg[k] = parseGramsToMg(fields?.[k]);
    if (mg[k] === null) return { key: k, text: t(GRAM_FIELD_TEXTS[k]) };
  }
  const { grossWt: gross, stoneWt: stone, netWt: net } = mg;
  if (net !== null && net <= 0) return { key: 'netWt', text: t(markText('The net weight must be more than zero')) };
  if (net !== null && gross !== null && net > gross) {
    return { key: 'netWt', text: t(markText('The net weight cannot be more than the gross weight')) };
  }
  if (net !== null && gross !== null && stone !== null && net !== gross - stone) {
    return { key: 'netWt', text: t(markText('The net weight must be the gross weight less the stone weight')) };
  }
  const problem = jewelPriceProblem({
    netWt: str(fields?.netWt) || '1', makingMode: fields?.makingMode, making: fields?.making,
    stoneValue: fields?.stoneValue, wastage: fields?.wastage,
  });
  if (problem && problem.key !== 'netWt') return { key: problem.key, text: jewelProblemText(problem, t) };
  return null;
}

export type HuidClash = 'twice' | 'many';

/** Lines whose HUID is on another line too ("twice") or on a quantity other than 1 ("many"). */
export function huidClashes(lines: readonly { key: string; huid?: unknown; qty?: unknown }[]): Map<string, HuidClash> {
  const count = new Map<string, number>();
  for (const l of lines) {
    const h = key(l.huid);
    if (h) count.set(h, (count.get(h) ?? 0) + 1);
  }
  const out = new Map<string, HuidClash>();
  for (const l of lines) {
    const h = key(l.huid);
    if (!h) continue;
    if ((count.get(h) ?? 0) > 1) out.set(l.key, 'twice');
    else if (Number(str(l.qty)) !== 1) out.set(l.key, 'many');
  }
  return out;
}

/** The held rates of an issued bill: each line's metal, purity and the rate it was issued at. */
export function heldRateKeys(lines: readonly { tradeFields?: Fields }[]): Set<string> {
  const out = new Set<string>();
  for (const l of lines) {
    const f = l.tradeFields;
    if (typeof f?.metal === 'string' && typeof f.purity === 'string' && typeof f.ratePaise === 'number' && Number.isInteger(f.ratePaise)) {
      out.add(heldRateKey(f.metal, f.purity, f.ratePaise));
    }
  }
  return out;
}

/** Old metal's worth: its weight at the rate, less the deduction; null when out of form. */
export function oldMetalValue(oldWt: unknown, ratePaise: unknown, deduct: unknown): { grossPaise: number; deductionPaise: number; valuePaise: number } | null {
  const oldMg = parseGramsToMg(oldWt);
  const bps = rupeesOrZero(deduct);
  if (oldMg === null || bps === null || bps > MAX_JEWEL_PERCENT_BPS || !validRate(ratePaise)) return null;
  const grossPaise = mulDivRound(oldMg, ratePaise, 1000);
  const deductionPaise = mulDivRound(grossPaise, bps, 10_000);
  return { grossPaise, deductionPaise, valuePaise: grossPaise - deductionPaise };
}

/** The old gold of a bill's header at the shop's buying rate (the selling rate when no buying rate is set). */
export function oldGoldValue(headerFields: Fields, board: RateBoard | null | undefined): { grossPaise: number; deductionPaise: number; valuePaise: number } | null {
  if (!str(headerFields?.oldWt)) return null;
  const metal = str(headerFields?.oldMetal) || 'GOLD';
  const purity = headerFields?.oldPurity;
  const buying = board?.buyingItems && board.buyingItems.length > 0 ? boardEntry(board.buyingItems, metal, purity) : null;
  const rate = buying?.ratePerGramPaise ?? rateOnBoard(board, metal, purity);
  return oldMetalValue(headerFields?.oldWt, rate, headerFields?.oldDeduct);
}

/** The jewellery line fields that are set, as strings. */
export function jewelFieldTexts(fields: Fields): Record<string, string> {
  const out: Record<string, string> = {};
  for (const k of JEWEL_LINE_FIELDS) {
    const v = fields?.[k];
    if (v !== null && v !== undefined && v !== '') out[k] = String(v);
  }
  return out;
}

/** A bill above ₹2,00,000 to a customer with neither PAN nor GSTIN needs another ID. */
export function needsCustomerId(totalPaise: number, pan: unknown, gstin: unknown): boolean {
  return totalPaise > CASH_LIMIT_PAISE && !str(pan) && !str(gstin);
}

/** Whether cash already taken on a bill plus the cash being added reaches ₹2,00,000. */
export function reachesCashLimit(taken: number, adding: number): boolean {
  return adding > 0 && taken + adding >= CASH_LIMIT_PAISE;
}

/** The fields a staff member may not change under the shop's lock preferences. */
export function staffLockedJewelFields(prefOn: (pref: string) => boolean, isStaff: boolean): Set<string> {
  const out = new Set<string>();
  if (!isStaff) return out;
  if (prefOn('staff.lockWeight')) for (const k of ['grossWt', 'stoneWt', 'netWt']) out.add(k);
  if (prefOn('staff.lockMaking')) for (const k of ['makingMode', 'making', 'wastage']) out.add(k);
  return out;
}

/** A staff member's making discount above the shop's cap (none set: no cap). */
export function overMakingDiscCap(capBps: number | null | undefined, makingDisc: unknown, isStaff: boolean): boolean {
  if (!isStaff || capBps === null || capBps === undefined) return false;
  const t = str(makingDisc);
  if (!t) return false;
  const m = /^(\d{1,3})(?:\.(\d{1,2}))?$/.exec(t);
  // Out of form is the field check's to report, not a cap breach.
  if (!m) return false;
  return Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0')) > capBps;
}

/** Roles that are not staff for the jewellery limits. */
export function isJewelStaff(role: string | null | undefined): boolean {
  return !['owner', 'admin', 'accountant'].includes(str(role).toLowerCase());
}

export interface JewelTagFields { tagNo: string; netWt?: string | null; grossWt?: string | null; stoneWt?: string | null; huid?: string | null }

/** A line after taking a tag's number, net weight and its gross, stone and HUID (removed when the tag has none). */
export function tagFieldsIntoLine(lineFields: Fields, tag: JewelTagFields): Record<string, unknown> {
  const out: Record<string, unknown> = { ...(lineFields ?? {}), tagNo: tag.tagNo, netWt: tag.netWt ?? '' };
  for (const k of ['grossWt', 'stoneWt', 'huid'] as const) {
    const v = tag[k];
    if (v === null || v === undefined || v === '') delete out[k];
    else out[k] = v;
  }
  return out;
}
