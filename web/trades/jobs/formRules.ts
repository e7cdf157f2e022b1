// The trade sections of the job form as pure checks: each gives the body its section sends, or the
// first problem to show under it (which keeps "Save job" disabled).
import { markText, translateWith } from '../../i18n/translate';
import { parseRupees } from '../desk/amounts';

export const GARMENT_PRESETS: ReadonlyArray<{ garment: string; names: readonly string[] }> = [
  { garment: markText('Shirt'), names: [markText('Neck'), markText('Chest'), markText('Waist'), markText('Shoulder'), markText('Sleeve length'), markText('Shirt length'), markText('Cuff')] },
  { garment: markText('Trouser'), names: [markText('Waist'), markText('Hip'), markText('Thigh'), markText('Knee'), markText('Bottom'), markText('Trouser length'), markText('Inseam')] },
  { garment: markText('Kurta'), names: [markText('Chest'), markText('Waist'), markText('Hip'), markText('Shoulder'), markText('Sleeve length'), markText('Kurta length'), markText('Neck')] },
  { garment: markText('Blouse'), names: [markText('Bust'), markText('Waist'), markText('Shoulder'), markText('Armhole'), markText('Sleeve length'), markText('Blouse length'), markText('Front neck depth'), markText('Back neck depth')] },
  { garment: markText('Salwar'), names: [markText('Waist'), markText('Hip'), markText('Thigh'), markText('Knee'), markText('Bottom'), markText('Salwar length')] },
  { garment: markText('Suit / blazer'), names: [markText('Chest'), markText('Waist'), markText('Shoulder'), markText('Sleeve length'), markText('Jacket length'), markText('Back width')] },
];

export const MAX_MEASUREMENTS = 30;
export const EVENT_SLOTS = [{ value: 'MORNING', label: markText('Morning') }, { value: 'EVENING', label: markText('Evening') }, { value: 'FULL_DAY', label: markText('Full day') }] as const;
export const RATE_BASES = [{ value: 'PLATE', label: markText('Per plate') }, { value: 'DAY', label: markText('Per day') }, { value: 'FIXED', label: markText('Fixed price') }] as const;
export const PROOF_STATES = [{ value: 'SENT', label: markText('Sent to the customer') }, { value: 'CHANGES', label: markText('Changes asked') }, { value: 'APPROVED', label: markText('Approved') }] as const;

export interface Checked<T> { body: T | null; problem: string | null }

const realDay = (d: string): boolean => {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(d)) return false;
  const t = new Date(`${d}T00:00:00Z`);
  return !Number.isNaN(t.getTime()) && t.toISOString().slice(0, 10) === d;
};
const whole = (t: string, digits: number): number | null => (new RegExp(`^\\d{1,${digits}}$`).test(t.trim()) ? Number(t.trim()) : null);
const blankNull = (t: string): string | null => (t.trim() ? t.trim() : null);

// ---- measurements ----

export interface MeasureRow { name: string; value: string }

/** The measurements typed: blank values skipped, names matched without case (the first spelling stays, the later value wins). */
export function measurementsFromRows(rows: readonly MeasureRow[]): { value: Record<string, string> | null; problem: 'name' | 'long' | 'many' | null } {
  const out = new Map<string, { name: string; value: string }>();
  for (const r of rows) {
    const value = r.value.trim(), name = r.name.trim();
    if (!value) continue;
    if (!name) return { value: null, problem: 'name' };
    if (name.length > 40 || value.length > 40) return { value: null, problem: 'long' };
    const key = name.toLowerCase();
    const had = out.get(key);
    out.set(key, { name: had?.name ?? name, value });
  }
  if (out.size > MAX_MEASUREMENTS) return { value: null, problem: 'many' };
  if (out.size === 0) return { value: null, problem: null };
  return { value: Object.fromEntries([...out.values()].map((x) => [x.name, x.value])), problem: null };
}

export const MEASUREMENT_PROBLEMS = {
  name: markText('Every measurement needs a name'), long: markText('A measurement name or value is too long'), many: markText('Too many measurements'),
} as const;

// ---- tailoring ----

export interface TailoringForm { trialDate: string; pieces: string; rate: string }

export function tailoringProblem(f: TailoringForm, promisedDay: string): Checked<Record<string, unknown>> {
  const fail = (p: string) => ({ body: null, problem: p });
  if (f.trialDate && !realDay(f.trialDate)) return fail(markText('The trial day must be a real day'));
  if (f.trialDate && promisedDay && f.trialDate > promisedDay) return fail(markText('The trial is on or before the delivery day'));
  const hasPieces = !!f.pieces.trim(), hasRate = !!f.rate.trim();
  if (hasPieces !== hasRate) return fail(markText('Give both the pieces and the rate for the karigar, or neither'));
  const pieces = hasPieces ? whole(f.pieces, 5) : null;
  if (hasPieces && (pieces === null || pieces < 1 || pieces > 10_000)) return fail(markText('The pieces must be a whole number above 0'));
  const rate = hasRate ? parseRupees(f.rate) : null;
  if (hasRate && (rate === null || rate > 10_000_000)) return fail(markText('Type the rate per piece in rupees, like 250 or 250.50'));
  return { body: { trialDate: f.trialDate || null, karigarPieces: pieces, karigarRatePaise: rate }, problem: null };
}

// ---- event ----

export interface InstalmentRow { dueOn: string; amount: string; note: string }
export interface VendorRow { vendor: string; what: string; amount: string; paid: string }
export interface EventForm {
  venue: string; slot: string; guests: string; basis: string; rate: string; days: string; balanceDueOn: string; deposit: string;
  instalments: InstalmentRow[]; vendors: VendorRow[]; allowDoubleBooking: boolean;
}

export function eventProblem(f: EventForm, eventDay: string): Checked<Record<string, unknown>> {
  const fail = (p: string) => ({ body: null, problem: p });
  const guests = f.guests.trim() ? whole(f.guests, 9) : null;
  if (f.guests.trim() && guests === null) return fail(markText('Guests must be a whole number'));
  const days = f.days.trim() ? whole(f.days, 2) : null;
  if (f.days.trim() && (days === null || days < 1 || days > 60)) return fail(markText('Days must be a whole number from 1 to 60'));
  const rate = f.rate.trim() ? parseRupees(f.rate) : null;
  if (f.rate.trim() && rate === null) return fail(markText('Type the rate in rupees, like 850 or 850.50'));
  if (f.basis && rate === null) return fail(markText('Give the rate'));
  if (f.basis === 'PLATE' && !(guests !== null && guests >= 1)) return fail(markText('A per-plate rate needs the number of guests'));
  if (f.balanceDueOn && (!realDay(f.balanceDueOn) || (eventDay && f.balanceDueOn > eventDay))) return fail(markText('The balance is due on or before the event day'));
  const deposit = f.deposit.trim() ? parseRupees(f.deposit) : null;
  if (f.deposit.trim() && deposit === null) return fail(markText('Type the deposit in rupees'));
  const plan: Record<string, unknown>[] = [];
  for (const [i, r] of f.instalments.entries()) {
    if (!realDay(r.dueOn)) return fail(translateWith('Instalment {0}: pick the day', i + 1));
    const amt = parseRupees(r.amount);
    if (amt === null || amt <= 0) return fail(translateWith('Instalment {0}: type the amount', i + 1));
    plan.push({ dueOn: r.dueOn, amountPaise: amt, note: blankNull(r.note) });
  }
  const vendors: Record<string, unknown>[] = [];
  for (const [i, r] of f.vendors.entries()) {
    if (!r.vendor.trim()) return fail(translateWith('Vendor {0}: give the name', i + 1));
    const amt = parseRupees(r.amount);
    if (amt === null || amt <= 0) return fail(translateWith('Vendor {0}: type the amount', i + 1));
    const paid = r.paid.trim() ? parseRupees(r.paid) : 0;
    if (paid === null || paid > amt) return fail(translateWith('Vendor {0}: what is paid cannot be more than the amount', i + 1));
    vendors.push({ vendor: r.vendor.trim(), what: blankNull(r.what), amountPaise: amt, paidPaise: paid });
  }
  const body: Record<string, unknown> = {
    venue: f.venue.trim(), guests, eventSlot: f.slot || null, eventDays: days, rateBasis: f.basis || null, balanceDueOn: f.balanceDueOn || null,
    depositPaise: deposit, advancePlan: plan.length ? plan : null, vendorCosts: vendors.length ? vendors : null,
  };
  if (f.basis) body.ratePaise = rate;
  if (f.allowDoubleBooking) body.allowDoubleBooking = true;
  return { body, problem: null };
}

// ---- print job ----

export interface ProofRow { state: string; on: string; note: string }
export interface PrintForm { sizeText: string; paperKind: string; gsm: string; colours: string; qty: string; plates: string; setup: string; proofs: ProofRow[] }

export function printJobProblem(f: PrintForm): Checked<Record<string, unknown>> {
  const fail = (p: string) => ({ body: null, problem: p });
  const gsm = f.gsm.trim() ? whole(f.gsm, 4) : null;
  if (f.gsm.trim() && (gsm === null || gsm < 10 || gsm > 2000)) return fail(markText('Paper weight is a whole number from 10 to 2000 GSM'));
  const qty = f.qty.trim() ? whole(f.qty, 9) : null;
  if (f.qty.trim() && (qty === null || qty < 1)) return fail(markText('Quantity must be a whole number above 0'));
  const plates = f.plates.trim() ? whole(f.plates, 4) : null;
  if (f.plates.trim() && (plates === null || plates > 1000)) return fail(markText('Plates must be a whole number'));
  const colours = f.colours.replace(/\s+/g, '');
  if (colours && !/^\d{1,2}(\+\d{1,2})?$/.test(colours)) return fail(markText('Colours are written like 4+0 (front + back), 4+4 or 1+1'));
  const setup = f.setup.trim() ? parseRupees(f.setup) : null;
  if (f.setup.trim() && setup === null) return fail(markText('Type the plates and setup charge in rupees, like 500 or 500.50'));
  for (const [i, p] of f.proofs.entries()) if (p.on && !realDay(p.on)) return fail(translateWith('Proof {0}: the day must be a real day', i + 1));
  return {
    body: { printJob: { sizeText: blankNull(f.sizeText), paperGsm: gsm, paperKind: blankNull(f.paperKind), colours: colours || null, printQty: qty, plates,
      setupChargePaise: setup, proofs: f.proofs.map((p) => ({ state: p.state, on: p.on || null, note: blankNull(p.note) })) } },
    problem: null,
  };
}

// ---- paper and ink used ----

export interface MaterialRow { productId: string | null; name: string; quantity: string }

export function materialsFromRows(rows: readonly MaterialRow[]): { value: { productId: string; quantity: string }[] | null; problem: string | null } {
  const out: { productId: string; quantity: string }[] = [];
  for (const r of rows) {
    const q = r.quantity.trim();
    if (!r.productId && !q) continue;
    if (!r.productId) return { value: null, problem: markText('Pick the paper or ink from your items') };
    if (!/^\d{1,9}(\.\d{1,3})?$/.test(q) || Number(q) <= 0) return { value: null, problem: markText('Type how much was used, more than zero (up to 3 decimals)') };
    out.push({ productId: r.productId, quantity: q });
  }
  return { value: out, problem: null };
}
