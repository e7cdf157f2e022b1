// One purchase bill as the editor holds it: every box as typed, read only when it is used. Lines
// take their keys from one counter for the page, so a removed line's key never comes back.
import { rupeesText, todayLocal } from '../../shell/format';
import { applyAutofill, rupeeText, type ScanRow } from '../../assistant/scan/draft';
import type { UnitOption } from './units';

/** The trade's extras of a line; present only once a value is typed. */
export interface PurchaseLineExtras {
  discountPct?: string;
  discountRs?: string;
  free?: string;
  mrp?: string;
  ptr?: string;
  pts?: string;
  /** A distributor's scheme such as "10+1". */
  scheme?: string;
  batchMfgDate?: string;
  tradeFields?: Record<string, unknown>;
}

/** The boxes an item pick fills (the pick's own values, so a later pick may replace them). */
export type PickFilled = Partial<Record<'hsnCode' | 'unitCost', string>>;

export interface PurchaseLineForm extends PurchaseLineExtras {
  key: number;
  /** The chosen catalogue item (local or server id); "" when none. */
  productId: string;
  itemName: string;
  description: string;
  /** Digits only, at most 8. */
  hsnCode: string;
  quantity: string;
  /** Rupees. */
  unitCost: string;
  /** Percent; blank means the item's own rate. */
  gstRate: string;
  batchNo: string;
  batchExpDate: string;
  /** The unit bought in when it is not the item's base unit. */
  buyUnit?: UnitOption | null;
  serials?: string[];
  /** The scanned row the line came from, what it asks to check, and its pack size (filled by the scanning step). */
  scanned?: ScanRow;
  check?: string[];
  pack?: string;
  filled?: PickFilled;
}

export const PURCHASE_PAYMENT_MODES = ['CASH', 'UPI', 'BANK', 'CHEQUE', 'CARD', 'OTHER'] as const;
export type PurchasePaymentMode = (typeof PURCHASE_PAYMENT_MODES)[number];

export type ItcChoice = '' | 'ALLOW' | 'BLOCK';

export interface PurchaseForm {
  vendorName: string;
  /** The picked supplier; "" when only a name is typed. */
  contactId: string;
  vendorGstin: string;
  billNumber: string;
  billDate: string;
  dueDate: string;
  lines: PurchaseLineForm[];
  paidNow: string;
  paymentMode: PurchasePaymentMode;
  /** "" is not attributed to an account. */
  bankAccountId: string;
  notes: string;
  projectId: string;
  reverseCharge: boolean;
  rcmCategory: string;
  rcmPriceIncludesGst: boolean;
  tcs: string;
  itcChoice: ItcChoice;
  itcClause: string;
  freight: string;
  /** The picked freight rate; null takes the trade's default. */
  freightRateBps: number | null;
  roundOff: string;
  cashDiscount: string;
  /** The "Transport" fields of the header. */
  tradeFields?: Record<string, unknown>;
  /** Written against a purchase order. */
  purchaseOrderId?: string;
}

let nextLineKey = 1;

export function newPurchaseLine(fields: Partial<Omit<PurchaseLineForm, 'key'>> = {}): PurchaseLineForm {
  const key = nextLineKey;
  nextLineKey += 1;
  return {
    productId: '', itemName: '', description: '', hsnCode: '', quantity: '1', unitCost: '', gstRate: '', batchNo: '', batchExpDate: '',
    ...fields, key,
  };
}

export function blankPurchaseForm(today: string = todayLocal()): PurchaseForm {
  return {
    vendorName: '', contactId: '', vendorGstin: '', billNumber: '', billDate: today, dueDate: '', lines: [newPurchaseLine()],
    paidNow: '', paymentMode: 'CASH', bankAccountId: '', notes: '', projectId: '', reverseCharge: false, rcmCategory: '',
    rcmPriceIncludesGst: false, tcs: '', itcChoice: '', itcClause: 'owner', freight: '', freightRateBps: null, roundOff: '', cashDiscount: '',
  };
}

/** As the HSN box keeps it: digits only, at most 8. */
export const hsnTyped = (text: string): string => text.replace(/\D/g, '').slice(0, 8);
/** As the GSTIN box keeps it: upper case, at most 15. */
export const gstinTyped = (text: string): string => text.toUpperCase().slice(0, 15);

/** Paise as a form box shows them: whole rupees alone, else two decimals (1250 → 12.50, 1200 → 12). */
export function paiseToRupeeInput(paise: number): string {
  return Number.isSafeInteger(paise) ? rupeeText(paise) : '';
}

export interface PurchaseItem {
  id?: string;
  serverId?: string | null;
  name?: string;
  hsnCode?: string | null;
  purchasePricePaise?: number | null;
}

/** What an item fills on a line: its HSN code and purchase price, each "" when it has none. */
export function itemPurchaseDefaults(item: PurchaseItem): { hsnCode: string; unitCost: string } {
  const price = item.purchasePricePaise;
  return {
    hsnCode: hsnTyped(String(item.hsnCode ?? '')),
    unitCost: typeof price === 'number' && Number.isSafeInteger(price) && price >= 0 ? rupeesText(price) : '',
  };
}

/**
 * A pick fills a box that is empty or still holds what the last pick filled; a box the user typed
 * is kept. Hands back the changes and what this pick filled.
 */
export function fillFromPick(line: Pick<PurchaseLineForm, 'hsnCode' | 'unitCost' | 'filled'>, offered: { hsnCode: string; unitCost: string }):
  { changes: PickFilled; filled: PickFilled } {
  return applyAutofill({ hsnCode: line.hsnCode, unitCost: line.unitCost }, offered, line.filled ?? {});
}

/** A line the user never touched: it is not part of the bill. */
export function isBlankLine(l: PurchaseLineForm): boolean {
  const texts = [l.productId, l.description, l.hsnCode, l.unitCost, l.gstRate, l.batchNo, l.batchExpDate,
    l.discountPct, l.discountRs, l.free, l.mrp, l.ptr, l.pts, l.scheme, l.batchMfgDate];
  const qty = l.quantity.trim();
  return texts.every((t) => !t || !t.trim()) && (qty === '' || qty === '1') && !l.serials?.length
    && !Object.values(l.tradeFields ?? {}).some((v) => v !== null && v !== undefined && v !== '' && v !== false);
}
