// The floor's pure rules: the order of areas and tables, labels, the guest flag, delivery apps,
// what a table card and a booking say at a moment, and the checks of the floor's forms.
import { markText, translate } from '../../i18n/translate';

// ---- order of areas and tables -----------------------------------------------------------------

function runsOf(text: string): string[] {
  return text.toLowerCase().match(/\d+|\D+/g) ?? [];
}

function compareDigits(a: string, b: string): number {
  const x = a.replace(/^0+/, '');
  const y = b.replace(/^0+/, '');
  if (x.length !== y.length) return x.length - y.length;
  return x < y ? -1 : x > y ? 1 : 0;
}

/** Names as people count them: "T2" before "T10", case ignored. */
export function compareNatural(a: string, b: string): number {
  const ra = runsOf(a);
  const rb = runsOf(b);
  const n = Math.min(ra.length, rb.length);
  for (let i = 0; i < n; i++) {
    const x = ra[i];
    const y = rb[i];
    const digits = /^\d/.test(x) && /^\d/.test(y);
    const c = digits ? compareDigits(x, y) : x < y ? -1 : x > y ? 1 : 0;
    if (c !== 0) return c;
  }
  return ra.length - rb.length;
}

export interface AreaLike { id: string; name: string; sortOrder?: number | null }
export interface TableLike { id: string; name: string; areaId?: string | null; sortOrder?: number | null; seats?: number | null }

const order = (v: number | null | undefined) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export function sortAreas<A extends AreaLike>(areas: readonly A[]): A[] {
  return [...areas].sort((a, b) => order(a.sortOrder) - order(b.sortOrder) || compareNatural(a.name, b.name));
}

/** By their area's place (tables of no or an unknown area last), then their own order, then name. */
export function sortTables<T extends TableLike>(tables: readonly T[], areas: readonly AreaLike[]): T[] {
  const place = new Map(sortAreas(areas).map((a, i) => [a.id, i] as const));
  const at = (t: T) => (t.areaId != null && place.has(t.areaId) ? place.get(t.areaId)! : Number.MAX_SAFE_INTEGER);
  return [...tables].sort((a, b) => at(a) - at(b) || order(a.sortOrder) - order(b.sortOrder) || compareNatural(a.name, b.name));
}

export function tableLabel(table: TableLike, areas: readonly AreaLike[]): string {
  const area = table.areaId != null ? areas.find((a) => a.id === table.areaId) : undefined;
  return area ? `${table.name} · ${area.name}` : table.name;
}

// ---- guests and delivery apps ------------------------------------------------------------------

/** What every ticket of a known customer's order tells the kitchen. */
export function guestFlagText(customer: Record<string, unknown> | null | undefined): string {
  const fields = customer?.tradeFields && typeof customer.tradeFields === 'object' ? customer.tradeFields as Record<string, unknown> : {};
  const parts: string[] = [];
  if (fields.foodPref === 'jain') parts.push('JAIN');
  const allergy = typeof fields.allergy === 'string' ? fields.allergy.replace(/[,\r\n]/g, ' ').replace(/\s+/g, ' ').trim() : '';
  if (allergy !== '') parts.push(`ALLERGY: ${allergy}`);
  return parts.join(', ').slice(0, 80);
}

/** The last ten digits of a phone that holds at least ten, else null. */
export function phoneKey(phone: unknown): string | null {
  const digits = typeof phone === 'string' ? phone.replace(/\D/g, '') : '';
  return digits.length >= 10 ? digits.slice(-10) : null;
}

export const DELIVERY_APPS = ['SWIGGY', 'ZOMATO', 'OTHERAPP'] as const;
export type DeliveryAppCode = (typeof DELIVERY_APPS)[number];

const APP_NAMES: Readonly<Record<string, string>> = { SWIGGY: 'Swiggy', ZOMATO: 'Zomato', OTHERAPP: markText('Other app') };

export interface DeliveryApp { platform: string; displayName?: string | null; isActive?: boolean | null }

/** The app's own name when the shop gave one, else its usual name, else its code. */
export function deliveryAppName(platform: string, apps: readonly DeliveryApp[] = []): string {
  const app = apps.find((a) => a.platform === platform);
  const own = typeof app?.displayName === 'string' ? app.displayName.trim() : '';
  return own || (APP_NAMES[platform] ? translate(APP_NAMES[platform]) : platform);
}

/** 1 to 40 letters, digits, blanks and # / _ -. */
export const APP_ORDER_REF = /^[A-Za-z0-9 #/_-]{1,40}$/;

// ---- tables and bookings at a moment -----------------------------------------------------------

export const MINUTE_MS = 60_000;

export function minutesSince(iso: string | null | undefined, now: number): number {
  const at = iso ? Date.parse(iso) : NaN;
  return Number.isFinite(at) ? Math.max(0, Math.floor((now - at) / MINUTE_MS)) : 0;
}

/** Late: a wait alert is set and the order has been open that long. */
export function isLate(minutes: number, waitAlertMinutes: number): boolean {
  return waitAlertMinutes > 0 && minutes >= waitAlertMinutes;
}

/** The floor's wait alert, 60 minutes when the record has none. */
export function waitAlertOf(settings: Record<string, unknown> | null | undefined): number {
  const v = settings?.waitAlertMinutes;
  return typeof v === 'number' && Number.isFinite(v) ? v : 60;
}

export type BookingTiming = 'held' | 'late' | null;

/** Held from 90 minutes before its time to 30 after; late once more than 30 minutes past. */
export function bookingTiming(reservedFor: string | null | undefined, now: number): BookingTiming {
  const at = reservedFor ? Date.parse(reservedFor) : NaN;
  if (!Number.isFinite(at)) return null;
  if (now > at + 30 * MINUTE_MS) return 'late';
  if (now >= at - 90 * MINUTE_MS) return 'held';
  return null;
}

// ---- forms -------------------------------------------------------------------------------------

const PARTY_SIZE = /^\d{1,3}$/;

/** A party size of 1 to 3 digits above 0, else null. */
export function partySizeOf(text: string): number | null {
  const t = text.trim();
  if (!PARTY_SIZE.test(t)) return null;
  const n = Number(t);
  return n > 0 ? n : null;
}

export interface BookingForm { guestName: string; phone: string; partySize: string; when: string; tableId: string; note: string }

/** The first problem of a new booking, as an English text to translate; null when it can be sent. */
export function bookingProblem(f: BookingForm): string | null {
  if (f.guestName.trim() === '') return markText("Type the guest's name");
  if (partySizeOf(f.partySize) === null) return markText('How many people?');
  if (!/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}$/.test(f.when.trim())) return markText('Pick the date and time');
  return null;
}

/** The booking as the cloud takes it: the India time the clerk picked. */
export function bookingBody(f: BookingForm): Record<string, unknown> {
  const trimmed = (s: string) => (s.trim() === '' ? null : s.trim());
  return {
    guestName: f.guestName.trim(),
    phone: trimmed(f.phone),
    partySize: partySizeOf(f.partySize),
    reservedFor: `${f.when.trim()}:00+05:30`,
    tableId: f.tableId === '' ? null : f.tableId,
    note: trimmed(f.note),
  };
}

/** Two hours from now in India time, to the minute, as a date-and-time field holds it. */
export function bookingStartTime(now: number): string {
  return new Date(now + 2 * 60 * MINUTE_MS + 330 * MINUTE_MS).toISOString().slice(0, 16);
}

export interface QueueForm { kind: 'TAKEAWAY' | 'DELIVERY'; name: string; phone: string; address: string; person: string; source: string; appRef: string }

/** Whether the form may start its order: our own delivery needs a phone and an address; an app's number must fit. */
export function canStartQueueOrder(f: QueueForm): boolean {
  const fromApp = f.source !== '' && f.source !== 'STAFF';
  if (f.kind === 'DELIVERY' && !fromApp && (f.phone.trim() === '' || f.address.trim() === '')) return false;
  if (fromApp && f.appRef.trim() !== '' && !APP_ORDER_REF.test(f.appRef.trim())) return false;
  return true;
}

/** Follows a count and says when it rose above the count last seen. */
export function riseWatcher(): (count: number) => boolean {
  let last: number | null = null;
  return (count) => {
    const rose = last !== null && count > last;
    last = count;
    return rose;
  };
}
