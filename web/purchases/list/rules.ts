// What the purchase bill list works out from the cloud's page: the stage tabs, the query of a page,
// each row's pill and overdue mark, the headline figures and the small-supplier lines.
import { markText } from '../../i18n/translate';
import { invoicePill, type DocPill } from '../../billing/offlineBill';
import type { PurchaseStage } from '../model/bill';

type Tr = (text: string) => string;
type TrWith = (text: string, ...values: unknown[]) => string;

export const PAGE_SIZE = 20;

export const PURCHASE_STAGE_TABS: ReadonlyArray<{ value: '' | PurchaseStage; label: string }> = [
  { value: '', label: markText('All') },
  { value: 'PAID', label: markText('Paid') },
  { value: 'READY_TO_PAY', label: markText('Ready to pay') },
  { value: 'READY_TO_RECEIVE', label: markText('To receive') },
  { value: 'DRAFT', label: markText('Draft') },
  { value: 'NEEDS_VENDOR', label: markText('Needs vendor') },
];

export interface BillRow {
  id: string;
  billNumber?: string | null;
  billDate?: string | null;
  dueDate?: string | null;
  vendorName?: string | null;
  vendorGstin?: string | null;
  in2b?: string | null;
  totalPaise?: number | null;
  paidPaise?: number | null;
  balanceDuePaise?: number | null;
  paymentStatus?: string | null;
  stage?: string | null;
}

export interface BillSummary {
  totalPaise?: number; billCount?: number; vendorCount?: number; paidPaise?: number; payablePaise?: number;
  readyToPayCount?: number; overduePayablePaise?: number; dueSoonPayablePaise?: number;
}

export interface BillPage { items?: BillRow[]; pagination?: { total?: number; totalPages?: number }; summary?: BillSummary }

/** The query of one page: search when not blank, the stage of a tab other than All. */
export function pageQuery(tab: string, search: string, page: number): Record<string, string | number> {
  const q: Record<string, string | number> = { page, limit: PAGE_SIZE };
  if (search.trim()) q.search = search.trim();
  if (tab) q.stage = tab;
  return q;
}

/** The page buttons: 1 up to the page count, never past 5. */
export const pageButtons = (totalPages: number | null | undefined): number[] =>
  Array.from({ length: Math.min(5, Math.max(1, Number(totalPages) || 1)) }, (_, i) => i + 1);

/** Not paid, with a due date before today's local date. */
export function isOverdue(r: Pick<BillRow, 'stage' | 'paymentStatus' | 'dueDate'>, today: string): boolean {
  const due = typeof r.dueDate === 'string' ? r.dueDate.slice(0, 10) : '';
  return r.stage !== 'PAID' && r.paymentStatus !== 'PAID' && due !== '' && due < today;
}

const STAGE_OVER: Readonly<Record<string, DocPill>> = {
  NEEDS_VENDOR: { label: markText('Needs vendor'), tone: 'warning' },
  NEEDS_ITEM: { label: markText('Needs item'), tone: 'warning' },
  READY_TO_RECEIVE: { label: markText('To receive'), tone: 'neutral' },
};

/**
 * A row's pill: the document pill of the row as a draft or an issued bill, without amounts; while
 * that says nothing urgent and the bill is unpaid, its stage speaks instead.
 */
export function billStagePill(r: BillRow, today: string, translate: Tr): DocPill | null {
  const doc = invoicePill({ ...r, status: r.stage === 'DRAFT' ? 'DRAFT' : 'ISSUED' } as never, { queued: new Set(), today });
  const over = r.stage ? STAGE_OVER[r.stage] : undefined;
  if (doc && doc.tone === 'neutral' && r.paymentStatus === 'UNPAID' && over) return { label: translate(over.label), tone: over.tone };
  return doc;
}

const bills = (n: number, translateWith: TrWith) => translateWith(n === 1 ? markText('{0} bill') : markText('{0} bills'), n);
const vendors = (n: number, translateWith: TrWith) => translateWith(n === 1 ? markText('{0} vendor') : markText('{0} vendors'), n);

/** The four headline figures: label, value (a dash while loading) and note. */
export function summaryFigures(s: BillSummary | null | undefined, money: (p: number) => string, translate: Tr, translateWith: TrWith):
  Array<{ key: string; label: string; value: string; note: string }> {
  const m = (v: number | undefined) => (s && typeof v === 'number' ? money(v) : '—');
  return [
    { key: 'total', label: translate(markText('Total Purchases')), value: m(s?.totalPaise),
      note: s ? `${bills(s.billCount ?? 0, translateWith)} · ${vendors(s.vendorCount ?? 0, translateWith)}` : '' },
    { key: 'paid', label: translate(markText('Paid')), value: m(s?.paidPaise), note: translate(markText('settled')) },
    { key: 'payable', label: translate(markText('Payable')), value: m(s?.payablePaise),
      note: s ? translateWith(markText('{0} ready to pay'), s.readyToPayCount ?? 0) : '' },
    { key: 'overdue', label: translate(markText('Overdue')), value: m(s?.overduePayablePaise),
      note: s ? translateWith(markText('{0} due soon'), money(s.dueSoonPayablePaise ?? 0)) : '' },
  ];
}

// ---- payments to small suppliers ----

export interface MsmeDueItem {
  id: string; supplierName?: string | null; billNumber?: string | null; payablePaise?: number | null;
  level?: string | null; daysLeft?: number | null; daysUsed?: number | null; limitDays?: number | null; lastDay?: string | null;
}

export const MSME_DUE_RULE = markText('A payment later than 45 days is allowed as your expense only in the year you pay it (section 43B(h)). This is a warning only; ask your CA.');

export const msmeDueHeadline = (count: number, translateWith: TrWith): string =>
  translateWith(markText('{0} unpaid bill(s) to micro or small suppliers are close to, or past, the 45-day limit.'), count);

export function msmeDueLine(i: MsmeDueItem, money: (p: number) => string, translateWith: TrWith): string {
  const who = [i.supplierName, i.billNumber].filter((x) => typeof x === 'string' && x.trim()).join(' · ');
  const when = i.level === 'late'
    ? translateWith(markText('Late by {0} day(s): allowed as an expense only when paid'), -(i.daysLeft ?? 0))
    : translateWith(markText('Day {0} of {1}: pay by {2}'), i.daysUsed ?? 0, i.limitDays ?? 45, i.lastDay ?? '');
  return `${who} · ${money(i.payablePaise ?? 0)} · ${when}`;
}
