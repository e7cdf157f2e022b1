// What the settle panel sends to the cloud: the split, the charges, the tip and the payment, each
// checked before the call, and what the cloud answers.
import { markText, translate, translateWith } from '../../i18n/translate';
import { millisToQty, qtyToMillis, type OrderDish, type RestaurantOrder } from '../orders';
import { parseRupeesOrZero } from '../bill';
import { checkDishSplit, checkEqualSplit, checkShareSplit, MAX_BILLS, MIN_BILLS, BAD_SPLIT_QTY, type SplitLine } from './splits';

export type SplitKind = 'NONE' | 'EQUAL' | 'ITEMS' | 'AMOUNT' | 'SEAT';
export type PayMode = 'CASH' | 'UPI' | 'CARD' | 'OTHER';

export const PLAIN_AMOUNT = markText('{0}: type a plain amount.');
export const POINTS_WHOLE = markText('Points: type a whole number.');
export const AMOUNT_EACH = markText('Type what each guest will pay.');
export const SEAT_EVERY_DISH = markText('Give every dish a seat (at least two seats), or split another way.');

export const DELIVERY_CHARGE = markText('Delivery charge');
export const PACKING_CHARGE = markText('Packing charge');
export const TIP = markText('Tip');
export const CASH_HANDED = markText('Cash handed over');

/** What the panel holds as typed. */
export interface SettleForm {
  split: SplitKind;
  /** "How many bills" as typed. */
  count: string;
  /** By dishes: per dish id, the quantity typed for each bill. */
  dishQty: Record<string, string[]>;
  /** By amount: rupees typed for each bill. */
  amounts: string[];
  /** The chosen customer's cloud id; none for the order's own or the walk-in customer. */
  contactId: string | null;
  delivery: string;
  packing: string;
  coupon: string;
  points: string;
  tip: string;
  pay: PayMode | null;
  cash: string;
}

export const EMPTY_FORM: SettleForm = {
  split: 'NONE', count: '2', dishQty: {}, amounts: [], contactId: null, delivery: '', packing: '', coupon: '', points: '',
  tip: '', pay: null, cash: '',
};

export interface SettleReply {
  invoices: Array<{ id: string }>;
  changePaise: number;
  paymentError: string | null;
}

const LIVE = new Set(['NEW', 'SENT', 'READY']);

export const liveDishes = (order: RestaurantOrder): OrderDish[] => order.items.filter((d) => LIVE.has(d.status));

/** The distinct seats of the live dishes, in order. */
export function seatsOf(order: RestaurantOrder): number[] {
  const seats = new Set<number>();
  for (const d of liveDishes(order)) if (typeof d.seat === 'number') seats.add(d.seat);
  return [...seats].sort((a, b) => a - b);
}

/** A split by seat needs a seat on every live dish and two seats at least. */
export function seatSplitReady(order: RestaurantOrder): boolean {
  return liveDishes(order).every((d) => typeof d.seat === 'number') && seatsOf(order).length >= MIN_BILLS;
}

/** "How many bills": not a number, or 0, is 2; anything else is held between 2 and 20. */
export function billCount(text: string): number {
  const n = Math.trunc(Number(String(text ?? '').trim() || 'x'));
  return Number.isFinite(n) && n !== 0 ? Math.min(MAX_BILLS, Math.max(MIN_BILLS, n)) : MIN_BILLS;
}

/** The bills a split makes, for one pay mode per bill. */
export function billsOf(form: SettleForm, order: RestaurantOrder): number {
  if (form.split === 'NONE') return 1;
  if (form.split === 'SEAT') return seatsOf(order).length;
  return billCount(form.count);
}

/** One plain bill: no split, delivery or packing charge, coupon or points. */
export function plainBill(form: SettleForm, order: RestaurantOrder): boolean {
  if (form.split !== 'NONE') return false;
  const some = (t: string) => t.trim() !== '' && parseRupeesOrZero(t) !== 0;
  if (order.orderType === 'DELIVERY' && some(form.delivery)) return false;
  if (order.orderType !== 'DINE_IN' && some(form.packing)) return false;
  return form.coupon.trim() === '' && form.points.trim() === '';
}

function rupees(text: string, field: string): number {
  const paise = parseRupeesOrZero(text);
  if (paise === null) throw new Error(translateWith(PLAIN_AMOUNT, translate(field)));
  return paise;
}

const splitLines = (order: RestaurantOrder): SplitLine[] =>
  liveDishes(order).map((d) => ({ qtyMillis: qtyToMillis(d.quantity), unitPricePaise: d.unitPricePaise }));

function typedMillis(text: string | undefined): number {
  const t = String(text ?? '').trim();
  if (t === '') return 0;
  try { return qtyToMillis(t); } catch { throw new Error(translate(BAD_SPLIT_QTY)); }
}

/** What the field of a dish on a bill holds: as typed, else the whole dish on bill 1 and "0" elsewhere. */
export function dishQtyText(form: SettleForm, dish: OrderDish, bill: number): string {
  return form.dishQty[dish.id]?.[bill] ?? (bill === 0 ? dish.quantity : '0');
}

function dishBills(form: SettleForm, order: RestaurantOrder, count: number) {
  const dishes = liveDishes(order);
  const bills = Array.from({ length: count }, (_, b) => ({
    lines: dishes.map((d) => ({ itemId: d.id, qtyMillis: typedMillis(dishQtyText(form, d, b)) })).filter((l) => l.qtyMillis !== 0),
  }));
  checkDishSplit(dishes.map((d) => ({ id: d.id, qtyMillis: qtyToMillis(d.quantity) })), bills);
  return bills.map((b) => ({ lines: b.lines.map((l) => ({ itemId: l.itemId, quantity: millisToQty(l.qtyMillis) })) }));
}

/**
 * The body of the settle call, or the first problem as a thrown, translated message. An app's
 * order is one bill to the app, with nothing else to choose.
 */
export function settleRequestOf(form: SettleForm, order: RestaurantOrder, o: { appOrder: boolean; terms?: string | null }):
  Record<string, unknown> {
  const body: Record<string, unknown> = { split: o.appOrder ? 'NONE' : form.split };
  if (o.terms?.trim()) body.terms = o.terms.trim();
  if (o.appOrder) return body;
  if (form.contactId) body.contactId = form.contactId;
  const split = form.split;
  const count = billsOf(form, order);
  if (split === 'EQUAL') {
    checkEqualSplit(splitLines(order), count);
    body.parts = count;
  } else if (split === 'ITEMS') {
    body.bills = dishBills(form, order, count);
  } else if (split === 'AMOUNT') {
    const amounts = Array.from({ length: count }, (_, i) => parseRupeesOrZero(form.amounts[i] ?? ''));
    if (amounts.some((a) => a === null || a <= 0)) throw new Error(translate(AMOUNT_EACH));
    checkShareSplit(splitLines(order), amounts as number[]);
    body.amountsPaise = amounts;
  } else if (split === 'SEAT') {
    if (!seatSplitReady(order)) throw new Error(translate(SEAT_EVERY_DISH));
  }
  if (split === 'NONE') {
    const delivery = order.orderType === 'DELIVERY' ? rupees(form.delivery, DELIVERY_CHARGE) : 0;
    const packing = order.orderType !== 'DINE_IN' ? rupees(form.packing, PACKING_CHARGE) : 0;
    if (delivery > 0) body.deliveryChargePaise = delivery;
    if (packing > 0) body.packingChargePaise = packing;
  }
  const tip = rupees(form.tip, TIP);
  if (tip > 0) body.tipPaise = tip;
  if (split === 'NONE') {
    const coupon = form.coupon.trim();
    if (coupon) body.couponCode = coupon;
    const points = form.points.trim();
    if (points) {
      if (!/^\d{1,8}$/.test(points) || Number(points) < 1) throw new Error(translate(POINTS_WHOLE));
      body.loyaltyPointsRedeem = Number(points);
    }
    if (form.pay) {
      body.payments = [{ mode: form.pay }];
      const cash = form.pay === 'CASH' ? rupees(form.cash, CASH_HANDED) : 0;
      if (cash > 0) body.cashTenderedPaise = cash;
    }
  } else if (form.pay) {
    body.payModes = Array.from({ length: count }, () => form.pay);
  }
  return body;
}

/** The cloud's answer as the panel reads it; anything missing counts as nothing. */
export function readSettleReply(raw: unknown): SettleReply {
  const r = (raw ?? {}) as { invoices?: unknown; changePaise?: unknown; paymentError?: unknown };
  const invoices = Array.isArray(r.invoices)
    ? r.invoices.filter((i): i is { id: unknown } => Boolean(i) && typeof i === 'object').map((i) => ({ id: String(i.id ?? '') })).filter((i) => i.id)
    : [];
  const change = typeof r.changePaise === 'number' && Number.isSafeInteger(r.changePaise) && r.changePaise > 0 ? r.changePaise : 0;
  const error = typeof r.paymentError === 'string' && r.paymentError.trim() ? r.paymentError.trim() : null;
  return { invoices, changePaise: change, paymentError: error };
}
