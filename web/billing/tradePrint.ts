// Trade fields as printed lines: the shop's licence lines, the header fields a bill prints, the
// per-line texts (jewellery, other printed fields, tiles coverage) and the old gold taken in.
// Labels of trade fields print in English, as on the cloud's documents; everything else is ours.
import { markText, translate, translateWith } from '../i18n/translate';
import { fullTradeProfile } from '../trades/tradeProfile';
import { fieldOnDoc, tradeField } from '../trades/fieldSchema';
import type { FieldLevel, TradeFieldDef } from '../trades/fieldTypes';
import type { TradeProfile } from '../trades/profileTypes';
import type { TradeCode } from '../trades/trades';
import { jewelLinePrice, rupeesOrZero } from '../trades/jewellery/ornamentPricing';

/** The part of a trade context the printed fields need. */
export interface PrintTradeContext {
  readonly trade: TradeCode | null;
  readonly profile: TradeProfile;
}

export type DateFormatter = (day: string) => string;
export type MoneyFormatter = (paise: number) => string;
export type ContactName = (id: string) => string | null | undefined;
export type Fields = Readonly<Record<string, unknown>> | null | undefined;

export interface PrintPair {
  label: string;
  value: string;
}

/** What the tiles coverage line needs of the bill line. */
export interface LineCoverage {
  quantity?: string | number | null;
  unit?: string | null;
  rate?: number | null;
  money: MoneyFormatter;
}

// ---- licence lines ------------------------------------------------------------------------------

/**
 * The business fields that hold a licence or registration number, with their printed label, in
 * print order. The GSTIN is not here: the receipt prints it on its own line.
 */
export const LICENCE_FIELDS: readonly (readonly [field: string, label: string])[] = [
  ['fssaiNo', markText('FSSAI Lic. No.')],
  ['drugLicenceNo', markText('Drug Lic. No.')],
  ['fertiliserLicenceNo', markText('Fertiliser Lic. No.')],
  ['pesticideLicenceNo', markText('Pesticide Lic. No.')],
  ['seedLicenceNo', markText('Seed Lic. No.')],
  ['bisLicenceNo', markText('BIS Lic. No.')],
  ['apmcLicenceNo', markText('APMC Lic. No.')],
  ['contractorLicenceNo', markText('Contractor Lic. No.')],
  ['garageLicenceNo', markText('Garage Lic. No.')],
  ['dealerLicenceNo', markText('Trade Certificate No.')],
  ['udyamNumber', markText('Udyam Reg. No.')],
];

/** [label, value] of each licence number the shop has filled in. */
export function licenceLines(business: object | null | undefined): Array<[string, string]> {
  if (!business) return [];
  const rec = business as Record<string, unknown>;
  const out: Array<[string, string]> = [];
  for (const [field, label] of LICENCE_FIELDS) {
    const v = rec[field];
    const text = typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '';
    if (text) out.push([translate(label), text]);
  }
  return out;
}

// ---- single values ------------------------------------------------------------------------------

const str = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');

/** "2026-12-15" → "15/12/2026"; any other text comes back as it is. */
export function dayMonthYear(day: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(day);
  return m ? `${m[3]}/${m[2]}/${m[1]}` : day;
}

/** The printed text of one field's value; empty when there is nothing to print. */
export function fieldValueText(def: TradeFieldDef, value: unknown, date: DateFormatter, contactName?: ContactName): string {
  if (value === null || value === undefined) return '';
  switch (def.type) {
    case 'bool':
      return value === true ? translate('Yes') : '';
    case 'select': {
      const v = str(value);
      const hit = def.options?.find(([o]) => o === v);
      return hit ? hit[1][0] : v;
    }
    case 'date': {
      const v = str(value);
      return v ? date(v) : '';
    }
    case 'contact': {
      const v = str(value);
      // An id is no use on paper: without a name the field is left out.
      return v ? str(contactName?.(v)) : '';
    }
    case 'items':
    case 'list':
      return Array.isArray(value) ? value.map(str).filter(Boolean).join(', ') : str(value);
    default:
      return str(value);
  }
}

// ---- header -------------------------------------------------------------------------------------

/**
 * The fields of a level the trade can carry: the context's own first, then those of the trade's
 * other sections, so a bill saved before a section was switched off still prints what it holds.
 */
function fieldsFor(ctx: PrintTradeContext, level: FieldLevel, kind: string): TradeFieldDef[] {
  const keys = [...(ctx.profile[level] ?? [])] as string[];
  for (const k of fullTradeProfile(ctx.trade)[level] ?? []) if (!keys.includes(k)) keys.push(k);
  const out: TradeFieldDef[] = [];
  for (const k of keys) {
    const def = tradeField(level, k);
    if (def && fieldOnDoc(def, kind)) out.push(def);
  }
  return out;
}

/** {label in English, value} of each printed header field that is set, old gold left out. */
export function headerFieldPrintLines(ctx: PrintTradeContext, values: Fields, record: object | null | undefined,
  date: DateFormatter, contactName?: ContactName, kind = 'invoice'): PrintPair[] {
  const rec = (record ?? {}) as Record<string, unknown>;
  const out: PrintPair[] = [];
  for (const def of fieldsFor(ctx, 'header', kind)) {
    if (!def.print || def.group === 'oldGold') continue;
    const raw = def.store?.startsWith('column:') ? rec[def.store.slice('column:'.length)] : values?.[def.key];
    const value = fieldValueText(def, raw, date, contactName);
    if (value) out.push({ label: def.label[0], value });
  }
  return out;
}

function metalName(metal: string): string {
  switch (metal.toUpperCase()) {
    case 'GOLD': return translate('Gold');
    case 'SILVER': return translate('Silver');
    case 'PLATINUM': return translate('Platinum');
    default: return metal;
  }
}

/** "Old gold taken": metal and purity, the weight in g and, with a deduction, "less" it in percent. */
export function oldGoldText(values: Fields): PrintPair | null {
  const wt = str(values?.oldWt);
  if (!wt) return null;
  const metal = metalName(str(values?.oldMetal) || 'GOLD');
  const purity = str(values?.oldPurity);
  const parts = [[metal, purity].filter(Boolean).join(' '), `${wt} g`];
  const deduct = str(values?.oldDeduct);
  if (deduct && Number(deduct) !== 0) parts.push(translateWith('less {0}%', deduct));
  return { label: translate('Old gold taken'), value: parts.join(', ') };
}

/** The header pairs a bill prints: its printed trade fields, then the old gold taken in. */
export function headerFieldPrintPairs(ctx: PrintTradeContext, values: Fields, record: object | null | undefined,
  date: DateFormatter, contactName?: ContactName, kind = 'invoice'): PrintPair[] {
  const out = headerFieldPrintLines(ctx, values, record, date, contactName, kind);
  const gold = oldGoldText(values);
  if (gold) out.push(gold);
  return out;
}

// ---- jewellery ----------------------------------------------------------------------------------

/** "Gold 22K · Gross 10.5 g · Stones 0.5 g · Net 10 g · HUID AB12CD"; null when no metal is set. */
export function jewelLineText(values: Fields): string | null {
  const metal = str(values?.metal);
  if (!metal) return null;
  const parts = [[metalName(metal), str(values?.purity)].filter(Boolean).join(' ')];
  const gross = str(values?.grossWt);
  const stones = str(values?.stoneWt);
  const net = str(values?.netWt);
  if (gross) parts.push(translateWith('Gross {0} g', gross));
  if (stones) parts.push(translateWith('Stones {0} g', stones));
  if (net) parts.push(translateWith('Net {0} g', net));
  const huid = str(values?.huid);
  if (huid) parts.push(`HUID ${huid}`);
  return parts.join(' · ');
}

const paise = (v: unknown): number | null => (typeof v === 'number' && Number.isSafeInteger(v) ? v : null);

/** The price breakdown of a jewellery line from the amounts it carries; null when none is set. */
export function jewelPriceText(values: Fields, money: MoneyFormatter): string | null {
  const parts: string[] = [];
  const rate = paise(values?.ratePaise);
  const metal = paise(values?.metalPaise);
  const wastage = paise(values?.wastagePaise);
  const making = paise(values?.makingPaise);
  const disc = paise(values?.makingDiscPaise);
  const stones = paise(values?.stonePaise);
  if (rate !== null) parts.push(translateWith('Rate {0}/g', money(rate)));
  if (metal !== null) parts.push(translateWith('Metal {0}', money(metal)));
  if (wastage !== null && wastage > 0) {
    const pct = str(values?.wastage);
    parts.push(pct ? translateWith('Wastage ({0}%) {1}', pct, money(wastage)) : translateWith('Wastage {0}', money(wastage)));
  }
  if (making !== null && making > 0) {
    const mode = str(values?.makingMode).toUpperCase();
    const m = str(values?.making);
    const perGram = mode === 'PER_GRAM' ? rupeesOrZero(m) : null;
    let how = '';
    if (mode === 'PERCENT' && m) how = `${m}%`;
    else if (perGram !== null && perGram > 0) how = `${money(perGram)}/g`;
    parts.push(how ? translateWith('Making ({0}) {1}', how, money(making)) : translateWith('Making {0}', money(making)));
  }
  if (disc !== null && disc > 0) {
    const pct = str(values?.makingDisc);
    parts.push(pct
      ? translateWith('Less making discount ({0}%) {1}', pct, money(disc))
      : translateWith('Less making discount {0}', money(disc)));
  }
  if (stones !== null && stones > 0) parts.push(translateWith('Stones {0}', money(stones)));
  return parts.length > 0 ? parts.join(' · ') : null;
}

export interface JewelPriceParts {
  ratePaise: number;
  metalPaise: number;
  wastagePaise: number;
  makingPaise: number;
  makingDiscPaise: number;
  stonePaise: number;
  unitPricePaise: number;
}

/**
 * The metal-rate price of a jewellery line at the rate it carries (the rate it was sold at), or
 * null when its fields do not price. A line sold by the gram without a net weight is priced for
 * one gram.
 */
export function metalRatePrice(values: Fields, unit?: string | null): JewelPriceParts | null {
  if (!str(values?.metal)) return null;
  const netWt = str(values?.netWt) || (str(unit).toUpperCase() === 'GMS' ? '1' : '');
  const price = jewelLinePrice({ ...values, netWt });
  if (!price) return null;
  const { netMg: _netMg, ...parts } = price;
  return parts;
}

/**
 * The breakdown of a jewellery line while its price is still the metal-rate price; a price
 * changed by hand prints no breakdown, since its parts would no longer add up to it.
 */
export function jewelBreakdownText(values: Fields, unit: string | null | undefined, unitPricePaise: number | null | undefined,
  money: MoneyFormatter): string | null {
  const price = metalRatePrice(values, unit);
  if (!price || price.unitPricePaise !== unitPricePaise) return null;
  return jewelPriceText({ ...values, ...price }, money);
}

// ---- tiles coverage -----------------------------------------------------------------------------

export const AREA_UNITS: readonly string[] = ['SQF', 'SQM', 'MTR', 'ROLL', 'BAG', 'BDL', 'KGS', 'TON', 'LTR'];

const num2 = (x: number): string => String(Math.round(x * 100) / 100);

/** "3 boxes x 15.5 sq ft = 46.5 sq ft @ ₹40.00 / sq ft" under a line sold by the box. */
export function areaLineText(quantity: unknown, unit: string | null | undefined, perBox: unknown, rate: number | null | undefined,
  money: MoneyFormatter): string | null {
  const q = Number(str(quantity));
  const s = Number(str(perBox));
  if (!Number.isFinite(q) || q <= 0 || !Number.isFinite(s) || s <= 0) return null;
  const u = str(unit).toUpperCase();
  if (AREA_UNITS.includes(u)) return null;
  const total = num2(q * s);
  let text: string;
  if (u === '' || u === 'BOX' || u === 'PCS' || u === 'NOS') {
    text = q === 1
      ? translateWith('{0} box x {1} sq ft = {2} sq ft', num2(q), num2(s), total)
      : translateWith('{0} boxes x {1} sq ft = {2} sq ft', num2(q), num2(s), total);
  } else {
    text = translateWith('{0} {1} x {2} sq ft = {3} sq ft', num2(q), u.toLowerCase(), num2(s), total);
  }
  if (typeof rate === 'number' && Number.isSafeInteger(rate) && rate > 0) {
    const milli = Math.round(s * 1000);
    const perSqft = Math.floor((rate * 2000 + milli) / (2 * milli));
    text += ` ${translateWith('@ {0} / sq ft', money(perSqft))}`;
  }
  return text;
}

// ---- line ---------------------------------------------------------------------------------------

/**
 * The printed lines of a bill line's trade fields: the jewellery text first, then each printed
 * field (jewellery ones aside) as its English label and value, then the tiles coverage.
 */
export function lineFieldPrintLines(ctx: PrintTradeContext, values: Fields, date: DateFormatter, kind = 'invoice',
  coverage?: LineCoverage): string[] {
  if (!values) return [];
  const out: string[] = [];
  const jewel = jewelLineText(values);
  if (jewel) out.push(jewel);
  for (const def of fieldsFor(ctx, 'line', kind)) {
    if (!def.print || def.group === 'jewel') continue;
    const value = fieldValueText(def, values[def.key], date);
    if (value) out.push(`${def.label[0]} ${value}`);
  }
  if (coverage && str(values.coverSqft)) {
    const area = areaLineText(coverage.quantity, coverage.unit, values.coverSqft, coverage.rate, coverage.money);
    if (area) out.push(area);
  }
  return out;
}
