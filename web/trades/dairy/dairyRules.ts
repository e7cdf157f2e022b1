// What the dairy desk types and shows: litres as millilitres, fat and SNF as tenths of a percent,
// the four milk prices in paise, the default shift and cycle period, and the bodies it sends. The
// rates and amounts themselves are the cloud's: nothing here prices milk.
import { markText } from '../../i18n/translate';
import { parseRupees, rupeesTrimmed } from '../desk/amounts';

export type MilkShift = 'AM' | 'PM';
export type MilkType = 'COW' | 'BUFFALO';
export type DueKind = 'FEED' | 'DEDUCT';
export type CycleStatus = 'MADE' | 'PAID' | 'CANCELLED';
export type PaySource = 'CASH' | 'BANK' | 'UPI' | 'CHEQUE' | 'OTHER';

export const SHIFTS: readonly { key: MilkShift; word: string }[] = [{ key: 'AM', word: markText('Morning') }, { key: 'PM', word: markText('Evening') }];
export const MILK_TYPES: readonly { key: MilkType; word: string }[] = [{ key: 'COW', word: markText('Cow') }, { key: 'BUFFALO', word: markText('Buffalo') }];
export const DUE_KINDS: readonly { key: DueKind; word: string }[] = [
  { key: 'FEED', word: markText('Cattle feed on credit') }, { key: 'DEDUCT', word: markText('Other recovery') },
];
export const CYCLE_STATUSES: readonly { key: CycleStatus; word: string; tone: string }[] = [
  { key: 'MADE', word: markText('To pay'), tone: 'warning' }, { key: 'PAID', word: markText('Paid'), tone: 'success' },
  { key: 'CANCELLED', word: markText('Cancelled'), tone: 'neutral' },
];
export const PAY_SOURCES: readonly { key: PaySource; word: string }[] = [
  { key: 'CASH', word: markText('Cash') }, { key: 'BANK', word: markText('Bank') }, { key: 'UPI', word: markText('UPI') },
  { key: 'CHEQUE', word: markText('Cheque') }, { key: 'OTHER', word: markText('Other') },
];

export const wordOf = <K extends string>(list: readonly { key: K; word: string }[], key: string | null | undefined): string =>
  list.find((x) => x.key === key)?.word ?? (key ?? '');

export interface MilkEntry {
  id: string; shift: MilkShift; farmerName: string | null; milkType: MilkType; litresMl: number; fatTenths: number; snfTenths: number;
  ratePaise: number; amountPaise: number; cycleId: string | null;
}
export interface DairyDayTotal { farmers: number; litresMl: number; entries: number; avgFatTenths: number | null; avgSnfTenths: number | null; amountPaise: number }
export interface MilkQuote { priced: boolean; ratePaise: number | null; amountPaise: number | null }
export interface DairyDue {
  id: string; onDate: string; farmerName: string | null; kind: DueKind; itemName: string; quantity: string | null; unit: string | null;
  billRef: string | null; note: string | null; amountPaise: number;
}
export interface CyclePreviewRow {
  farmerContactId: string; farmerName: string | null; litresMl: number; milkPaise: number; feedPaise: number; otherPaise: number; netPaise: number; dueLeftPaise: number;
}
export interface PaymentCycle {
  id: string; number: string; farmerName: string | null; status: CycleStatus; paidOn: string | null; periodFrom: string; periodTo: string;
  litresMl: number; milkPaise: number; feedPaise: number; otherPaise: number; netPaise: number;
}
export interface DairySettings { cowFatPaise: number; cowSnfPaise: number; buffaloFatPaise: number; buffaloSnfPaise: number }
export const PRICE_KEYS = ['cowFatPaise', 'cowSnfPaise', 'buffaloFatPaise', 'buffaloSnfPaise'] as const;

const MAX_ML = 2_000_000;
const MAX_TENTHS = 150;
export const MAX_PRICE_PAISE = 2_000_000;

/** Litres typed as 1-4 whole digits and up to 3 decimals, to millilitres from 1 to 2,000,000. */
export function parseLitres(text: string): number | null {
  const m = /^(\d{1,4})(?:\.(\d{1,3}))?$/.exec(text.trim());
  if (!m) return null;
  const ml = Number(m[1]) * 1000 + Number((m[2] ?? '').padEnd(3, '0'));
  return ml >= 1 && ml <= MAX_ML ? ml : null;
}

/** 12500 → "12.5", 250 → "0.25", 3000 → "3". */
export function litresText(ml: number): string {
  const frac = String(ml % 1000).padStart(3, '0').replace(/0+$/, '');
  return `${Math.floor(ml / 1000)}${frac ? `.${frac}` : ''}`;
}

/** Fat or SNF typed as 1-2 whole digits and at most one decimal, to tenths from 1 to 150. */
export function parseTenths(text: string): number | null {
  const m = /^(\d{1,2})(?:\.(\d))?$/.exec(text.trim());
  if (!m) return null;
  const t = Number(m[1]) * 10 + Number(m[2] ?? '0');
  return t >= 1 && t <= MAX_TENTHS ? t : null;
}

/** 45 → "4.5", 80 → "8.0". */
export const tenthsText = (t: number): string => `${Math.floor(t / 10)}.${t % 10}`;

/** Morning before 14:00 on the computer's clock, evening after. */
export const defaultShift = (now: Date = new Date()): MilkShift => (now.getHours() < 14 ? 'AM' : 'PM');

const pad = (n: number) => String(n).padStart(2, '0');
const lastDayOf = (y: number, m: number) => new Date(Date.UTC(y, m, 0)).getUTCDate();

/** The last cycle finished by a day: cycles run 1-10, 11-20 and 21 to the month's end. */
export function lastCycleRange(day: string): { from: string; to: string } {
  const [y, m, d] = day.split('-').map(Number);
  const month = `${y}-${pad(m)}`;
  if (d > 20) return { from: `${month}-11`, to: `${month}-20` };
  if (d > 10) return { from: `${month}-01`, to: `${month}-10` };
  const py = m === 1 ? y - 1 : y;
  const pm = m === 1 ? 12 : m - 1;
  return { from: `${py}-${pad(pm)}-21`, to: `${py}-${pad(pm)}-${pad(lastDayOf(py, pm))}` };
}

/** A milk price in rupees a kg (commas allowed), blank as 0, at most Rs 20,000; null when not in form. */
export function parsePrice(text: string): number | null {
  if (!text.trim()) return 0;
  const p = parseRupees(text);
  return p !== null && p <= MAX_PRICE_PAISE ? p : null;
}

export const priceText = (paise: number): string => rupeesTrimmed(paise);

export function pricesBody(texts: Readonly<Record<(typeof PRICE_KEYS)[number], string>>): DairySettings | null {
  const out: Partial<DairySettings> = {};
  for (const k of PRICE_KEYS) {
    const p = parsePrice(texts[k]);
    if (p === null) return null;
    out[k] = p;
  }
  return out as DairySettings;
}

/** A rupee amount above 0 (commas allowed). */
export function parseAmount(text: string): number | null {
  const p = parseRupees(text);
  return p !== null && p > 0 ? p : null;
}

/** A feed quantity: blank, or 1-9 whole digits and at most 3 decimals. */
export const quantityOk = (text: string): boolean => !text.trim() || /^\d{1,9}(?:\.\d{1,3})?$/.test(text.trim());

/** The statement's file: the cycle number with everything but letters, digits and hyphens made "-". */
export const statementFileName = (number: string): string => `${number.replace(/[^A-Za-z0-9-]/g, '-')}.pdf`;
export const sheetFileName = (from: string, to: string): string => `milk-payment-sheet-${from}-${to}.pdf`;

export interface MilkForm {
  farmerId: string | null; day: string; shift: MilkShift; milkType: MilkType; litres: string; fat: string; snf: string; rate: string; note: string;
}

/** The numbers of the form when all three are valid. */
export function milkNumbers(f: Pick<MilkForm, 'litres' | 'fat' | 'snf'>): { litresMl: number; fatTenths: number; snfTenths: number } | null {
  const litresMl = parseLitres(f.litres);
  const fatTenths = parseTenths(f.fat);
  const snfTenths = parseTenths(f.snf);
  return litresMl !== null && fatTenths !== null && snfTenths !== null ? { litresMl, fatTenths, snfTenths } : null;
}

/** The typed rate is asked for when the quote says unpriced, or offline (where it may stay blank). */
export const rateShown = (quote: MilkQuote | null, online: boolean): boolean => !online || quote?.priced === false;

/**
 * The body "Keep this milk" sends, or null while it may not be kept: a farmer, valid numbers, and a
 * rate when the quote is unpriced online. A rate goes only when typed and unpriced or offline.
 */
export function milkBody(f: MilkForm, quote: MilkQuote | null, online: boolean): Record<string, unknown> | null {
  const n = milkNumbers(f);
  if (!f.farmerId || !n || f.note.length > 120) return null;
  const rate = f.rate.trim() ? parseRupees(f.rate) : null;
  if (f.rate.trim() && (rate === null || rate < 1)) return null;
  const unpriced = quote?.priced === false;
  if (online && unpriced && rate === null) return null;
  const body: Record<string, unknown> = {
    farmerContactId: f.farmerId, collectedOn: f.day, shift: f.shift, milkType: f.milkType, ...n,
  };
  if (rate !== null && (unpriced || !online)) body.ratePaise = rate;
  if (f.note.trim()) body.note = f.note.trim();
  return body;
}

export interface DueForm { farmerId: string | null; kind: DueKind; item: string; quantity: string; billRef: string; amount: string; note: string }

export function dueBody(f: DueForm): Record<string, unknown> | null {
  const amountPaise = parseAmount(f.amount);
  const item = f.item.trim();
  if (!f.farmerId || !item || f.item.length > 80 || amountPaise === null || f.note.length > 120) return null;
  if (f.kind === 'FEED' && (!quantityOk(f.quantity) || f.billRef.length > 40)) return null;
  const body: Record<string, unknown> = { farmerContactId: f.farmerId, kind: f.kind, itemName: item, amountPaise };
  if (f.kind === 'FEED' && f.quantity.trim()) body.quantity = f.quantity.trim();
  if (f.kind === 'FEED' && f.billRef.trim()) body.billRef = f.billRef.trim();
  if (f.note.trim()) body.note = f.note.trim();
  return body;
}

/** A void's reason: 3 or more characters once trimmed, else nothing is sent. */
export function voidReason(answer: string | null): string | null {
  const t = (answer ?? '').trim();
  return t.length >= 3 ? t : null;
}

/** Quantity with unit, bill number and note, joined by " · ". */
export function dueMore(d: Pick<DairyDue, 'quantity' | 'unit' | 'billRef' | 'note'>): string {
  const qty = d.quantity ? [d.quantity, d.unit].filter(Boolean).join(' ') : '';
  return [qty, d.billRef ?? '', d.note ?? ''].filter((p) => p.trim()).join(' · ');
}
