// What the shop owes its suppliers: the payables row of each supplier, the credit-days and due-day
// words, the due buckets, the statement's entries and its printed page.
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney, isoDateText } from '../../shell/format';
import { registerHtml, type RegisterSection } from '../../print/registerPage';

export interface PayableRow {
  contactId?: string | null; vendorName?: string | null; payablePaise?: number | null; overduePaise?: number | null; paymentTermsDays?: number | null;
}

export interface SupplierStatement {
  totals?: { payablePaise?: number; overduePayablePaise?: number; dueSoonPayablePaise?: number; billedPaise?: number; paidPaise?: number } | null;
  creditDays?: number | null;
  dueCalendar?: {
    buckets?: { overdue?: number; week?: number; month?: number; later?: number } | null;
    days?: Array<{ day: string; daysFromToday: number; bills?: Array<{ billNumber?: string | null }>; totalPaise?: number }> | null;
  } | null;
  lines?: Array<{ id: string; kind: string; reference?: string | null; date?: string | null; billedPaise?: number; settledPaise?: number; balancePaise?: number }> | null;
  bills?: Array<{ id: string; billNumber?: string | null; itemDescription?: string | null; billDate?: string | null; dueDate?: string | null; payablePaise?: number }> | null;
}

export const DUE_BUCKETS = [
  ['overdue', markText('Past due')], ['week', markText('Due in the next 7 days')], ['month', markText('Due in 8 to 30 days')], ['later', markText('Due later')],
] as const;

export function creditDaysLabel(days: unknown): string {
  if (typeof days !== 'number' || !Number.isFinite(days) || days < 0) return '—';
  return days === 1 ? translate('1 day credit') : translateWith('{0} days credit', days);
}

const nameKey = (s: unknown) => (typeof s === 'string' ? s.trim().toLowerCase() : '');

/**
 * A supplier's payables row: the one with its id, else the first typed with only a name equal to
 * the supplier's (ends trimmed, any case), marked as matched by name.
 */
export function payableFor(supplier: { id: string; serverId?: string | null; displayName?: string | null }, rows: readonly PayableRow[]):
  { row: PayableRow | null; byName: boolean } {
  const ids = new Set([supplier.id, supplier.serverId].filter(Boolean));
  const own = rows.find((r) => r.contactId && ids.has(r.contactId));
  if (own) return { row: own, byName: false };
  const key = nameKey(supplier.displayName);
  const named = key ? rows.find((r) => !r.contactId && nameKey(r.vendorName) === key) : undefined;
  return named ? { row: named, byName: true } : { row: null, byName: false };
}

export function dueWhenText(daysFromToday: number): string {
  if (daysFromToday < 0) {
    const past = -daysFromToday;
    return past === 1 ? translateWith('Overdue by {0} day', past) : translateWith('Overdue by {0} days', past);
  }
  if (daysFromToday === 0) return translate('Due today');
  if (daysFromToday === 1) return translate('Due tomorrow');
  return translateWith('Due in {0} days', daysFromToday);
}

export function entryName(kind: string): string {
  if (kind === 'opening') return translate('Opening balance');
  if (kind === 'bill') return translate('Bill');
  if (kind === 'payment') return translate('Paid');
  return translate('Goods returned');
}

/** The bills still to pay, each with its label and due text. */
export function openBills(s: SupplierStatement): Array<{ id: string; label: string; when: string; payablePaise: number }> {
  return (s.bills ?? []).filter((b) => (b.payablePaise ?? 0) > 0).map((b) => ({
    id: b.id, label: b.billNumber || b.itemDescription || translate('Bill'), payablePaise: b.payablePaise ?? 0,
    when: b.dueDate ? translateWith('Due {0}', isoDateText(b.dueDate)) : translateWith('Billed {0}, no due date', b.billDate ? isoDateText(b.billDate) : '—'),
  }));
}

export const billsText = (bills: ReadonlyArray<{ billNumber?: string | null }> | undefined): string =>
  (bills ?? []).map((b) => b.billNumber || translate('Bill')).join(', ');

/** The printable statement of one supplier. */
export function supplierStatementHtml(shopName: string, supplier: string, s: SupplierStatement): string {
  const t = s.totals ?? {};
  const days = s.dueCalendar?.days ?? [];
  const sections: RegisterSection[] = [{
    kv: [
      [translate('You owe them'), formatMoney(t.payablePaise ?? 0)], [translate('Past due'), formatMoney(t.overduePayablePaise ?? 0)],
      [translate('Billed by them'), formatMoney(t.billedPaise ?? 0)], [translate('Paid to them'), formatMoney(t.paidPaise ?? 0)],
      [translate('Credit days'), typeof s.creditDays === 'number' ? String(s.creditDays) : '-'],
    ],
  }];
  if (days.length) {
    sections.push({
      title: translate('What falls due, and when'), head: [translate('Due'), translate('When'), translate('Bills'), translate('Amount')],
      rows: days.map((d) => [isoDateText(d.day), dueWhenText(d.daysFromToday), billsText(d.bills), formatMoney(d.totalPaise ?? 0)]),
    });
  }
  sections.push({
    title: translate('Purchase history & payments'), head: [translate('Date'), translate('Entry'), translate('Amount'), translate('Balance')],
    rows: (s.lines ?? []).map((l) => [
      l.date ? isoDateText(l.date) : '', [entryName(l.kind), l.reference].filter(Boolean).join(' '),
      l.billedPaise ? formatMoney(l.billedPaise) : `- ${formatMoney(l.settledPaise ?? 0)}`, formatMoney(l.balancePaise ?? 0),
    ]),
  });
  return registerHtml(shopName, translate('Supplier statement'), supplier, sections);
}
