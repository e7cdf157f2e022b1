// The business day is the calendar day in India Standard Time, whatever the computer's zone.
// The frame's formatting helpers own the India-time rules; billing reads them from there.
import { fiscalYearLabel, istDay, type Moment } from '../shell/format';

export type { Moment } from '../shell/format';

/** The India-time calendar day "YYYY-MM-DD" of a moment (throws on a value that is not a time). */
export function istDayOf(at: Moment = Date.now()): string {
  return istDay(at);
}

/** Financial-year label of a moment: "2026-27". */
export function fyLabelOf(at: Moment = Date.now()): string {
  return fiscalYearLabel(at);
}

/** Milliseconds of a moment, or null when it cannot be read. */
export function momentMs(at: unknown): number | null {
  if (typeof at === 'number') return Number.isFinite(at) ? at : null;
  if (at instanceof Date) return Number.isFinite(at.getTime()) ? at.getTime() : null;
  if (typeof at === 'string' && at.trim() !== '') {
    const ms = Date.parse(at);
    return Number.isFinite(ms) ? ms : null;
  }
  return null;
}

export function isIsoDay(s: unknown): s is string {
  return typeof s === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(s);
}
