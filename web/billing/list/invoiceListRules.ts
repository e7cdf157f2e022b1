// The invoice list's rules without the screen: tabs, page cursors, picking for one PDF, the pager,
// the CSV of the shown rows and the wait on a PDF job.
import { toCsv } from '../../shell/kit/csv';
import { istDay, rupeesText } from '../../shell/format';
import { markText, translate } from '../../i18n/translate';
import { BULK_PDF_MAX, type BulkPdfStatus } from '../../print/delivery';

export const INVOICE_TABS = [
  { label: markText('All'), view: 'all' },
  { label: markText('Paid'), view: 'paid' },
  { label: markText('Unpaid'), view: 'pending' },
  { label: markText('Overdue'), view: 'overdue' },
  { label: markText('Draft'), view: 'draft' },
  { label: markText('Sent'), view: 'sent' },
  { label: markText('Cancelled'), view: 'cancelled' },
] as const;
export type InvoiceView = (typeof INVOICE_TABS)[number]['view'];

export const PICK_MAX = BULK_PDF_MAX;
export const BULK_ASKS = 240;
export const BULK_ASK_GAP_MS = 1_500;

export type ListedBill = {
  id: string; serverId?: string | null; invoiceNumber?: string | null; invoiceDate?: string | null; dueDate?: string | null;
  contactId?: string | null; contact?: { displayName?: string | null } | null; buyerSnapshot?: { displayName?: string | null; gstin?: string | null } | null;
  totalPaise?: number | null; balanceDuePaise?: number | null; amountPaidPaise?: number | null; status?: string | null; origin?: string | null;
  [field: string]: unknown;
};

export type Filters = { view: string; search: string; from: string; to: string; salesperson: string };

/** The key of one page of one filter, under which the cloud's cursor for that page is kept. */
export function cursorKey(f: Filters, page: number): string {
  return [f.view, f.search.trim(), f.from, f.to, f.salesperson, page].join('|');
}

export { pageButtons } from './pager';

/** Adds or removes a bill; only numbered bills, and never past the limit. */
export function togglePick(picked: ReadonlySet<string>, bill: ListedBill): Set<string> {
  const next = new Set(picked);
  if (next.has(bill.id)) next.delete(bill.id);
  else if (bill.invoiceNumber && next.size < PICK_MAX) next.add(bill.id);
  return next;
}

/** "All": the first bills shown that have a number, up to the limit. */
export function pickAll(rows: readonly ListedBill[]): Set<string> {
  return new Set(rows.filter((r) => r.invoiceNumber).slice(0, PICK_MAX).map((r) => r.id));
}

export function partyNameOf(bill: ListedBill, contacts?: Map<string, Record<string, unknown>> | null): string {
  const c = bill.contactId ? contacts?.get(bill.contactId) : undefined;
  return String(bill.contact?.displayName ?? bill.buyerSnapshot?.displayName ?? (c?.displayName as string | undefined) ?? '');
}

export function gstinOf(bill: ListedBill, contacts?: Map<string, Record<string, unknown>> | null): string {
  const c = bill.contactId ? contacts?.get(bill.contactId) : undefined;
  return String((c?.gstin as string | undefined) ?? bill.buyerSnapshot?.gstin ?? '');
}

const BOM = '\uFEFF';

/** The CSV's file name, dated by the India day it is saved on. */
export function invoicesCsvName(now: number = Date.now()): string {
  return `invoices-${istDay(now)}.csv`;
}

/** The CSV of the shown bills, or null with none shown. Only two heads follow the interface language. */
export function exportInvoicesCsv(items: readonly ListedBill[], contacts: Map<string, Record<string, unknown>> | null | undefined,
  pillOf: (bill: ListedBill) => string | null): string | null {
  if (items.length === 0) return null;
  const head = ['Invoice', 'Date', 'Customer', 'GSTIN', 'Amount', translate('Balance due'), translate('Due date'), 'Status'];
  const rows = items.map((b) => [
    b.invoiceNumber || '(draft)', String(b.invoiceDate ?? '').slice(0, 10), partyNameOf(b, contacts), gstinOf(b, contacts),
    rupeesText(b.totalPaise ?? 0), rupeesText(b.balanceDuePaise ?? 0), b.dueDate ? String(b.dueDate).slice(0, 10) : '', pillOf(b) ?? '',
  ]);
  return BOM + toCsv([head, ...rows]);
}

export type BulkOutcome =
  | { kind: 'ready'; jobId: string; fileName: string }
  | { kind: 'failed'; message: string }
  | { kind: 'still' };

/** Asks a PDF job's state up to 240 times, 1.5 s apart, telling each step on the way. */
export async function waitForBulkPdf(jobId: string, ask: (id: string) => Promise<BulkPdfStatus>,
  sleep: (ms: number) => Promise<void>, onStep: (done: number, total: number) => void): Promise<BulkOutcome> {
  for (let i = 0; i < BULK_ASKS; i++) {
    const s = await ask(jobId);
    if (s.status === 'FAILED') return { kind: 'failed', message: s.error || translate('The file could not be made.') };
    if (s.status === 'READY') return { kind: 'ready', jobId, fileName: s.fileName || 'invoices.pdf' };
    onStep(s.done ?? 0, s.total ?? 0);
    if (i < BULK_ASKS - 1) await sleep(BULK_ASK_GAP_MS);
  }
  return { kind: 'still' };
}

export const MANDI = 'MANDI';
export const IMPORTED = 'IMPORTED';

/** Cancel is offered only for an issued, unpaid bill that did not come from the old app. */
export function mayCancel(bill: ListedBill): boolean {
  return bill.status === 'ISSUED' && bill.origin !== IMPORTED && typeof bill.totalPaise === 'number'
    && bill.balanceDuePaise === bill.totalPaise && !((bill.amountPaidPaise ?? 0) > 0);
}
