// Payment receipts, instalments, store credit, trust history, GST masters and document delivery.
import { rawDownload } from '../api';
import { getJson, p, postJson, putJson, query } from './request';

export const makePaymentReceipt = (id: string, body?: Record<string, unknown>) => postJson(p`/payments/${id}/receipt`, body);
export const previewPaymentReceipt = (id: string) => getJson(p`/payments/receipts/${id}/preview`);
export const paymentReceiptPdf = (id: string, printFormat: string) => rawDownload(p`/payments/receipts/${id}/pdf` + query({ printFormat }));
export const paymentReceiptPages = (id: string, printFormat: string, width?: number) =>
  getJson(p`/payments/receipts/${id}/pages` + query({ printFormat, width }));
export const sendPaymentReceipt = (id: string, body: Record<string, unknown>) => postJson(p`/payments/receipts/${id}/send`, body);
export const sendPaymentReceiptWhatsApp = (id: string, body?: Record<string, unknown>) => postJson(p`/payments/receipts/${id}/send-whatsapp`, body);

export const invoiceInstalments = (invoiceId: string) => getJson(p`/instalments/invoice/${invoiceId}`);
export const storeCreditOf = (customerId: string) => getJson(p`/store-credit/customers/${customerId}`);
export const keepCreditNoteAsStoreCredit = (creditNoteId: string, key?: string | null) => postJson(p`/store-credit/credit-notes/${creditNoteId}/keep`, {}, key);
export const applyStoreCredit = (body: Record<string, unknown>) => postJson('/store-credit/apply', body);

export const trustSettings = () => getJson('/trust/settings');
export const trustHistory = (kind: string, id: string) => getJson(p`/trust/history/${kind}/${id}`);

export const gstRateQuestions = () => getJson('/gst/rates/questions');
export const gstRateChanges = () => getJson('/gst/rate-changes');
export const markGstRateChangeSeen = (id: string) => postJson(p`/gst/rate-changes/${id}/seen`);

export const saveNumberingSeries = (body: Record<string, unknown>) => putJson('/numbering-series', body);
export const listIntegrations = () => getJson('/integrations');

export const sendBillingDocument = (kind: string, id: string, body: Record<string, unknown>) =>
  postJson(p`/billing-deliveries/documents/${kind}/${id}/send`, body);
