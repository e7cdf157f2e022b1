// Income-tax deducted at source inside a payment form: the sections this edition knows, which a
// payer may use, the base the TDS is worked on and the rules a choice can break. The TDS amount
// itself is always the cloud's quote.
import { markText, translate, translateWith } from '../i18n/translate';
import { toBps } from '../shell/format';
import { currentBusinessId } from '../cloud/session';
import type { RuleCode } from '../billing/warnings';

export interface TdsSection {
  code: string;
  label: string;
  rateBps: number;
  small: boolean;
  tan: boolean;
  due: 'seventh' | 'thirty';
  ref1961: string;
  ref2025: string;
  hint: string;
}

const row = (code: string, label: string, rateBps: number, small: boolean, tan: boolean, due: TdsSection['due'], ref1961: string, ref2025: string, hint: string): TdsSection =>
  ({ code, label, rateBps, small, tan, due, ref1961, ref2025, hint });

export const TDS_SECTIONS: readonly TdsSection[] = Object.freeze([
  row('194C', markText('Contractor'), 200, false, true, 'seventh', '194C', 's.393(1) Table Sl. 6(i)',
    markText('Above ₹30,000 a bill or ₹1 lakh in the year. 1% to a person or HUF, 2% to others.')),
  row('194J', markText('Professional or technical fees'), 1000, false, true, 'seventh', '194J', 's.393(1) Table Sl. 6(iii)',
    markText('Above ₹50,000 in the year. 10% professional, 2% technical or call centre.')),
  row('194H', markText('Commission'), 200, false, true, 'seventh', '194H', 's.393(1) Table Sl. 1(ii)', markText('Above ₹20,000 in the year. 2%.')),
  row('194I', markText('Rent'), 1000, false, true, 'seventh', '194-I', 's.393(1) Table Sl. 2(ii)',
    markText('Above ₹50,000 a month. 10% land, building or furniture, 2% machinery.')),
  row('194-IB', markText('Rent (person or HUF)'), 200, true, false, 'thirty', '194-IB', 's.393(1) Table Sl. 2(i)',
    markText('Rent above ₹50,000 a month, paid by a person or HUF not under tax audit. 2%.')),
  row('194M', markText('Contract, fees or commission (person or HUF)'), 200, true, false, 'thirty', '194M', 's.393(1) Table Sl. 6(ii)',
    markText('Above ₹50 lakh in the year to one person, paid by a person or HUF not under tax audit. 2%.')),
  row('194T', markText('Pay to a partner of your firm'), 1000, false, true, 'seventh', '194T', 's.393(3) Table Sl. 7',
    markText('Salary, interest, commission or bonus to a partner above ₹20,000 in the year. 10%. From 1 April 2025.')),
  row('194A', markText('Interest'), 1000, false, true, 'seventh', '194A', 's.393(1) Table Sl. 5',
    markText('Interest other than on securities. 10%. The limit depends on who is paid, ask your CA.')),
  row('194Q', markText('Purchase of goods'), 10, false, true, 'seventh', '194Q', '',
    markText('Goods bought from one seller above ₹50 lakh in the year, when your turnover was above ₹10 crore. 0.1%.')),
  row('194-O', markText('E-commerce'), 10, false, true, 'seventh', '194-O', '', markText('Paid through your e-commerce platform. 0.1%.')),
]);

/** Basis points as a plain percent text: 200 → "2", 10 → "0.1". */
export function percentOfBps(bps: number): string {
  return String(bps / 100);
}

export const TDS_SECTION_OPTIONS = Object.freeze(TDS_SECTIONS.map((s) => ({ code: s.code, label: s.label, rate: percentOfBps(s.rateBps), hint: s.hint })));

export type TdsPayerType = 'small' | 'other';
export const TDS_PAYER_LABELS: Record<TdsPayerType, string> = {
  small: markText('A person or HUF, not under tax audit'),
  other: markText('A firm, a company, or a person under tax audit'),
};

export const TDS_GST_RATE_CHOICES: readonly number[] = Object.freeze([1800, 500, 4000, 300]);

export const tdsSectionsFor = (payer: TdsPayerType): TdsSection[] => TDS_SECTIONS.filter((s) => s.small === (payer === 'small'));
export const otherTdsSections = (payer: TdsPayerType): TdsSection[] => TDS_SECTIONS.filter((s) => s.small !== (payer === 'small'));

export const normaliseSectionCode = (code: string): string => code.toUpperCase().replace(/[^0-9A-Z]/g, '');

export function tdsSectionByCode(code: string | null | undefined): TdsSection | null {
  const n = normaliseSectionCode(code ?? '');
  return TDS_SECTIONS.find((s) => normaliseSectionCode(s.code) === n) ?? null;
}

export function sectionNotForPayer(payer: TdsPayerType, code: string): boolean {
  const s = tdsSectionByCode(code);
  return !!s && payer === 'small' && !s.small;
}

export function tdsSectionNotes(code: string): string[] {
  const s = tdsSectionByCode(code);
  if (!s) return [];
  return [
    s.tan ? translate('Needs a TAN.') : translate('No TAN needed. Your PAN is enough.'),
    s.due === 'seventh' ? translate('Pay by the 7th of the next month (30 April for March).')
      : translate('Pay within 30 days of the month end with Form 141 (earlier Form 26QC or 26QD).'),
    `1961: s.${s.ref1961} · 2025: ${s.ref2025 || translate('ask your CA')}`,
  ];
}

export interface TdsBillFigures {
  taxablePaise: number;
  totalPaise: number;
}
export type TdsBaseKind = { kind: 'ask' } | { kind: 'whole' } | { kind: 'bill'; billTaxablePaise: number; billTotalPaise: number };

const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
export const salesBillTdsBase = (b: { totalPaise?: unknown; totalTaxPaise?: unknown }): TdsBillFigures =>
  ({ taxablePaise: num(b.totalPaise) - num(b.totalTaxPaise), totalPaise: num(b.totalPaise) });
export const purchaseBillTdsBase = (b: { totalPaise?: unknown; inputGstPaise?: unknown }): TdsBillFigures =>
  ({ taxablePaise: num(b.totalPaise) - num(b.inputGstPaise), totalPaise: num(b.totalPaise) });

export function tdsBaseFromBills(bills: readonly TdsBillFigures[] | null | undefined, billsOfSupplyOnly: boolean): TdsBaseKind {
  if (billsOfSupplyOnly) return { kind: 'whole' };
  const kept = (bills ?? []).filter((b) => b.totalPaise > 0);
  if (!kept.length) return { kind: 'ask' };
  let taxable = 0;
  let total = 0;
  for (const b of kept) {
    taxable += Math.min(Math.max(b.taxablePaise, 0), b.totalPaise);
    total += b.totalPaise;
  }
  return taxable < total ? { kind: 'bill', billTaxablePaise: taxable, billTotalPaise: total } : { kind: 'whole' };
}

export function tdsBaseRuleBroken(base: TdsBaseKind, choice: 'whole' | 'without_gst'): RuleCode | null {
  if (base.kind === 'bill' && choice === 'whole') return 'TDS_BASE_WITH_GST';
  if (base.kind === 'whole' && choice === 'without_gst') return 'TDS_BASE_WHOLE';
  return null;
}

/** "0,75" → 75, ".5" → 50, "2." → 200. */
export function tdsRateFromInput(text: string): number | null {
  let t = text.trim().replace(',', '.');
  if (t.startsWith('.')) t = '0' + t;
  if (t.endsWith('.')) t = t.slice(0, -1);
  return t ? toBps(t) : null;
}

export interface TdsWarning {
  code: string;
  section?: string | null;
  usual?: string | number | null;
}

export function tdsWarningText(w: TdsWarning): string | null {
  switch (w.code) {
    case 'RATE_UNUSUAL': return translateWith('The usual rate for {0} is {1}. Check the rate with your CA.', w.section ?? '', w.usual ?? '');
    case 'SMALL_194C': return translate('Under 194C, TDS starts when one payment is above ₹30,000 or the year adds up to above ₹1 lakh. Check before you cut TDS on a smaller payment.');
    case 'NOT_WHOLE_RUPEE': return translate('TDS is rounded to the nearest rupee. Check the amount you typed.');
    case 'MORE_THAN_BASE': return translate('The TDS is more than the amount it is worked on. Check it.');
    default: return null;
  }
}

const PAYER_KEY = 'vq.tds.payer.';

export function tdsPayerType(shop: string | null = currentBusinessId()): TdsPayerType {
  try {
    return localStorage.getItem(PAYER_KEY + (shop ?? '')) === 'small' ? 'small' : 'other';
  } catch {
    return 'other';
  }
}

export function saveTdsPayerType(type: TdsPayerType, shop: string | null = currentBusinessId()): void {
  try { localStorage.setItem(PAYER_KEY + (shop ?? ''), type); } catch { /* the open panel keeps the choice */ }
}

export interface TdsPart {
  tdsPaise: number;
  tdsSection: string;
  tdsRateBps?: number;
  tdsBasePaise?: number;
  tdsDeclaration?: '194C6';
  tdsDeclarationPan?: string;
  tdsOverrideCode?: RuleCode;
  tdsOverrideReason?: string;
}

export interface TdsQuote {
  tdsPaise: number;
  basePaise: number;
  netPaise: number;
  typed?: boolean;
  warnings?: TdsWarning[];
}
