// The compliance desk's choices as pure functions: which tabs a shop sees, the periods the forms
// start at, and the days and months the stock-credit tab asks about. Days are India days.
import { markText } from '../../i18n/translate';
import { istDay } from '../../shell/format';
import { lastFiscalYearCode, parseGstPeriod, previousMonthPeriod, previousQuarterPeriod, type GstReturnCode } from '../../shell/kit/period';

export const COMPLIANCE_TAB_IDS = ['calendar', 'late', 'ims', 'annual', 'rcm', 'stock', 'file', 'tcs'] as const;
export type ComplianceTabId = (typeof COMPLIANCE_TAB_IDS)[number];

/** Who sees a tab: every shop, shops not on the composition scheme, or trades with the TCS panel. */
export type TabAudience = 'all' | 'notComposition' | 'tcsTrade';

export interface TabRow { id: ComplianceTabId; label: string; compositionLabel?: string; shownFor: TabAudience }

/** What every tab of the desk is given. */
export interface TabProps {
  onSignedOut: () => void;
  /** The shop is on the composition scheme. */
  composition: boolean;
  now?: () => number;
}

export interface ShopKind { composition: boolean; tcsTrade: boolean }

/** The tabs of the table a shop sees, in the table's order. */
export function visibleTabs<T extends TabRow>(table: readonly T[], shop: ShopKind): T[] {
  return table.filter((t) => t.shownFor === 'all' || (t.shownFor === 'notComposition' && !shop.composition) || (t.shownFor === 'tcsTrade' && shop.tcsTrade));
}

/** The tab that opens first: the route's when the shop sees it, else the calendar. */
export function openingTab(asked: string | undefined, shown: readonly TabRow[]): ComplianceTabId {
  const hit = shown.find((t) => t.id === asked);
  return hit ? hit.id : 'calendar';
}

export const tabLabel = (t: TabRow, composition: boolean): string => (composition && t.compositionLabel ? t.compositionLabel : t.label);

/** Period boxes take what is typed upper-cased and trimmed: q22026 becomes Q22026. */
export const periodTyped = (text: string): string => text.trim().toUpperCase();

/** The returns the late-fee calculator offers. */
export function lateFeeForms(composition: boolean): GstReturnCode[] {
  return composition ? ['CMP08', 'GSTR4'] : ['GSTR3B', 'GSTR1', 'GSTR9'];
}

/** The period a form starts at: the last quarter for CMP-08, the last year for the annual returns, else the last month. */
export function defaultPeriodFor(form: string, now: number): string {
  if (form === 'CMP08') return previousQuarterPeriod(now);
  if (form === 'GSTR9' || form === 'GSTR4') return lastFiscalYearCode(now);
  return previousMonthPeriod(now);
}

/** A year code of the annual returns: FY and the April's year. */
export const isYearCode = (code: string): boolean => /^FY\d{4}$/.test(code);

/** Whether a period code suits a form: a quarter for CMP-08, a year for the annual returns, else a month or a quarter. */
export function isPeriodFor(form: string, code: string): boolean {
  if (form === 'GSTR9' || form === 'GSTR4') return isYearCode(code);
  const p = parseGstPeriod(code);
  if (form === 'CMP08') return p?.quarterly === true;
  return p !== null;
}

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** The day n days after a day "YYYY-MM-DD" (n may be negative); null for text that is not a day. */
export function addDays(day: string, n: number): string | null {
  const m = DAY.exec(day);
  if (!m) return null;
  const t = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  const d = new Date(t);
  if (d.getUTCFullYear() !== Number(m[1]) || d.getUTCMonth() + 1 !== Number(m[2]) || d.getUTCDate() !== Number(m[3])) return null;
  return new Date(t + n * 86_400_000).toISOString().slice(0, 10);
}

/** The calendar's days: today and 90 days ahead. */
export function calendarRange(now: number): { from: string; to: string } {
  const from = istDay(now);
  return { from, to: addDays(from, 90)! };
}

/** A month "YYYY-MM" as its first and last day; null when it is not a month 01 to 12. */
export function monthRange(month: string): { from: string; to: string } | null {
  const m = /^(\d{4})-(0[1-9]|1[0-2])$/.exec(month);
  if (!m) return null;
  const y = Number(m[1]); const mo = Number(m[2]);
  const last = new Date(Date.UTC(y, mo, 0)).getUTCDate();
  return { from: `${m[1]}-${m[2]}-01`, to: `${m[1]}-${m[2]}-${String(last).padStart(2, '0')}` };
}

/** This India month and the one before it, "YYYY-MM": the lost-stock card's limit and default. */
export function lossMonths(now: number): { current: string; previous: string } {
  const today = istDay(now);
  const y = Number(today.slice(0, 4)); const m = Number(today.slice(5, 7));
  const py = m === 1 ? y - 1 : y; const pm = m === 1 ? 12 : m - 1;
  return { current: today.slice(0, 7), previous: `${py}-${String(pm).padStart(2, '0')}` };
}

export const COMPOSITION_RATES = [100, 500, 600] as const;

export const LOSS_REASONS: Readonly<Record<string, string>> = {
  DAMAGED: markText('Damaged'), EXPIRED: markText('Expired'), THEFT: markText('Theft / missing'), WASTAGE: markText('Wastage'),
  OWN_USE: markText('Own use'), SAMPLE: markText('Free sample'), OTHER: markText('Other'),
};
