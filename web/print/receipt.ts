// A payment's receipt in the cloud: made once per payment, previewed, drawn as A5 pages, saved as
// a PDF, e-mailed, or sent from the shop's WhatsApp number (409 when that is not connected).
import {
  makePaymentReceipt, paymentReceiptPages, paymentReceiptPdf, previewPaymentReceipt, sendPaymentReceipt,
  sendPaymentReceiptWhatsApp,
} from '../cloud/endpoints/receipts';
import type { DocumentPages } from './delivery';

export interface ReceiptPreview {
  receipt: {
    id: string; status?: string | null; recipientEmail?: string | null;
    // What a WhatsApp message of the receipt names, when the cloud gives it.
    recipientPhone?: string | null; payerName?: string | null; amountPaise?: number | null; receiptNumber?: string | null;
  };
  fileName?: string | null;
  html?: string | null;
}

export const createPaymentReceipt = (paymentId: string) => makePaymentReceipt(paymentId, {}) as Promise<{ id: string }>;
export const getReceiptPreview = (receiptId: string) => previewPaymentReceipt(receiptId) as Promise<ReceiptPreview>;
export const downloadReceiptPdf = (receiptId: string): Promise<Blob> => paymentReceiptPdf(receiptId, 'A5');
export const getReceiptPages = (receiptId: string, width?: number) =>
  paymentReceiptPages(receiptId, 'A5', width) as Promise<DocumentPages>;
export const emailReceipt = (receiptId: string, recipientEmail: string) => sendPaymentReceipt(receiptId, { recipientEmail });
export const whatsappReceipt = (receiptId: string) => sendPaymentReceiptWhatsApp(receiptId, {});
