// A purchase bill as the cloud returns it, the stages the server moves it through, and the
// warnings the purchase screens show beside a payment.
import { markText } from '../../i18n/translate';
import { isIntraState, splitTax } from '../../billing/gst';

export interface PurchaseBillLineRow {
  id: string;
  lineNumber: number;
  productId?: string | null;
  description?: string | null;
  hsnCode?: string | null;
  quantity: string;
  unit?: string | null;
  unitFactor?: string | null;
  unitCostPaise: number;
  gstRateBps: number;
  subtotalPaise: number;
  totalPaise: number;
  batchNo?: string | null;
  batchExpDate?: string | null;
  tradeFields?: Record<string, unknown> | null;
}

export interface PurchasePayment {
  id: string;
  amountPaise: number;
  paidAt: string;
  mode: string;
  reference?: string | null;
  bankAccount?: { name: string } | null;
}

export type PurchaseStage = 'DRAFT' | 'NEEDS_VENDOR' | 'NEEDS_ITEM' | 'READY_TO_RECEIVE' | 'READY_TO_PAY' | 'PAID';

export interface PurchaseBill {
  id: string;
  billNumber: string | null;
  billDate: string;
  dueDate?: string | null;
  vendorName: string;
  vendorGstin?: string | null;
  contactId?: string | null;
  lines: PurchaseBillLineRow[];
  subtotalPaise: number;
  inputGstPaise: number;
  totalPaise: number;
  payablePaise: number;
  paidPaise: number;
  payments?: PurchasePayment[];
  reverseCharge?: boolean;
  itcDecision?: 'ALLOW' | 'BLOCK' | null;
  itcBlockedClause?: string | null;
  /** "NOT_YET" while the supplier's filing has not shown the bill in the shop's GSTR-2B. */
  in2b?: string | null;
  purchaseOrderNumber?: string | null;
  /** Null until the goods are taken into stock. */
  receivedAt?: string | null;
  godownId?: string | null;
  /** Set by the server; read as a label, opaque otherwise. */
  stage?: PurchaseStage | string | null;
  notes?: string | null;
  /** List rows only. */
  paymentStatus?: string | null;
}

type Tone = 'neutral' | 'warning' | 'success';

/** Each stage's list tab (none: not a tab of its own) and pill, and whether the pill is only shown while unpaid. */
export const PURCHASE_STAGES: Readonly<Record<PurchaseStage, { tab: string | null; pill: string | null; tone: Tone; unpaidOnly: boolean }>> = {
  DRAFT: { tab: markText('Draft'), pill: markText('Draft'), tone: 'neutral', unpaidOnly: false },
  NEEDS_VENDOR: { tab: markText('Needs vendor'), pill: markText('Needs vendor'), tone: 'warning', unpaidOnly: true },
  NEEDS_ITEM: { tab: null, pill: markText('Needs item'), tone: 'warning', unpaidOnly: true },
  READY_TO_RECEIVE: { tab: markText('To receive'), pill: markText('To receive'), tone: 'neutral', unpaidOnly: true },
  READY_TO_PAY: { tab: markText('Ready to pay'), pill: null, tone: 'neutral', unpaidOnly: false },
  PAID: { tab: markText('Paid'), pill: null, tone: 'success', unpaidOnly: false },
};

const isStage = (s: unknown): s is PurchaseStage => typeof s === 'string' && Object.hasOwn(PURCHASE_STAGES, s);

/** The stage pill of a bill (the English text, to translate), or null. */
export function stagePill(b: Pick<PurchaseBill, 'stage' | 'payablePaise' | 'paymentStatus'>): { label: string; tone: Tone } | null {
  if (!isStage(b.stage)) return null;
  const s = PURCHASE_STAGES[b.stage];
  const unpaid = b.paymentStatus ? b.paymentStatus !== 'PAID' : (b.payablePaise ?? 0) > 0;
  if (!s.pill || (s.unpaidOnly && !unpaid)) return null;
  return { label: s.pill, tone: s.tone };
}

/** A draft gives no print or share output and cannot go back to the supplier. */
export const isDraftBill = (b: Pick<PurchaseBill, 'stage'>): boolean => b.stage === 'DRAFT';

export const CASH_40A3_LIMIT_PAISE = 1_000_000;
export const CASH_40A3_TRANSPORT_LIMIT_PAISE = 3_500_000;

/** Cash paid to one supplier in a day past the income-tax limit (higher for transporters hiring lorries). */
export function cashOverLimit(earlierTodayPaise: number, amountPaise: number, transport = false): boolean {
  return earlierTodayPaise + amountPaise > (transport ? CASH_40A3_TRANSPORT_LIMIT_PAISE : CASH_40A3_LIMIT_PAISE);
}

export const CASH_40A3_WARNING = markText(
  'Cash above ₹10,000 to one supplier in a day can make the expense disallowed (Income-tax section 40A(3)). This is a warning; pay by bank, UPI or cheque. Ask your CA.');

/**
 * The GST heads an estimate falls under: IGST when the supplier is in another state, else CGST and
 * SGST. The supplier's state is its GSTIN's first two digits, else the state saved on it; without
 * either the supplier is taken to be in the shop's state.
 */
export function purchaseTaxHeads(gstPaise: number, supplier: { gstin?: string | null; stateCode?: string | null }, shopState: string | null):
  { intraState: boolean; cgstPaise: number; sgstPaise: number; igstPaise: number } {
  const g = String(supplier.gstin ?? '').trim().slice(0, 2);
  const from = /^\d\d$/.test(g) ? g : String(supplier.stateCode ?? '').trim() || shopState;
  const intraState = !shopState || isIntraState(from, shopState);
  return { intraState, ...splitTax(gstPaise, intraState) };
}
