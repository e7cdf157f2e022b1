// Money, numbers and dates as people read them. Money is integer paise, rates basis points,
// quantities decimal texts; every calendar date is India time whatever the computer's zone.
// The symbol, the financial year's first month and the zone offset come from the country
// profile; amounts are written with integer arithmetic and Indian grouping, exact to the paisa.
import { currentCountry } from '../cloud/country';
import { getLang, type LangCode } from '../i18n/translate';

export const IST_OFFSET_MS = 19_800_000;
const DAY_MS = 86_400_000;

export type Moment = number | string | Date | null | undefined;

export interface IstParts {
  year: number;
  /** 0-11 */
  month: number;
  /** 1-31 */
  day: number;
  hour: number;
  minute: number;
  /** Whole days since 1 January 1970 in India time. */
  dayNumber: number;
}

export const MONTHS: Readonly<Record<'en' | 'hi' | 'gu', readonly string[]>> = {
  en: ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'],
  hi: ['जन॰', 'फ़र॰', 'मार्च', 'अप्रैल', 'मई', 'जून', 'जुल॰', 'अग॰', 'सित॰', 'अक्तू॰', 'नव॰', 'दिस॰'],
  gu: ['જાન્યુ', 'ફેબ્રુ', 'માર્ચ', 'એપ્રિલ', 'મે', 'જૂન', 'જુલાઈ', 'ઑગસ્ટ', 'સપ્ટે', 'ઑક્ટો', 'નવે', 'ડિસે'],
};

function monthsOf(lang: string | undefined): readonly string[] {
  return lang === 'hi' || lang === 'gu' ? MONTHS[lang] : MONTHS.en;
}

// ---------------------------------------------------------------- money and numbers

export function currencySymbol(): string {
  return currentCountry().money.symbol;
}

function toBigPaise(paise: number | bigint): bigint | null {
  if (typeof paise === 'bigint') return paise;
  if (typeof paise !== 'number' || !Number.isFinite(paise)) return null;
  // A fraction of a paisa can only come from a caller's own arithmetic: show the nearest paisa.
  return BigInt(Math.round(paise));
}

/** Indian grouping: the last three digits, then pairs ("1,23,45,678"). */
export function groupIndian(digits: string): string {
  if (digits.length <= 3) return digits;
  const head = digits.slice(0, -3);
  const tail = digits.slice(-3);
  return head.replace(/\B(?=(\d{2})+$)/g, ',') + ',' + tail;
}

function splitPaise(abs: bigint): { rupees: string; paise: string } {
  const s = abs.toString().padStart(3, '0');
  return { rupees: s.slice(0, -2), paise: s.slice(-2) };
}

/** 12345678 → "₹1,23,456.78"; −1250 → "-₹12.50". The same digits in every language. */
export function formatMoney(paise: number | bigint | null | undefined): string {
  const p = paise == null ? null : toBigPaise(paise);
  if (p === null) return '—';
  const neg = p < 0n;
  const { rupees, paise: frac } = splitPaise(neg ? -p : p);
  return `${neg ? '-' : ''}${currentCountry().money.symbol}${groupIndian(rupees)}.${frac}`;
}

/** Plain rupees with two decimals for a form field: 1205 → "12.05"; not an integer → "". */
export function rupeesText(paise: number | bigint | null | undefined): string {
  if (paise == null) return '';
  if (typeof paise === 'number' && !Number.isInteger(paise)) return '';
  if (typeof paise !== 'number' && typeof paise !== 'bigint') return '';
  const p = BigInt(paise);
  const neg = p < 0n;
  const { rupees, paise: frac } = splitPaise(neg ? -p : p);
  return `${neg ? '-' : ''}${rupees}.${frac}`;
}

/** 1800 → "18%", 1250 → "12.50%", null → "—". */
export function percentText(bps: number | null | undefined): string {
  if (bps == null || typeof bps !== 'number' || !Number.isFinite(bps)) return '—';
  if (Number.isInteger(bps)) {
    const neg = bps < 0;
    const abs = Math.abs(bps);
    const whole = Math.floor(abs / 100);
    const frac = abs % 100;
    return `${neg ? '-' : ''}${whole}${frac === 0 ? '' : '.' + String(frac).padStart(2, '0')}%`;
  }
  return `${(bps / 100).toFixed(2)}%`;
}

const RUPEES = /^(\d{1,9})(?:\.(\d{1,2}))?$/;
const PERCENT = /^(\d{1,3})(?:\.(\d{1,2}))?$/;
const QUANTITY = /^(\d{1,9})(?:\.(\d{1,3}))?$/;

/** A typed rupee amount to paise: 1-9 digits and up to 2 decimals, no sign, no commas. */
export function toPaise(text: string | null | undefined): number | null {
  if (typeof text !== 'string') return null;
  const m = RUPEES.exec(text.trim());
  if (!m) return null;
  return Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0'));
}

/** A typed percentage to basis points, 0 to 10000: "18" → 1800, "0.5" → 50, "100.01" → null. */
export function toBps(text: string | null | undefined): number | null {
  if (typeof text !== 'string') return null;
  const m = PERCENT.exec(text.trim());
  if (!m) return null;
  const bps = Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0'));
  return bps > 10000 ? null : bps;
}

/** A quantity: 1-9 digits, up to 3 decimals, above zero. */
export function isQuantity(text: string | null | undefined): boolean {
  return toQtyMillis(text) !== null;
}

/** A typed quantity in thousandths ("1.5" → 1500), or null when it is not a quantity. */
export function toQtyMillis(text: string | null | undefined): number | null {
  if (typeof text !== 'string') return null;
  const m = QUANTITY.exec(text.trim());
  if (!m) return null;
  const millis = Number(m[1]) * 1000 + Number((m[2] ?? '').padEnd(3, '0'));
  return millis > 0 ? millis : null;
}

/** Change against the prior figure in percent, unrounded; null when there is no prior figure. */
export function percentChange(current: number, prior: number): number | null {
  if (!Number.isFinite(current) || !Number.isFinite(prior) || prior === 0) return null;
  return ((current - prior) / prior) * 100;
}

// ---------------------------------------------------------------- dates, India time

function msOf(moment: Moment): number | null {
  if (moment == null || moment === '') return null;
  let ms: number;
  if (typeof moment === 'number') ms = moment;
  else if (typeof moment === 'string') ms = Date.parse(moment);
  else if (moment instanceof Date) ms = moment.getTime();
  else return null;
  return Number.isFinite(ms) ? ms : null;
}

export function istParts(moment: Moment): IstParts | null {
  const ms = msOf(moment);
  if (ms === null) return null;
  const t = ms + IST_OFFSET_MS;
  const d = new Date(t);
  if (!Number.isFinite(d.getTime())) return null;
  return {
    year: d.getUTCFullYear(),
    month: d.getUTCMonth(),
    day: d.getUTCDate(),
    hour: d.getUTCHours(),
    minute: d.getUTCMinutes(),
    dayNumber: Math.floor(t / DAY_MS),
  };
}

/** The India-time calendar day "YYYY-MM-DD". Throws on a value that is not a time. */
export function istDay(moment: Moment = Date.now()): string {
  const ms = msOf(moment);
  if (ms === null) throw new RangeError('not a time');
  return new Date(ms + IST_OFFSET_MS).toISOString().slice(0, 10);
}

/** Today on the computer's own clock and zone, "YYYY-MM-DD". */
export function todayLocal(now: Date = new Date()): string {
  const y = now.getFullYear();
  const m = String(now.getMonth() + 1).padStart(2, '0');
  const d = String(now.getDate()).padStart(2, '0');
  return `${y}-${m}-${d}`;
}

export interface DateOptions {
  pad?: boolean;
  year?: boolean;
  yy?: boolean;
  upper?: boolean;
}

export function formatDate(moment: Moment, lang: LangCode | string = 'en', options: DateOptions = {}): string {
  const p = istParts(moment);
  if (!p) return '—';
  const day = options.pad ? String(p.day).padStart(2, '0') : String(p.day);
  let out = `${day} ${monthsOf(lang)[p.month]}`;
  if (options.year !== false) {
    out += ' ' + (options.yy ? String(p.year % 100).padStart(2, '0') : String(p.year));
  }
  return out;
}

export function monthName(moment: Moment, lang: LangCode | string = 'en'): string {
  const p = istParts(moment);
  return p ? monthsOf(lang)[p.month] : '—';
}

/** "3:05 pm", "12:30 am"; with upper "3:05 PM". */
export function formatTime(moment: Moment, upper = false): string {
  const p = istParts(moment);
  if (!p) return '—';
  const h = p.hour % 12 === 0 ? 12 : p.hour % 12;
  const text = `${h}:${String(p.minute).padStart(2, '0')} ${p.hour < 12 ? 'am' : 'pm'}`;
  return upper ? text.toUpperCase() : text;
}

export function formatDateTime(moment: Moment, lang: LangCode | string = 'en', options: DateOptions = {}): string {
  if (!istParts(moment)) return '—';
  return `${formatDate(moment, lang, options)}, ${formatTime(moment, options.upper)}`;
}

/** "05 Jan 2025" in the current language. */
export function dateText(moment: Moment): string {
  return formatDate(moment, getLang(), { pad: true });
}

/** "05 Jan 2025, 3:05 pm" in the current language. */
export function dateTimeText(moment: Moment): string {
  return formatDateTime(moment, getLang(), { pad: true });
}

/** "2025-01-05" → "5 Jan 2025"; anything that is not such a day comes back unchanged. */
export function isoDateText(text: string): string {
  if (typeof text !== 'string') return text;
  const parts = text.split('-');
  if (parts.length < 3) return text;
  const [y, m, d] = parts.map((s) => (/^\d+$/.test(s) ? Number(s) : NaN));
  if (!Number.isInteger(y) || !Number.isInteger(m) || !Number.isInteger(d)) return text;
  if (m < 1 || m > 12 || d < 1 || d > 31) return text;
  return `${d} ${MONTHS.en[m - 1]} ${y}`;
}

/** The starting year of the financial year of a moment (from 1 April, India time). */
export function fiscalYearOf(moment: Moment = Date.now()): number | null {
  const ms = msOf(moment);
  if (ms === null) return null;
  const profile = currentCountry();
  const d = new Date(ms + profile.utcOffsetMinutes * 60_000);
  const year = d.getUTCFullYear();
  return d.getUTCMonth() + 1 >= profile.yearStartMonth ? year : year - 1;
}

/** "2026-27"; "1999-00". */
export function fiscalYearLabel(moment: Moment = Date.now()): string {
  const y = fiscalYearOf(moment);
  if (y === null) return '—';
  return `${y}-${String((y + 1) % 100).padStart(2, '0')}`;
}

