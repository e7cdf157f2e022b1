// The garage desk's rules: which tab a route opens, the service due rows and their follow-up, the
// WhatsApp reminder, the vehicle number box, and the lines of a vehicle's bills. No React here.
import { markText, translate, translateWith } from '../../i18n/translate';
import { groupIndian } from '../../shell/format';
import { withPoweredBy } from '../../messaging/shareTexts';
import type { Route } from '../../shell/frame/route';
import { parseKm } from './intake';

export type GarageTab = 'service' | 'history' | 'packages' | 'staff';
export const GARAGE_TABS: readonly { key: GarageTab; label: string }[] = [
  { key: 'service', label: markText('Service due') }, { key: 'history', label: markText('Vehicle history') },
  { key: 'packages', label: markText('Service packages') }, { key: 'staff', label: markText('Mechanic commission') },
];

/** The route's tab when it names one, else the history for a vehicle number, else service due. */
export function garageTabOf(tab: unknown, regNo: unknown): GarageTab {
  if (GARAGE_TABS.some((t) => t.key === tab)) return tab as GarageTab;
  return typeof regNo === 'string' && regNo.trim() ? 'history' : 'service';
}

/** The garage's route, which may carry a vehicle number for its history tab. */
export type GarageRoute = Route & { regNo?: string };
export function historyRoute(regNo: string): Route {
  const r: GarageRoute = { name: 'garage', tab: 'history', regNo };
  return r;
}

export interface DueMark { status: 'REMINDED' | 'BOOKED'; remindCount?: number; bookedOn?: string | null }
export interface ServiceDueRow {
  regNo: string; make?: string | null; model?: string | null; customerName?: string | null; customerPhone?: string | null;
  dueOn: string; dueBy?: string; kmEstimated?: boolean; overdue?: boolean; dueAtKm?: number | null;
  lastKm?: number | null; lastKmDay?: string | null; kmLeft?: number | null;
  invoiceId: string; invoiceNumber?: string | null; lastVisit?: string | null; mark?: DueMark;
}
export interface ServiceDueReply { items: ServiceDueRow[]; today: string; hiddenInJob: number }

export type DueWindow = 7 | 30 | 60;
export const DUE_WINDOWS: readonly { value: DueWindow; label: string }[] = [
  { value: 7, label: markText('Overdue + next 7 days') }, { value: 30, label: markText('Overdue + next 30 days') },
  { value: 60, label: markText('Overdue + next 60 days') },
];

export type FollowUp = 'all' | 'none' | 'reminded' | 'booked';
export const FOLLOW_UPS: readonly { value: FollowUp; label: string }[] = [
  { value: 'all', label: markText('All') }, { value: 'none', label: markText('Not reminded yet') },
  { value: 'reminded', label: markText('Reminded') }, { value: 'booked', label: markText('Booked in') },
];

export function followUpRows(rows: readonly ServiceDueRow[], f: FollowUp): ServiceDueRow[] {
  if (f === 'none') return rows.filter((r) => !r.mark);
  if (f === 'reminded') return rows.filter((r) => r.mark?.status === 'REMINDED');
  if (f === 'booked') return rows.filter((r) => r.mark?.status === 'BOOKED');
  return [...rows];
}

export const kmText = (km: number): string => (km < 0 ? `-${groupIndian(String(-km))}` : groupIndian(String(Math.round(km))));

const byKm = (r: ServiceDueRow) => r.dueBy === 'km';

export function dueOnText(r: ServiceDueRow): string {
  return byKm(r) && r.kmEstimated ? translateWith('About {0}', r.dueOn) : r.dueOn;
}

export function followUpText(m: DueMark | undefined): string {
  if (!m) return translate('Not reminded yet');
  if (m.status === 'BOOKED' && m.bookedOn) return translateWith('Booked in for {0}', m.bookedOn);
  if (m.status === 'REMINDED' && (m.remindCount ?? 0) > 1) return translateWith('Reminded {0} times', m.remindCount ?? 0);
  return m.status === 'BOOKED' ? translate('Booked in') : translate('Reminded');
}

export interface ServiceDueMark { regNo: string; invoiceId: string; status: 'REMINDED' | 'BOOKED' | 'CLEARED'; bookedOn?: string; kmNow?: number }

/** The mark sent: the day only with a booking, the odometer digits only when typed and not clearing. */
export function markBody(r: ServiceDueRow, status: ServiceDueMark['status'], odometer: string, bookedOn = ''): ServiceDueMark {
  const body: ServiceDueMark = { regNo: r.regNo, invoiceId: r.invoiceId, status };
  if (status === 'BOOKED') body.bookedOn = bookedOn;
  const digits = odometer.replace(/\D/g, '');
  if (status !== 'CLEARED' && digits) {
    const km = parseKm(digits);
    if (typeof km === 'number') body.kmNow = km;
  }
  return body;
}

const name = (v: string | null | undefined, dflt: string) => (v && v.trim() ? v.trim() : dflt);

/** The service reminder, its sentences joined by one blank, with the share footer line. */
export function serviceReminderMessage(r: ServiceDueRow, shop: string): string {
  const who = name(r.customerName, translate('Customer'));
  const kmKnown = typeof r.dueAtKm === 'number' && typeof r.lastKm === 'number' && typeof r.kmLeft === 'number';
  const done = byKm(r) && kmKnown && (r.kmLeft as number) <= 0;
  const parts: string[] = [];
  if (done) parts.push(translateWith('Namaste {0}, your vehicle {1} has done {2} km and is due for service at {3} km.', who, r.regNo, kmText(r.lastKm as number), kmText(r.dueAtKm as number)));
  else if (r.overdue) parts.push(translateWith('Namaste {0}, the service of your vehicle {1} was due on {2}.', who, r.regNo, r.dueOn));
  else parts.push(translateWith('Namaste {0}, your vehicle {1} is due for service on {2}.', who, r.regNo, r.dueOn));
  if (typeof r.dueAtKm === 'number' && !done) parts.push(translateWith('Or at {0} km, whichever comes first.', kmText(r.dueAtKm)));
  parts.push(translate('Please book your service.'));
  parts.push(translateWith('Thank you — {0}', shop));
  return withPoweredBy(parts.join(' '));
}

/** The business's trade name, else its legal name, else "our shop". */
export function garageShopName(b: Readonly<Record<string, unknown>> | null | undefined): string {
  const t = (v: unknown) => (typeof v === 'string' ? v.trim() : '');
  return t(b?.tradeName) || t(b?.legalName) || translate('our shop');
}

// ---- vehicle history ----------------------------------------------------------------------------

export const REG_NO_MAX = 20;
export const regNoTyped = (text: string): string => text.toUpperCase().slice(0, REG_NO_MAX);
/** Show is offered once the box holds 4 letters or digits, blanks between them allowed. */
export const canLookUp = (text: string): boolean => (text.match(/[A-Za-z0-9]/g)?.length ?? 0) >= 4;

export interface HistoryLine { description?: string | null; quantity?: string | number | null; unit?: string | null }
export interface HistoryBill {
  id: string; invoiceNumber?: string | null; invoiceDate?: string | null; customerName?: string | null; kmReading?: number | null;
  jobCardNo?: string | null; lines: HistoryLine[]; nextServiceDate?: string | null; totalPaise: number; balanceDuePaise?: number | null;
}
export interface HistoryJob { id: string; number?: string | null; receivedAt?: string | null; problem?: string | null; deliveredAt?: string | null; status?: string | null }
export interface VehicleHistory { regNo: string; make?: string | null; model?: string | null; bills: HistoryBill[]; jobs: HistoryJob[] }

/** A quantity without needless zeros ("2.500" is "2.5", "3.000" is "3"). */
export function trimNumber(q: string | number | null | undefined): string {
  const s = q === null || q === undefined ? '' : String(q).trim();
  return /^-?\d+\.\d*$/.test(s) ? s.replace(/0+$/, '').replace(/\.$/, '') : s;
}

export function lineText(l: HistoryLine): string {
  return [`${(l.description ?? '').trim()} × ${trimNumber(l.quantity)}`, (l.unit ?? '').trim()].filter((x) => x).join(' ');
}

export const makeModel = (make?: string | null, model?: string | null): string => [make, model].map((x) => (x ?? '').trim()).filter((x) => x).join(' ');
