// The rules a chemist's bill follows: who must be named for scheduled medicines, that they sell at
// their price, a regular customer's discount off the MRP, expired batches, and the consultation
// fee's doctor. The counter and the invoice editor both ask these; the texts are English keys that
// the screens translate.
import { markText } from '../../i18n/translate';

export const SCHEDULED_SCHEDULES = ['H', 'H1', 'X', 'NDPS'] as const;

export type ScheduleClass = 'H1_X' | 'H' | null;
export type LicenceState = 'ok' | 'expired' | 'none';
export interface DrugLicence { no: string; validTill: string | null }

/** The patient and doctor of a bill, as typed. */
export interface PatientHeader { patientName?: string | null; doctorName?: string | null; doctorRegNo?: string | null }

export const EXPIRED_LICENCE_TEXT = markText('The buyer\'s drug licence has expired. Update it on the customer, or add the patient and the doctor.');
export const H1_NEEDS_TEXT = markText('Schedule H1 / X medicine needs the patient name, doctor name and registration no.');
export const H_NEEDS_TEXT = markText('Schedule H medicine needs the patient name, doctor name and registration no.');
export const ADDRESS_NEEDED_TEXT = markText('Schedule H / H1 / X medicine needs the patient address too.');
export const REG_NO_TEXT = markText('Check the doctor\'s registration number - it has digits, like MMC-123456');
export const H_HINT_TEXT = markText('Schedule H medicine on this bill: patient, doctor, registration no. and the patient address are needed.');
export const H1_HINT_TEXT = markText('Schedule H1 / X medicine on this bill: patient, doctor, registration no. and the patient address are needed.');
export const AT_PRICE_TEXT = markText('A Schedule H, H1 or X medicine is sold at its price: no discount, coupon or loyalty points on it. Clear them or bill the medicine on its own.');
export const EXPIRED_BATCH_TEXT = markText('Expired medicine cannot be sold. Pick another batch.');
export const CONSULT_DOCTOR_TEXT = markText('This bill has a consultation fee. Choose the doctor so the fee shows in Doctor-wise sales.');
export const MRP_DISCOUNT_TEXT = markText('This customer gets {0}% off MRP on medicines. Schedule H / H1 / X medicines are not discounted.');
export const LICENSED_BUYER_TEXT = markText('Supply to a licensed buyer: drug licence {0}. The patient and the doctor are not needed on this bill.');
export const VALID_TILL_TEXT = markText('{0} (valid till {1})');

/** The texts a preview failure carries when the cloud refuses a bill for its medicines. */
export function isMedicineRefusal(message: string | null | undefined): boolean {
  const m = (message ?? '').toLowerCase();
  return m.includes('medicine needs the') || m.includes('drug licence ran out');
}

export function isScheduled(schedule: string | null | undefined): boolean {
  return (SCHEDULED_SCHEDULES as readonly string[]).includes(String(schedule ?? ''));
}

/** H1, X and NDPS always call for a prescription; H only when the shop asks for it. */
export function scheduleClass(schedules: readonly (string | null | undefined)[], hRx: boolean): ScheduleClass {
  if (schedules.some((s) => s === 'H1' || s === 'X' || s === 'NDPS')) return 'H1_X';
  if (hRx && schedules.includes('H')) return 'H';
  return null;
}

const fieldsOf = (tradeFields: unknown): Record<string, unknown> | null =>
  tradeFields && typeof tradeFields === 'object' ? tradeFields as Record<string, unknown> : null;

export function buyerLicence(tradeFields: unknown): DrugLicence | null {
  const f = fieldsOf(tradeFields);
  const no = typeof f?.drugLicenceNo === 'string' ? f.drugLicenceNo.trim() : '';
  if (!no) return null;
  const till = typeof f?.dlValidTill === 'string' && /^\d{4}-\d{2}-\d{2}/.test(f.dlValidTill) ? f.dlValidTill.slice(0, 10) : null;
  return { no, validTill: till };
}

export function licenceState(licence: DrugLicence | null, billDay: string): LicenceState {
  if (!licence) return 'none';
  return licence.validTill !== null && licence.validTill < billDay ? 'expired' : 'ok';
}

/** A customer's drug licence with its state on the bill day. */
export function drugLicenceOf(customer: { tradeFields?: unknown } | null | undefined, billDay: string):
  (DrugLicence & { state: LicenceState }) | null {
  const l = buyerLicence(customer?.tradeFields);
  return l ? { ...l, state: licenceState(l, billDay) } : null;
}

const blank = (v: string | null | undefined) => !(v ?? '').trim();

export function regNoProblem(regNo: string | null | undefined): string | null {
  const t = (regNo ?? '').trim();
  if (!t) return null;
  return /^[A-Za-z0-9/\-. ]{2,20}$/.test(t) && /\d/.test(t) ? null : REG_NO_TEXT;
}

/**
 * What a bill of the given class still lacks, or null. `address` is the patient address when the
 * screen asks it, null when it does not; a valid drug licence needs no prescription.
 */
export function classProblem(cls: ScheduleClass, header: PatientHeader, address: string | null, licence: LicenceState): string | null {
  if (!cls || licence === 'ok') return null;
  if (blank(header.patientName) || blank(header.doctorName) || blank(header.doctorRegNo)) {
    if (licence === 'expired') return EXPIRED_LICENCE_TEXT;
    return cls === 'H1_X' ? H1_NEEDS_TEXT : H_NEEDS_TEXT;
  }
  if (address !== null && blank(address)) return ADDRESS_NEEDED_TEXT;
  return regNoProblem(header.doctorRegNo);
}

export function scheduleProblem(schedules: readonly (string | null | undefined)[], header: PatientHeader, hRx: boolean,
  address: string | null, licence: LicenceState): string | null {
  return classProblem(scheduleClass(schedules, hRx), header, address, licence);
}

/** The note under the patient fields while a prescription is needed. */
export function scheduleHint(cls: ScheduleClass, problem: string | null, licence: LicenceState): string | null {
  if (!cls || licence === 'ok') return null;
  if (licence === 'expired') return problem ?? EXPIRED_LICENCE_TEXT;
  return cls === 'H' ? H_HINT_TEXT : H1_HINT_TEXT;
}

/** True when any value, commas removed and trimmed, reads as a number above 0. */
export function hasDiscount(...values: readonly (string | number | null | undefined)[]): boolean {
  return values.some((v) => {
    if (v === null || v === undefined) return false;
    const t = String(v).replace(/,/g, '').trim();
    if (!t) return false;
    const n = Number(t);
    return Number.isFinite(n) && n > 0;
  });
}

export interface PricedLine { schedule?: string | null; discount?: string | number | null; discountPct?: string | number | null }

/** Scheduled medicines sell at their price: no line or bill discount, coupon or points with them. */
export function atPriceProblem(lines: readonly PricedLine[], billDiscountPaise: number, couponTyped: boolean, pointsUsed: boolean): string | null {
  const scheduled = lines.filter((l) => isScheduled(l.schedule));
  if (!scheduled.length) return null;
  if (scheduled.some((l) => hasDiscount(l.discount, l.discountPct)) || billDiscountPaise > 0 || couponTyped || pointsUsed) return AT_PRICE_TEXT;
  return null;
}

/** A customer's whole-percent discount off the MRP, 1 to 50, else 0. */
export function mrpDiscountOf(customer: { tradeFields?: unknown } | null | undefined): number {
  return customerMrpDiscount(customer?.tradeFields);
}

export function customerMrpDiscount(tradeFields: unknown): number {
  const v = fieldsOf(tradeFields)?.mrpDiscountPct;
  let n: number | null = null;
  if (typeof v === 'number') n = v;
  else if (typeof v === 'string' && /^\d{1,2}$/.test(v.trim())) n = Number(v.trim());
  return n !== null && Number.isInteger(n) && n >= 1 && n <= 50 ? n : 0;
}

/** The MRP less a whole percent, rounded to the paisa; the MRP unchanged for a percent out of range. */
export function mrpLess(mrpPaise: number, pct: number): number {
  if (!Number.isInteger(mrpPaise) || mrpPaise <= 0 || !Number.isInteger(pct) || pct <= 0 || pct > 50) return mrpPaise;
  return Math.floor((mrpPaise * (100 - pct) + 50) / 100);
}

/** True when the picked batch has expired and no reason is given. */
export function expiredBatchWithoutReason(line: { expired: boolean; reason?: string | null }): boolean {
  return line.expired && !(line.reason ?? '').trim();
}

/** A consultation (SAC 9993…) on a bill with no doctor named. */
export function needsConsultDoctor(sacCodes: readonly (string | null | undefined)[], doctorName: string | null | undefined): boolean {
  return blank(doctorName) && sacCodes.some((c) => String(c ?? '').startsWith('9993'));
}

export const consultationWithoutDoctor = (bill: { sacCodes: readonly (string | null | undefined)[]; doctorName?: string | null }) =>
  needsConsultDoctor(bill.sacCodes, bill.doctorName);

export type PriceGap = { kind: 'same' } | { kind: 'cheaper' | 'dearer'; paise: number } | null;

export function priceGap(differencePaise: number | null | undefined): PriceGap {
  if (typeof differencePaise !== 'number' || !Number.isFinite(differencePaise)) return null;
  if (differencePaise === 0) return { kind: 'same' };
  return differencePaise < 0 ? { kind: 'cheaper', paise: -differencePaise } : { kind: 'dearer', paise: differencePaise };
}
