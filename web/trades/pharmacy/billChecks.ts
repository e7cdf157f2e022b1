// Everything the medicine rules say about one bill, worked at once for a screen: the prescription
// the bill needs and its note, the at-price rule, expired batches, the drug warnings, the
// consultation fee's doctor, the buyer's licence and the MRP discount; and the rows that take the
// MRP discount as their price.
import { drugWarnings, type DrugWarning } from './drugWarnings';
import {
  EXPIRED_BATCH_TEXT, atPriceProblem, buyerLicence, classProblem, customerMrpDiscount, expiredBatchWithoutReason, isScheduled, licenceState,
  mrpLess, needsConsultDoctor, scheduleClass, scheduleHint, type DrugLicence, type PatientHeader, type ScheduleClass,
} from './medicineRules';

export interface CheckedRow {
  name: string; salt?: string | null; schedule?: string | null; discount?: string; discountPct?: string;
  /** The row sells an expired batch (picked, or the one picked for it). */
  expired?: boolean; expiredReason?: string; sacCode?: string | null;
}

export interface BillCheckInput {
  trade: string | null | undefined;
  rows: readonly CheckedRow[];
  header: PatientHeader;
  /** The patient address when the screen asks it, null when it does not. */
  address: string | null;
  hRx: boolean;
  billDay: string;
  customerFields: unknown;
  billDiscountPaise: number;
  couponTyped: boolean;
  pointsUsed: boolean;
}

export interface BillChecks {
  patientCard: boolean;
  cls: ScheduleClass;
  /** The texts that stop the bill, in their order. */
  blocks: string[];
  /** The same texts by what they are about, for screens that order them among their own checks. */
  named: { schedule: string | null; atPrice: string | null; expired: string | null };
  hint: string | null;
  licence: DrugLicence | null;
  mrpPct: number;
  warnings: DrugWarning[];
  consultNote: boolean;
}

export function billChecks(i: BillCheckInput): BillChecks {
  const pharmacy = i.trade === 'pharmacy';
  const licence = pharmacy ? buyerLicence(i.customerFields) : null;
  const state = licenceState(licence, i.billDay);
  const cls = scheduleClass(i.rows.map((r) => r.schedule), i.hRx);
  const problem = classProblem(cls, i.header, i.address, state);
  const blocks: string[] = [];
  if (problem) blocks.push(problem);
  const atPrice = atPriceProblem(i.rows, i.billDiscountPaise, i.couponTyped, i.pointsUsed);
  if (atPrice) blocks.push(atPrice);
  const expired = pharmacy && i.rows.some((r) => expiredBatchWithoutReason({ expired: r.expired === true, reason: r.expiredReason })) ? EXPIRED_BATCH_TEXT : null;
  if (expired) blocks.push(expired);
  const allergy = (i.customerFields as { allergy?: unknown } | null)?.allergy;
  return {
    patientCard: pharmacy || i.trade === 'clinic',
    cls,
    blocks,
    named: { schedule: problem, atPrice, expired },
    hint: scheduleHint(cls, problem, state),
    licence: state === 'ok' ? licence : null,
    mrpPct: pharmacy ? customerMrpDiscount(i.customerFields) : 0,
    warnings: pharmacy ? drugWarnings(i.rows.map((r) => ({ name: r.name, salt: r.salt })), typeof allergy === 'string' ? allergy : null) : [],
    consultNote: (pharmacy || i.trade === 'clinic') && needsConsultDoctor(i.rows.map((r) => r.sacCode), i.header.doctorName),
  };
}

export interface MrpRow<K = number> {
  key: K; hasItem: boolean; ownUnit: boolean; typedPrice: string; discount: string; discountPct: string;
  schedule?: string | null; mrpPaise: number | null; batchesRead: boolean;
}

/**
 * The rows that take the customer's MRP discount now, with their price as rupees text; each row
 * once (the caller keeps the keys already done).
 */
export function mrpPrices<K>(rows: readonly MrpRow<K>[], pct: number, done: ReadonlySet<K>): { key: K; price: string }[] {
  if (pct <= 0) return [];
  return rows.filter((r) => r.hasItem && !done.has(r.key) && r.ownUnit && !r.typedPrice.trim() && !r.discount.trim() && !r.discountPct.trim()
    && !isScheduled(r.schedule) && r.mrpPaise !== null && r.mrpPaise > 0 && r.batchesRead)
    .map((r) => ({ key: r.key, price: (mrpLess(r.mrpPaise!, pct) / 100).toFixed(2) }));
}
