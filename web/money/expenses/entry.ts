// What the expense and income editor edits, where it starts, and the bodies it sends.
import { markText } from '../../i18n/translate';
import { toBps, toPaise } from '../../shell/format';
import { percentTrimmed } from '../../trades/desk/amounts';
import type { TdsPart } from '../../parties/tds';
import { projectPatch } from '../../sales/kit/projectPatch';
import { amountBeforeGst, amountText, gstOnBase } from './amounts';

export type EntryKind = 'out' | 'in';
export type ItcDecision = 'ALLOW' | 'BLOCK';

export interface Expense {
  id: string;
  expenseDate: string;
  category: string;
  vendorName?: string | null;
  paymentSource: string;
  notes?: string | null;
  taxablePaise: number;
  gstRateBps?: number | null;
  inputGstPaise: number;
  totalPaise: number;
  bankAccountId?: string | null;
  itcDecision?: ItcDecision | null;
  itcBlockedClause?: string | null;
  vendorGstin?: string | null;
  tdsPaise?: number | null;
  tdsSection?: string | null;
  contractProjectId?: string | null;
  vehicleNo?: string | null;
}

export interface OtherIncome {
  id: string;
  incomeDate: string;
  category: string;
  payerName?: string | null;
  receiptSource: string;
  reference?: string | null;
  taxablePaise: number;
  gstRateBps?: number | null;
  outputGstPaise: number;
  totalPaise: number;
}

export interface MoneyEntry {
  id: string;
  date: string;
  category: string;
  party: string;
  source: string;
  taxablePaise: number;
  gstRateBps: number;
  totalPaise: number;
  bankAccountId: string | null;
  itcDecision: ItcDecision | null;
  itcBlockedClause: string | null;
  tdsPaise: number;
  tdsSection: string | null;
  contractProjectId: string | null;
  vehicleNo: string | null;
}

/** Values read from a scanned receipt. */
export interface ScanStart { amountPaise?: number | null; gstRateBps?: number | null; party?: string | null; date?: string | null; amountIsPrintedTotal?: boolean }
/** A prepared entry, as the Search screen or the assistant opens the desk with. */
export interface PreparedStart { amount?: string | null; category?: string | null; party?: string | null }

export const ENTRY_PAY_SOURCES = ['CASH', 'UPI', 'BANK', 'CARD', 'OTHER'] as const;
export type EntryPaySource = (typeof ENTRY_PAY_SOURCES)[number];
export const isEntrySource = (s: unknown): s is EntryPaySource => (ENTRY_PAY_SOURCES as readonly unknown[]).includes(s);

export const VEHICLE_MAX = 30;
export const VOID_REASON_MAX = 300;
export const VOID_REASON_MIN = 3;

const text = (v: unknown) => (typeof v === 'string' ? v : '');
const whole = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export function entryOfExpense(e: Expense): MoneyEntry {
  return {
    id: e.id, date: text(e.expenseDate).slice(0, 10), category: text(e.category), party: text(e.vendorName), source: text(e.paymentSource),
    taxablePaise: whole(e.taxablePaise), gstRateBps: whole(e.gstRateBps), totalPaise: whole(e.totalPaise),
    bankAccountId: e.bankAccountId || null, itcDecision: e.itcDecision === 'ALLOW' || e.itcDecision === 'BLOCK' ? e.itcDecision : null,
    itcBlockedClause: e.itcBlockedClause || null, tdsPaise: whole(e.tdsPaise), tdsSection: e.tdsSection || null,
    contractProjectId: e.contractProjectId || null, vehicleNo: e.vehicleNo || null,
  };
}

export function entryOfIncome(i: OtherIncome): MoneyEntry {
  return {
    id: i.id, date: text(i.incomeDate).slice(0, 10), category: text(i.category), party: text(i.payerName), source: text(i.receiptSource),
    taxablePaise: whole(i.taxablePaise), gstRateBps: whole(i.gstRateBps), totalPaise: whole(i.totalPaise),
    bankAccountId: null, itcDecision: null, itcBlockedClause: null, tdsPaise: 0, tdsSection: null, contractProjectId: null, vehicleNo: null,
  };
}

export interface EditorStart {
  amount: string; category: string; party: string; source: EntryPaySource; rate: string; date: string;
  bankAccountId: string | null; projectId: string | null; vehicle: string; itc: ItcDecision | null;
  /** The "amount includes GST" switch. */
  inclusive: boolean;
}

/** Where the form starts: the entry being corrected, else the scan, else the prepared entry. */
export function editorStart(entry: MoneyEntry | null, scan: ScanStart | null, start: PreparedStart | null, today: string): EditorStart {
  const scanAmount = scan && typeof scan.amountPaise === 'number' && scan.amountPaise >= 0 ? amountText(scan.amountPaise) : null;
  const scanRate = scan && typeof scan.gstRateBps === 'number' && scan.gstRateBps >= 0 ? percentTrimmed(scan.gstRateBps) : null;
  const source = entry?.source;
  return {
    amount: entry ? amountText(entry.taxablePaise) : scanAmount ?? text(start?.amount),
    category: entry ? entry.category : text(start?.category),
    party: entry ? entry.party : text(scan?.party) || text(start?.party),
    source: isEntrySource(source) ? source : 'CASH',
    rate: entry ? (entry.gstRateBps > 0 ? percentTrimmed(entry.gstRateBps) : '') : scanRate ?? '',
    date: entry?.date || text(scan?.date).slice(0, 10) || today,
    bankAccountId: entry?.bankAccountId ?? null,
    projectId: entry?.contractProjectId ?? null,
    vehicle: entry?.vehicleNo ?? '',
    itc: entry?.itcDecision ?? null,
    inclusive: !entry && !!scan?.amountIsPrintedTotal,
  };
}

export const RATE_UNREADABLE = markText('Type the GST rate as a number, like 5 or 18. Leave it empty for no GST.');
export const AMOUNT_UNREADABLE = markText('Type the amount in rupees, like 1500 or 1500.50.');
export const NO_BASE = markText('No amount before GST makes that total at this rate. Check the total and the rate.');

export interface Figures {
  /** The rate in basis points; 0 when empty; null when the box holds something that is not a rate. */
  rateBps: number | null;
  typedPaise: number | null;
  amountBad: boolean;
  /** The amount before GST, or null when there is none. */
  basePaise: number | null;
  gstPaise: number | null;
  /** The switch is on and no base makes the typed total. */
  noBase: boolean;
}

/** The amount before GST and the GST, from the typed amount, rate and switch. */
export function figuresOf(amount: string, rate: string, inclusive: boolean): Figures {
  const rateBps = rate.trim() === '' ? 0 : toBps(rate);
  const raw = amount.replace(/,/g, '').trim();
  const typedPaise = raw ? toPaise(raw) : null;
  const amountBad = raw !== '' && typedPaise === null;
  const withGst = inclusive && rateBps !== null && rateBps > 0;
  const basePaise = typedPaise === null ? null : withGst ? amountBeforeGst(typedPaise, rateBps) : typedPaise;
  const gstPaise = basePaise === null || rateBps === null ? null : gstOnBase(basePaise, rateBps);
  return { rateBps, typedPaise, amountBad, basePaise, gstPaise, noBase: withGst && typedPaise !== null && basePaise === null };
}

export interface ExpenseForm {
  basePaise: number; rateBps: number; category: string; party: string; source: string; date: string;
  projectId: string | null; vehicle: string; bankAccountId: string | null; itc: ItcDecision | null;
  /** The panel's TDS part, or null when the panel gives none. */
  tds: TdsPart | null;
  tdsRemoved: boolean;
}

const dayMoment = (day: string) => `${day}T00:00:00.000Z`;

export function expenseBody(f: ExpenseForm, editing: boolean): Record<string, unknown> {
  const body: Record<string, unknown> = { taxablePaise: f.basePaise, gstRateBps: f.rateBps };
  if (f.category.trim()) body.category = f.category.trim();
  if (f.tds) Object.assign(body, f.tds);
  else if (f.tdsRemoved) body.tdsPaise = 0;
  body.paymentSource = f.source;
  Object.assign(body, projectPatch(f.projectId, editing));
  if (f.party.trim()) body.vendorName = f.party.trim();
  if (f.vehicle.trim() || editing) body.vehicleNo = f.vehicle.trim();
  body.expenseDate = dayMoment(f.date);
  if (editing) {
    body.bankAccountId = f.bankAccountId || null;
    body.itcDecision = f.itc;
  } else {
    if (f.bankAccountId) body.bankAccountId = f.bankAccountId;
    if (f.itc) body.itcDecision = f.itc;
  }
  return body;
}

export interface IncomeForm { basePaise: number; rateBps: number; category: string; party: string; source: string; date: string }

export function incomeBody(f: IncomeForm): Record<string, unknown> {
  const body: Record<string, unknown> = { taxablePaise: f.basePaise, gstRateBps: f.rateBps, category: f.category.trim(), receiptSource: f.source };
  if (f.party.trim()) body.payerName = f.party.trim();
  body.incomeDate = dayMoment(f.date);
  return body;
}

export const voidReasonOk = (reason: string) => reason.trim().length >= VOID_REASON_MIN;
