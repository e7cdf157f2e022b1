// What the sales desks read of their documents, and the small records the kit shows.
export interface BuyerSnapshot { displayName?: string | null; gstin?: string | null }

export interface PaperTotals {
  taxableAmountPaise: number; igstPaise: number; cgstPaise: number; sgstPaise: number; utgstPaise: number;
  totalTaxPaise: number; cessPaise: number; roundOffPaise: number; totalPaise: number;
}

export interface SalesPaper extends Partial<PaperTotals> {
  id: string;
  status: string;
  contactId?: string | null;
  buyerSnapshot?: BuyerSnapshot | null;
  lines?: unknown[];
  notes?: string | null;
  terms?: string | null;
  tradeFields?: Record<string, unknown> | null;
  editLock?: { editable: boolean; reason: string | null } | null;
  [field: string]: unknown;
}

/** A row of the paper's line table; display texts, null where there is none. */
export interface PaperLine {
  key: string;
  name: string;
  note?: string | null;
  hsn?: string | null;
  qty: string;
  rate?: string | null;
  gst?: string | null;
  taxable?: string | null;
  amount?: string | null;
}

export interface AdvanceVoucher {
  id: string;
  number: string;
  /** "GOODS" for an advance against goods; anything else is a service advance. */
  kind: string;
  gstRateBps: number;
  cgstPaise: number;
  sgstPaise: number;
  igstPaise: number;
  reviewText?: string | null;
}

export interface RefundVoucher { id: string; number: string; refundedOn: string; amountPaise: number }

export type AdvanceSource = 'sales-order' | 'job-order' | 'room-stay' | 'rental' | 'project';

export interface AdvanceHeldRow {
  paymentId: string;
  customer?: string | null;
  source?: AdvanceSource | null;
  sourceId?: string | null;
  reference?: string | null;
  receivedAt: string;
  heldPaise: number;
}

export interface AdvancesHeldReport { count: number; totalPaise: number; items: AdvanceHeldRow[] }
