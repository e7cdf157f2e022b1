// A bill handed over by voice, a scan or "Duplicate": its matched customer and lines become the
// editor's first form; unmatched lines are left for the clerk.
import type { Product } from '../../items/product';
import { blankRow, type InvoiceForm, type InvoiceFormRow, type Party } from './form';

export interface SpokenLine {
  spokenItemName: string; quantity?: number | string | null; spokenUnit?: string | null; spokenPricePaise?: number | null;
  match: { productId: string; name: string; hsnCode?: string; unit?: string; sellingPricePaise?: number | null; gstRateBps?: number } | null;
}
export interface SpokenBill {
  transcript?: string;
  customer?: { spokenName?: string; match: { contactId: string; displayName: string; phone?: string } | null } | null;
  unmatchedCount?: number;
  lines?: SpokenLine[];
  tradeFields?: Record<string, unknown>;
}

export function isSpokenBill(v: unknown): v is SpokenBill {
  return Boolean(v) && typeof v === 'object' && (Array.isArray((v as SpokenBill).lines) || Boolean((v as SpokenBill).customer));
}

export function customerOfSpoken(s: SpokenBill): Party | null {
  const m = s.customer?.match;
  return m ? { id: m.contactId, type: 'CUSTOMER', displayName: m.displayName, phone: m.phone ?? null, legalName: null, gstin: null, email: null, stateCode: null } : null;
}

export function rowsOfSpoken(s: SpokenBill): InvoiceFormRow[] {
  const rows = (s.lines ?? []).filter((l) => l.match).map((l): InvoiceFormRow => {
    const m = l.match!;
    const product = { id: m.productId, name: m.name, hsnCode: m.hsnCode, unit: m.unit, sellingPricePaise: m.sellingPricePaise ?? null,
      defaultGstRateBps: m.gstRateBps } as Product & { id: string };
    return { ...blankRow(), product, quantity: l.quantity == null || l.quantity === '' ? '1' : String(l.quantity),
      priceOverride: typeof l.spokenPricePaise === 'number' ? (l.spokenPricePaise / 100).toFixed(2) : '', hydrate: 'defaults' };
  });
  return rows.length ? rows : [blankRow()];
}

export function formOfSpoken(base: InvoiceForm, s: SpokenBill): InvoiceForm {
  return { ...base, customer: customerOfSpoken(s), rows: rowsOfSpoken(s), tradeHdr: s.tradeFields ?? null };
}
