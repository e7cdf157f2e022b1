// Which trade-desk reads are kept on this computer and which writes may wait in the queue, as
// data: path patterns where "{id}" is one path segment and "a|b" is either word.
import { markText } from '../../i18n/translate';

/** A kept read: the pattern, and words the "{id}" segment must not be. */
export interface KeptReadRule {
  path: string;
  except?: readonly string[];
}

export const KEPT_READS: readonly KeptReadRule[] = [
  { path: '/fee-plans' }, { path: '/enrolment-classes' },
  { path: '/enrolments' }, { path: '/enrolments/{id}' }, { path: '/enrolments/due|fees-due|collection' },
  { path: '/member-desk/attendance|timetable|tests|trainers|lapsed' }, { path: '/member-desk/tests/{id}' },
  { path: '/enrolments/{id}/ledger|attendance' },
  { path: '/member-desk/cable/devices|day|complaints|books|collectors' }, { path: '/member-desk/instalments-due' },
  { path: '/enrolments/{id}/instalments|devices' },
  { path: '/rentals' }, { path: '/rentals/{id}', except: ['availability', 'calendar'] }, { path: '/rentals/due-back' },
  { path: '/consignment-notes' }, { path: '/consignment-notes/{id}' },
  { path: '/travel/bookings' }, { path: '/travel/bookings/{id}' }, { path: '/recharge/day|unbilled' },
  { path: '/laundry/settings' }, { path: '/laundry/tickets' }, { path: '/laundry/tickets/{id}' },
  { path: '/manpower/contracts' }, { path: '/manpower/contracts/{id}/month' },
  { path: '/amc/contracts' }, { path: '/amc/contracts/{id}' }, { path: '/amc/visits' }, { path: '/amc/sites' },
  { path: '/courier/settings|remittances|report' }, { path: '/courier/consignments' }, { path: '/courier/consignments/{id}' },
  { path: '/garments/textile/terms|dues' },
  { path: '/diamonds/summary|parcels|jobs|brokers' }, { path: '/diamonds/parcels/{id}' },
  { path: '/lab/settings' }, { path: '/lab/orders' }, { path: '/lab/orders/{id}' },
  { path: '/care/settings' }, { path: '/care/due' }, { path: '/care/plans' }, { path: '/care/plans/{id}' },
  { path: '/realty/summary|units' }, { path: '/realty/units/{id}' },
  { path: '/empties/summary|holdings|moves' }, { path: '/warehouse/summary|lots' }, { path: '/warehouse/lots/{id}' },
  { path: '/dairy/settings|day|collections|entries|cycles' }, { path: '/dairy/cycles/preview' },
  { path: '/dairy/cycles/{id}', except: ['preview', 'sheet'] },
  { path: '/fleet/vehicles|drivers|trips|hire-bills' }, { path: '/fleet/vehicles|drivers|trips|hire-bills/{id}' },
  { path: '/fleet/trips/{id}/advances|available-lrs' }, { path: '/fleet/to-pay/due' }, { path: '/fleet/to-pay/lr/{id}' },
  { path: '/fleet/reports/profit' }, { path: '/fleet/upkeep' }, { path: '/fleet/upkeep/summary' },
  { path: '/accounting/tds-certificates' }, { path: '/fleet/claims|pickups' },
  { path: '/contract-projects' }, { path: '/contract-projects/{id}' }, { path: '/contract-projects/settings' },
  { path: '/contract-ra-bills' }, { path: '/contract-ra-bills/{id}' },
  { path: '/contract-projects/{id}/measurements|variations|profit|materials|muster|wage-sheets' },
  { path: '/contract-projects/measurements|wage-sheets/{id}' }, { path: '/contract-projects/labour/workers' },
  { path: '/contract-projects/reports/projects-profit' }, { path: '/contract-projects/{id}/wastage|photos' },
  { path: '/contract-projects/gov/rate-books|tenders|securities|reminders|defect-liability' },
  { path: '/contract-projects/gov/rate-books/{id}/items' },
  { path: '/mandi/settings|lots|sales|pattis|reports' }, { path: '/mandi/lots|pattis|farmers/{id}' },
  { path: '/manufacturing/boms|production|report' }, { path: '/manufacturing/boms|production/{id}' },
  { path: '/manufacturing/loads' }, { path: '/manufacturing/loads/trucks' }, { path: '/manufacturing/loads/brokers' },
  { path: '/manufacturing/loads/{id}' }, { path: '/manufacturing/mill/slips|recovery|grinds' },
  { path: '/manufacturing/work-orders' }, { path: '/manufacturing/work-orders/report' }, { path: '/manufacturing/work-orders/{id}' },
  { path: '/manufacturing/jobwork' }, { path: '/manufacturing/jobwork/itc04' }, { path: '/manufacturing/jobwork/{id}' },
  { path: '/inventory/batches' }, { path: '/pharmacy/doctors' }, { path: '/pharmacy/generic-search|patients|inspector' },
  { path: '/pharmacy/patients/{id}/visits' }, { path: '/pharmacy/inspector/{id}' },
  { path: '/pharmacy/fridge-log|credit-claims|near-expiry' },
];

export type WriteMethod = 'POST' | 'PUT' | 'PATCH' | 'DELETE';

/** A write that may wait offline; `create` writes make a new record. The first match applies. */
export interface QueueRule {
  method: WriteMethod;
  path: string;
  label: string;
  create?: true;
}

const rule = (method: WriteMethod, path: string, label: string, create?: 'create'): QueueRule =>
  (create ? { method, path, label, create: true } : { method, path, label });

export const QUEUE_RULES: readonly QueueRule[] = [
  rule('POST', '/enrolments', markText('New enrolment'), 'create'),
  rule('PATCH', '/enrolments/{id}', markText('Change an enrolment')),
  rule('POST', '/enrolments/{id}/renew', markText('Renew an enrolment')),
  rule('POST', '/enrolments/{id}/pause', markText('Pause an enrolment')),
  rule('POST', '/enrolments/{id}/resume', markText('Resume an enrolment')),
  rule('POST', '/enrolments/{id}/cancel', markText('Cancel an enrolment')),
  rule('POST', '/enrolments/{id}/sessions', markText('Tick off a session')),
  rule('POST', '/enrolments/{id}/attendance', markText('Mark attendance')),
  rule('POST', '/member-desk/attendance/scan', markText('Mark attendance by card')),
  rule('POST', '/member-desk/cable/collect', markText('Receipt at the door')),
  rule('POST', '/member-desk/cable/handover', markText('Cash handed over')),
  rule('POST', '/member-desk/cable/complaints', markText('New complaint'), 'create'),
  rule('POST', '/rentals', markText('New rental booking'), 'create'),
  rule('PATCH', '/rentals/{id}', markText('Change a rental booking')),
  rule('POST', '/rentals/{id}/status', markText('Rental booking status')),
  rule('POST', '/rentals/{id}/return', markText('Rental return')),
  rule('POST', '/rentals/{id}/deposit', markText('Rental deposit taken')),
  rule('POST', '/rentals/{id}/advance', markText('Rental advance taken')),
  rule('POST', '/rentals/{id}/return-deposit', markText('Rental deposit given back')),
  rule('POST', '/consignment-notes', markText('New lorry receipt'), 'create'),
  rule('PATCH', '/consignment-notes/{id}', markText('Change a lorry receipt')),
  rule('POST', '/consignment-notes/{id}/status', markText('Lorry receipt moved')),
  rule('POST', '/travel/bookings', markText('New travel booking'), 'create'),
  rule('POST', '/recharge/jobs', markText('New recharge job'), 'create'),
  rule('POST', '/recharge/wallet', markText('Recharge wallet')),
  rule('PUT', '/recharge/close', markText('Recharge day cash-out')),
  rule('POST', '/laundry/tickets', markText('New laundry bag'), 'create'),
  rule('POST', '/laundry/tickets/{id}/status', markText('Laundry bag moved')),
  rule('PUT', '/laundry/settings', markText('Laundry rate list')),
  rule('PUT', '/manpower/contracts/{id}/month', markText('Manpower attendance')),
  rule('POST', '/amc/visits/{id}/done|skip', markText('AMC visit closed')),
  rule('POST', '/courier/consignments', markText('New courier parcel'), 'create'),
  rule('POST', '/courier/consignments/{id}/status', markText('Courier parcel moved')),
  rule('PUT', '/courier/settings', markText('Courier rate chart')),
  rule('POST', '/diamonds/parcels', markText('New diamond parcel'), 'create'),
  rule('POST', '/diamonds/parcels/{id}/sell', markText('Diamond sale')),
  rule('POST', '/diamonds/jobs', markText('Diamond job work'), 'create'),
  rule('POST', '/realty/units', markText('New unit'), 'create'),
  rule('PATCH', '/realty/units/{id}', markText('Unit changed')),
  rule('POST', '/realty/units/{id}/book|cancel-booking|completion|possession', markText('Unit booking')),
  rule('PUT', '/realty/units/{id}/schedule', markText('Payment schedule')),
  rule('POST', '/empties/moves', markText('Empties entry'), 'create'),
  rule('POST', '/empties/moves/{id}/void', markText('Empties entry voided')),
  rule('POST', '/warehouse/lots', markText('New storage lot'), 'create'),
  rule('POST', '/warehouse/lots/{id}/entries', markText('Bags, loan or repayment')),
  rule('POST', '/dairy/collections', markText('Milk entry'), 'create'),
  rule('POST', '/dairy/collections/{id}/void', markText('Milk entry voided')),
  rule('POST', '/dairy/entries', markText('Feed or due on credit'), 'create'),
  rule('POST', '/dairy/entries/{id}/void', markText('Due voided')),
  rule('PUT', '/dairy/settings', markText('Milk prices')),
  rule('POST', '/lab/orders', markText('New lab sample'), 'create'),
  rule('POST', '/lab/orders/{id}/results', markText('Lab results')),
  rule('POST', '/lab/orders/{id}/status', markText('Lab sample moved')),
  rule('PUT', '/lab/settings', markText('Lab test list')),
  rule('PUT', '/care/settings/dental|physio|vet', markText('Procedure list')),
  rule('POST', '/care/plans', markText('New treatment plan'), 'create'),
  rule('POST', '/care/plans/{id}/visits|repeat', markText('Visits planned')),
  rule('POST', '/care/visits/{id}/complete', markText('Visit recorded')),
  rule('POST', '/care/plans/{id}/close', markText('Treatment plan closed')),
  rule('POST', '/contract-projects', markText('New project'), 'create'),
  rule('PATCH', '/contract-projects/{id}', markText('Change a project')),
  rule('POST', '/contract-projects/{id}/status', markText('Project status')),
  rule('PUT', '/contract-projects/{id}/boq', markText('Bill of quantities')),
  rule('POST', '/contract-projects/{id}/advance', markText('Project advance taken')),
  rule('POST', '/contract-projects/{id}/ra-bills', markText('New RA bill (measurement)'), 'create'),
  rule('PATCH', '/contract-ra-bills/{id}', markText('Change an RA bill')),
  rule('POST', '/contract-projects/{id}/measurements', markText('New measurement sheet'), 'create'),
  rule('PUT', '/contract-projects/measurements/{id}', markText('Change a measurement sheet')),
  rule('POST', '/contract-projects/measurements/{id}/sign', markText('Engineer signature')),
  rule('POST', '/contract-projects/measurements/{id}/cancel', markText('Cancel a measurement sheet')),
  rule('POST', '/contract-projects/{id}/variations', markText('New variation order'), 'create'),
  rule('PUT', '/contract-projects/variations/{id}', markText('Change a variation order')),
  rule('POST', '/contract-projects/variations/{id}/decide', markText('Variation order decided')),
  rule('PUT', '/contract-projects/{id}/escalation', markText('Escalation formula')),
  rule('POST', '/contract-projects/labour/workers', markText('New site worker'), 'create'),
  rule('PATCH', '/contract-projects/labour/workers/{id}', markText('Change a site worker')),
  rule('PUT', '/contract-projects/{id}/muster', markText('Muster marks')),
  rule('POST', '/contract-projects/{id}/wastage', markText('Wastage of material'), 'create'),
  rule('POST', '/contract-projects/gov/wastage/{id}/cancel', markText('Cancel a wastage row')),
  rule('POST', '/contract-projects/gov/rate-books', markText('New rate book'), 'create'),
  rule('PUT', '/contract-projects/gov/rate-books/{id}', markText('Load a rate book again')),
  rule('POST', '/contract-projects/gov/rate-books/{id}/active', markText('Rate book on or off')),
  rule('POST', '/contract-projects/gov/tenders', markText('New tender'), 'create'),
  rule('PUT', '/contract-projects/gov/tenders/{id}', markText('Change a tender')),
  rule('POST', '/contract-projects/gov/tenders/{id}/status', markText('Tender moved')),
  rule('POST', '/contract-projects/gov/securities', markText('Deposit or guarantee'), 'create'),
  rule('POST', '/contract-projects/gov/securities/{id}/settle', markText('Deposit or guarantee settled')),
  rule('PUT', '/contract-projects/{id}/deductions', markText('Client deductions')),
  rule('PUT', '/contract-projects/{id}/completion', markText('Project handover')),
  rule('POST', '/contract-projects/{id}/photos', markText('Site photo'), 'create'),
  rule('POST', '/contract-projects/gov/photos/{id}/cancel', markText('Cancel a site photo')),
  rule('POST', '/contract-projects/{id}/wage-sheets', markText('New wage sheet'), 'create'),
  rule('POST', '/contract-projects/wage-sheets/{id}/pay', markText('Wage sheet paid')),
  rule('POST', '/contract-projects/wage-sheets/{id}/cancel', markText('Wage sheet cancelled')),
  rule('POST', '/mandi/lots', markText('New arrival'), 'create'),
  rule('PATCH', '/mandi/lots/{id}', markText('Change an arrival')),
  rule('POST', '/mandi/lots/{id}/cancel', markText('Cancel an arrival')),
  rule('POST', '/mandi/lots/{id}/sales', markText('New auction sale'), 'create'),
  rule('POST', '/mandi/sales/{id}/cancel', markText('Cancel an auction sale')),
  rule('POST', '/mandi/pattis/{id}/pay', markText('Patti payment')),
  rule('POST', '/mandi/farmers/{id}/advance', markText('Farmer advance')),
  rule('PUT', '/manufacturing/boms', markText('Save a recipe')),
  rule('POST', '/manufacturing/production', markText('New production entry'), 'create'),
  rule('POST', '/manufacturing/production/{id}/cancel', markText('Cancel a production entry')),
  rule('POST', '/inventory/stock-entries', markText('Stock in / out'), 'create'),
  rule('POST', '/inventory/transfers', markText('Stock moved between godowns'), 'create'),
  rule('POST', '/pharmacy/doctor-master', markText('New doctor'), 'create'),
  rule('PATCH', '/pharmacy/doctor-master/{id}', markText('Change a doctor')),
  rule('POST', '/pharmacy/fridge-log', markText('Fridge temperature'), 'create'),
  rule('PUT', '/pharmacy/batches/{id}/short-expiry', markText('Short expiry tick')),
];

export const UNLABELLED_WRITE = markText('Change');

/**
 * What a queued write does to kept copies until it is sent: the record prefix (the record id is
 * the segment after it), fields set to fixed values, a field set to the write's time, and a
 * field copied from the body when it is text there (no overlay when it is not).
 */
export interface OverlayRule {
  path: string;
  prefix: string;
  set?: Readonly<Record<string, unknown>>;
  stampField?: string;
  fromBody?: string;
}

export const OVERLAYS: readonly OverlayRule[] = [
  { path: '/rentals/{id}/return', prefix: '/rentals', set: { status: 'RETURNED' }, stampField: 'returnedAt' },
  { path: '/rentals/{id}/status', prefix: '/rentals', fromBody: 'status' },
  { path: '/consignment-notes/{id}/status', prefix: '/consignment-notes', fromBody: 'status' },
  { path: '/enrolments/{id}/pause', prefix: '/enrolments', set: { status: 'PAUSED' } },
  { path: '/enrolments/{id}/resume', prefix: '/enrolments', set: { status: 'ACTIVE' } },
  { path: '/enrolments/{id}/cancel', prefix: '/enrolments', set: { status: 'CANCELLED' } },
  { path: '/contract-projects/{id}/status', prefix: '/contract-projects', fromBody: 'status' },
  { path: '/mandi/lots/{id}/cancel', prefix: '/mandi/lots', set: { status: 'CANCELLED', canSell: false, canEdit: false, canCancel: false } },
];

// ---- matching ----------------------------------------------------------------------------------

type Segment = { any: true; except: readonly string[] } | { any: false; words: readonly string[] };

const compiled = new Map<string, Segment[]>();

function compile(pattern: string, except: readonly string[] = []): Segment[] {
  const key = `${pattern}\u0000${except.join(',')}`;
  let segs = compiled.get(key);
  if (!segs) {
    segs = segmentsOf(pattern).map((s) => (s === '{id}' ? { any: true, except } : { any: false, words: s.split('|') }));
    compiled.set(key, segs);
  }
  return segs;
}

/** The path's segments, without its query and without empty segments. */
export function segmentsOf(path: string): string[] {
  const q = path.indexOf('?');
  return (q >= 0 ? path.slice(0, q) : path).split('/').filter((s) => s !== '');
}

export function matchesPattern(path: string, pattern: string, except?: readonly string[]): boolean {
  const segs = segmentsOf(path);
  const want = compile(pattern, except);
  if (segs.length !== want.length) return false;
  return want.every((w, i) => (w.any ? !w.except.includes(segs[i]) : w.words.includes(segs[i])));
}

export function isKeptReadPath(path: string): boolean {
  return KEPT_READS.some((r) => matchesPattern(path, r.path, r.except));
}

export function queueRule(method: string, path: string): QueueRule | null {
  const m = method.toUpperCase();
  return QUEUE_RULES.find((r) => r.method === m && matchesPattern(path, r.path)) ?? null;
}

export function isQueueableWrite(method: string, path: string): boolean {
  return queueRule(method, path) !== null;
}

/** The rule's label, or "Change"; in English, translated where it is shown. */
export function writeLabel(method: string, path: string): string {
  return queueRule(method, path)?.label ?? UNLABELLED_WRITE;
}

export function overlayRule(path: string): OverlayRule | null {
  return OVERLAYS.find((o) => matchesPattern(path, o.path)) ?? null;
}
