// The business day is the calendar day in India Standard Time, whatever the computer's zone.
export const IST_OFFSET_MS = 330 * 60 * 1000;

export type Moment = number | string | Date;

function msOf(at: Moment): number {
  if (typeof at === 'number') return at;
  if (at instanceof Date) return at.getTime();
  return Date.parse(at);
}

/** The India-time calendar day "YYYY-MM-DD" of a moment (throws on a value that is not a time). */
export function istDayOf(at: Moment = Date.now()): string {
  const ms = msOf(at);
  if (!Number.isFinite(ms)) throw new RangeError('not a time');
  return new Date(ms + IST_OFFSET_MS).toISOString().slice(0, 10);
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

/** Financial-year label of a moment, India time, the year starting in April: "2026-27". */
export function fyLabelOf(at: Moment = Date.now()): string {
  const d = new Date(msOf(at) + IST_OFFSET_MS);
  const y = d.getUTCMonth() >= 3 ? d.getUTCFullYear() : d.getUTCFullYear() - 1;
  return `${y}-${String((y + 1) % 100).padStart(2, '0')}`;
}

export function isIsoDay(s: unknown): s is string {
  return typeof s === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(s);
}
