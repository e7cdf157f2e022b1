// Purchase orders as the desk reads them: statuses, what may be shared or changed, the share text,
// the save body, and what is still to be billed when the goods come.
import { markText, translate } from '../../i18n/translate';
import { parseQtyMillis, qtyText } from '../../billing/helpers';
import { projectPatch } from '../../sales/kit/projectPatch';
import type { FromOrder } from '../editor/prefill';
import { toPaise } from '../../shell/format';
import { applyAutofill } from '../../assistant/scan/draft';
import { itemPurchaseDefaults } from '../model/lineForm';

export interface OrderLine {
  id?: string; productId?: string | null; description?: string | null; hsnCode?: string | null;
  quantity?: string | number | null; unit?: string | null; unitCostPaise?: number | null; note?: string | null;
  /** Billed so far against this line, when the cloud counts per line. */
  billedQuantity?: string | number | null;
  receivedQuantity?: string | number | null;
}

export interface OrderBill { id: string; billNumber?: string | null; quantity?: string | number | null; totalPaise?: number | null }

export interface PurchaseOrder {
  id: string; orderNumber?: string | null; orderDate?: string | null; expectedDate?: string | null;
  vendorName?: string | null; vendorGstin?: string | null; contactId?: string | null; contractProjectId?: string | null;
  status: string; lines?: OrderLine[]; receivedQuantity?: string | number | null; committedPaise?: number | null;
  notes?: string | null; bills?: OrderBill[];
}

export const PURCHASE_ORDER_STATUS_LABELS: Readonly<Record<string, string>> = {
  OPEN: markText('Nothing arrived yet'), PARTIALLY_RECEIVED: markText('Part of it arrived'),
  CLOSED: markText('All of it arrived'), CANCELLED: markText('Cancelled'),
};

export const statusLabel = (status: string): string => translate(PURCHASE_ORDER_STATUS_LABELS[status] ?? status);
export const isShareable = (o: Pick<PurchaseOrder, 'status'>): boolean => o.status !== 'DRAFT' && o.status !== 'CANCELLED';
export const isEditable = (o: Pick<PurchaseOrder, 'status'>): boolean => o.status !== 'CLOSED' && o.status !== 'CANCELLED';
export const canWriteBill = (o: Pick<PurchaseOrder, 'status'>): boolean => o.status === 'OPEN' || o.status === 'PARTIALLY_RECEIVED';
export const canCancel = (o: Pick<PurchaseOrder, 'status' | 'bills'>): boolean => o.status === 'OPEN' && (o.bills ?? []).length === 0;

/** Why "Edit" is off, or null when it is on. */
export function editBlockedTitle(o: Pick<PurchaseOrder, 'status'>): string | null {
  if (isEditable(o)) return null;
  return o.status === 'CLOSED'
    ? translate('This order is fully received — there is nothing left to change.')
    : translate('A cancelled purchase order cannot be changed — make a new one.');
}

/** One line per order line: description × quantity, and the unit when set. */
export function orderShareText(o: Pick<PurchaseOrder, 'lines'>): string {
  return (o.lines ?? []).map((l) => `${l.description ?? ''} × ${l.quantity ?? ''}${l.unit ? ` ${l.unit}` : ''}`).join('\n');
}

const millisOf = (q: unknown): number | null => (q === null || q === undefined || q === '' ? null : parseQtyMillis(String(q)));

/**
 * Thousandths still to bill on each line. The cloud's per-line count wins; without it an order of one
 * line takes the order's own count; an order of several lines with no per-line count is billed in
 * line order, so what has been billed is never handed on again.
 */
export function leftPerLine(o: Pick<PurchaseOrder, 'lines' | 'receivedQuantity'>): number[] {
  const lines = o.lines ?? [];
  const ordered = lines.map((l) => millisOf(l.quantity) ?? 0);
  const billedOf = (l: OrderLine) => l.billedQuantity ?? l.receivedQuantity;
  const perLine = lines.some((l) => billedOf(l) !== undefined && billedOf(l) !== null);
  if (perLine) return lines.map((l, i) => Math.max(0, ordered[i] - (millisOf(billedOf(l)) ?? 0)));
  let billed = millisOf(o.receivedQuantity) ?? 0;
  return ordered.map((q) => {
    const taken = Math.min(q, billed);
    billed -= taken;
    return q - taken;
  });
}

/** What the bill editor is handed: the order's supplier and only the part of each line not yet billed. */
export function fromOrderOf(o: PurchaseOrder): FromOrder {
  const left = leftPerLine(o);
  return {
    purchaseOrderId: o.id, orderNumber: o.orderNumber ?? null, vendorName: o.vendorName ?? null, vendorGstin: o.vendorGstin ?? null,
    contactId: o.contactId ?? null, contractProjectId: o.contractProjectId ?? null,
    lines: (o.lines ?? []).flatMap((l, i) => (left[i] > 0 ? [{
      description: l.description ?? null, quantity: qtyText(left[i]), unitCostPaise: l.unitCostPaise ?? null,
      productId: l.productId ?? null, hsnCode: l.hsnCode ?? null,
    }] : [])),
  };
}

// ---- the form ----------------------------------------------------------------------------------

export interface OrderFormLine {
  key: number; productId: string; itemName: string; hsnCode: string; unit: string;
  description: string; quantity: string; unitCost: string; note: string;
  /** The agreed rate the last item pick filled, so the next pick may replace it but never a typed one. */
  filledCost?: string;
}

export interface OrderForm {
  vendorName: string; contactId: string; vendorGstin: string; expectedDate: string; notes: string; projectId: string;
  lines: OrderFormLine[];
}

const rupeesTwo = (p: number): string => `${Math.floor(p / 100)}.${String(p % 100).padStart(2, '0')}`;

let nextKey = 1;
export function newOrderLine(fields: Partial<OrderFormLine> = {}): OrderFormLine {
  return { key: nextKey++, productId: '', itemName: '', hsnCode: '', unit: '', description: '', quantity: '1', unitCost: '', note: '', ...fields };
}

export function blankOrderForm(): OrderForm {
  return { vendorName: '', contactId: '', vendorGstin: '', expectedDate: '', notes: '', projectId: '', lines: [newOrderLine()] };
}

/** An existing order opened for editing: its lines with the agreed rate as rupee text (empty when 0). */
export function formOfOrder(o: PurchaseOrder): OrderForm {
  const lines = (o.lines ?? []).map((l) => newOrderLine({
    productId: l.productId ?? '', description: l.description ?? '', hsnCode: l.hsnCode ?? '', unit: l.unit ?? '',
    quantity: l.quantity == null ? '' : String(l.quantity), note: l.note ?? '',
    unitCost: l.unitCostPaise ? rupeesTwo(l.unitCostPaise) : '',
  }));
  return {
    vendorName: o.vendorName ?? '', contactId: o.contactId ?? '', vendorGstin: o.vendorGstin ?? '', expectedDate: o.expectedDate ?? '',
    notes: o.notes ?? '', projectId: o.contractProjectId ?? '', lines: lines.length ? lines : [newOrderLine()],
  };
}

const QTY_FORM = /^\d+(\.\d{1,3})?$/;
/** Digits with at most 3 decimals; 0 passes, the cloud decides. */
export const quantityReads = (q: string): boolean => QTY_FORM.test(q.trim());

export function canSendOrder(f: OrderForm): boolean {
  return f.vendorName.trim() !== '' && f.lines.length > 0
    && f.lines.every((l) => (l.description.trim() !== '' || l.productId !== '') && quantityReads(l.quantity));
}

/** The POST or PATCH body; orderDate only when editing. */
export function orderBody(f: OrderForm, editing: { orderDate?: string | null } | null): Record<string, unknown> {
  const body: Record<string, unknown> = {};
  if (editing?.orderDate) body.orderDate = editing.orderDate;
  body.vendorName = f.vendorName.trim();
  if (f.contactId) {
    body.contactId = f.contactId;
    if (f.vendorGstin.trim()) body.vendorGstin = f.vendorGstin.trim();
  }
  if (f.expectedDate) body.expectedDate = f.expectedDate;
  if (f.notes.trim()) body.notes = f.notes.trim();
  Object.assign(body, projectPatch(f.projectId || null, editing !== null));
  body.lines = f.lines.map((l) => {
    const line: Record<string, unknown> = {};
    if (l.productId) line.productId = l.productId;
    line.description = l.description.trim() || l.itemName.trim() || 'Item';
    if (l.hsnCode) line.hsnCode = l.hsnCode;
    line.quantity = l.quantity.trim();
    const cost = l.unitCost.trim() === '' ? null : toPaise(l.unitCost);
    line.unitCostPaise = cost !== null && cost >= 0 ? cost : 0;
    if (l.note.trim()) line.note = l.note.trim();
    return line;
  });
  return body;
}

// ---- the lines' item picks --------------------------------------------------------------------

/** What a picked item brings to a line. */
export interface OrderItem {
  id: string; name: string; hsnCode?: string | null; unit?: string | null; purchasePricePaise?: number | null;
}

/** A picked item fills the line; its purchase price fills the agreed rate unless the user typed one. */
export function withItem(l: OrderFormLine, item: OrderItem): OrderFormLine {
  // A purchase price of 0 is no price: a rate the last pick filled is cleared, a typed one stays.
  const offered = item.purchasePricePaise ? itemPurchaseDefaults(item).unitCost : '';
  const fill = applyAutofill({ unitCost: l.unitCost }, { unitCost: offered }, l.filledCost === undefined ? {} : { unitCost: l.filledCost });
  return {
    ...l, productId: item.id, itemName: item.name, hsnCode: item.hsnCode ?? '', unit: item.unit ?? '',
    unitCost: fill.changes.unitCost ?? l.unitCost, filledCost: 'unitCost' in fill.changes ? fill.filled.unitCost : l.filledCost,
  };
}

/** The item taken off a line; what was typed stays. */
export const unlinkOrderItem = (l: OrderFormLine): OrderFormLine => ({ ...l, productId: '', itemName: '', hsnCode: '', unit: '' });

/** The size-and-colour sheet finished: the line becomes one line per variant, at the line's rate. */
export function orderVariantLines(lines: readonly OrderFormLine[], key: number,
  picked: ReadonlyArray<{ item: OrderItem; qty: string }>): OrderFormLine[] {
  const at = lines.findIndex((l) => l.key === key);
  if (at < 0) return [...lines];
  const from = lines[at];
  const made = picked.map((v) => newOrderLine({
    productId: v.item.id, itemName: v.item.name, hsnCode: v.item.hsnCode ?? '', unit: v.item.unit ?? '',
    quantity: v.qty, unitCost: from.unitCost, note: from.note,
  }));
  return [...lines.slice(0, at), ...made, ...lines.slice(at + 1)];
}
