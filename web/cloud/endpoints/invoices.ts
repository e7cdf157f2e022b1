// Sales bills.
import { getJson, p, patchJson, postJson, query, type ListReply } from './request';

export interface InvoiceListOptions {
  page?: number;
  limit?: number;
  contactId?: string;
  cursor?: string;
  status?: string;
  view?: string;
  search?: string;
  from?: string;
  to?: string;
  salespersonUserId?: string;
}

export function listInvoices(opts: InvoiceListOptions = {}): Promise<ListReply<Record<string, unknown>>> {
  return getJson(`/invoices${query({
    page: opts.page ?? 1, limit: opts.limit ?? 20, contactId: opts.contactId, cursor: opts.cursor, status: opts.status,
    view: opts.view === 'all' ? undefined : opts.view, search: opts.search, from: opts.from, to: opts.to,
    salespersonUserId: opts.salespersonUserId,
  })}`);
}

export function invoiceStatusCounts(opts: Record<string, string | undefined> = {}): Promise<unknown> {
  return getJson(`/invoices/status-counts${query(opts)}`);
}

/** The billing dashboard of a period (this month when none is given). */
export interface DashboardReport {
  period?: { from?: string; to?: string };
  invoiced?: { currentPaise?: number }; sales?: { currentPaise?: number };
  collected?: { currentPaise?: number; priorPaise?: number | null };
  receivablePaise?: number; unpaidInvoiceCount?: number; paymentStatus?: { totalCount?: number };
}
export function getDashboardReport(from?: string, to?: string): Promise<DashboardReport> {
  return getJson(`/billing-reports/dashboard${query({ from, to })}`);
}

export function getReceivablesAgingReport(): Promise<{ overduePaise?: number; overdueCount?: number; currentPaise?: number }> {
  return getJson('/billing-reports/receivables-aging');
}

export function getInvoice(id: string): Promise<Record<string, unknown>> {
  return getJson(p`/invoices/${id}`);
}

export function createInvoice(fields: Record<string, unknown>, key?: string | null): Promise<Record<string, unknown>> {
  return postJson('/invoices', { series: 'INV', ...fields }, key);
}

export function updateInvoice(id: string, changes: Record<string, unknown>): Promise<Record<string, unknown>> {
  return patchJson(p`/invoices/${id}`, changes);
}

export function issueInvoice(id: string, godownId?: string | null, offline?: Record<string, unknown> | null,
  key?: string | null): Promise<Record<string, unknown>> {
  const body: Record<string, unknown> = {};
  if (godownId) body.godownId = godownId;
  if (offline) body.offline = offline;
  return postJson(p`/invoices/${id}/issue`, Object.keys(body).length ? body : undefined, key);
}

export function cancelInvoice(id: string, reason?: string | null, sentOverrideReason?: string | null): Promise<unknown> {
  const body: Record<string, string> = {};
  if (reason?.trim()) body.reason = reason.trim();
  if (sentOverrideReason?.trim()) body.sentOverrideReason = sentOverrideReason.trim();
  return postJson(p`/invoices/${id}/cancel`, body);
}

export function previewInvoice(draft: Record<string, unknown>, editOfInvoiceId?: string | null): Promise<Record<string, unknown>> {
  return postJson('/invoices/preview', editOfInvoiceId ? { ...draft, editOfInvoiceId } : draft);
}

export function invoicePriceHistory(opts: Record<string, string | undefined>): Promise<unknown> {
  return getJson(`/invoices/price-history${query(opts)}`);
}

export function invoicePrint(id: string): Promise<unknown> {
  return getJson(p`/invoices/${id}/print`);
}

export function invoiceDateCheck(date: string): Promise<unknown> {
  return getJson(`/invoices/date-check${query({ date })}`);
}

export function invoiceAdvance(id: string): Promise<unknown> {
  return getJson(p`/invoices/${id}/advance`);
}
