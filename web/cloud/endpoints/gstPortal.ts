// The GST portal calls of the compliance desk: supplier bills (IMS), reverse-charge documents and
// filing step by step. Online only: none of these is kept or queued, and a portal user name or
// one-time code goes out in its one request and is held nowhere on this computer.
import type { SavedFile } from '../desktop';
import { saveCsvExport } from './files';
import { allowed, getJson, p, postJson, query } from './request';

// ---- supplier bills (IMS) ----------------------------------------------------------------------

export type ImsAction = 'ACCEPTED' | 'REJECTED' | 'PENDING';
export type ItcEffect = 'counted' | 'lost' | 'deferred';

export interface ImsRow {
  supplierGstin: string;
  supplierName: string | null;
  invoiceNumber: string;
  action: ImsAction | null;
  itcEffect: ItcEffect;
  pushedAt: string | null;
  itcPaise: number;
}

export interface ImsMonth {
  imported: boolean;
  rows: ImsRow[];
  totals: { itcCountedPaise: number; itcRejectedPaise: number; itcDeferredPaise: number };
  locked: boolean;
  gspConnected: boolean;
}

export interface ImsItem {
  supplierGstin: string;
  invoiceNumber: string;
}

export function getIms(period: string): Promise<ImsMonth> {
  return getJson<ImsMonth>(`/gst-compliance/ims${query({ period })}`);
}

export function setImsAction(period: string, action: ImsAction, items: ImsItem[]): Promise<unknown> {
  return postJson('/gst-compliance/ims/actions', { period, action: allowed(action, ['ACCEPTED', 'REJECTED', 'PENDING']), items });
}

export function pushIms(period: string): Promise<{ pushed: number }> {
  return postJson<{ pushed: number }>('/gst-compliance/ims/push', { period });
}

export async function exportIms(period: string): Promise<SavedFile | null> {
  return saveCsvExport(await getJson<{ csv: string; fileName: string }>(`/gst-compliance/ims/export${query({ period })}`));
}

// ---- reverse charge ----------------------------------------------------------------------------

export interface RcmBill {
  id: string;
  vendorName: string | null;
  billNumber: string | null;
  rcmTaxPaise: number;
  unregisteredSupplier: boolean;
  selfInvoiceNumber: string | null;
  needsSelfInvoice: boolean;
  paymentVoucherNumber: string | null;
  needsPaymentVoucher: boolean;
}

export interface RcmBills {
  totals: { taxablePaise: number; rcmTaxPaise: number };
  bills: RcmBill[];
}

export interface DocParty {
  tradeName?: string | null;
  legalName?: string | null;
  gstin?: string | null;
}

export interface SelfInvoiceLine {
  lineNumber: number;
  description: string;
  hsnCode?: string | null;
  quantity: string;
  taxablePaise: number;
  gstRateBps: number;
  cgstPaise: number;
  sgstPaise: number;
  utgstPaise: number;
  igstPaise: number;
}

export interface SelfInvoice {
  documentTitle: string;
  selfInvoiceNumber: string;
  selfInvoiceDate?: string | null;
  recipient: DocParty;
  supplier: { name?: string | null; billNumber?: string | null; billDate?: string | null };
  lines: SelfInvoiceLine[];
  totals: { taxablePaise: number; taxPaise: number; totalPaise: number };
  declaration: string;
}

export interface PaymentVoucher {
  documentTitle: string;
  paymentVoucherNumber: string;
  paymentVoucherDate?: string | null;
  recipient: DocParty;
  supplier: { name?: string | null; gstin?: string | null; billNumber?: string | null; billDate?: string | null };
  totals: { paidPaise: number; taxableValuePaise: number; taxPayablePaise: number };
  declaration: string;
}

export function getRcmBills(period: string): Promise<RcmBills> {
  return getJson<RcmBills>(`/gst-compliance/rcm${query({ period })}`);
}

export function raiseSelfInvoice(billId: string): Promise<{ selfInvoiceNumber: string }> {
  return postJson<{ selfInvoiceNumber: string }>(p`/gst-compliance/rcm/${billId}/self-invoice`, {});
}

export function raisePaymentVoucher(billId: string): Promise<{ paymentVoucherNumber: string }> {
  return postJson<{ paymentVoucherNumber: string }>(p`/gst-compliance/rcm/${billId}/payment-voucher`, {});
}

export function getSelfInvoice(billId: string): Promise<SelfInvoice> {
  return getJson<SelfInvoice>(p`/gst-compliance/rcm/${billId}/self-invoice`);
}

export function getPaymentVoucher(billId: string): Promise<PaymentVoucher> {
  return getJson<PaymentVoucher>(p`/gst-compliance/rcm/${billId}/payment-voucher`);
}

// ---- filing on the portal ----------------------------------------------------------------------

export type FilingReturn = 'GSTR1' | 'GSTR3B';
export type FilingStage = 'none' | 'OTP_SENT' | 'AUTHENTICATED' | 'SAVED' | 'SUBMITTED' | 'EVC_SENT' | 'FILED' | 'ERROR';

export interface FilingSession {
  stage: FilingStage;
  arn: string | null;
  portalUsername: string | null;
  tokenValid: boolean;
  lastError: string | null;
  /** The cloud answered every step itself and reached no portal. */
  sample?: boolean;
}

export interface FilingState {
  connected: boolean;
  registrationLive: boolean;
  session: FilingSession | null;
  sample?: boolean;
}

export interface Gstr3bPreview {
  offset: Record<'igst' | 'cgst' | 'sgst' | 'cess', { cashPaise: number }>;
  warnings: string[];
}

/** The return's segment of the step paths. */
export const filingPath = (returnType: FilingReturn): 'gstr-3b' | 'gstr-1' => (returnType === 'GSTR3B' ? 'gstr-3b' : 'gstr-1');

export function getFilingSession(period: string, returnType: FilingReturn): Promise<FilingState> {
  return getJson<FilingState>(`/gst-compliance/filing${query({ period, returnType })}`);
}

export function requestFilingOtp(period: string, username: string, returnType: FilingReturn): Promise<FilingSession> {
  return postJson<FilingSession>('/gst-compliance/filing/otp', { period, username, returnType });
}

export function verifyFilingOtp(period: string, otp: string, returnType: FilingReturn): Promise<FilingSession> {
  return postJson<FilingSession>('/gst-compliance/filing/verify', { period, otp, returnType });
}

export function saveFiling(returnType: FilingReturn, period: string): Promise<FilingSession> {
  return postJson<FilingSession>(p`/gst-compliance/filing/${filingPath(returnType)}/save`, { period });
}

export function submitFiling(returnType: FilingReturn, period: string): Promise<FilingSession> {
  return postJson<FilingSession>(p`/gst-compliance/filing/${filingPath(returnType)}/submit`, { period });
}

export function requestEvcOtp(returnType: FilingReturn, period: string): Promise<FilingSession> {
  return postJson<FilingSession>(p`/gst-compliance/filing/${filingPath(returnType)}/evc`, { period });
}

export function fileWithEvc(returnType: FilingReturn, period: string, otp: string): Promise<FilingSession> {
  return postJson<FilingSession>(p`/gst-compliance/filing/${filingPath(returnType)}/file`, { period, otp });
}

export function getGstr3bPreview(period: string): Promise<Gstr3bPreview> {
  return getJson<Gstr3bPreview>(`/gst-compliance/filing/gstr-3b/preview${query({ period })}`);
}
