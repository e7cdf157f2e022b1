// GST returns: the filing records, their drafting and ARN, the GSTR-1 reads and file, the late fee
// of a return, and the GSTR-2B import with its match against the supplier bills.
import { newIdempotencyKey } from '../ids';
import { saveBlobAs, type SavedFile } from '../desktop';
import { getJson, p, postJson, query } from './request';

export type GstReturnType = 'GSTR1' | 'GSTR3B';
export type GstFilingStatus = 'DRAFT' | 'REVIEWED' | 'FILED';

export interface GstFiling {
  id: string;
  returnType: GstReturnType | string;
  period: string;
  status: GstFilingStatus | string;
  filedAt?: string | null;
  arn?: string | null;
  netPayablePaise?: number | null;
  paidThroughItcPaise?: number | null;
  paidInCashPaise?: number | null;
  itcCarryForwardPaise?: number | null;
  itcBroughtForwardPaise?: number | null;
  outputTaxPaise?: number | null;
  eligibleItcPaise?: number | null;
}

export async function listGstFilings(): Promise<GstFiling[]> {
  const reply = await getJson<{ filings?: GstFiling[] }>('/gst-returns');
  return Array.isArray(reply?.filings) ? reply.filings : [];
}

export function prepareGstReturn(returnType: GstReturnType, period: string): Promise<GstFiling> {
  return postJson('/gst-returns/prepare', { returnType, period });
}

export function markGstReturnFiled(id: string, arn: string): Promise<GstFiling> {
  return postJson(p`/gst-returns/${id}/mark-filed`, { arn });
}

export interface TurnoverWarningRecord { code: string; percent: number; limitPaise?: number | null }
export interface GstPayable {
  currentPaise?: number | null;
  itcCarryForwardPaise?: number | null;
  returnLabel?: string | null;
  dueDate?: string | null;
  outputTaxPaise?: number | null;
  eligibleItcPaise?: number | null;
  itcBroughtForwardPaise?: number | null;
  itcBlockedPaise?: number | null;
  turnoverWarnings?: TurnoverWarningRecord[] | null;
}

/** The tax position of a period: the gstPayable block of the billing dashboard. */
export async function getGstPayable(from: string, to: string): Promise<GstPayable | null> {
  const reply = await getJson<{ gstPayable?: GstPayable | null }>(`/billing-reports/dashboard${query({ from, to })}`);
  return reply?.gstPayable ?? null;
}

export interface ClosePeriodPreview {
  rowCounts?: { b2b?: number; creditNotes?: number };
  blockers?: string[];
  warnings?: string[];
  exportReady?: boolean;
}
export function getClosePeriodPreview(from: string, to: string): Promise<ClosePeriodPreview> {
  return getJson(`/billing-reports/close-period-preview${query({ from, to })}`);
}

export interface Gstr1Draft { b2b?: Array<{ gstin?: string | null; [field: string]: unknown }> }
export function getGstr1Draft(from: string, to: string): Promise<Gstr1Draft> {
  return getJson(`/billing-reports/gstr-1-draft${query({ from, to })}`);
}

export interface PeriodTaxSummary {
  netTaxPaise?: number; cgstPaise?: number; sgstPaise?: number; utgstPaise?: number; igstPaise?: number;
}
export function getPeriodTaxSummary(from: string, to: string): Promise<PeriodTaxSummary> {
  return getJson(`/billing-reports/tax-summary${query({ from, to })}`);
}

/** The GSTR-1 JSON of a period, saved for the CA; null when the save was cancelled. */
export async function downloadGstr1Json(period: string, gstin?: string | null): Promise<SavedFile | null> {
  const reply = await getJson<unknown>(`/billing-reports/gstr-1-export${query({ period })}`);
  const blob = new Blob([JSON.stringify(reply, null, 2)], { type: 'application/json' });
  return saveBlobAs(blob, `GSTR1_DRAFT-FOR-CA_${gstin || 'export'}_${period}.json`);
}

export interface LateFee {
  totalPaise?: number;
  lateFee?: { daysLate?: number; totalPaise?: number };
  interest?: { interestPaise?: number };
}
export function getLateFee(ask: { returnType: string; period: string; filedOn?: string }): Promise<LateFee> {
  return getJson(`/gst-compliance/late-fee${query(ask)}`);
}

export interface Import2bReply { alreadyImported?: boolean; invoiceCount?: number; totalItcPaise?: number; replacedPrevious?: boolean }
/** One key per file taken, so a retry of the same import lands once. */
export function import2b(period: string, invoices: unknown[], sourceLabel: string, key: string = newIdempotencyKey()): Promise<Import2bReply> {
  return postJson('/gst-returns/2b/import', { period, invoices, sourceLabel }, key);
}

export interface TwoBStatus { imported?: boolean; importedAt?: string | null; totals?: { invoiceCount?: number; itcPaise?: number } | null }
export function get2bStatus(period: string): Promise<TwoBStatus> {
  return getJson(`/gst-returns/2b${query({ period })}`);
}

export interface ItcMatchRow {
  supplierName?: string | null; supplierGstin?: string | null; billNumber?: string | null; billDate?: string | null;
  bookItcPaise?: number; portalItcPaise?: number; deltaPaise?: number; purchaseBillId?: string | null;
}
export interface ItcMatchGroup { count?: number; rows?: ItcMatchRow[] }
export interface ItcMatch {
  totals?: { ledgerItcPaise?: number; portalItcPaise?: number };
  matched?: ItcMatchGroup; mismatched?: ItcMatchGroup; missingIn2b?: ItcMatchGroup; missingInBooks?: ItcMatchGroup;
}
export function getItcMatch(period: string): Promise<ItcMatch> {
  return getJson(`/gst-returns/itc-match${query({ period })}`);
}
