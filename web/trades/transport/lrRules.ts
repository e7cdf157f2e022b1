// Lorry receipt rules the desk shows: the moves an LR may take, lateness, the e-way need and the
// Part A gaps, the scanned LR link, the list's filters and the message a shared LR carries.
import { markText, translate, translateWith } from '../../i18n/translate';
import { daysBetween } from '../rules/days';
import { lrBillable, lrEditable } from '../rules/lorry';

export type LrStatus = 'BOOKED' | 'IN_TRANSIT' | 'DELIVERED' | 'CANCELLED';
export const EWAY_LIMIT_PAISE = 5_000_000;
export const LR_LATE_AFTER_DAYS = 7;

export interface LorryReceipt {
  id: string; number?: string | null; lrDate?: string | null; status: LrStatus;
  consignorContactId?: string | null; consignorName?: string | null; consignorGstin?: string | null; consignorPhone?: string | null;
  consigneeContactId?: string | null; consigneeName?: string | null; consigneeGstin?: string | null; consigneePhone?: string | null;
  fromPlace?: string | null; toPlace?: string | null; fromPin?: string | null; toPin?: string | null;
  vehicleNo?: string | null; driverName?: string | null; driverPhone?: string | null; goodsDescription?: string | null;
  packages?: number | null; packageUnit?: string | null; weightKg?: string | null; declaredValuePaise?: number | null;
  consignorInvoiceNo?: string | null; consignorInvoiceDate?: string | null; consignorInvoiceValuePaise?: number | null;
  goodsHsn?: string | null; ewayBillNo?: string | null; ewayAlsoOn?: string[] | null;
  bookingBranchId?: string | null; deliveryBranchId?: string | null; insurancePolicyNo?: string | null; riskBy?: 'OWNER' | 'CARRIER' | null;
  rateBasis?: string | null; ratePaise?: number | null; minFreightPaise?: number | null; freightPaise?: number | null;
  loadingPaise?: number | null; unloadingPaise?: number | null; detentionPaise?: number | null; doorDeliveryPaise?: number | null;
  otherChargePaise?: number | null; otherChargeNote?: string | null; chargesPaise?: number | null; totalPaise?: number | null;
  balancePaise?: number | null; advancePaise?: number | null; paymentBasis?: 'PAID' | 'TO_PAY' | 'TO_BE_BILLED' | null;
  paidAtBookingMode?: string | null; billTo?: 'CONSIGNOR' | 'CONSIGNEE' | null; gstPaidBy?: string | null; terms?: string | null; notes?: string | null;
  invoiceId?: string | null;
  invoice?: { id: string; invoiceNumber?: string | null; status?: string | null; totalPaise?: number | null; balanceDuePaise?: number | null } | null;
  inTransitAt?: string | null; inTransitPlace?: string | null; deliveredAt?: string | null; deliveryReceiver?: string | null;
  deliveryRemarks?: string | null; cancelReason?: string | null; podPhoto?: string | null; podSignature?: string | null; hasPod?: boolean | null;
}

export const PAYMENT_LABELS = { PAID: markText('Paid (at booking)'), TO_PAY: markText('To pay (at delivery)'), TO_BE_BILLED: markText('To be billed') } as const;
export const MODE_LABELS = { CASH: markText('Cash'), UPI: markText('UPI'), BANK: markText('Bank') } as const;
export const BILL_TO_LABELS = { CONSIGNOR: markText('Consignor (sender)'), CONSIGNEE: markText('Consignee (receiver)') } as const;
export const GST_BY_LABELS = { CONSIGNOR: markText('Consignor'), CONSIGNEE: markText('Consignee'), TRANSPORTER: markText('Transporter (us)') } as const;
export const STATUS_LABELS: Record<LrStatus, string> = {
  BOOKED: markText('Booked'), IN_TRANSIT: markText('In transit'), DELIVERED: markText('Delivered'), CANCELLED: markText('Cancelled'),
};

const ORDER: Partial<Record<LrStatus, number>> = { BOOKED: 0, IN_TRANSIT: 1, DELIVERED: 2 };

export function lrStatusProblem(current: LrStatus, target: LrStatus, o: { billed: boolean; reason?: string | null }): string | null {
  if (current === 'CANCELLED') return translate('This lorry receipt is cancelled');
  if (current === 'DELIVERED') return translate('This lorry receipt is already delivered');
  if (target === current) return translate('The lorry receipt is already at this step');
  if (target === 'CANCELLED') {
    if (o.billed) return translate('This lorry receipt is in a freight bill. Cancel the bill first');
    return (o.reason ?? '').trim() ? null : translate('Say why the lorry receipt is cancelled');
  }
  return (ORDER[target] ?? -1) > (ORDER[current] ?? 9) ? null : translate('A lorry receipt only moves forward');
}

/** The moves offered: a cancel counts as allowed when only its reason is missing. */
export function nextLrStatuses(current: LrStatus, billed: boolean): LrStatus[] {
  return (['IN_TRANSIT', 'DELIVERED', 'CANCELLED'] as const).filter((t) => lrStatusProblem(current, t, { billed, reason: 'x' }) === null);
}

export const isBilled = (lr: Pick<LorryReceipt, 'invoiceId' | 'invoice'>): boolean => !!(lr.invoiceId || lr.invoice?.id);
export const canEditLr = (lr: LorryReceipt): boolean => lrEditable(lr.status, isBilled(lr));
export const canBillLr = (lr: LorryReceipt): boolean => lrBillable(lr.status, isBilled(lr));

export function lrDaysLate(lr: Pick<LorryReceipt, 'status' | 'lrDate'>, today: string): number {
  if (lr.status !== 'BOOKED' && lr.status !== 'IN_TRANSIT') return 0;
  const d = daysBetween((lr.lrDate ?? '').slice(0, 10), today);
  return d !== null && d - LR_LATE_AFTER_DAYS > 0 ? d - LR_LATE_AFTER_DAYS : 0;
}

export type EwayNeed = 'EXEMPT' | 'HAVE' | 'NEEDED' | 'NOT_NEEDED' | 'UNKNOWN';

export function ewayNeed(lr: Pick<LorryReceipt, 'goodsHsn' | 'ewayBillNo' | 'consignorInvoiceValuePaise' | 'declaredValuePaise'>): EwayNeed {
  const hsn = (lr.goodsHsn ?? '').trim();
  if (hsn.startsWith('71') && !hsn.startsWith('7117')) return 'EXEMPT';
  if ((lr.ewayBillNo ?? '').trim()) return 'HAVE';
  const value = lr.consignorInvoiceValuePaise ?? lr.declaredValuePaise;
  if (value === null || value === undefined) return 'UNKNOWN';
  return value > EWAY_LIMIT_PAISE ? 'NEEDED' : 'NOT_NEEDED';
}

export const EWAY_NEED_TEXTS: Record<EwayNeed, string> = {
  EXEMPT: markText('Jewellery and precious goods (chapter 71) need no e-way bill.'),
  HAVE: markText('The e-way bill number is on this LR.'),
  NEEDED: markText('The goods are worth more than ₹50,000, so an e-way bill is needed before the truck moves.'),
  NOT_NEEDED: markText('The goods are worth ₹50,000 or less: an e-way bill is not needed (state rules may differ).'),
  UNKNOWN: markText("Type the value on the consignor's invoice to know whether an e-way bill is needed."),
};

export function partALacks(lr: LorryReceipt): string[] {
  const blank = (t: string | null | undefined) => !(t ?? '').trim();
  const out: string[] = [];
  if (blank(lr.consignorInvoiceNo)) out.push(markText("Consignor's invoice no."));
  if (lr.consignorInvoiceValuePaise === null || lr.consignorInvoiceValuePaise === undefined) out.push(markText("Value on the consignor's invoice"));
  if (blank(lr.goodsHsn)) out.push(markText('HSN of the goods'));
  if (blank(lr.fromPin)) out.push(markText('Pin code, from'));
  if (blank(lr.toPin)) out.push(markText('Pin code, to'));
  if (blank(lr.vehicleNo)) out.push(markText('Vehicle no.'));
  return out;
}

const UUID = /^quorvel:\/\/lr\/([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})(?:\/\d+)?$/i;

export function parseLrScan(text: string | null | undefined): { id: string } | { number: string } | null {
  const t = (text ?? '').trim();
  const m = UUID.exec(t);
  if (m) return { id: m[1].toLowerCase() };
  return t && t.length <= 40 ? { number: t.toUpperCase() } : null;
}

export interface LrFilters { from: string; to: string; vehicleNo: string; fromPlace: string; toPlace: string; invoiceId?: string; overdue?: boolean }

export function lrFilterParams(f: LrFilters): Record<string, string> {
  const out: Record<string, string> = {};
  for (const k of ['from', 'to', 'vehicleNo', 'fromPlace', 'toPlace', 'invoiceId'] as const) {
    const v = (f[k] ?? '').trim();
    if (v) out[k] = v;
  }
  if (f.overdue) out.overdue = 'true';
  return out;
}

export function billToName(lr: LorryReceipt): string {
  return (lr.billTo === 'CONSIGNOR' ? lr.consignorName : lr.consigneeName) ?? '';
}

export function lrStatusMessage(lr: LorryReceipt, deliveredOn: string | null): string {
  const parts = [translateWith('Lorry receipt {0}: {1} → {2}.', lr.number ?? '', lr.fromPlace ?? '', lr.toPlace ?? '')];
  if (lr.status === 'DELIVERED') parts.push(deliveredOn ? translateWith('Delivered on {0}.', deliveredOn) : translate('Delivered.'));
  else if (lr.status === 'IN_TRANSIT') parts.push(translate('On the way.'));
  else if (lr.status === 'CANCELLED') parts.push(translate('Cancelled.'));
  else parts.push(translate('Booked.'));
  if (lr.status !== 'DELIVERED' && lr.status !== 'CANCELLED' && (lr.vehicleNo ?? '').trim()) parts.push(translateWith('Vehicle {0}.', lr.vehicleNo ?? ''));
  if (lr.hasPod || lr.podPhoto || lr.podSignature) parts.push(translate('Proof of delivery is on file.'));
  return parts.join(' ');
}

/** Paise as plain rupees with two decimals, for the spreadsheet. */
const plainRupees = (p: number): string => `${p < 0 ? '-' : ''}${Math.floor(Math.abs(p) / 100)}.${String(Math.abs(p) % 100).padStart(2, '0')}`;

export const LR_CSV_HEAD = ['LR no.', 'Date', 'From', 'To', 'Vehicle no.', 'Driver', 'Consignor', 'Consignee', 'Goods', 'Packages', 'Weight (kg)',
  'E-way bill', 'Freight and charges', 'Payment', 'Status', 'Days late'] as const;

export function lrCsvRows(rows: readonly LorryReceipt[], today: string): string[][] {
  return [[...LR_CSV_HEAD], ...rows.map((r) => {
    const late = lrDaysLate(r, today);
    return [r.number ?? '', (r.lrDate ?? '').slice(0, 10), r.fromPlace ?? '', r.toPlace ?? '', r.vehicleNo ?? '', r.driverName ?? '',
      r.consignorName ?? '', r.consigneeName ?? '', r.goodsDescription ?? '', r.packages ? String(r.packages) : '', r.weightKg ?? '',
      r.ewayBillNo ?? '', plainRupees(r.totalPaise ?? r.freightPaise ?? 0), r.paymentBasis ?? '', r.status, late ? String(late) : ''];
  })];
}
