// Room stays and rental bookings: where each may move next, why it may not be cancelled, the
// warnings a stay carries, rent periods between two moments and the quantities of a return.
import { translate, translateWith } from '../../i18n/translate';
import { momentMs } from '../../billing/day';
import { daysBetween } from './days';

export type StayStatus = 'BOOKED' | 'CHECKED_IN' | 'CHECKED_OUT' | 'NO_SHOW' | 'CANCELLED';
export const ID_PROOF_KINDS = ['AADHAAR', 'PASSPORT', 'DRIVING_LICENCE', 'VOTER_ID', 'PAN', 'OTHER'] as const;
export type IdProofKind = (typeof ID_PROOF_KINDS)[number];

export type RentalStatus = 'BOOKED' | 'OUT' | 'RETURNED' | 'CANCELLED';
export type RentBasis = 'FLAT' | 'HOUR' | 'DAY';
export const RENTAL_MAX_GRACE_HOURS = 23;
export const RENTAL_MAX_PERIODS = 9999;

export interface CancelFacts { hasBill: boolean; reason?: string | null }

const noReason = (f: CancelFacts) => (f.reason ?? '').trim() === '';

export function nextStayStatuses(status: StayStatus, hasBill: boolean): StayStatus[] {
  if (status === 'BOOKED') return hasBill ? ['CHECKED_IN'] : ['CHECKED_IN', 'NO_SHOW', 'CANCELLED'];
  return status === 'CHECKED_IN' ? ['CHECKED_OUT'] : [];
}

export function stayCancelProblem(status: StayStatus, _target: StayStatus | null, facts: CancelFacts): string | null {
  switch (status) {
    case 'BOOKED':
      if (facts.hasBill) return translate('This stay has a bill. Cancel the bill first');
      return noReason(facts) ? translate('Say why the booking is cancelled') : null;
    case 'CHECKED_IN': return translate('The guest is in the room: check them out instead');
    case 'CHECKED_OUT': return translate('This guest has already checked out');
    case 'NO_SHOW': return translate('This booking was marked no-show');
    default: return translate('This booking is cancelled');
  }
}

export type StayWarning =
  | { code: 'OVER_CAPACITY' }
  | { code: 'BOOKED_IN_PAST'; days: number }
  | { code: 'NO_ID_PROOF' }
  | { code: 'NOT_ARRIVED'; days: number };

export interface StayFacts {
  maxGuests?: number | null; guests?: number | null; checkInOn: string; today: string;
  isNew?: boolean; atCheckIn?: boolean; status: StayStatus; idProofType?: IdProofKind | string | null;
}

export function stayWarnings(s: StayFacts): StayWarning[] {
  const out: StayWarning[] = [];
  if (s.maxGuests && s.guests !== null && s.guests !== undefined && s.guests > s.maxGuests) out.push({ code: 'OVER_CAPACITY' });
  const days = daysBetween(s.checkInOn, s.today);
  const late = days !== null && days > 0 ? days : 0;
  if (s.isNew && late) out.push({ code: 'BOOKED_IN_PAST', days: late });
  if ((s.atCheckIn || s.status === 'CHECKED_IN') && !s.idProofType) out.push({ code: 'NO_ID_PROOF' });
  if (s.status === 'BOOKED' && late) out.push({ code: 'NOT_ARRIVED', days: late });
  return out;
}

export function nextRentalStatuses(status: RentalStatus, hasBill: boolean): RentalStatus[] {
  if (status === 'BOOKED') return hasBill ? ['OUT'] : ['OUT', 'CANCELLED'];
  return status === 'OUT' ? ['RETURNED'] : [];
}

export function rentalCancelProblem(status: RentalStatus, _target: RentalStatus | null, facts: CancelFacts): string | null {
  switch (status) {
    case 'BOOKED':
      if (facts.hasBill) return translate('This booking has a bill. Cancel the bill first');
      return noReason(facts) ? translate('Say why the booking is cancelled') : null;
    case 'OUT': return translate('The goods are out: record the return instead');
    case 'RETURNED': return translate('This booking is already returned');
    default: return translate('This booking is cancelled');
  }
}

const HOUR_MS = 3_600_000;
const DAY_MS = 24 * HOUR_MS;

/** Rent periods from one moment to another; a day's remainder within the grace hours is not charged. */
export function rentalPeriods(basis: RentBasis, from: unknown, to: unknown, graceHours = 0): number | null {
  if (basis === 'FLAT') return 1;
  const a = momentMs(from), b = momentMs(to);
  if (a === null || b === null || b < a) return null;
  const span = b - a;
  let n: number;
  if (basis === 'HOUR') {
    n = Math.ceil(span / HOUR_MS);
  } else {
    const g = Number.isFinite(graceHours) ? Math.min(RENTAL_MAX_GRACE_HOURS, Math.max(0, Math.trunc(graceHours))) : 0;
    const full = Math.floor(span / DAY_MS);
    const rest = span - full * DAY_MS;
    n = full + (rest > 0 && rest > g * HOUR_MS ? 1 : 0);
  }
  return Math.min(RENTAL_MAX_PERIODS, Math.max(1, n));
}

const QTY = /^(\d{1,5})(?:\.(\d{1,3}))?$/;

export function toThousandths(text: string | null | undefined): number | null {
  const m = QTY.exec((text ?? '').trim());
  return m ? Number(m[1]) * 1000 + Number((m[2] ?? '').padEnd(3, '0')) : null;
}

/** "12", "12.5", "-0.25": without needless zeros. */
export function thousandthsText(thousandths: number): string {
  const n = Math.trunc(thousandths);
  const abs = Math.abs(n);
  const frac = String(abs % 1000).padStart(3, '0').replace(/0+$/, '');
  return `${n < 0 ? '-' : ''}${Math.floor(abs / 1000)}${frac ? `.${frac}` : ''}`;
}

export function returnQtyProblem(sent: string, back: string, damaged: string, missing: string): string | null {
  const q = [sent, back, damaged, missing].map(toThousandths);
  if (q.some((v) => v === null)) return translate('Type the quantities as numbers');
  const [s, b, d, m] = q as number[];
  return b + d + m === s ? null : translateWith('Back + damaged + missing must be {0}', thousandthsText(s));
}

const CHARGE = /\b(?:late\s?fee|damage|loading|transport|labou?r|penalty)\b/i;

/** A service named as a charge (late fee, damage, transport…) rather than goods that are rented out. */
export function isChargeName(name: string | null | undefined): boolean {
  return CHARGE.test(name ?? '');
}
