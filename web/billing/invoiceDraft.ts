// The one request body with which a sales bill is priced, created or changed in the cloud, the
// bill-level extras the local offline bill shares with it, and the replies the screens read.
import type { LocalBillCharge, LocalBillExtras } from './offlineBill';

export interface CreditCheck {
  creditLimitPaise: number | null;
  outstandingPaise: number;
  afterBillPaise: number;
  exceedsLimit: boolean;
  overdueCount: number;
}

export interface ShipTo {
  name?: string;
  line1: string;
  line2?: string;
  city: string;
  state: string;
  stateCode: string;
  pincode?: string;
}

export interface InvoiceDraftLine {
  productId?: string;
  serviceItemId?: string;
  quantity: string;
  unitPricePaise?: number;
  discountPaise?: number;
  discountBps?: number;
  priceIncludesTax: boolean;
  freeQuantity?: string;
  unit?: string;
  serialNumbers?: string[];
  refillDays?: 7 | 15 | 30 | 60;
  batchId?: string;
  expiredOverrideReason?: string;
  schemeId?: string;
  description?: string;
  tradeFields?: Record<string, unknown>;
}

export interface InvoiceDraft {
  contactId: string;
  invoiceDate?: string;
  dueDate?: string;
  placeOfSupplyStateCode?: string;
  supplyType?: 'EXPORT';
  exportType?: 'WITHOUT_IGST_LUT' | 'WITH_IGST';
  destinationCountryCode?: string;
  shippingBillNumber?: string;
  shippingBillDate?: string;
  portCode?: string;
  shipTo?: ShipTo;
  notes?: string;
  terms?: string;
  reverseCharge: boolean;
  priceListId?: string | null;
  tcsRateBps?: number;
  poNumber?: string;
  poDate?: string;
  vehicleNumber?: string;
  transporterName?: string;
  ewayBillNumber?: string;
  dispatchNumber?: string;
  deliveryDate?: string;
  billDiscountBps?: number;
  billDiscountPaise?: number;
  additionalCharges?: LocalBillCharge[];
  salespersonUserId?: string;
  creditOverrideReason?: string;
  patientName?: string;
  doctorName?: string;
  doctorRegNo?: string;
  patientAge?: number;
  couponCode?: string;
  loyaltyPointsRedeem?: number;
  storeId?: string;
  counterStaffId?: string;
  tradeFields?: Record<string, unknown> | null;
  lines: InvoiceDraftLine[];
  [field: string]: unknown;
}

/** The bill-level extras as built once; the local bill takes them whole, the server draft split. */
export type BillExtras = LocalBillExtras;

/**
 * The server form of the extras: charges go out as additionalCharges; offers and even tax are
 * the cloud's own to work out; trade fields follow the draft's own rule, not the extras'.
 */
export function serverExtras(extras: BillExtras): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(extras)) {
    if (v === undefined || k === 'offersPaise' || k === 'evenTax' || k === 'tradeFields') continue;
    if (k === 'charges') {
      if (Array.isArray(v) && v.length) out.additionalCharges = v;
      continue;
    }
    out[k] = v;
  }
  return out;
}

/** The draft's text form: a preview is sent only when it differs from the last one sent. */
export function draftText(draft: InvoiceDraft | null): string {
  return draft ? JSON.stringify(draft) : '';
}

// ---- replies -----------------------------------------------------------------------------------

export interface PreviewTotals {
  subtotalPaise: number;
  discountPaise: number;
  roundOffPaise: number;
  tcsPaise: number;
  totalPaise: number;
  cgstPaise: number;
  sgstPaise: number;
  utgstPaise: number;
  igstPaise: number;
  cessPaise: number;
  interState: boolean;
  placeOfSupplyStateCode: string | null;
}

export interface PreviewLine {
  isCharge: boolean;
  lineTotalPaise: number;
  gstRateBps: number;
  unitPricePaise: number;
  taxableAmountPaise: number;
}

export interface StockCheck {
  productId: string;
  short: boolean;
  policy: 'ALLOW' | 'WARN' | 'BLOCK';
  onHandQuantity: string;
  reservedQuantity: string;
  requiredQuantity: string;
}

export interface PreviewReply {
  totals: PreviewTotals;
  /** The n-th entry belongs to the n-th filled row of the form. */
  rowLines: PreviewLine[];
  /** The n-th entry belongs to the n-th complete charge. */
  chargeLines: PreviewLine[];
  stock: StockCheck[];
  credit: CreditCheck | null;
  belowMin: boolean;
  engineRateCount: number;
  pureAgentPaise: number;
  landDeductionPaise: number;
}

const n = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

function previewLine(raw: Record<string, unknown>): PreviewLine {
  return {
    isCharge: raw.isCharge === true,
    lineTotalPaise: n(raw.lineTotalPaise),
    gstRateBps: n(raw.gstRateBps),
    unitPricePaise: n(raw.unitPricePaise),
    taxableAmountPaise: n(raw.taxableAmountPaise),
  };
}

export function readPreviewReply(reply: unknown): PreviewReply {
  const r = (reply && typeof reply === 'object' ? reply : {}) as Record<string, unknown>;
  const t = (r.totals && typeof r.totals === 'object' ? r.totals : {}) as Record<string, unknown>;
  const lines = (Array.isArray(r.lines) ? r.lines : []).filter((l) => l && typeof l === 'object').map((l) => previewLine(l as Record<string, unknown>));
  const checks = (r.checks && typeof r.checks === 'object' ? r.checks : {}) as Record<string, unknown>;
  return {
    totals: {
      subtotalPaise: n(t.subtotalPaise), discountPaise: n(t.discountPaise), roundOffPaise: n(t.roundOffPaise),
      tcsPaise: n(t.tcsPaise), totalPaise: n(t.totalPaise), cgstPaise: n(t.cgstPaise), sgstPaise: n(t.sgstPaise),
      utgstPaise: n(t.utgstPaise), igstPaise: n(t.igstPaise), cessPaise: n(t.cessPaise), interState: t.interState === true,
      placeOfSupplyStateCode: typeof t.placeOfSupplyStateCode === 'string' ? t.placeOfSupplyStateCode : null,
    },
    rowLines: lines.filter((l) => !l.isCharge),
    chargeLines: lines.filter((l) => l.isCharge),
    stock: Array.isArray(checks.stock) ? (checks.stock as StockCheck[]) : [],
    credit: checks.credit && typeof checks.credit === 'object' ? (checks.credit as CreditCheck) : null,
    belowMin: Array.isArray(checks.belowMinLines) && checks.belowMinLines.length > 0,
    engineRateCount: Array.isArray(r.engineRates) ? r.engineRates.length : 0,
    pureAgentPaise: n(r.pureAgentPaise),
    landDeductionPaise: n(r.landDeductionPaise),
  };
}

/** The id of a created or changed draft. */
export function draftIdOf(reply: unknown): string {
  const id = (reply as { id?: unknown } | null)?.id;
  if (id === undefined || id === null || id === '') throw new Error('The cloud answered without a bill id');
  return String(id);
}
