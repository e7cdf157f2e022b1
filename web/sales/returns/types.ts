// The credit note as the desk reads it.
import type { SalesPaper } from '../kit';

export type CreditNoteLine = {
  originalInvoiceLineId: string;
  quantity?: string | null;
  unit?: string | null;
  name?: string | null;
  description?: string | null;
  hsnCode?: string | null;
  sacCode?: string | null;
  unitPricePaise?: number | null;
  gstRateBps?: number | null;
  taxableAmountPaise?: number | null;
  lineTotalPaise?: number | null;
  batchNo?: string | null;
  serialNumbers?: string[] | null;
};

export interface CreditNoteDoc extends SalesPaper {
  creditNoteNumber?: string | null;
  creditNoteDate?: string | null;
  originalInvoiceId?: string | null;
  originalInvoiceNumber?: string | null;
  reason?: string | null;
  lines?: CreditNoteLine[];
}

export type PayBackState = { status?: string; owedPaise?: number; paidBackPaise?: number; way?: string | null };
