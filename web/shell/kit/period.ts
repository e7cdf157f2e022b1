// Reporting periods as local calendar dates; an empty range means "this month" to every screen.
import { fiscalYearOf } from '../format';
export type PeriodKind = 'month' | 'lastMonth' | 'last7' | 'last30' | 'fy' | 'custom';
export type DateRange = { from?: string; to?: string };

const pad = (n: number) => String(n).padStart(2, '0');

export function localDate(d: Date): string {
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

const DAY_TEXT = /^\d{4}-\d{2}-\d{2}$/;

export function periodRange(kind: PeriodKind | string, from: string | undefined, to: string | undefined, today: Date): DateRange {
  const y = today.getFullYear();
  const m = today.getMonth();
  const d = today.getDate();
  switch (kind) {
    case 'lastMonth':
      // Day 0 of this month is the last day of the previous one.
      return { from: localDate(new Date(y, m - 1, 1)), to: localDate(new Date(y, m, 0)) };
    case 'last7':
      return { from: localDate(new Date(y, m, d - 6)), to: localDate(today) };
    case 'last30':
      return { from: localDate(new Date(y, m, d - 29)), to: localDate(today) };
    case 'fy':
      return { from: localDate(new Date(m >= 3 ? y : y - 1, 3, 1)), to: localDate(today) };
    case 'custom':
      if (from && to && DAY_TEXT.test(from) && DAY_TEXT.test(to) && from <= to) return { from, to };
      return {};
    default:
      return {};
  }
}

export function rangeKey(r: DateRange): string {
  return `${r.from ?? ''}|${r.to ?? ''}`;
}

// ---- GST return periods ---------------------------------------------------------------------
// A period is written MMYYYY (a month) or QnYYYY (a quarter of the April financial year, the year
// being that of the quarter's first month). Calendar months are India's, whatever the computer's
// zone: between 00:00 and 05:30 India time on the 1st the UTC date is still in the last month.

export type GstFilingFrequency = 'MONTHLY' | 'QUARTERLY';
export type GstPeriod = { quarterly: boolean; startMonth: number; year: number; months: 1 | 3 };

const QUARTER_STARTS = [4, 7, 10, 1] as const;
const GST_MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'] as const;
const IST_MS = 330 * 60_000;

/**
 * Today in India as a local date at midnight, for the periods above: a shop's "this month" and
 * "today" are India's whatever the computer's zone (05:30 UTC lags India by a day).
 */
export function indiaToday(now: Date | number = Date.now()): Date {
  const d = new Date((typeof now === 'number' ? now : now.getTime()) + IST_MS);
  return new Date(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate());
}

export const GST_RETURN_LABELS = {
  GSTR1: 'GSTR-1', IFF: 'IFF', GSTR3B: 'GSTR-3B', PMT06: 'PMT-06', CMP08: 'CMP-08', GSTR4: 'GSTR-4', GSTR9: 'GSTR-9',
  ITC04: 'ITC-04 (job work)', TDS: 'TDS', TCS: 'TCS', TDS_RETURN: 'TDS return', TCS_RETURN: 'TCS return',
} as const;
export type GstReturnCode = keyof typeof GST_RETURN_LABELS;

/** States whose quarterly GSTR-3B falls due on the 22nd; the others on the 24th. */
export const DAY_22_STATES: ReadonlySet<string> = new Set(['22', '23', '24', '26', '27', '29', '30', '31', '32', '33', '34', '35', '36', '37']);

/** The India calendar month (1-12) and year of a moment. */
function indiaMonth(date: Date | number): { month: number; year: number } {
  const d = new Date((typeof date === 'number' ? date : date.getTime()) + IST_MS);
  return { month: d.getUTCMonth() + 1, year: d.getUTCFullYear() };
}

const quarterOf = (month: number) => (month >= 4 ? Math.floor((month - 4) / 3) + 1 : 4);
const monthCode = (month: number, year: number) => `${pad(month)}${year}`;
const quarterCode = (month: number, year: number) => `Q${quarterOf(month)}${year}`;
/** Month and year `back` months before the given month. */
function monthsBack(month: number, year: number, back: number): { month: number; year: number } {
  const n = year * 12 + (month - 1) - back;
  return { month: (n % 12) + 1, year: Math.floor(n / 12) };
}

export function parseGstPeriod(code: string): GstPeriod | null {
  if (typeof code !== 'string') return null;
  const m = /^(0[1-9]|1[0-2])(\d{4})$/.exec(code);
  if (m) return { quarterly: false, startMonth: Number(m[1]), year: Number(m[2]), months: 1 };
  const q = /^Q([1-4])(\d{4})$/.exec(code);
  if (q) return { quarterly: true, startMonth: QUARTER_STARTS[Number(q[1]) - 1], year: Number(q[2]), months: 3 };
  return null;
}

/** The period that holds the date's India business day. */
export function gstPeriodOf(date: Date | number, frequency: GstFilingFrequency = 'MONTHLY'): string {
  const { month, year } = indiaMonth(date);
  return frequency === 'QUARTERLY' ? quarterCode(month, year) : monthCode(month, year);
}

export function previousGstPeriod(date: Date | number, frequency: GstFilingFrequency = 'MONTHLY'): string {
  const { month, year } = indiaMonth(date);
  if (frequency !== 'QUARTERLY') {
    const p = monthsBack(month, year, 1);
    return monthCode(p.month, p.year);
  }
  const start = QUARTER_STARTS[quarterOf(month) - 1];
  const p = monthsBack(month, year, ((month - start + 12) % 12) + 1);
  return quarterCode(p.month, p.year);
}

/** The financial year's periods up to the date's own, newest first. */
export function gstPeriodsOfYear(date: Date | number, frequency: GstFilingFrequency = 'MONTHLY'): string[] {
  const fy = fiscalYearOf(date) ?? indiaMonth(date).year;
  const own = gstPeriodOf(date, frequency);
  const out: string[] = [];
  for (let s = 0; s < 12; s += frequency === 'QUARTERLY' ? 3 : 1) {
    const m = ((3 + s) % 12) + 1;
    const y = 3 + s >= 12 ? fy + 1 : fy;
    const code = frequency === 'QUARTERLY' ? quarterCode(m, y) : monthCode(m, y);
    out.push(code);
    if (code === own) break;
  }
  return out.reverse();
}

/** "Apr 2025", "Apr–Jun 2025"; a malformed code as it is. */
export function gstPeriodLabel(code: string): string {
  const p = parseGstPeriod(code);
  if (!p) return code;
  const first = GST_MONTHS[p.startMonth - 1];
  return p.quarterly ? `${first}–${GST_MONTHS[p.startMonth + 1]} ${p.year}` : `${first} ${p.year}`;
}

/** The due date (00:00 UTC of that calendar day); null for a malformed code. */
export function gstDueDate(returnType: GstReturnCode | string, code: string, stateCode?: string | null): Date | null {
  const p = parseGstPeriod(code);
  if (!p) return null;
  let day: number;
  if (returnType === 'GSTR1') day = p.quarterly ? 13 : 11;
  else if (!p.quarterly) day = 20;
  else day = !stateCode || DAY_22_STATES.has(stateCode) ? 22 : 24;
  // Month index of the month after the period's last month; Date.UTC rolls December into January.
  return new Date(Date.UTC(p.year, p.startMonth - 1 + p.months, day));
}

/** The period from its first India midnight to the last millisecond of its last India day, as ISO moments. */
export function gstPeriodRange(code: string): { from: string; to: string } | null {
  const p = parseGstPeriod(code);
  if (!p) return null;
  const from = Date.UTC(p.year, p.startMonth - 1, 1) - IST_MS;
  const to = Date.UTC(p.year, p.startMonth - 1 + p.months, 1) - IST_MS - 1;
  return { from: new Date(from).toISOString(), to: new Date(to).toISOString() };
}

/** Defaults of the compliance screens: the month and the quarter before today's India month. */
export function previousMonthPeriod(date: Date | number = Date.now()): string {
  return previousGstPeriod(date, 'MONTHLY');
}

export function previousQuarterPeriod(date: Date | number = Date.now()): string {
  const { month, year } = indiaMonth(date);
  const p = monthsBack(month, year, 3);
  return quarterCode(p.month, p.year);
}

export function lastFiscalYearCode(date: Date | number = Date.now()): string {
  return `FY${(fiscalYearOf(date) ?? indiaMonth(date).year) - 1}`;
}
