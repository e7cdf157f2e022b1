// Job cards: where a job may move next, why it may not be cancelled, when it is late, which kinds
// of job a trade takes, and the checks of the tailoring, event and print-job details.
import { markText, translate, translateWith } from '../../i18n/translate';
import { toPaise } from '../../shell/format';
import { rupeesShort } from '../../shell/kit/numbers';
import { isDayText } from './days';
import type { CancelFacts } from './stays';

export type JobStatus = 'RECEIVED' | 'IN_PROGRESS' | 'READY' | 'DELIVERED' | 'CANCELLED';
export type JobKind = 'TAILOR' | 'EVENT' | 'PRINT';
export const OPEN_JOB_STATUSES: readonly JobStatus[] = ['RECEIVED', 'IN_PROGRESS', 'READY'];
const FORWARD: readonly JobStatus[] = [...OPEN_JOB_STATUSES, 'DELIVERED'];
const isOpen = (s: JobStatus) => OPEN_JOB_STATUSES.includes(s);

export const EVENT_SLOTS = [
  { code: 'MORNING', label: markText('Morning') },
  { code: 'EVENING', label: markText('Evening') },
  { code: 'FULL_DAY', label: markText('Full day') },
] as const;
export type EventSlot = (typeof EVENT_SLOTS)[number]['code'];
export const RATE_BASES = [
  { code: 'PLATE', label: markText('Per plate') },
  { code: 'DAY', label: markText('Per day') },
  { code: 'FIXED', label: markText('Fixed price') },
] as const;
export type RateBasis = (typeof RATE_BASES)[number]['code'];
export const PROOF_STATES = [
  { code: 'SENT', label: markText('Sent to the customer') },
  { code: 'CHANGES', label: markText('Changes asked') },
  { code: 'APPROVED', label: markText('Approved') },
] as const;
export type ProofState = (typeof PROOF_STATES)[number]['code'];

export function nextJobStatuses(status: JobStatus, hasBill: boolean): JobStatus[] {
  if (!isOpen(status)) return [];
  const later = FORWARD.slice(FORWARD.indexOf(status) + 1);
  return hasBill ? later : [...later, 'CANCELLED'];
}

export function jobCancelProblem(status: JobStatus, _target: JobStatus | null, facts: CancelFacts): string | null {
  if (isOpen(status)) {
    if (facts.hasBill) return translate('This job has a bill. Cancel the bill first');
    return (facts.reason ?? '').trim() === '' ? translate('Say why the job is cancelled') : null;
  }
  return status === 'DELIVERED' ? translate('This job is already delivered') : translate('This job is cancelled');
}

/** A READY job waits only on the customer, so it counts as late only where the shop says so. */
export function jobOverdue(status: JobStatus, promisedOn: string | null | undefined, today: string, lateUntilDelivered = false): boolean {
  if (!promisedOn || !isOpen(status)) return false;
  if (status === 'READY' && !lateUntilDelivered) return false;
  return promisedOn < today;
}

export function jobKindsFor(trade: string | null | undefined, sections: readonly string[] = []): JobKind[] {
  if (trade === 'garments') return ['TAILOR'];
  if (trade !== 'services') return [];
  const out: JobKind[] = [];
  if (sections.includes('tailoring')) out.push('TAILOR');
  if (sections.includes('events')) out.push('EVENT');
  if (sections.includes('printing')) out.push('PRINT');
  return out;
}

/** A rule's answer: the first problem, or the body to send. */
export type Checked<B> = { problem: string; body: null } | { problem: null; body: B };
const fail = (problem: string): Checked<never> => ({ problem, body: null });
const ok = <B>(body: B): Checked<B> => ({ problem: null, body });

const WHOLE = /^\d{1,9}$/;
const numText = (n: number | null | undefined) => (typeof n === 'number' && Number.isFinite(n) ? String(n) : '');
const rupeeText = (p: number | null | undefined) => (typeof p === 'number' && Number.isInteger(p) && p >= 0 ? rupeesShort(p) : '');
const wholeOrNull = (t: string) => (t.trim() === '' ? null : Number(t.trim()));
const textOrNull = (t: string | null | undefined) => ((t ?? '').trim() === '' ? null : (t ?? '').trim());
/** A whole-number text within bounds; an empty text passes as "not given". */
const wholeIn = (t: string, lo: number, hi: number) => {
  const s = t.trim();
  if (s === '') return true;
  return WHOLE.test(s) && Number(s) >= lo && Number(s) <= hi;
};

// --- Tailoring

export interface TailoringDetails { trialDate?: string | null; karigarPieces?: number | null; karigarRatePaise?: number | null }
export interface TailoringForm { trial: string; pieces: string; rate: string }
export interface TailoringBody { trialDate: string | null; karigarPieces: number | null; karigarRatePaise: number | null }
export const KARIGAR_MAX_PIECES = 10_000;
export const KARIGAR_MAX_RATE_PAISE = 1_00_00_000;

export function tailoringForm(job: TailoringDetails | null | undefined): TailoringForm {
  return { trial: job?.trialDate ?? '', pieces: numText(job?.karigarPieces), rate: rupeeText(job?.karigarRatePaise) };
}

export function tailoringProblem(form: TailoringForm, deliveryOn: string | null | undefined): Checked<TailoringBody> {
  const trial = form.trial.trim(), pieces = form.pieces.trim(), rate = form.rate.trim();
  if (trial && !isDayText(trial)) return fail(translate('The trial day must be a real day'));
  if (trial && deliveryOn && trial > deliveryOn) return fail(translate('The trial is on or before the delivery day'));
  if ((pieces === '') !== (rate === '')) return fail(translate('Give both the pieces and the rate for the karigar, or neither'));
  if (pieces && !wholeIn(pieces, 1, KARIGAR_MAX_PIECES)) return fail(translate('The pieces must be a whole number above 0'));
  const ratePaise = rate ? toPaise(rate) : null;
  if (rate && (ratePaise === null || ratePaise > KARIGAR_MAX_RATE_PAISE)) return fail(translate('Type the rate per piece in rupees, like 250 or 250.50'));
  return ok({ trialDate: trial || null, karigarPieces: wholeOrNull(pieces), karigarRatePaise: ratePaise });
}

// --- Events

export interface AdvanceStep { dueOn: string; amountPaise: number; note: string | null }
export interface VendorCost { vendor: string; what: string | null; amountPaise: number; paidPaise: number }
export interface EventDetails {
  venue?: string | null; guests?: number | null; eventSlot?: EventSlot | null; eventDays?: number | null;
  rateBasis?: RateBasis | null; ratePaise?: number | null; balanceDueOn?: string | null; depositPaise?: number | null;
  advancePlan?: AdvanceStep[] | null; vendorCosts?: VendorCost[] | null; allowDoubleBooking?: boolean;
}
export interface EventForm {
  venue: string; guests: string; slot: EventSlot | ''; basis: RateBasis | ''; rate: string; days: string;
  balanceDueOn: string; deposit: string;
  steps: { dueOn: string; amount: string; note: string }[];
  vendors: { vendor: string; what: string; amount: string; paid: string }[];
  double: boolean;
}
export interface EventBody {
  venue: string; guests: number | null; eventSlot: EventSlot | null; eventDays: number | null;
  rateBasis: RateBasis | null; ratePaise: number | null; balanceDueOn: string | null; depositPaise: number | null;
  advancePlan: AdvanceStep[] | null; vendorCosts: VendorCost[] | null; allowDoubleBooking: boolean;
}
export const EVENT_MAX_DAYS = 60;

export function eventForm(job: EventDetails | null | undefined): EventForm {
  return {
    venue: job?.venue ?? '', guests: numText(job?.guests), slot: job?.eventSlot ?? '', basis: job?.rateBasis ?? '',
    rate: rupeeText(job?.ratePaise), days: numText(job?.eventDays), balanceDueOn: job?.balanceDueOn ?? '',
    deposit: rupeeText(job?.depositPaise),
    steps: (job?.advancePlan ?? []).map((s) => ({ dueOn: s.dueOn ?? '', amount: rupeeText(s.amountPaise), note: s.note ?? '' })),
    vendors: (job?.vendorCosts ?? []).map((v) => ({ vendor: v.vendor ?? '', what: v.what ?? '', amount: rupeeText(v.amountPaise), paid: rupeeText(v.paidPaise) })),
    double: false,
  };
}

export function eventProblem(form: EventForm, eventOn: string | null | undefined): Checked<EventBody> {
  const guests = form.guests.trim(), days = form.days.trim(), rate = form.rate.trim();
  const balance = form.balanceDueOn.trim(), deposit = form.deposit.trim();
  if (guests && !WHOLE.test(guests)) return fail(translate('Guests must be a whole number'));
  if (days && !wholeIn(days, 1, EVENT_MAX_DAYS)) return fail(translate('Days must be a whole number from 1 to 60'));
  const ratePaise = rate ? toPaise(rate) : null;
  if (rate && ratePaise === null) return fail(translate('Type the rate in rupees, like 850 or 850.50'));
  if (form.basis && !rate) return fail(translate('Give the rate'));
  if (form.basis === 'PLATE' && (!guests || Number(guests) === 0)) return fail(translate('A per-plate rate needs the number of guests'));
  if (balance && (!isDayText(balance) || (eventOn && balance > eventOn))) return fail(translate('The balance is due on or before the event day'));
  const depositPaise = deposit ? toPaise(deposit) : null;
  if (deposit && depositPaise === null) return fail(translate('Type the deposit in rupees'));
  const plan: AdvanceStep[] = [];
  for (const [i, s] of form.steps.entries()) {
    if (!isDayText(s.dueOn.trim())) return fail(translateWith('Instalment {0}: pick the day', i + 1));
    const amount = toPaise(s.amount);
    if (!amount) return fail(translateWith('Instalment {0}: type the amount', i + 1));
    plan.push({ dueOn: s.dueOn.trim(), amountPaise: amount, note: textOrNull(s.note) });
  }
  const costs: VendorCost[] = [];
  for (const [i, v] of form.vendors.entries()) {
    if (!v.vendor.trim()) return fail(translateWith('Vendor {0}: give the name', i + 1));
    const amount = toPaise(v.amount);
    if (!amount) return fail(translateWith('Vendor {0}: type the amount', i + 1));
    const paid = v.paid.trim() === '' ? 0 : toPaise(v.paid);
    if (paid === null || paid > amount) return fail(translateWith('Vendor {0}: what is paid cannot be more than the amount', i + 1));
    costs.push({ vendor: v.vendor.trim(), what: textOrNull(v.what), amountPaise: amount, paidPaise: paid });
  }
  return ok({
    venue: form.venue.trim(), guests: wholeOrNull(guests), eventSlot: form.slot || null, eventDays: wholeOrNull(days),
    rateBasis: form.basis || null, ratePaise: form.basis ? ratePaise : null, balanceDueOn: balance || null,
    depositPaise, advancePlan: plan.length ? plan : null, vendorCosts: costs.length ? costs : null,
    allowDoubleBooking: form.double,
  });
}

// --- Print jobs

export interface PrintProof { state: ProofState; on: string | null; note: string | null }
export interface PrintJob {
  sizeText?: string | null; paperGsm?: number | null; paperKind?: string | null; colours?: string | null;
  printQty?: number | null; plates?: number | null; setupChargePaise?: number | null; proofs?: PrintProof[] | null;
}
export interface PrintJobForm {
  size: string; gsm: string; paperKind: string; colours: string; qty: string; plates: string; setup: string;
  proofs: { state: ProofState; on: string; note: string }[];
}
export interface PrintJobBody {
  printJob: {
    sizeText: string; paperGsm: number | null; paperKind: string; colours: string; printQty: number | null;
    plates: number | null; setupChargePaise: number | null; proofs: PrintProof[];
  };
}

export function printJobForm(job: { printJob?: PrintJob | null } | null | undefined): PrintJobForm {
  const p = job?.printJob;
  return {
    size: p?.sizeText ?? '', gsm: numText(p?.paperGsm), paperKind: p?.paperKind ?? '', colours: p?.colours ?? '',
    qty: numText(p?.printQty), plates: numText(p?.plates), setup: rupeeText(p?.setupChargePaise),
    proofs: (p?.proofs ?? []).map((x) => ({ state: x.state, on: x.on ?? '', note: x.note ?? '' })),
  };
}

const COLOURS = /^\d{1,2}(?:\+\d{1,2})?$/;

export function printJobProblem(form: PrintJobForm): Checked<PrintJobBody> {
  const colours = form.colours.replace(/\s+/g, ''), setup = form.setup.trim();
  if (!wholeIn(form.gsm, 10, 2000)) return fail(translate('Paper weight is a whole number from 10 to 2000 GSM'));
  if (!wholeIn(form.qty, 1, 999_999_999)) return fail(translate('Quantity must be a whole number above 0'));
  if (!wholeIn(form.plates, 0, 1000)) return fail(translate('Plates must be a whole number'));
  if (colours && !COLOURS.test(colours)) return fail(translate('Colours are written like 4+0 (front + back), 4+4 or 1+1'));
  const setupPaise = setup ? toPaise(setup) : null;
  if (setup && setupPaise === null) return fail(translate('Type the plates and setup charge in rupees, like 500 or 500.50'));
  for (const [i, p] of form.proofs.entries()) {
    if (p.on.trim() && !isDayText(p.on.trim())) return fail(translateWith('Proof {0}: the day must be a real day', i + 1));
  }
  return ok({
    printJob: {
      sizeText: form.size.trim(), paperGsm: wholeOrNull(form.gsm), paperKind: form.paperKind.trim(), colours: form.colours.trim(),
      printQty: wholeOrNull(form.qty), plates: wholeOrNull(form.plates), setupChargePaise: setupPaise,
      proofs: form.proofs.map((p) => ({ state: p.state, on: textOrNull(p.on), note: textOrNull(p.note) })),
    },
  });
}

