// The rules of a sale order that need no screen: its work steps and their words, due days, the
// list's tabs and order, the board and the day sheet, the order-ready message and the save body.
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney, isoDateText } from '../../shell/format';
import type { AdvanceVoucher, RefundVoucher } from '../kit';

export const WORK_STEPS = ['NEW', 'CONFIRMED', 'IN_PROGRESS', 'READY', 'DELIVERED'] as const;
export type WorkStep = (typeof WORK_STEPS)[number];
export const ADVANCE_MODES = ['CASH', 'UPI', 'CARD', 'BANK', 'CHEQUE'] as const;
export type AdvanceMode = (typeof ADVANCE_MODES)[number];

export type PillTone = 'neutral' | 'warning' | 'success' | 'danger';

export interface OrderAdvance {
  id: string; receivedAt?: string | null; source?: string | null; amountPaise: number; unappliedAmountPaise?: number | null;
  voucher?: AdvanceVoucher | null; refundVouchers?: RefundVoucher[] | null;
}
export interface OrderLine {
  productId?: string | null; serviceItemId?: string | null; quantity: string; unitPricePaise?: number | null;
  priceIncludesTax?: boolean | null; discountBps?: number | null; discountPaise?: number | null; tradeFields?: Record<string, unknown> | null;
}
export interface SalesOrder {
  id: string; status: string; workStep?: string | null; orderNumber?: string | null; orderDate?: string | null;
  customerReference?: string | null; contactId?: string | null; customerName?: string | null; itemName?: string | null;
  deliveryDueDate?: string | null; deliveryAddress?: string | null; lines?: OrderLine[] | null;
  pricedLines?: Array<{ tradeFields?: Record<string, unknown> | null }> | null;
  tradeFields?: Record<string, unknown> | null; notes?: string | null; terms?: string | null;
  taxablePaise?: number | null; gstPaise?: number | null; totalPaise?: number | null; advancePaise?: number | null;
  balancePaise?: number | null; invoiceId?: string | null; advances?: OrderAdvance[] | null;
}

/** Which trade's step words apply: an optical shop's, the kirana trade's, or the common ones. */
export type StepWords = 'optical' | 'kirana' | 'common';

export function stepWordsOf(trade: string | null | undefined, sections: readonly string[] | null | undefined): StepWords {
  if (trade === 'retail' && (sections ?? []).includes('optical')) return 'optical';
  return trade === 'kirana' ? 'kirana' : 'common';
}

const STEP_LABELS: Readonly<Record<WorkStep, string>> = {
  NEW: markText('New'), CONFIRMED: markText('Confirmed'), IN_PROGRESS: markText('In progress'),
  READY: markText('Ready'), DELIVERED: markText('Delivered'),
};
const OWN_STEP_LABELS: Readonly<Record<Exclude<StepWords, 'common'>, Partial<Record<WorkStep, string>>>> = {
  optical: { CONFIRMED: markText('Sent to lab'), IN_PROGRESS: markText('Received from lab') },
  kirana: { IN_PROGRESS: markText('Baking') },
};
const STEP_TONES: Readonly<Record<WorkStep, PillTone>> = {
  NEW: 'neutral', CONFIRMED: 'warning', IN_PROGRESS: 'warning', READY: 'success', DELIVERED: 'neutral',
};

/** The order's work step; an unknown or missing one counts as NEW. */
export function stepOf(order: Pick<SalesOrder, 'workStep'>): WorkStep {
  return (WORK_STEPS as readonly string[]).includes(order.workStep ?? '') ? (order.workStep as WorkStep) : 'NEW';
}

export function stepPill(step: WorkStep, words: StepWords): { label: string; tone: PillTone } {
  const own = words === 'common' ? undefined : OWN_STEP_LABELS[words][step];
  return { label: translate(own ?? STEP_LABELS[step]), tone: STEP_TONES[step] };
}

/** The step right after this one; none after DELIVERED. */
export function nextStep(step: WorkStep): WorkStep | null {
  const at = WORK_STEPS.indexOf(step);
  return at < WORK_STEPS.length - 1 ? WORK_STEPS[at + 1] : null;
}

/** The button that moves an order on to a step. */
export function stepButtonLabel(step: WorkStep, words: StepWords): string {
  if (step === 'CONFIRMED') return translate(words === 'optical' ? 'Send to lab' : 'Confirm order');
  return translateWith('Mark {0}', stepPill(step, words).label);
}

/** An order that may still be changed, stepped, paid ahead or billed. */
export const isOpenOrder = (o: Pick<SalesOrder, 'status'>): boolean => o.status === 'draft';

/** Open for the schedules: open and not yet delivered. */
export const isScheduled = (o: Pick<SalesOrder, 'status' | 'workStep'>): boolean => isOpenOrder(o) && stepOf(o) !== 'DELIVERED';

export type DueBucket = 'none' | 'overdue' | 'today' | 'week' | 'later';

const DAY_RE = /^(\d{4})-(\d{2})-(\d{2})/;

/** Whole days from one calendar day to another, or null when either is not a day. */
function daysBetween(from: string, to: string): number | null {
  const a = DAY_RE.exec(from), b = DAY_RE.exec(to);
  if (!a || !b) return null;
  const ms = (m: RegExpExecArray) => Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return Math.round((ms(b) - ms(a)) / 86_400_000);
}

export function dueBucket(date: string | null | undefined, today: string): DueBucket {
  const d = date ? daysBetween(today, date) : null;
  if (d === null) return 'none';
  if (d < 0) return 'overdue';
  if (d === 0) return 'today';
  return d <= 7 ? 'week' : 'later';
}

export type ListTab = 'all' | 'overdue' | 'today' | 'week';
export type ListSort = 'newest' | 'due';

/** How many open orders fall in each of the three near buckets. */
export function bucketCounts(orders: readonly SalesOrder[], today: string): Record<Exclude<ListTab, 'all'>, number> {
  const out = { overdue: 0, today: 0, week: 0 };
  for (const o of orders) {
    if (!isScheduled(o)) continue;
    const b = dueBucket(o.deliveryDueDate, today);
    if (b === 'overdue' || b === 'today' || b === 'week') out[b] += 1;
  }
  return out;
}

/** By deliver-by day, those without a day last; ties keep their order. */
export function byDueDate<T extends Pick<SalesOrder, 'deliveryDueDate'>>(orders: readonly T[]): T[] {
  const day = (o: T) => (o.deliveryDueDate && DAY_RE.test(o.deliveryDueDate) ? o.deliveryDueDate.slice(0, 10) : null);
  return orders.map((o, i) => ({ o, i, d: day(o) })).sort((a, b) => {
    if (a.d === b.d) return a.i - b.i;
    if (a.d === null) return 1;
    if (b.d === null) return -1;
    return a.d < b.d ? -1 : 1;
  }).map((x) => x.o);
}

/** The rows a tab and a sort show. */
export function listRows(orders: readonly SalesOrder[], tab: ListTab, sort: ListSort, today: string): SalesOrder[] {
  const shown = tab === 'all' ? [...orders] : orders.filter((o) => isScheduled(o) && dueBucket(o.deliveryDueDate, today) === tab);
  return tab === 'all' && sort === 'newest' ? shown : byDueDate(shown);
}

/** The board: open orders by due day, in one column per work step. */
export function boardColumns(orders: readonly SalesOrder[]): Record<WorkStep, SalesOrder[]> {
  const out = Object.fromEntries(WORK_STEPS.map((s) => [s, [] as SalesOrder[]])) as Record<WorkStep, SalesOrder[]>;
  for (const o of byDueDate(orders.filter(isOpenOrder))) out[stepOf(o)].push(o);
  return out;
}

export interface DayEntry { kind: 'DELIVER' | 'FIT'; order: SalesOrder }
export interface ScheduleDay { day: string; late: boolean; today: boolean; entries: DayEntry[] }
export interface DaySchedule { days: ScheduleDay[]; noDay: SalesOrder[] }

const dayOf = (v: unknown): string | null => (typeof v === 'string' && DAY_RE.test(v) && daysBetween(v, v) === 0 ? v.slice(0, 10) : null);

/** The day sheet: what is to be delivered or fitted on each day. */
export function daySchedule(orders: readonly SalesOrder[], today: string): DaySchedule {
  const byDay = new Map<string, DayEntry[]>();
  const noDay: SalesOrder[] = [];
  const add = (day: string, e: DayEntry) => byDay.set(day, [...(byDay.get(day) ?? []), e]);
  for (const o of orders) {
    if (!isOpenOrder(o)) continue;
    const due = dayOf(o.deliveryDueDate);
    const fit = dayOf(o.tradeFields?.fittingOn);
    const delivered = stepOf(o) === 'DELIVERED';
    if (!delivered && due) add(due, { kind: 'DELIVER', order: o });
    if (!delivered && !due && !fit) noDay.push(o);
    if (fit && (!delivered || fit >= today)) add(fit, { kind: 'FIT', order: o });
  }
  const days = [...byDay.keys()].sort().map((day) => ({
    day, late: day < today, today: day === today,
    entries: [...byDay.get(day)!].sort((a, b) => (a.kind === b.kind ? 0 : a.kind === 'DELIVER' ? -1 : 1)),
  }));
  return { days, noDay };
}

/** What a "your order is ready" message names: the customer, the goods, the paper's number, what is left to pay, the ready day and the shop. */
export interface ReadyFacts { customer?: string | null; goods?: string | null; number?: string | null; balancePaise?: number | null; readyDay?: string | null; shop?: string | null }

/** The customer's "your order is ready" message, before the powered-by line: "will be ready on" for a day ahead, else "is ready for pickup". */
export function readyMessage(f: ReadyFacts, today: string): string {
  const name = f.customer || translate('Customer');
  const number = f.number ?? '—';
  const item = f.goods?.trim();
  const bucket = dueBucket(f.readyDay, today);
  const parts: string[] = [];
  if (bucket === 'week' || bucket === 'later') {
    const day = isoDateText(f.readyDay!.slice(0, 10));
    parts.push(item ? translateWith('Namaste {0}, your {1} (order {2}) will be ready on {3}.', name, item, number, day)
      : translateWith('Namaste {0}, your order {1} will be ready on {2}.', name, number, day));
  } else {
    parts.push(item ? translateWith('Namaste {0}, your {1} (order {2}) is ready for pickup.', name, item, number)
      : translateWith('Namaste {0}, your order {1} is ready for pickup.', name, number));
  }
  if ((f.balancePaise ?? 0) > 0) parts.push(translateWith('Balance to pay: {0}.', formatMoney(f.balancePaise)));
  parts.push(translateWith('Thank you — {0}', f.shop?.trim() || translate('our shop')));
  return parts.join(' ');
}

/** The order's ready message: its delivery day is the ready day. */
export function orderReadyMessage(order: SalesOrder, shopName: string | null | undefined, today: string): string {
  return readyMessage({ customer: order.customerName, goods: order.itemName, number: order.orderNumber, balancePaise: order.balancePaise,
    readyDay: order.deliveryDueDate, shop: shopName }, today);
}

export interface SlipItem { name: string; quantity: string }
export type SlipKind = 'kitchen' | 'box';

const escapeHtml = (s: unknown) => String(s ?? '').replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

/** The small printed page of a kitchen or box slip; the message is written big on both. */
export function kitchenSlipHtml(kind: SlipKind, order: SalesOrder, shopName: string, items: readonly SlipItem[]): string {
  const title = translate(kind === 'kitchen' ? 'Kitchen slip' : 'Box slip');
  const rows = ([[markText('Order'), order.orderNumber], [markText('Deliver by'), order.deliveryDueDate ? isoDateText(order.deliveryDueDate.slice(0, 10)) : null],
    [markText('Customer'), order.customerName]] as Array<[string, string | null | undefined]>)
    .filter(([, v]) => v)
    .map(([k, v]) => `<tr><td>${escapeHtml(translate(k))}</td><td><b>${escapeHtml(v)}</b></td></tr>`).join('');
  const message = String(order.tradeFields?.orderMessage ?? '');
  const itemRows = kind === 'kitchen'
    ? `<div class="items">${items.filter((i) => i.name).map((i) => `<div class="it"><span>${escapeHtml(i.name)}</span><b>${escapeHtml(i.quantity)}</b></div>`).join('')}</div>`
    : '';
  const notes = kind === 'kitchen' && order.notes ? `<div class="notes"><b>${escapeHtml(translate('Notes'))}</b><div>${escapeHtml(order.notes)}</div></div>` : '';
  const pageTitle = order.orderNumber ? `${title} - ${order.orderNumber}` : title;
  return `<!doctype html><html><head><meta charset="utf-8"><title>${escapeHtml(pageTitle)}</title><style>`
    + '@page{margin:3mm}body{width:74mm;margin:0;font:10pt sans-serif;color:#000}'
    + '.shop{font-size:8pt;font-weight:700;text-transform:uppercase}h1{font-size:13pt;font-weight:700;margin:2mm 0;padding-bottom:1mm;border-bottom:0.3mm solid #000}'
    + 'table{width:100%;border-collapse:collapse}td{padding:0.5mm 0;vertical-align:top}'
    + '.items{border-top:0.3mm dashed #000;border-bottom:0.3mm dashed #000;margin:2mm 0;padding:1mm 0}.it{display:flex;justify-content:space-between}'
    + `.msg{border:0.4mm solid #000;padding:2mm;margin:2mm 0}.msg small{display:block;font-size:8pt}.msg div{font-weight:800;font-size:${kind === 'box' ? 20 : 15}pt}`
    + '</style></head><body>'
    + `<div class="shop">${escapeHtml(shopName)}</div><h1>${escapeHtml(title)}</h1><table>${rows}</table>${itemRows}`
    + `<div class="msg"><small>${escapeHtml(translate('Message on the cake / box'))}</small><div>${escapeHtml(message)}</div></div>${notes}`
    + '</body></html>';
}

export interface OrderForm {
  contactId: string | null;
  customerReference: string;
  orderDate: string;
  deliveryDueDate: string;
  notes: string;
  terms: string;
  /** The clerk typed in the terms field, or the order already existed. */
  termsTouched: boolean;
  savedHadTerms: boolean;
  tradeFields: Record<string, unknown> | null;
  lines: OrderLine[];
  advancePaise?: number | null;
}

/** What a save sends: empty texts are left out; saved terms cleared send null. */
export function saleOrderBody(f: OrderForm, opts: { lineTradeFields: boolean }): Record<string, unknown> {
  const body: Record<string, unknown> = { kind: 'SALE_ORDER', contactId: f.contactId, orderDate: f.orderDate };
  const ref = f.customerReference.trim();
  if (ref) body.customerReference = ref;
  if (f.deliveryDueDate) body.deliveryDueDate = f.deliveryDueDate;
  const notes = f.notes.trim();
  if (notes) body.notes = notes;
  if (f.advancePaise) body.advancePaise = f.advancePaise;
  body.lines = opts.lineTradeFields ? f.lines : f.lines.map(({ tradeFields: _drop, ...rest }) => rest);
  if (f.tradeFields) body.tradeFields = f.tradeFields;
  const terms = f.terms.trim();
  if (terms) body.terms = terms;
  else if (f.savedHadTerms) body.terms = null;
  return body;
}

/**
 * The one retry of a new order: a cloud that refuses customerReference (400, the message naming it)
 * gets the same body once more with the value under orderNumber.
 */
export function orderNumberRetry(body: Record<string, unknown>, status: number | null, message: string): Record<string, unknown> | null {
  if (status !== 400 || !/customerReference/.test(message) || typeof body.customerReference !== 'string') return null;
  const { customerReference, ...rest } = body;
  return { ...rest, orderNumber: customerReference };
}

/** Why an order cannot be edited, or null when it can. */
export function editBlock(o: Pick<SalesOrder, 'status'>): string | null {
  if (isOpenOrder(o)) return null;
  return translate(o.status === 'cancelled' ? 'A cancelled order cannot be changed — make a new one.' : 'This order has become a bill — change the bill instead.');
}

/** Something of the advances is still to be put against the order's bill. */
export function advanceToApply(o: Pick<SalesOrder, 'invoiceId' | 'advances'>): boolean {
  return !!o.invoiceId && (o.advances ?? []).some((a) => (a.unappliedAmountPaise ?? 0) > 0);
}

export interface KeyedPress { text: string; key: string }

/**
 * The idempotency key of a press: the same body as the last press that got no answer keeps its
 * key, so a retry lands once; any other body gets a new one.
 */
export function pressKey(prev: KeyedPress | null, body: unknown, newKey: () => string): KeyedPress {
  const text = JSON.stringify(body);
  return prev && prev.text === text ? prev : { text, key: newKey() };
}
