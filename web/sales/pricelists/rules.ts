// What the price-list desk checks before it sends: percents typed with a point or a comma, the
// rate card's brand rows, the festival days as India dates and the festival's state today.
import { istDay } from '../../shell/format';

const PERCENT_RE = /^(\d{1,3})(?:[.,](\d{1,2}))?$/;

/** A percent 0 to 100 with up to two decimals, in basis points; null when it is not one. */
export function parsePercentBps(text: string): number | null {
  const m = PERCENT_RE.exec(text.trim());
  if (!m) return null;
  const bps = Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0') || '0');
  return bps <= 10000 ? bps : null;
}

/** Basis points shown back for typing: 1250 → "12.5", 1205 → "12.05", 1000 → "10". */
export function bpsPercentInput(bps: number): string {
  const whole = Math.floor(bps / 100), rest = bps % 100;
  if (rest === 0) return String(whole);
  return `${whole}.${String(rest).padStart(2, '0').replace(/0$/, '')}`;
}

export const MAX_BRANDS = 200;
export const BRAND_MAX = 60;

export interface BrandRowInput { brand: string; percent: string }

export interface RateCardCheck {
  body: { defaultOffBps: number | null; brandOffs: { brand: string; offBps: number }[] } | null;
  allBad: boolean;
  /** Indexes of the brand rows that are red. */
  badRows: number[];
}

const brandName = (s: string) => s.trim().replace(/\s+/g, ' ');

/** The rate card as typed: rows with both fields blank are skipped; any other row needs a brand, once, and a percent. */
export function rateCardFromInputs(all: string, rows: readonly BrandRowInput[]): RateCardCheck {
  const allBps = all.trim() ? parsePercentBps(all) : null;
  const allBad = all.trim() !== '' && allBps === null;
  const seen = new Set<string>();
  const badRows: number[] = [];
  const brandOffs: { brand: string; offBps: number }[] = [];
  rows.forEach((r, i) => {
    if (!r.brand.trim() && !r.percent.trim()) return;
    const brand = brandName(r.brand);
    const off = parsePercentBps(r.percent);
    const key = brand.toLowerCase();
    if (!brand || brand.length > BRAND_MAX || seen.has(key) || off === null) { badRows.push(i); if (brand) seen.add(key); return; }
    seen.add(key);
    brandOffs.push({ brand, offBps: off });
  });
  const ok = !allBad && badRows.length === 0 && rows.length <= MAX_BRANDS;
  return { body: ok ? { defaultOffBps: allBps, brandOffs } : null, allBad, badRows };
}

/** A real calendar day typed as YYYY-MM-DD. */
export function isCalendarDay(text: string): boolean {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text)) return false;
  const d = new Date(`${text}T00:00:00Z`);
  return Number.isFinite(d.getTime()) && d.toISOString().slice(0, 10) === text;
}

export interface FestivalCheck {
  body: { festival: boolean; validFrom: string | null; validTo: string | null } | null;
  /** The message of the first problem, and which field is red. */
  problem: string | null;
  badFrom: boolean;
  badTo: boolean;
}

export const FIRST_DAY_TEXT = 'Type the first day like 2026-11-01';
export const LAST_DAY_TEXT = 'Type the last day like 2026-11-05';
export const ORDER_TEXT = 'The last day cannot be before the first day.';

/** The festival days as typed: the first day at 00:00 and the last at 23:59:59.999, India time. */
export function festivalWindow(on: boolean, from: string, to: string): FestivalCheck {
  const f = from.trim(), t = to.trim();
  const badFrom = (on || f !== '') && !isCalendarDay(f);
  const badTo = (on || t !== '') && !isCalendarDay(t);
  const order = !badFrom && !badTo && f !== '' && t !== '' && t < f;
  const problem = badFrom ? FIRST_DAY_TEXT : badTo ? LAST_DAY_TEXT : order ? ORDER_TEXT : null;
  if (problem) return { body: null, problem, badFrom, badTo: badTo || order };
  return {
    body: { festival: on, validFrom: f ? `${f}T00:00:00+05:30` : null, validTo: t ? `${t}T23:59:59.999+05:30` : null },
    problem: null, badFrom: false, badTo: false,
  };
}

/** A list's moment as the India date typed in the day fields ("" when none). */
export function indiaDateOf(moment: string | null | undefined): string {
  if (!moment) return '';
  try { return istDay(moment); } catch { return ''; }
}

export type FestivalState = { kind: 'before' | 'over' | 'running'; day: string } | null;

/** Where a switched-on list stands today in India: before its first day, over, or running. */
export function festivalState(on: boolean, from: string, to: string, today: string): FestivalState {
  if (!on || !isCalendarDay(from) || !isCalendarDay(to)) return null;
  if (today < from) return { kind: 'before', day: from };
  if (today > to) return { kind: 'over', day: to };
  return { kind: 'running', day: to };
}
