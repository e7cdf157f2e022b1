// A garments exchange worked out on this computer before it is sent: what comes back (in the
// share of each line sold), what goes out (the bill arithmetic over the new lines), and how the
// money already paid on the old bill settles. The cloud's figures replace these when it answers.
import { markText } from '../../i18n/translate';
import { priceBill, type LineCalcInput } from '../../billing/arithmetic';
import { cessRateOf, gstRateOf, gstSlabsOf, type RatedItem } from '../../billing/gstRate';
import { parseQtyMillis, qtyText } from '../../billing/helpers';

export const EXCHANGE_OFFLINE_TEXT = markText('An exchange needs the internet — it makes a credit note and a new bill together.');
export const PICK_BOTH_TEXT = markText('Pick what comes back and what goes out');
export const REASON_MAX = 120;

export interface BillLine { id: string; sourceName?: string | null; name?: string | null; description?: string | null; quantity?: string | null; lineTotalPaise?: number | null; isCharge?: boolean | null; serviceItemId?: string | null }

export interface ExchangeBill {
  id: string;
  status?: string | null;
  documentType?: string | null;
  placeOfSupplyStateCode?: string | null;
  contactId?: string | null;
  balanceDuePaise?: number | null;
  lines?: readonly BillLine[] | null;
}

export interface OutItem extends RatedItem { id: string; name: string; sellingPricePaise?: number | null }
export interface OutLine { item: OutItem; quantity: string }

export interface ExchangeRequest {
  originalInvoiceId: string;
  returnLines: { originalInvoiceLineId: string; quantity: string }[];
  newBill: { contactId: string; lines: { productId: string; quantity: string }[] };
  reason: string;
}

export interface ExchangeResult {
  creditNote: { creditNoteNumber: string };
  returnedPaise: number;
  invoice: { id: string; invoiceNumber: string };
  newBillPaise: number;
  movedPaidPaise: number;
  refundDuePaise: number;
  balanceDuePaise: number;
}

/** The goods lines of a bill: not a charge, not a service. */
export function goodsLines(bill: ExchangeBill): BillLine[] {
  return (bill.lines ?? []).filter((l) => !l.isCharge && !l.serviceItemId);
}

/** The name a bill line shows. */
export const lineName = (l: BillLine): string => l.sourceName || l.name || l.description || '';

/** A return quantity worth sending: above 0 with at most 3 decimals. */
const backMillis = (text: string | undefined): number | null => parseQtyMillis(text ?? '');

/** What comes back, about: each line's total in the share of its sold quantity, never beyond it. */
export function comingBackPaise(lines: readonly BillLine[], typed: Readonly<Record<string, string>>): number {
  let sum = 0;
  for (const l of lines) {
    const back = backMillis(typed[l.id]);
    const sold = parseQtyMillis(l.quantity ?? '');
    if (back === null || sold === null) continue;
    sum += Math.round(((l.lineTotalPaise ?? 0) * Math.min(back, sold)) / sold);
  }
  return sum;
}

/** The new lines priced as a bill would price them; the names of items without a GST rate block it. */
export function goingOutEstimate(lines: readonly OutLine[], opts: { interState: boolean; priceIncludesTax: boolean; roundOn: boolean; day: string }):
  { paise: number; noRate: string[] } {
  const noRate: string[] = [];
  const inputs: LineCalcInput[] = [];
  for (const l of lines) {
    const qty = parseQtyMillis(l.quantity);
    if (qty === null) continue;
    const rate = gstRateOf(l.item, opts.day);
    if (rate === null) { noRate.push(l.item.name); continue; }
    const input: LineCalcInput = {
      qtyMillis: qty, unitPricePaise: l.item.sellingPricePaise ?? 0, gstRateBps: rate, cessRateBps: cessRateOf(l.item, opts.day),
      priceIncludesTax: opts.priceIncludesTax, evenTax: !opts.interState,
    };
    const slabs = gstSlabsOf(l.item);
    if (slabs?.length) input.gstRateSlabs = slabs;
    inputs.push(input);
  }
  if (noRate.length || !inputs.length) return { paise: 0, noRate };
  return { paise: priceBill(inputs, [], null, opts.roundOn, null, !opts.interState).bill.totalPaise, noRate };
}

/** Inter-state when the old bill is a tax invoice to another state than the shop's. */
export function isInterState(bill: ExchangeBill, shopState: string | null | undefined): boolean {
  const pos = bill.placeOfSupplyStateCode ?? '';
  return bill.documentType === 'TAX_INVOICE' && !!pos && !!shopState && pos !== shopState;
}

export interface Settlement { newBill: number; credit: number; moved: number; payNow: number; giveBack: number }

/** How an exchange settles: the part of the return already paid moves to the new bill, the rest is paid or given back. */
export function exchangeSettlement(goingOutPaise: number, comingBackPaise: number, balanceDuePaise: number): Settlement {
  const newBill = Math.max(Math.trunc(goingOutPaise), 0);
  const credit = Math.max(Math.trunc(comingBackPaise) - Math.max(Math.trunc(balanceDuePaise), 0), 0);
  const moved = Math.min(credit, newBill);
  return { newBill, credit, moved, payNow: newBill - moved, giveBack: credit - moved };
}

/** The request of the lines with valid quantities; null when nothing comes back or nothing goes out. */
export function exchangeRequest(bill: ExchangeBill, typed: Readonly<Record<string, string>>, out: readonly OutLine[], reason: string): ExchangeRequest | null {
  const returnLines = goodsLines(bill).flatMap((l) => {
    const q = backMillis(typed[l.id]);
    return q === null ? [] : [{ originalInvoiceLineId: l.id, quantity: qtyText(q) }];
  });
  const lines = out.flatMap((l) => {
    const q = parseQtyMillis(l.quantity);
    return q === null ? [] : [{ productId: l.item.id, quantity: qtyText(q) }];
  });
  if (!returnLines.length || !lines.length) return null;
  return { originalInvoiceId: bill.id, returnLines, newBill: { contactId: bill.contactId ?? '', lines }, reason: reason.trim().slice(0, REASON_MAX) };
}
