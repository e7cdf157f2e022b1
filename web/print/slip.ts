// The bill slip of a roll printer, block by block, from the cloud's thermal preview of a
// document. Slip texts stay English: the printer prints plain ASCII only.
import { EscPosWriter, slipMoney, type PaperMm } from './escpos';
import { isWalkIn } from '../parties/walkIn';

export interface SlipParty {
  tradeName?: string | null;
  legalName?: string | null;
  displayName?: string | null;
  gstin?: unknown;
}

export interface LabelValue {
  label: string;
  value: string;
}

export interface ThermalLine {
  sourceName?: string | null;
  description?: string | null;
  quantity?: string | null;
  freeQuantity?: string | null;
  unit?: string | null;
  isCharge?: boolean;
  isLiquor?: boolean;
  hsnCode?: string | null;
  sacCode?: string | null;
  gstRateBps?: number | null;
  unitPricePaise?: number | null;
  inclusivePricePaise?: number | null;
  taxPaise?: number | null;
  cessPaise?: number | null;
  lineTotalPaise?: number | null;
  mrpPaise?: number | null;
  customFields?: LabelValue[] | null;
}

export interface ThermalDocument {
  sellerSnapshot?: SlipParty | null;
  buyerSnapshot?: SlipParty | null;
  documentType?: string | null;
  documentNumber?: string | null;
  documentDate?: string | null;
  billedAt?: string | null;
  status?: string | null;
  partyCustomFields?: LabelValue[] | null;
  poNumber?: string | null;
  deliveryDate?: string | null;
  dispatchNumber?: string | null;
  vehicleNumber?: string | null;
  transporterName?: string | null;
  ewayBillNumber?: string | null;
  salesperson?: string | null;
  lines?: ThermalLine[] | null;
  discountPaise?: number | null;
  billDiscountPaise?: number | null;
  taxableAmountPaise?: number | null;
  cgstPaise?: number | null;
  sgstPaise?: number | null;
  utgstPaise?: number | null;
  igstPaise?: number | null;
  cessPaise?: number | null;
  landDeductionPaise?: number | null;
  landLabel?: string | null;
  pureAgentPaise?: number | null;
  reverseCharge?: boolean | null;
  roundOffPaise?: number | null;
  totalPaise?: number | null;
  paidBy?: Array<{ source: string; amountPaise: number }> | null;
  terms?: string | null;
  paidInCash?: boolean | null;
}

export interface SlipOptions {
  registrations?: Array<[string, string]>;
  title?: string;
  showGst?: boolean;
  numberLabel?: string;
  showSalesperson?: boolean;
  tradePairs?: Array<[string, string]>;
  showMrp?: boolean;
  lines?: Array<{ notes?: string[] } | null>;
  balance?: Array<[string, number]>;
  pharmacist?: string;
  declaration?: string;
  upiUri?: string;
  upiId?: string;
  payLink?: string;
  reviewUrl?: string;
  poweredBy?: string;
}

export const LIQUOR_NOTE = 'Liquor - No GST. State VAT/excise applies.';
const REVERSE_CHARGE_TEXT =
  'Tax payable on reverse charge: Yes. The GST shown is payable by the recipient and is not included in the total.';
const EVEN_TAX_TEXT = 'CGST and SGST are kept equal; the odd paisa of tax is in Round off.';

const PAY_MODE_WORDS: Readonly<Record<string, string>> = {
  CASH: 'Cash', UPI: 'UPI', BANK: 'Bank transfer', CARD: 'Card', CHEQUE: 'Cheque', OTHER: 'Other',
};

export function slipPayWord(code: string): string {
  return PAY_MODE_WORDS[code] ?? code;
}

const n = (v: number | null | undefined): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const text = (v: unknown): string => (typeof v === 'string' ? v : '');
const blank = (v: unknown): boolean => text(v).trim() === '';

export function partyName(p: SlipParty | null | undefined): string {
  if (!p) return '';
  return text(p.tradeName) || text(p.legalName) || text(p.displayName) || '';
}

function partyGstin(p: SlipParty | null | undefined): string {
  return p && typeof p.gstin === 'string' && p.gstin !== '' ? p.gstin : '';
}

/** The line's rate: tax-inclusive when the line carries tax or cess, else the unit price. */
export function lineRate(l: ThermalLine): number {
  if (typeof l.inclusivePricePaise === 'number' && n(l.taxPaise) + n(l.cessPaise) > 0) return l.inclusivePricePaise;
  return n(l.unitPricePaise);
}

export function quantityMillis(q: string | null | undefined): number {
  const m = /^(\d+)(?:\.(\d{1,3}))?$/.exec(String(q ?? ''));
  if (!m) return 0;
  return Number(m[1]) * 1000 + Number((m[2] ?? '').padEnd(3, '0'));
}

export function mrpSaving(lines: readonly ThermalLine[]): number {
  let saving = 0;
  for (const l of lines) {
    if (l.isCharge || typeof l.mrpPaise !== 'number') continue;
    const qty = quantityMillis(l.quantity) + quantityMillis(l.freeQuantity);
    if (qty <= 0) continue;
    const atMrp = Math.round((l.mrpPaise * qty) / 1000);
    const diff = atMrp - n(l.lineTotalPaise);
    if (diff > 0) saving += diff;
  }
  return saving;
}

const IST_MS = 330 * 60_000;

/** India date and 12-hour time of a moment ("2026-12-15", "03:07 pm"); null for no moment. */
export function billingDateTime(moment: string | null | undefined): { date: string; time: string } | null {
  const ms = moment ? Date.parse(moment) : NaN;
  if (!Number.isFinite(ms)) return null;
  const d = new Date(ms + IST_MS);
  const date = d.toISOString().slice(0, 10);
  const h24 = d.getUTCHours();
  const h12 = h24 % 12 === 0 ? 12 : h24 % 12;
  const time = `${String(h12).padStart(2, '0')}:${String(d.getUTCMinutes()).padStart(2, '0')} ${h24 < 12 ? 'am' : 'pm'}`;
  return { date, time };
}

/** The "am" of a UPI address written with exactly two decimals, as paise. */
export function upiAmountPaise(uri: string | null | undefined): number | null {
  const q = String(uri ?? '').split('?')[1];
  if (!q) return null;
  for (const part of q.split('&')) {
    const [key, value] = part.split('=');
    if (key === 'am') {
      const m = /^(\d+)\.(\d{2})$/.exec(value ?? '');
      return m ? Number(m[1]) * 100 + Number(m[2]) : null;
    }
  }
  return null;
}

function percentText(bps: number): string {
  return String(bps / 100);
}

function slipTitle(doc: ThermalDocument, slip: SlipOptions): string {
  if (slip.title) return slip.title;
  switch (doc.documentType) {
    case 'ESTIMATE': return 'ESTIMATE';
    case 'CREDIT_NOTE': return 'CREDIT NOTE';
    case 'BILL_OF_SUPPLY': return 'BILL OF SUPPLY';
    default: return 'TAX INVOICE';
  }
}

function itemRow(w: EscPosWriter, l: ThermalLine, index: number, showGst: boolean, slip: SlipOptions): void {
  w.wrapped(l.sourceName);
  if (!blank(l.description)) w.wrapped(l.description);
  let left: string;
  if (l.isCharge) left = 'Charge';
  else {
    left = text(l.quantity);
    if (!blank(l.unit)) left += ` ${text(l.unit)}`;
    if (quantityMillis(l.freeQuantity) > 0) left += ` + ${text(l.freeQuantity)} Free`;
    left += ` x ${slipMoney(lineRate(l))}`;
  }
  if (l.isLiquor) left += ' No GST';
  else if (showGst) left += ` ${percentText(n(l.gstRateBps))}%`;
  const code = !blank(l.hsnCode) ? text(l.hsnCode) : !blank(l.sacCode) ? text(l.sacCode) : '';
  if (code) left += ` ${code}`;
  w.pair(left, slipMoney(n(l.lineTotalPaise)));
  if (slip.showMrp !== false && typeof l.mrpPaise === 'number' && l.mrpPaise > 0) w.line(`  MRP ${slipMoney(l.mrpPaise)}`);
  for (const note of slip.lines?.[index]?.notes ?? []) w.indented(note);
  for (const f of l.customFields ?? []) w.indented(`${f.label}: ${f.value}`);
}

export interface ReceiptOptions {
  slip?: SlipOptions | null;
  copyLabel?: string | null;
  openDrawer?: boolean;
}

/** One slip copy. */
export function receiptBytes(doc: ThermalDocument, paperMm: PaperMm, options: ReceiptOptions = {}): number[] {
  const slip = options.slip ?? {};
  const w = new EscPosWriter(paperMm);
  const W = w.columns;
  w.initialise();
  if (options.openDrawer) w.drawer();
  w.align(1);
  if (options.copyLabel) w.bold(true).cutLine(options.copyLabel.toUpperCase()).bold(false);
  const seller = partyName(doc.sellerSnapshot);
  if (seller) w.bold(true).wrapped(seller).bold(false);
  if (partyGstin(doc.sellerSnapshot)) w.line(`GSTIN ${partyGstin(doc.sellerSnapshot)}`);
  for (const [label, value] of slip.registrations ?? []) w.wrapped(`${label} ${value}`);
  w.bold(true).line(slipTitle(doc, slip)).bold(false);

  const showGst = slip.showGst ?? doc.documentType !== 'BILL_OF_SUPPLY';
  const date10 = text(doc.documentDate).slice(0, 10);
  let numberLine = showGst ? '' : `${slip.numberLabel ?? 'Bill no.'} `;
  numberLine += `${text(doc.documentNumber)}  ${date10}`;
  const billed = billingDateTime(doc.billedAt);
  if (billed && billed.date === date10) numberLine += ` ${billed.time}`;
  w.line(numberLine);
  if (doc.status === 'CANCELLED') w.line('*** CANCELLED ***');

  w.align(0);
  const buyer = partyName(doc.buyerSnapshot);
  if (buyer && !isWalkIn(doc.buyerSnapshot)) w.cutLine(`To: ${buyer}`);
  if (partyGstin(doc.buyerSnapshot)) w.line(`GSTIN ${partyGstin(doc.buyerSnapshot)}`);
  for (const f of doc.partyCustomFields ?? []) w.wrapped(`${f.label}: ${f.value}`);
  const headers: Array<[string, string]> = [
    ['PO', text(doc.poNumber)],
    ['Delivery', text(doc.deliveryDate).slice(0, 10)],
    ['LR no.', text(doc.dispatchNumber)],
    ['Vehicle', text(doc.vehicleNumber)],
    ['Transporter', text(doc.transporterName)],
    ['E-way bill', text(doc.ewayBillNumber)],
    ['Salesperson', slip.showSalesperson === true ? text(doc.salesperson) : ''],
  ];
  for (const [label, value] of headers) if (value) w.pair(label, value);
  for (const [label, value] of slip.tradePairs ?? []) if (value) w.wrapped(`${label}: ${value}`);
  w.rule();

  const lines = doc.lines ?? [];
  const indexed = lines.map((l, i) => ({ l, i }));
  const ordered = [...indexed.filter((x) => !x.l.isLiquor), ...indexed.filter((x) => x.l.isLiquor)];
  let liquorSeen = false;
  let liquorTotal = 0;
  for (const { l, i } of ordered) {
    if (l.isLiquor) {
      if (!liquorSeen) w.wrapped(LIQUOR_NOTE);
      liquorSeen = true;
      liquorTotal += n(l.lineTotalPaise);
    }
    itemRow(w, l, i, showGst, slip);
  }
  w.rule();

  const D = n(doc.discountPaise);
  const B = n(doc.billDiscountPaise);
  if (D > 0 && B > 0 && B <= D) {
    if (D > B) w.pair('Item discount', `-${slipMoney(D - B)}`);
    w.pair('Bill discount', `-${slipMoney(B)}`);
  } else if (D > 0) w.pair('Discount', `-${slipMoney(D)}`);
  if (showGst) {
    w.pair('Taxable', slipMoney(n(doc.taxableAmountPaise) - liquorTotal));
    if (n(doc.igstPaise) > 0) w.pair('IGST', slipMoney(n(doc.igstPaise)));
    else {
      w.pair('CGST', slipMoney(n(doc.cgstPaise)));
      if (n(doc.utgstPaise) > 0) w.pair('UTGST', slipMoney(n(doc.utgstPaise)));
      else w.pair('SGST', slipMoney(n(doc.sgstPaise)));
    }
    if (n(doc.cessPaise) > 0) w.pair('Cess', slipMoney(n(doc.cessPaise)));
  }
  if (liquorTotal > 0) w.pair('Liquor (no GST)', slipMoney(liquorTotal));
  if (n(doc.landDeductionPaise) > 0) w.pair(text(doc.landLabel) || 'Land (1/3, no GST)', slipMoney(n(doc.landDeductionPaise)));
  if (n(doc.pureAgentPaise) > 0) w.pair('Paid to RTO/insurer', slipMoney(n(doc.pureAgentPaise)));
  const heads = [doc.cgstPaise, doc.sgstPaise, doc.utgstPaise, doc.igstPaise, doc.cessPaise].map(n);
  if (doc.reverseCharge === true && heads.some((h) => h > 0)) w.wrapped(REVERSE_CHARGE_TEXT);
  const roundOff = n(doc.roundOffPaise);
  if (roundOff !== 0) {
    w.pair('Round off', slipMoney(roundOff));
    if (n(doc.cgstPaise) > 0 && n(doc.sgstPaise) > 0) w.wrapped(EVEN_TAX_TEXT);
  }
  w.bold(true).double(true).pair('TOTAL', `Rs.${slipMoney(n(doc.totalPaise))}`, Math.floor(W / 2)).double(false).bold(false);
  for (const p of doc.paidBy ?? []) {
    if (n(p.amountPaise) > 0) w.pair(`Paid by ${slipPayWord(p.source)}`, `Rs.${slipMoney(p.amountPaise)}`);
  }
  for (const [label, paise] of slip.balance ?? []) w.pair(label, `Rs.${slipMoney(n(paise))}`);
  w.rule();

  if (slip.pharmacist) w.wrapped(slip.pharmacist);
  if (!blank(doc.terms)) {
    w.bold(true).line(doc.documentType === 'CREDIT_NOTE' ? 'Reason' : 'Terms').bold(false);
    w.wrapped(doc.terms).rule();
  }
  w.align(1);
  if (slip.declaration) w.wrapped(slip.declaration);
  const saving = mrpSaving(lines);
  if (saving > 0) w.bold(true).wrapped(`You saved Rs.${slipMoney(saving)} on MRP`).bold(false);
  if (slip.upiUri) {
    const am = upiAmountPaise(slip.upiUri);
    w.bold(true).line(am === null ? 'Scan to pay' : `Scan to pay Rs.${slipMoney(am)}`).bold(false);
    w.qr(slip.upiUri, paperMm === 80 ? 6 : 5);
    w.line('with any UPI app');
    if (slip.upiId) w.cutLine(`UPI ${slip.upiId}`);
  }
  if (slip.payLink) w.wrapped(`Or pay online: ${slip.payLink}`);
  if (slip.reviewUrl) {
    w.feed().qr(slip.reviewUrl, 4);
    w.wrapped('Happy with us? Scan to review us on Google');
  }
  w.line('Thank you, visit again');
  if (slip.poweredBy) w.wrapped(slip.poweredBy);
  w.feed().feed().feed().cut();
  return w.bytes();
}

export interface DocumentBytesOptions {
  slip?: SlipOptions | null;
  /** Copy label texts in print order; none means one copy without a label. */
  copies?: readonly string[] | null;
  drawerOnCash?: boolean;
}

/** The whole job: one slip per copy; only the first may open the drawer, for a bill paid in cash. */
export function documentBytes(doc: ThermalDocument, paperMm: PaperMm, options: DocumentBytesOptions = {}): number[] {
  const labels: Array<string | null> = options.copies && options.copies.length > 0 ? [...options.copies] : [null];
  const kick = options.drawerOnCash === true && doc.paidInCash === true;
  const out: number[] = [];
  labels.forEach((label, i) => {
    out.push(...receiptBytes(doc, paperMm, { slip: options.slip, copyLabel: label, openDrawer: kick && i === 0 }));
  });
  return out;
}
