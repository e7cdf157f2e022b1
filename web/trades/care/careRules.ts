// The care desk's rules: its words by section, the visit days of a plan, and the checks and bodies
// of the intake and "plan more visits" forms. Prices and bills are the cloud's.
import { markText } from '../../i18n/translate';
import { parseRupees } from '../desk/amounts';

export type CareSection = 'dental' | 'physio' | 'vet';
export const CARE_SECTIONS: readonly CareSection[] = ['dental', 'physio', 'vet'];
export const sectionOf = (s: unknown): CareSection => (CARE_SECTIONS.includes(s as CareSection) ? (s as CareSection) : 'dental');

export interface CareWords { plans: string; intro: string; patient: string; visit: string; empty: string }
export const CARE_WORDS: Readonly<Record<CareSection, CareWords>> = {
  dental: {
    plans: markText('Dental plans'),
    intro: markText('A treatment plan of visits for a patient: the procedure, the tooth and a note for each visit, then bill the visits done.'),
    patient: markText('Patient'), visit: markText('Visit'), empty: markText('No dental plans yet'),
  },
  physio: {
    plans: markText('Therapy plans'),
    intro: markText('A plan of therapy sessions for a patient with a note for each session, then bill the sessions done.'),
    patient: markText('Patient'), visit: markText('Session'), empty: markText('No therapy plans yet'),
  },
  vet: {
    plans: markText('Animal plans'),
    intro: markText('The animal and its owner, a treatment plan of visits with a note for each visit, then bill the visits done.'),
    patient: markText('Owner'), visit: markText('Visit'), empty: markText('No animal plans yet'),
  },
};

export const SPECIES: readonly { value: string; word: string }[] = [
  { value: 'DOG', word: markText('Dog') }, { value: 'CAT', word: markText('Cat') }, { value: 'COW', word: markText('Cow') },
  { value: 'BUFFALO', word: markText('Buffalo') }, { value: 'GOAT', word: markText('Goat') }, { value: 'BIRD', word: markText('Bird') },
  { value: 'HORSE', word: markText('Horse') }, { value: 'OTHER', word: markText('Other animal') },
];

export const VISIT_STATUS: Readonly<Record<string, string>> = {
  PLANNED: markText('Planned'), DONE: markText('Done'), SKIPPED: markText('Skipped'),
};

export interface Procedure { section: string; name: string; ratePaise: number; sac?: string }
export interface CareVisit {
  id: string; seq: number; plannedOn: string; doneOn: string | null; procedure: string; toothNo: string | null; ratePaise: number;
  status: string; note: string | null; invoiceId: string | null;
}
export interface CarePlan {
  id: string; number: string; section: CareSection; status: string; startedOn: string; contactId: string | null; patientName: string;
  phone: string | null; ageText: string | null; animalName: string | null; species: string | null; breed: string | null; diagnosis: string | null;
  done: number; planned: number; nextVisitOn: string | null; unbilled: number; invoices: { id: string; invoiceNumber: string | null }[];
  visits: CareVisit[];
}
export type CarePlanRow = Pick<CarePlan, 'id' | 'number' | 'patientName' | 'animalName' | 'diagnosis' | 'startedOn' | 'done' | 'planned' | 'nextVisitOn' | 'unbilled'>;

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** A "YYYY-MM-DD" day that exists on the calendar. */
export function isDayText(text: string): boolean {
  const m = DAY.exec(text);
  if (!m) return false;
  const d = new Date(Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3])));
  return d.getUTCFullYear() === Number(m[1]) && d.getUTCMonth() === Number(m[2]) - 1 && d.getUTCDate() === Number(m[3]);
}

/** `times` days from the first, each `every` days after the one before, on the calendar. */
export function visitDays(first: string, every: number, times: number): string[] {
  const m = DAY.exec(first);
  if (!m) return [];
  const start = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return Array.from({ length: times }, (_, i) => new Date(start + i * every * 86_400_000).toISOString().slice(0, 10));
}

export const isListed = (procedures: readonly Procedure[], name: string): boolean =>
  procedures.some((p) => p.name.toLowerCase() === name.trim().toLowerCase());

export interface VisitsForm { procedure: string; price: string; tooth: string; firstDay: string; every: string; times: string }

/** The visits part of a form: null when it does not hold; `need` makes a procedure required. */
export function visitsOf(f: VisitsForm, procedures: readonly Procedure[], need: boolean):
  { procedure: string; ratePaise?: number; toothNo?: string; startOn: string; everyDays: number; times: number } | 'none' | null {
  const procedure = f.procedure.trim();
  const price = f.price.trim() === '' ? undefined : parseRupees(f.price);
  if (price === null) return null;
  if (!procedure) return need ? null : 'none';
  const every = /^\d{1,3}$/.test(f.every.trim()) ? Number(f.every.trim()) : 0;
  const times = /^\d{1,2}$/.test(f.times.trim()) ? Number(f.times.trim()) : 0;
  if (!isDayText(f.firstDay.trim()) || times < 1 || times > 40 || every < 1 || every > 365) return null;
  if (price === undefined && !isListed(procedures, procedure)) return null;
  const out: { procedure: string; ratePaise?: number; toothNo?: string; startOn: string; everyDays: number; times: number } =
    { procedure, startOn: f.firstDay.trim(), everyDays: every, times };
  if (price !== undefined) out.ratePaise = price;
  if (f.tooth.trim()) out.toothNo = f.tooth.trim();
  return out;
}

export interface IntakeForm extends VisitsForm {
  customer: { id: string; name: string } | null; walkIn: string; phone: string; age: string;
  animalName: string; species: string; breed: string; animalAge: string; problem: string;
}

/** The create body, or null while the form does not hold (the button stays disabled). */
export function intakeBody(section: CareSection, f: IntakeForm, procedures: readonly Procedure[]): Record<string, unknown> | null {
  const name = (f.customer?.name ?? f.walkIn).trim();
  if (!name) return null;
  if (section === 'vet' && (!f.animalName.trim() || !f.species)) return null;
  const visits = visitsOf(f, procedures, false);
  if (visits === null) return null;
  const body: Record<string, unknown> = { section, patientName: name };
  if (f.customer) body.contactId = f.customer.id;
  const put = (k: string, v: string) => { if (v.trim()) body[k] = v.trim(); };
  put('phone', f.phone);
  put('ageText', section === 'vet' ? f.animalAge : f.age);
  if (section === 'vet') { put('animalName', f.animalName); put('species', f.species); put('breed', f.breed); }
  put('diagnosis', f.problem);
  if (visits !== 'none') {
    body.visits = visitDays(visits.startOn, visits.everyDays, visits.times).map((plannedOn) => {
      const v: Record<string, unknown> = { plannedOn, procedure: visits.procedure };
      if (visits.ratePaise !== undefined) v.ratePaise = visits.ratePaise;
      if (visits.toothNo !== undefined) v.toothNo = visits.toothNo;
      return v;
    });
  }
  return body;
}

/** Who a row or plan is about: an animal as its name with the owner's in brackets. */
export const personOf = (p: Pick<CarePlan, 'patientName' | 'animalName'>): string =>
  (p.animalName ? `${p.animalName} (${p.patientName})` : p.patientName);

/** Visits that may be ticked for a bill. */
export const billable = (v: CareVisit): boolean => v.status === 'DONE' && !v.invoiceId;
