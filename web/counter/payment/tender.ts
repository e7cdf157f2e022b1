// What the customer hands over: one pay mode, a split over several, or a rest left on credit.
// Pure: the payment dialog and the sale flow call these; money is integer paise throughout.
import { toPaise } from '../../shell/format';
import type { PayMode } from '../config';
import { classProblem, type LicenceState, type ScheduleClass } from '../../trades/pharmacy/medicineRules';

export const WALK_IN_NAME = 'Walk-in customer';

export type SplitParts = Partial<Record<PayMode, string>>;
export type SplitProblem = 'CREDIT_ONLY' | 'CREDIT_NOTHING_LEFT' | 'CREDIT_CUSTOMER' | 'FEW' | 'SUM';

/** A part's amount: empty or unreadable text counts as nothing. */
export function partPaise(text: string | undefined): number {
  const p = toPaise(text ?? '');
  return p !== null && p > 0 ? p : 0;
}

/** The parts with an amount above 0, credit left out, in the order given. */
export function paidParts(parts: SplitParts, modes: readonly PayMode[]): { mode: PayMode; paise: number }[] {
  return modes.filter((m) => m !== 'CREDIT').map((m) => ({ mode: m, paise: partPaise(parts[m]) })).filter((p) => p.paise > 0);
}

export function isRealCustomer(customer: { displayName?: string | null; name?: string | null } | null | undefined): boolean {
  if (!customer) return false;
  const name = (customer.displayName ?? customer.name ?? '').trim();
  return name !== WALK_IN_NAME;
}

export function splitProblem(parts: SplitParts, modes: readonly PayMode[], creditOn: boolean, totalPaise: number, realCustomer: boolean): SplitProblem | null {
  const paid = paidParts(parts, modes);
  const sum = paid.reduce((s, p) => s + p.paise, 0);
  if (creditOn) {
    if (paid.length === 0) return 'CREDIT_ONLY';
    if (!realCustomer) return 'CREDIT_CUSTOMER';
    if (sum >= totalPaise) return 'CREDIT_NOTHING_LEFT';
    return null;
  }
  if (new Set(paid.map((p) => p.mode)).size < 2) return 'FEW';
  if (sum !== totalPaise) return 'SUM';
  return null;
}

/** The rest left unpaid on credit: total minus the parts, never below 0. */
export function creditRestPaise(parts: SplitParts, modes: readonly PayMode[], totalPaise: number): number {
  const sum = paidParts(parts, modes).reduce((s, p) => s + p.paise, 0);
  return Math.max(0, totalPaise - sum);
}

/** Cash given against the total: null while nothing readable is typed. */
export function cashTender(givenText: string, totalPaise: number): { givenPaise: number; short: boolean; changePaise: number } | null {
  const given = toPaise(givenText.trim());
  if (given === null || givenText.trim() === '') return null;
  return given < totalPaise ? { givenPaise: given, short: true, changePaise: 0 } : { givenPaise: given, short: false, changePaise: given - totalPaise };
}

/** The cash that a tender puts on the bill: the whole total in single-mode cash, the cash part of a split. */
export function cashOnBill(split: boolean, mode: PayMode, parts: SplitParts, totalPaise: number): number {
  if (!split) return mode === 'CASH' ? totalPaise : 0;
  return partPaise(parts.CASH);
}

export interface TenderRow { mode: PayMode; paise: number; full: boolean }

/** The payment rows a finished tender records; credit gets none. */
export function tenderRows(split: boolean, mode: PayMode, parts: SplitParts, modes: readonly PayMode[], totalPaise: number): TenderRow[] {
  if (!split) return mode === 'CREDIT' ? [] : [{ mode, paise: totalPaise, full: true }];
  return paidParts(parts, modes).map((p) => ({ mode: p.mode, paise: p.paise, full: false }));
}

/** Online only when the customer and every line's item already have a cloud id. */
export function saleRoute(online: boolean, customerCloudId: string | null | undefined, lines: readonly { item: { serverId?: string } }[]): 'online' | 'offline' {
  if (!online || !customerCloudId) return 'offline';
  return lines.every((l) => !!l.item.serverId) ? 'online' : 'offline';
}

// The medicine rules are the chemist's bill rules that the invoice editor follows too.
export { scheduleClass, drugLicenceOf, type ScheduleClass, type LicenceState } from '../../trades/pharmacy/medicineRules';

export interface RxFields { patientName: string; patientAddress: string; doctorName: string; doctorRegNo: string }

/**
 * The text key of what the prescription still lacks, or null when complete or not needed. A buyer
 * with a valid drug licence (a chemist buying stock) needs no prescription.
 */
export function scheduleProblem(cls: ScheduleClass, rx: RxFields, licence: LicenceState = 'none'): string | null {
  return classProblem(cls, rx, rx.patientAddress, licence);
}
