// The job work register's rules: what its forms may send, and how the cloud's figures read. The
// cloud works out holdings, wastage, the late and one-year flags and what is due; these only check
// what the clerk typed and shape it into the bodies the cloud takes.
import { markText } from '../../i18n/translate';
import { parseRupees, percentTrimmed } from '../desk/amounts';

export type JobKind = 'JOB_WORK' | 'SUB_CONTRACT';

export interface JobUnit { unit: string; issued: string; used: string; wastage: string; returned: string; pending: string; wastageBps: number }
export interface JobReceipt { receivedOn: string; finishedName?: string | null; finishedPieces: number; labourPaise: number; voided: boolean }
export interface JobWork {
  id: string; number: string; contactId: string; workerName: string; kind: JobKind; title: string; status: string;
  overdue: boolean; overOneYear: boolean; pieces: number; labourPaise: number; paidPaise: number; duePaise: number;
  units: JobUnit[]; receipts: JobReceipt[];
}
export interface LedgerRow {
  workerName: string; jobs: number; openJobs: number; holding: { qty: string; unit: string }[];
  labourPaise: number; paidPaise: number; duePaise: number;
}
export interface MaterialLine { itemName: string; unit: string; qty: string }

export const START_UNIT = 'MTR';

export const PROBLEMS = {
  worker: markText('Pick the worker (a supplier in your parties)'),
  title: markText('Say what the job is'),
  qty: markText('Give the quantity as a number with up to 3 decimals'),
  quantities: markText('Give quantities as numbers with up to 3 decimals'),
  labour: markText('Type the labour charge in rupees'),
  nothingBack: markText('Say what came back: pieces, quantities or the labour'),
  give: markText('Say which material and how much'),
  amount: markText('Type the amount in rupees'),
  moreThanDue: markText('That is more than is due to the worker'),
} as const;

export type Checked<T> = { body: T; problem?: undefined } | { body?: undefined; problem: string };

/** A quantity as the register takes it: 1-9 digits and at most 3 decimals. */
export function isQtyText(text: unknown): boolean {
  return typeof text === 'string' && /^\d{1,9}(\.\d{1,3})?$/.test(text.trim());
}

const aboveZero = (text: string) => isQtyText(text) && /[1-9]/.test(text);

/** Units are upper-cased; a blank one is "NOS". */
export function unitOf(text: string | null | undefined): string {
  const u = (text ?? '').trim().toUpperCase();
  return u || 'NOS';
}

/** Contractors give work to sub-contractors; every other trade gives material for job work. */
export const kindOfTrade = (trade: string | null | undefined): JobKind => (trade === 'contractor' ? 'SUB_CONTRACT' : 'JOB_WORK');

export interface StartForm { worker: { id: string; name: string } | null; title: string; material: string; qty: string; unit: string }

export function startBody(f: StartForm, kind: JobKind): Checked<Record<string, unknown>> {
  if (!f.worker) return { problem: PROBLEMS.worker };
  const title = f.title.trim();
  if (!title) return { problem: PROBLEMS.title };
  const material = f.material.trim();
  const body: Record<string, unknown> = { contactId: f.worker.id, kind, title };
  if (material) {
    if (!aboveZero(f.qty)) return { problem: PROBLEMS.qty };
    body.issues = [{ itemName: material, unit: unitOf(f.unit), qty: f.qty.trim() }];
  } else if (f.qty.trim()) return { problem: PROBLEMS.give };
  return { body };
}

export interface ReceiveForm { finishedName: string; pieces: string; unit: string; used: string; wastage: string; returned: string; labour: string }

export function receiveBody(f: ReceiveForm): Checked<Record<string, unknown>> {
  const quantities = [f.used, f.wastage, f.returned].map((q) => q.trim());
  if (quantities.some((q) => q !== '' && !isQtyText(q))) return { problem: PROBLEMS.quantities };
  const pieces = f.pieces.trim();
  if (pieces !== '' && !/^\d{1,8}$/.test(pieces)) return { problem: PROBLEMS.quantities };
  const labour = f.labour.trim() === '' ? 0 : parseRupees(f.labour);
  if (labour === null) return { problem: PROBLEMS.labour };
  const finishedPieces = pieces === '' ? 0 : Number(pieces);
  if (finishedPieces === 0 && labour === 0 && !quantities.some(aboveZero)) return { problem: PROBLEMS.nothingBack };
  const body: Record<string, unknown> = { unit: unitOf(f.unit), finishedPieces, labourPaise: labour };
  if (f.finishedName.trim()) body.finishedName = f.finishedName.trim();
  (['used', 'wastage', 'returned'] as const).forEach((k, i) => { if (quantities[i]) body[k] = quantities[i]; });
  return { body };
}

export function giveBody(material: string, qty: string, unit: string): Checked<{ lines: MaterialLine[] }> {
  if (!material.trim() || !aboveZero(qty)) return { problem: PROBLEMS.give };
  return { body: { lines: [{ itemName: material.trim(), unit: unitOf(unit), qty: qty.trim() }] } };
}

export function payBody(text: string, duePaise: number): Checked<{ amountPaise: number }> {
  const paise = parseRupees(text);
  if (paise === null || paise <= 0) return { problem: PROBLEMS.amount };
  if (paise > duePaise) return { problem: PROBLEMS.moreThanDue };
  return { body: { amountPaise: paise } };
}

/** The job's first unit, else the start form's. */
export const firstUnit = (job: Pick<JobWork, 'units'>): string => job.units[0]?.unit ?? START_UNIT;

/** What the worker still holds, as "12.5 MTR, 40 NOS", or "—". */
export function holdingsText(held: readonly { qty: string; unit: string }[]): string {
  const out = held.filter((h) => isQtyText(h.qty) && /[1-9]/.test(h.qty)).map((h) => `${h.qty} ${h.unit}`);
  return out.length ? out.join(', ') : '—';
}

export const pendingOf = (units: readonly JobUnit[]) => units.map((u) => ({ qty: u.pending, unit: u.unit }));

export const stillHolds = (job: Pick<JobWork, 'units'>): boolean => holdingsText(pendingOf(job.units)) !== '—';

export const wastagePercent = (bps: number): string => `${percentTrimmed(bps)}%`;

export function statusWord(status: string): string {
  return status === 'OPEN' ? markText('open') : status === 'CLOSED' ? markText('closed') : markText('cancelled');
}

/** Pay shows on a job not cancelled that has something due. */
export const canPay = (job: Pick<JobWork, 'status' | 'duePaise'>): boolean =>
  (job.status === 'OPEN' || job.status === 'CLOSED') && job.duePaise > 0;
