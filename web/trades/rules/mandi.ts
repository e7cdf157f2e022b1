// The mandi desk's checks: farm produce by HSN, lot weights, sale quantities against what is left
// of a lot, duplicate lots, lot totals, rate units and the quantity texts a farmer's slip shows.
// Quantities are integer thousandths of the lot's unit.
import { markText, translate, translateWith } from '../../i18n/translate';
import { thousandthsText } from './stays';
import type { TranslateWith } from './rounds';

export const MANDI_MAX_BAGS = 100_000;
export type MandiRateUnit = 'LOT' | 'KG' | 'KG20' | 'QTL' | 'BAG';
export interface MandiLot { id: string; status?: string | null; contactId?: string | null; productId?: string | null; bags?: number | null; netQty?: string | null; unit?: string | null }

const FARM_PREFIXES = ['5201', '5202', '5203', '5301', '5302', '5303', '2401', '1701'];

/** Chapters 1 to 14 and 23, and raw cotton, jute, tobacco and cane sugar; a code too short to tell counts as produce. */
export function isFarmProduceHsn(hsn: string | null | undefined): boolean {
  const d = (hsn ?? '').replace(/\D/g, '');
  if (d.length < 2) return true;
  const chapter = Number(d.slice(0, 2));
  return (chapter >= 1 && chapter <= 14) || chapter === 23 || FARM_PREFIXES.some((p) => d.startsWith(p));
}

const WEIGHT = /^(\d{1,8})(?:\.(\d{1,3}))?$/;

export function parseMandiWeight(text: string | null | undefined): number | null {
  const m = WEIGHT.exec((text ?? '').trim());
  return m ? Number(m[1]) * 1000 + Number((m[2] ?? '').padEnd(3, '0')) : null;
}

export const millisText = thousandthsText;

const millisOf = (text: string) => {
  const [w, f = ''] = text.trim().split('.');
  return Number(w) * 1000 + Number(f.padEnd(3, '0'));
};
const bagsValid = (bags: number | string) => {
  const t = String(bags).trim();
  return /^\d{1,6}$/.test(t) && Number(t) <= MANDI_MAX_BAGS;
};
const given = (v: unknown) => v !== null && v !== undefined && String(v).trim() !== '';

export function lotWeightProblem(net: string, gross?: string | null, bags?: number | string | null): string | null {
  // At most 8 whole digits, as a lot's weights are kept.
  if (parseMandiWeight(net) === null) return translate('Type the net weight (up to 3 places)');
  const n = millisOf(net);
  if (n === 0) return translate('The net weight must be more than 0');
  if (given(gross)) {
    if (parseMandiWeight(gross) === null) return translate('Type the gross weight (up to 3 places)');
    if (millisOf(gross!) < n) return translate('The gross weight cannot be less than the net weight');
  }
  if (given(bags) && !bagsValid(bags!)) return translate('Bags must be a whole number');
  return null;
}

const WESTERN = /^\d{1,3}(?:,\d{3})+(?:\.\d+)?$/;
const INDIAN = /^\d{1,2}(?:,\d{2})*,\d{3}(?:\.\d+)?$/;

/** Commas are dropped only from a well-grouped number, so "12,34" is never read as 1234. */
export function stripGrouping(text: string | null | undefined): string {
  const t = (text ?? '').trim();
  return t.includes(',') && (WESTERN.test(t) || INDIAN.test(t)) ? t.replace(/,/g, '') : t;
}

const NUMBER = /^(\d*)(?:\.(\d*))?$/;

export function quantityTextProblem(text: string | null | undefined, noun: string): string | null {
  const t = stripGrouping(text);
  const word = translate(noun);
  if (!t) return translateWith('Type the {0}', word);
  if (t.startsWith('-')) return translateWith('The {0} must be more than 0', word);
  const m = NUMBER.exec(t);
  if (m && /\d/.test(t)) {
    if ((m[2] ?? '').length >= 4) return translate('Use up to 3 places after the point');
    if (m[1].length > 8) return translateWith('The {0} can have at most 8 digits before the point', word);
    return null;
  }
  return translateWith('Type the {0} as a number, like 12.5', word);
}

const SOLD = markText('quantity sold');

export function saleQtyProblem(qty: string | null | undefined, leftMillis: number, bags?: number | string | null, bagsLeft?: number | null): string | null {
  const q = parseMandiWeight(stripGrouping(qty));
  if (q === null) return quantityTextProblem(qty, SOLD) ?? translateWith('Type the {0} as a number, like 12.5', translate(SOLD));
  if (q === 0) return translateWith('The {0} must be more than 0', translate(SOLD));
  if (q > leftMillis) return translateWith('Only {0} of this lot is left to sell', millisText(leftMillis));
  if (given(bags)) {
    if (!/^\d{1,9}$/.test(String(bags).trim())) return translate('Bags must be a whole number');
    if (typeof bagsLeft === 'number' && Number(String(bags).trim()) > bagsLeft) return translateWith('Only {0} bags of this lot are left', bagsLeft);
  }
  return null;
}

/** "007.50" is "7.5": the same number written one way, for comparing typed quantities. */
export function plainNumberText(text: string | null | undefined): string {
  const t = (text ?? '').trim();
  const m = /^(\d+)(?:\.(\d*))?$/.exec(t);
  if (!m) return t;
  const whole = m[1].replace(/^0+(?=\d)/, '');
  const frac = (m[2] ?? '').replace(/0+$/, '');
  return frac ? `${whole}.${frac}` : whole;
}

export function findDuplicateLot(lots: readonly MandiLot[], lot: Omit<MandiLot, 'id'>, ownId?: string | null): MandiLot | null {
  return lots.find((o) => o.id !== ownId && o.status !== 'CANCELLED' && o.contactId === lot.contactId
    && o.productId === lot.productId && (o.bags ?? 0) === (lot.bags ?? 0)
    && plainNumberText(o.netQty) === plainNumberText(lot.netQty)) ?? null;
}

export interface LotTotals { lots: number; bags: number; byUnit: { unit: string; netQty: string }[] }

/** Thousandths of a net quantity, reading at most three decimals; an unreadable one counts 0. */
const netMillis = (text: string | null | undefined): bigint => {
  const m = /^(\d+)(?:\.(\d*))?$/.exec((text ?? '').trim());
  return m ? BigInt(m[1]) * 1000n + BigInt((m[2] ?? '').slice(0, 3).padEnd(3, '0')) : 0n;
};

export function lotTotals(lots: readonly MandiLot[], includeCancelled = false): LotTotals {
  const kept = includeCancelled ? lots : lots.filter((l) => l.status !== 'CANCELLED');
  const units = new Map<string, bigint>();
  let bags = 0;
  for (const l of kept) {
    bags += Number.isFinite(l.bags) ? Number(l.bags) : 0;
    const unit = l.unit ?? '';
    units.set(unit, (units.get(unit) ?? 0n) + netMillis(l.netQty));
  }
  const text = (v: bigint) => `${v / 1000n}.${String(v % 1000n).padStart(3, '0')}`;
  return { lots: kept.length, bags, byUnit: [...units].map(([unit, v]) => ({ unit, netQty: text(v) })) };
}

function indianGroups(whole: string): string {
  if (whole.length <= 3) return whole;
  const head = whole.slice(0, -3), tail = whole.slice(-3);
  return `${head.replace(/\B(?=(\d{2})+$)/g, ',')},${tail}`;
}

/** 1234567.5 as "12,34,567.500": the whole part grouped the Indian way, decimals shown as three. */
export function indianQtyText(text: string | null | undefined): string {
  const t = (text ?? '').trim();
  const m = /^(\d+)(?:\.(\d*))?$/.exec(t);
  if (!m) return t;
  const whole = indianGroups(m[1].replace(/^0+(?=\d)/, ''));
  const frac = m[2] ?? '';
  return /[1-9]/.test(frac) ? `${whole}.${frac.slice(0, 3).padEnd(3, '0')}` : whole;
}

const WEIGHED = ['KGS', 'KG', 'QTL', 'TON', 'MTS'];

export function rateUnitsFor(lotUnit: string | null | undefined): MandiRateUnit[] {
  return WEIGHED.includes((lotUnit ?? '').trim().toUpperCase()) ? ['LOT', 'KG', 'KG20', 'QTL', 'BAG'] : ['LOT', 'BAG'];
}

const PER_UNIT = markText('Per {0}');
const UNIT_WORDS: Record<Exclude<MandiRateUnit, 'LOT'>, string> = {
  KG: markText('Per kg'), KG20: markText('Per 20 kg (mann)'), QTL: markText('Per quintal (100 kg)'), BAG: markText('Per bag'),
};

export function rateUnitLabel(rateUnit: MandiRateUnit | string | null | undefined, lotUnit: string, tw: TranslateWith = translateWith): string {
  if (rateUnit === 'LOT') return tw(PER_UNIT, lotUnit);
  return tw(UNIT_WORDS[rateUnit as keyof typeof UNIT_WORDS] ?? UNIT_WORDS.BAG);
}

export interface SaleRate { rateUnit?: MandiRateUnit | null; rateTypedPaise?: number | null; ratePaise: number; unit: string }

/** A rate called per quintal shows as called, with the exact rate per the lot's unit beneath it. */
export function rateText(sale: SaleRate, money: (paise: number) => string, tw: TranslateWith = translateWith): { main: string; sub: string | null } {
  if (sale.rateUnit && sale.rateUnit !== 'LOT' && typeof sale.rateTypedPaise === 'number') {
    return { main: `${money(sale.rateTypedPaise)} ${rateUnitLabel(sale.rateUnit, sale.unit, tw).toLowerCase()}`, sub: `${money(sale.ratePaise)} / ${sale.unit}` };
  }
  return { main: money(sale.ratePaise), sub: null };
}

/** Kilograms as quintals by moving the point two places, so nothing is rounded. */
export function kgToQuintalText(text: string | null | undefined): string {
  const t = (text ?? '').trim();
  const m = /^(\d+)(?:\.(\d*))?$/.exec(t);
  if (!m) return t;
  const digits = m[1].padStart(3, '0');
  return plainNumberText(`${digits.slice(0, -2)}.${digits.slice(-2)}${m[2] ?? ''}`);
}
