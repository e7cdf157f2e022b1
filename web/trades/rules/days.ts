// Day arithmetic shared by the trade desks: real calendar days, days between two of them, dates
// that look typed in the wrong year, the financial year of a day and the India day of a moment.
import { translateWith } from '../../i18n/translate';
import { momentMs } from '../../billing/day';

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const DAY_MS = 86_400_000;
export const YEAR_CHECK_DAYS = 366;

/** Milliseconds of a YYYY-MM-DD day at UTC midnight; null for a text that is not a real day (30 February included). */
function dayMs(text: unknown): number | null {
  if (typeof text !== 'string') return null;
  const m = DAY.exec(text);
  if (!m) return null;
  const y = Number(m[1]), mo = Number(m[2]), d = Number(m[3]);
  const ms = Date.UTC(y, mo - 1, d);
  const back = new Date(ms);
  return back.getUTCFullYear() === y && back.getUTCMonth() === mo - 1 && back.getUTCDate() === d ? ms : null;
}

export function isDayText(text: unknown): text is string {
  return dayMs(text) !== null;
}

/** Whole days from the first day to the second, negative when the second is earlier. */
export function daysBetween(from: unknown, to: unknown): number | null {
  const a = dayMs(from), b = dayMs(to);
  return a === null || b === null ? null : Math.round((b - a) / DAY_MS);
}

/** The India calendar day of a moment (UTC plus 5:30). */
export function indiaDate(moment: unknown): string | null {
  const ms = momentMs(moment);
  return ms === null ? null : new Date(ms + 330 * 60_000).toISOString().slice(0, 10);
}

/** Nights of a stay; a stay that starts and ends on one day is one night. */
export function nightsBetween(from: unknown, to: unknown): number | null {
  const d = daysBetween(from, to);
  return d === null || d < 0 ? null : Math.max(1, d);
}

/** A typed date more than a year from today is most often a slip in the year. */
export function dateYearProblem(typed: string | null | undefined, today: string, label: string): string | null {
  const t = (typed ?? '').trim();
  if (!t) return null;
  const d = daysBetween(today, t);
  if (d === null) return translateWith('{0} is not a real date', label);
  if (Math.abs(d) > YEAR_CHECK_DAYS) return translateWith('{0} ({1}) is more than a year from today - check the year', label, t);
  return null;
}

export interface DayRange { from: string; to: string }

/** The April-to-March year of a day, moved back by whole years. */
export function fiscalYearRange(day: string, yearsBack = 0): DayRange | null {
  const m = DAY.exec(day);
  if (!m) return null;
  const y = Number(m[1]), mo = Number(m[2]);
  const start = (mo >= 4 ? y : y - 1) - Math.trunc(yearsBack);
  return { from: `${start}-04-01`, to: `${start + 1}-03-31` };
}
