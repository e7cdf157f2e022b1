// What a workshop notes when a vehicle comes in: the km reading, fuel, insurance and pick-up, the
// damage already on it, the labour warranty and the next service; the checks on what was typed,
// the job's save body and the draft filled back from a saved job. No React here.
import { markText, translate, translateWith } from '../../i18n/translate';
import { parseRupees, rupeesTrimmed } from '../desk/amounts';

export type FuelLevel = 'EMPTY' | 'QUARTER' | 'HALF' | 'THREE_QUARTER' | 'FULL';
export type ClaimType = 'CASHLESS' | 'REIMBURSEMENT';
export type PickupDrop = 'PICKUP' | 'DROP' | 'BOTH';
export type DamageArea = 'FRONT_BUMPER' | 'REAR_BUMPER' | 'BONNET' | 'BOOT' | 'ROOF' | 'LEFT_SIDE' | 'RIGHT_SIDE'
  | 'GLASS' | 'LIGHTS' | 'MIRRORS' | 'WHEELS' | 'SEATS' | 'TANK_BODY' | 'CONTROLS' | 'OTHER';
export type DamageKind = 'SCRATCH' | 'DENT' | 'CRACK' | 'MISSING' | 'PAINT';

type Choice<T extends string> = { readonly value: T; readonly label: string };

export const FUEL_LEVELS: readonly Choice<FuelLevel>[] = [
  { value: 'EMPTY', label: markText('Empty') }, { value: 'QUARTER', label: markText('1/4 tank') },
  { value: 'HALF', label: markText('1/2 tank') }, { value: 'THREE_QUARTER', label: markText('3/4 tank') },
  { value: 'FULL', label: markText('Full tank') },
];
export const NO_FUEL = markText('Not noted');

export const CLAIM_TYPES: readonly Choice<ClaimType>[] = [
  { value: 'CASHLESS', label: markText('Cashless (insurer pays the garage)') },
  { value: 'REIMBURSEMENT', label: markText('Reimbursement (customer pays, claims back)') },
];
export const NO_CLAIM = markText('Not an insurance job');

export const PICKUP_DROPS: readonly Choice<PickupDrop>[] = [
  { value: 'PICKUP', label: markText('We pick the vehicle up') }, { value: 'DROP', label: markText('We drop it back') },
  { value: 'BOTH', label: markText('Pick up and drop') },
];
export const NO_PICKUP = markText('Customer brings it and takes it');

/** In the order the select offers them: the left half of the table, then the right. */
export const DAMAGE_AREAS: readonly Choice<DamageArea>[] = [
  { value: 'FRONT_BUMPER', label: markText('Front bumper') }, { value: 'REAR_BUMPER', label: markText('Rear bumper') },
  { value: 'BONNET', label: markText('Bonnet / front panel') }, { value: 'BOOT', label: markText('Boot / rear panel') },
  { value: 'ROOF', label: markText('Roof') }, { value: 'LEFT_SIDE', label: markText('Left side / doors') },
  { value: 'RIGHT_SIDE', label: markText('Right side / doors') }, { value: 'GLASS', label: markText('Windscreen / glass') },
  { value: 'LIGHTS', label: markText('Headlights / tail lights') }, { value: 'MIRRORS', label: markText('Mirrors') },
  { value: 'WHEELS', label: markText('Wheels / tyres') }, { value: 'SEATS', label: markText('Seats / inside') },
  { value: 'TANK_BODY', label: markText('Tank / body (bike)') }, { value: 'CONTROLS', label: markText('Handle / controls (bike)') },
  { value: 'OTHER', label: markText('Other (say in the note)') },
];
export const DAMAGE_KINDS: readonly Choice<DamageKind>[] = [
  { value: 'SCRATCH', label: markText('Scratch') }, { value: 'DENT', label: markText('Dent') },
  { value: 'CRACK', label: markText('Crack / broken') }, { value: 'MISSING', label: markText('Missing') },
  { value: 'PAINT', label: markText('Paint peeling / rust') },
];

export const MAX_DAMAGE_MARKS = 30;
export const MAX_DAMAGE_NOTE = 120;
export const MAX_INTAKE_PHOTOS = 8;

export interface DamageMark { area: DamageArea; kind: DamageKind; note?: string }
export interface IntakePhoto { id: string; dataUrl: string; note?: string | null }

const labelOf = <T extends string>(list: readonly Choice<T>[], v: unknown): string | null => {
  const hit = list.find((c) => c.value === v);
  return hit ? translate(hit.label) : null;
};

/** "Front bumper - Scratch (near the fog lamp)". */
export function damageMarkText(m: DamageMark): string {
  const head = `${labelOf(DAMAGE_AREAS, m.area) ?? m.area} - ${labelOf(DAMAGE_KINDS, m.kind) ?? m.kind}`;
  const note = (m.note ?? '').trim();
  return note ? `${head} (${note})` : head;
}

export const newDamageMark = (): DamageMark => ({ area: 'FRONT_BUMPER', kind: 'SCRATCH', note: '' });

/** Marks as sent: the note trimmed, and only when something is written. */
export function damageMarksBody(marks: readonly DamageMark[]): DamageMark[] {
  return marks.slice(0, MAX_DAMAGE_MARKS).map((m) => {
    const note = (m.note ?? '').trim().slice(0, MAX_DAMAGE_NOTE);
    return note ? { area: m.area, kind: m.kind, note } : { area: m.area, kind: m.kind };
  });
}

export const KM_PROBLEM = markText('Type the km as a whole number, like 45210');

/** Blanks and commas dropped; empty is null; 1 to 7 digits the number; anything else "bad". */
export function parseKm(text: string): number | null | 'bad' {
  const t = text.replace(/[\s,]/g, '');
  if (t === '') return null;
  return /^\d{1,7}$/.test(t) ? Number(t) : 'bad';
}

export interface Checked<B> { body: B; problem: string | null }

export interface WarrantyDraft { days: string; km: string; nextKm: string; nextMonths: string }
export interface WarrantyBody { warrantyDays: number | null; warrantyKm: number | null; nextAfterKm: number | null; nextAfterMonths: number | null }
export const emptyWarranty = (): WarrantyDraft => ({ days: '', km: '', nextKm: '', nextMonths: '' });

const WARRANTY_LIMITS: readonly { key: keyof WarrantyDraft; field: keyof WarrantyBody; most: number; problem: string }[] = [
  { key: 'days', field: 'warrantyDays', most: 3650, problem: markText('Labour warranty: a whole number of days, up to 3650') },
  { key: 'km', field: 'warrantyKm', most: 100_000, problem: markText('Labour warranty: a whole number of km, up to 100000') },
  { key: 'nextKm', field: 'nextAfterKm', most: 200_000, problem: markText('Next service after: a whole number of km, up to 200000') },
  { key: 'nextMonths', field: 'nextAfterMonths', most: 60, problem: markText('Next service after: a whole number of months, up to 60') },
];

/** Each box blank (null) or 1 to 7 digits within its limit; the first that fails gives the problem. */
export function warrantyProblem(w: WarrantyDraft): Checked<WarrantyBody> {
  const body: WarrantyBody = { warrantyDays: null, warrantyKm: null, nextAfterKm: null, nextAfterMonths: null };
  let problem: string | null = null;
  for (const l of WARRANTY_LIMITS) {
    const t = (w[l.key] ?? '').trim();
    if (t === '') continue;
    if (/^\d{1,7}$/.test(t) && Number(t) <= l.most) body[l.field] = Number(t);
    else problem ??= translate(l.problem);
  }
  return { body, problem };
}

/** The job page's labour warranty sentence; "" when neither days nor km are above 0. */
export function warrantyText(days: number | null | undefined, km: number | null | undefined, endDay?: string | null): string {
  const d = typeof days === 'number' && days > 0 ? `${days} days` : '';
  const k = typeof km === 'number' && km > 0 ? `${km} km` : '';
  if (!d && !k) return '';
  const head = d && k ? `${d} or ${k}, ${translate('whichever comes first')}` : d || k;
  return `${head}, from the day it is handed back${endDay ? ` (till ${endDay})` : ''}`;
}

export interface VehicleDraft {
  kmReading: string; fuelLevel: FuelLevel | ''; insurerName: string; insuranceClaimNo: string;
  vehicleMake: string; vehicleYear: string; claimType: ClaimType | ''; policyNo: string; surveyorName: string;
  insurerShare: string; pickupDrop: PickupDrop | ''; pickupAddress: string;
  warranty: WarrantyDraft; damageMarks: DamageMark[];
}

export const emptyVehicle = (): VehicleDraft => ({
  kmReading: '', fuelLevel: '', insurerName: '', insuranceClaimNo: '', vehicleMake: '', vehicleYear: '', claimType: '',
  policyNo: '', surveyorName: '', insurerShare: '', pickupDrop: '', pickupAddress: '', warranty: emptyWarranty(), damageMarks: [],
});

export interface InsuranceBody {
  insurerName?: string; insuranceClaimNo?: string; vehicleMake?: string; policyNo?: string; surveyorName?: string; pickupAddress?: string;
  vehicleYear: number | null; claimType: ClaimType | null; insurerSharePaise: number | null; pickupDrop: PickupDrop | null;
}

const YEAR_PROBLEM = markText('Type the year as four digits, like 2019');
const SHARE_PROBLEM = markText('Type what the insurer pays in rupees, like 25000');

/** The insurance and pick-up fields: texts only when written, the rest null when blank. */
export function insuranceProblem(v: VehicleDraft): Checked<InsuranceBody> {
  const body: InsuranceBody = { vehicleYear: null, claimType: v.claimType || null, insurerSharePaise: null, pickupDrop: v.pickupDrop || null };
  const texts = [['insurerName', v.insurerName], ['insuranceClaimNo', v.insuranceClaimNo], ['vehicleMake', v.vehicleMake],
    ['policyNo', v.policyNo], ['surveyorName', v.surveyorName], ['pickupAddress', v.pickupAddress]] as const;
  for (const [k, t] of texts) if (t.trim()) body[k] = t.trim();
  let problem: string | null = null;
  const year = v.vehicleYear.trim();
  if (year) {
    if (/^\d{4}$/.test(year) && Number(year) >= 1950 && Number(year) <= 2100) body.vehicleYear = Number(year);
    else problem = translate(YEAR_PROBLEM);
  }
  const share = v.insurerShare.trim();
  if (share) {
    const paise = parseRupees(share);
    if (paise === null) problem ??= translate(SHARE_PROBLEM);
    else body.insurerSharePaise = paise;
  }
  return { body, problem };
}

export type VehicleBody = InsuranceBody & WarrantyBody & { kmReading: number | null; fuelLevel: FuelLevel | null; damageMarks: DamageMark[] };

/** The vehicle block as the job's save sends it; the problem keeps "Save job" off. */
export function vehicleBody(v: VehicleDraft): Checked<VehicleBody> & { kmProblem: string | null } {
  const km = parseKm(v.kmReading);
  const ins = insuranceProblem(v);
  const war = warrantyProblem(v.warranty);
  const kmProblem = km === 'bad' ? translate(KM_PROBLEM) : null;
  return {
    body: { kmReading: km === 'bad' ? null : km, fuelLevel: v.fuelLevel || null, ...ins.body, ...war.body, damageMarks: damageMarksBody(v.damageMarks) },
    problem: kmProblem ?? ins.problem ?? war.problem,
    kmProblem,
  };
}

const numText = (v: unknown): string => (typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
const strText = (v: unknown): string => (typeof v === 'string' ? v : '');
const oneOf = <T extends string>(list: readonly Choice<T>[], v: unknown): T | '' => (list.some((c) => c.value === v) ? (v as T) : '');

function marksOf(v: unknown): DamageMark[] {
  if (!Array.isArray(v)) return [];
  return v.filter((m): m is DamageMark => !!m && typeof m === 'object' && DAMAGE_AREAS.some((a) => a.value === (m as DamageMark).area)
    && DAMAGE_KINDS.some((k) => k.value === (m as DamageMark).kind))
    .slice(0, MAX_DAMAGE_MARKS).map((m) => ({ area: m.area, kind: m.kind, note: strText(m.note) }));
}

/** The draft of a saved job: numbers as text, the insurer share as rupee text. */
export function vehicleDraftFromJob(job: Readonly<Record<string, unknown>>): VehicleDraft {
  const share = job.insurerSharePaise;
  return {
    kmReading: numText(job.kmReading), fuelLevel: oneOf(FUEL_LEVELS, job.fuelLevel), insurerName: strText(job.insurerName),
    insuranceClaimNo: strText(job.insuranceClaimNo), vehicleMake: strText(job.vehicleMake), vehicleYear: numText(job.vehicleYear) || strText(job.vehicleYear),
    claimType: oneOf(CLAIM_TYPES, job.claimType), policyNo: strText(job.policyNo), surveyorName: strText(job.surveyorName),
    insurerShare: typeof share === 'number' && Number.isInteger(share) ? rupeesTrimmed(share) : '',
    pickupDrop: oneOf(PICKUP_DROPS, job.pickupDrop), pickupAddress: strText(job.pickupAddress),
    warranty: { days: numText(job.warrantyDays), km: numText(job.warrantyKm), nextKm: numText(job.nextAfterKm), nextMonths: numText(job.nextAfterMonths) },
    damageMarks: marksOf(job.damageMarks),
  };
}

// ---- service packages -------------------------------------------------------------------------

export type PackageLine = Readonly<Record<string, unknown>>;
export interface ServicePackage { id: string; name: string; lines: PackageLine[]; afterKm?: number | null; afterMonths?: number | null }

const filled = (v: unknown) => (typeof v === 'string' ? v.trim() !== '' : v !== null && v !== undefined);

/** A row holds an item when it names one (a catalogue item, a service or a written description). */
export function holdsItem(l: PackageLine): boolean {
  return filled(l.productId) || filled(l.serviceItemId) || filled(l.description) || filled(l.name);
}

/** Lines worth saving as a package: holding an item with a quantity above 0, without trade fields. */
export function packageLines(lines: readonly PackageLine[]): PackageLine[] {
  return lines.filter((l) => holdsItem(l) && Number(String(l.quantity ?? '').trim()) > 0).map((l) => {
    const { tradeFields: _t, key: _k, ...rest } = l as Record<string, unknown>;
    return rest;
  });
}

/** The package's lines after the rows that hold an item, empty rows dropped, one blank row at the end. */
export function withPackageLines<L extends PackageLine>(lines: readonly L[], pkg: ServicePackage, fromPackage: (l: PackageLine) => L, blank: () => L): L[] {
  return [...lines.filter(holdsItem), ...pkg.lines.map(fromPackage), blank()];
}

/** "Next service after" filled from the package only where it is empty. */
export function withPackageNextService(w: WarrantyDraft, pkg: ServicePackage): WarrantyDraft {
  const fill = (typed: string, v: number | null | undefined) => (typed.trim() === '' && typeof v === 'number' && v > 0 ? String(v) : typed);
  return { ...w, nextKm: fill(w.nextKm, pkg.afterKm), nextMonths: fill(w.nextMonths, pkg.afterMonths) };
}

/** "3 lines · next service after 10000 km · next service after 6 months". */
export function packageSummary(p: ServicePackage): string {
  const parts = [translateWith('{0} lines', p.lines.length)];
  if (typeof p.afterKm === 'number' && p.afterKm > 0) parts.push(translateWith('next service after {0} km', p.afterKm));
  if (typeof p.afterMonths === 'number' && p.afterMonths > 0) parts.push(translateWith('next service after {0} months', p.afterMonths));
  return parts.join(' · ');
}
