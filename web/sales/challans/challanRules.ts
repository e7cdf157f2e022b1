// The rules of a delivery challan that need no screen: reason labels, which goods come back, the
// bill-by date of goods on approval, the delivery address, what a save sends and what a view offers.
import { markText, translate, translateWith, type LangCode } from '../../i18n/translate';
import { byLang } from '../../trades/langTriple';
import { RETURNING_CHALLAN_REASONS } from '../../trades/reasonLists';
import { challanReasonOf, challanReasons } from '../../trades/tradeProfile';
import type { TradeProfile } from '../../trades/profileTypes';
import { GST_STATES } from '../../billing/settings';
import { istDay, isQuantity, toQtyMillis } from '../../shell/format';
import { qtyText } from '../../billing/helpers';
import { projectPatch } from '../kit/projectPatch';
import type { GridLine } from '../../billing/editor/lineRows';

export type ChallanStatus = 'DRAFT' | 'DISPATCHED' | 'CANCELLED';

export interface ShipTo {
  name?: string | null; line1?: string | null; line2?: string | null; city?: string | null;
  state?: string | null; stateCode?: string | null; pincode?: string | null;
}

export interface ChallanLine {
  id: string; productId: string; sourceName: string; hsnCode?: string | null; quantity: string; unit?: string | null;
  batchId?: string | null; batchNo?: string | null; serialNumbers?: string[] | null;
  /** What has come back so far (the stand-in cloud keeps it per line). */
  returnedQuantity?: string | null;
}

export interface Challan {
  id: string; status: ChallanStatus | string; challanNumber: string | null; challanDate: string;
  contactId: string; buyerSnapshot?: { displayName?: string | null; gstin?: string | null } | null;
  reason: string; vehicleNumber?: string | null; transporterName?: string | null; lrNumber?: string | null;
  ewayBillNumber?: string | null; poNumber?: string | null; poDate?: string | null; deliveryDate?: string | null;
  shipTo?: ShipTo | null; contractProjectId?: string | null; tradeFields?: Record<string, unknown> | null;
  notes?: string | null; declaration?: string | null; dispatchedAt?: string | null; receivedBackAt?: string | null;
  receivedBackNote?: string | null; cancelReason?: string | null;
  invoice?: { id: string; invoiceNumber?: string | null; status?: string | null } | null;
  lines: ChallanLine[];
}

/** Reasons whose goods are expected back. */
export const RETURNABLE_REASONS: readonly string[] = RETURNING_CHALLAN_REASONS;

const FALLBACK_LABELS: Readonly<Record<string, string>> = {
  JOB_WORK: markText('Job work'), SUPPLY_ON_APPROVAL: markText('Supply on approval'), LINE_SALE: markText('Line sale'),
  EXHIBITION: markText('Exhibition'), OWN_USE: markText('Own use'), OTHER: markText('Other'),
  VEHICLE_DELIVERY: markText('Vehicle delivery (sold vehicle)'),
};

/** The words for a reason: the trade's own, else the common ones, else a fixed English text, else the code. */
export function challanReasonLabel(profile: TradeProfile | null, code: string, lang: LangCode | string): string {
  const hit = profile ? challanReasonOf(profile, code) : null;
  if (hit) return byLang(hit[1], lang);
  return Object.hasOwn(FALLBACK_LABELS, code) ? FALLBACK_LABELS[code] : code;
}

/** The words printed on the challan for its reason in this trade, when the trade has them. */
export function reasonNote(profile: TradeProfile | null, code: string, lang: LangCode | string): string {
  const hit = profile ? challanReasons(profile).find(([c]) => c === code) : null;
  return hit?.[2] ? byLang(hit[2], lang) : '';
}

// ---- goods on approval: the day the bill is due ------------------------------------------------

const pad = (n: number) => String(n).padStart(2, '0');

/** The same day some months on, or the last day of that month when it is shorter. */
export function addMonthsClamped(day: string, months: number): string {
  const [y, m, d] = day.split('-').map(Number);
  const first = new Date(Date.UTC(y, m - 1 + months, 1));
  const last = new Date(Date.UTC(first.getUTCFullYear(), first.getUTCMonth() + 1, 0)).getUTCDate();
  return `${first.getUTCFullYear()}-${pad(first.getUTCMonth() + 1)}-${pad(Math.min(d, last))}`;
}

export type BillByState = 'due' | 'soon' | 'open';

export function isConverted(c: Pick<Challan, 'invoice'>): boolean {
  return !!c.invoice?.id;
}

/** Goods on approval must be billed within six months of the day they left (India time). */
export function approvalBillBy(c: Challan, now: number | Date = Date.now()): { date: string; state: BillByState } | null {
  if (c.reason !== 'SUPPLY_ON_APPROVAL' || c.status !== 'DISPATCHED' || !c.dispatchedAt || receivedBack(c) || isConverted(c)) return null;
  const sent = Date.parse(c.dispatchedAt);
  if (!Number.isFinite(sent)) return null;
  const date = addMonthsClamped(istDay(sent), 6);
  const today = istDay(now);
  const state: BillByState = today > date ? 'due' : today >= addMonthsClamped(date, -1) ? 'soon' : 'open';
  return { date, state };
}

// ---- the delivery address ----------------------------------------------------------------------

export interface ShipToForm { name: string; line1: string; line2: string; city: string; stateCode: string; pincode: string }

export const EMPTY_SHIP_TO: ShipToForm = Object.freeze({ name: '', line1: '', line2: '', city: '', stateCode: '', pincode: '' });

export function shipToComplete(f: ShipToForm): boolean {
  return f.line1.trim() !== '' && f.city.trim() !== '' && f.stateCode !== '';
}

export function shipToChip(f: ShipToForm): string {
  return shipToComplete(f) ? translateWith('Ship to: {0}', `${f.line1.trim()}, ${f.city.trim()}`) : translate('Ship to — not filled yet');
}

const stateNameOf = (code: string) => GST_STATES.find(([c]) => c === code)?.[1] ?? '';

/** The address as sent: only when complete, blanks left out. */
export function shipToBody(f: ShipToForm | null): ShipTo | null {
  if (!f || !shipToComplete(f)) return null;
  const out: ShipTo = { line1: f.line1.trim(), city: f.city.trim(), state: stateNameOf(f.stateCode), stateCode: f.stateCode };
  if (f.name.trim()) out.name = f.name.trim();
  if (f.line2.trim()) out.line2 = f.line2.trim();
  if (f.pincode.trim()) out.pincode = f.pincode.trim();
  return out;
}

export function shipToFormOf(s: ShipTo | null | undefined): ShipToForm | null {
  if (!s) return null;
  return { name: s.name ?? '', line1: s.line1 ?? '', line2: s.line2 ?? '', city: s.city ?? '', stateCode: s.stateCode ?? '', pincode: s.pincode ?? '' };
}

/** The address as one printed line. */
export function shipToLine(s: ShipTo | null | undefined): string {
  if (!s) return '';
  return [s.name, s.line1, s.line2, s.city, s.state, s.pincode].map((v) => (v ?? '').trim()).filter(Boolean).join(', ');
}

// ---- the editor --------------------------------------------------------------------------------

export interface EditorRow extends GridLine {
  tracksSerials?: boolean; tracksBatches?: boolean; batchId?: string | null; serialNumbers?: string[];
}

export interface ChallanForm {
  contactId: string | null; reason: string; challanDate: string; vehicleNumber: string; transporterName: string;
  lrNumber: string; ewayBillNumber: string; poNumber: string; poDate: string; deliveryDate: string;
  shipTo: ShipToForm | null; notes: string; projectId: string | null; rows: EditorRow[];
}

export const ewayBillOk = (t: string) => t === '' || /^\d{12}$/.test(t);

/** The whole number of pieces a quantity makes, or null when it is not whole. */
function pieces(qty: string): number | null {
  const m = toQtyMillis(qty);
  return m !== null && m > 0 && m % 1000 === 0 ? m / 1000 : null;
}

export type RowState = 'blank' | 'ok' | 'bad';

export function rowState(r: EditorRow): RowState {
  if (!r.productId && r.quantity.trim() === '') return 'blank';
  return r.productId && isQuantity(r.quantity) && Number(r.quantity) > 0 ? 'ok' : 'bad';
}

/** A serial-tracked row needs one number per whole piece; a quantity that is not whole never matches. */
export function serialsMatch(r: EditorRow): boolean {
  if (!r.tracksSerials) return true;
  return pieces(r.quantity) === (r.serialNumbers ?? []).filter((s) => s.trim()).length;
}

export function canSaveChallan(f: ChallanForm): boolean {
  const states = f.rows.map(rowState);
  return !!f.contactId && states.includes('ok') && !states.includes('bad') && ewayBillOk(f.ewayBillNumber)
    && f.rows.every((r) => rowState(r) !== 'ok' || serialsMatch(r));
}

type Body = Record<string, unknown>;

/** The request body of a save; `saved` is true for a challan already on the cloud (a cleared project is sent as null). */
export function challanBody(f: ChallanForm, tradeFields: Body | null | undefined, saved: boolean): Body {
  const body: Body = { contactId: f.contactId, reason: f.reason, challanDate: f.challanDate };
  for (const k of ['vehicleNumber', 'transporterName', 'lrNumber', 'ewayBillNumber', 'poNumber'] as const) {
    const v = f[k].trim();
    if (v) body[k] = v;
  }
  if (f.poDate) body.poDate = f.poDate;
  if (f.deliveryDate) body.deliveryDate = f.deliveryDate;
  const ship = shipToBody(f.shipTo);
  if (ship) body.shipTo = ship;
  if (tradeFields !== undefined) body.tradeFields = tradeFields;
  if (f.notes.trim()) body.notes = f.notes.trim();
  Object.assign(body, projectPatch(f.projectId, saved));
  body.lines = f.rows.filter((r) => rowState(r) === 'ok').map((r) => ({
    productId: r.productId, quantity: r.quantity.trim(),
    ...(r.name.trim() ? { description: r.name.trim() } : {}),
    ...(r.tracksBatches && r.batchId ? { batchId: r.batchId } : {}),
    ...(r.tracksSerials ? { serialNumbers: (r.serialNumbers ?? []).map((s) => s.trim()).filter(Boolean) } : {}),
  }));
  return body;
}

/** A new challan follows the trade until the clerk picks a reason himself. */
export function followTradeReason(current: string, tradeCodes: readonly string[] | null, hasVehicles: boolean): string {
  if (!tradeCodes) return current;
  if (hasVehicles && tradeCodes.includes('VEHICLE_DELIVERY')) return 'VEHICLE_DELIVERY';
  return tradeCodes.includes(current) || tradeCodes.length === 0 ? current : tradeCodes[0];
}

/** Why the editor cannot open on this challan, or null for a draft. */
export function editBlock(c: Pick<Challan, 'status'>): string | null {
  if (c.status === 'DRAFT') return null;
  return c.status === 'DISPATCHED'
    ? translate('This challan is dispatched — the goods left under its number. Cancel it (the stock comes back) and make a new one.')
    : translate('A cancelled challan cannot be changed — make a new one.');
}

// ---- the view ----------------------------------------------------------------------------------

const millis = (t: string | null | undefined) => toQtyMillis(t) ?? 0;

/** What is still out of a line: sent less what came back, as a quantity text. */
export function leftOf(l: ChallanLine): string {
  const left = millis(l.quantity) - millis(l.returnedQuantity);
  return left > 0 ? qtyText(left) : '0';
}

export const allBack = (c: Pick<Challan, 'lines'>) => c.lines.every((l) => leftOf(l) === '0');

/** Everything came back: all of every line where the cloud counts returns per line, else once it was received back. */
export function receivedBack(c: Pick<Challan, 'lines' | 'receivedBackAt'>): boolean {
  if (!c.receivedBackAt) return false;
  return c.lines.every((l) => l.returnedQuantity == null) || allBack(c);
}

export interface ViewActions {
  cancel: boolean; openInvoice: boolean; edit: boolean; dispatch: boolean; receiveBack: boolean; convert: boolean;
}

/** The buttons a challan's view offers. Part of the goods may come back and the rest be billed. */
export function viewActions(c: Challan): ViewActions {
  const conv = isConverted(c);
  const out = c.status === 'DISPATCHED' && !conv;
  return {
    cancel: c.status !== 'CANCELLED' && !conv,
    openInvoice: conv,
    edit: true,
    dispatch: c.status === 'DRAFT',
    receiveBack: out && RETURNABLE_REASONS.includes(c.reason) && !receivedBack(c),
    convert: out && !receivedBack(c),
  };
}

export const cancelReasonOk = (t: string) => t.trim().length >= 3;
