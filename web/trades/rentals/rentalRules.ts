// The rentals desk's own arithmetic and words: India-time moments typed and sent, the rent estimate
// of the form, what is over the free stock, whether the form may be saved and the body it sends,
// the tag lookup and the checks of the return and the money cards.
import { markText, translate, translateWith } from '../../i18n/translate';
import { IST_OFFSET_MS } from '../../shell/format';
import { momentMs } from '../../billing/day';
import { parseRupees } from '../desk/amounts';
import {
  isChargeName, rentalPeriods, returnQtyProblem, toThousandths, type IdProofKind, type RentalStatus, type RentBasis,
} from '../rules/stays';

export type { RentalStatus, RentBasis };

export const BASES: readonly { value: RentBasis; word: string; rate: string }[] = [
  { value: 'DAY', word: markText('Per day'), rate: markText('per day') },
  { value: 'HOUR', word: markText('Per hour'), rate: markText('per hour') },
  { value: 'FLAT', word: markText('Once for the booking'), rate: markText('for the booking') },
];
export const rateWord = (b: string | null | undefined) => translate(BASES.find((x) => x.value === b)?.rate ?? markText('per day'));
export const basisWord = (b: string | null | undefined) => translate(BASES.find((x) => x.value === b)?.word ?? markText('Per day'));

export const STATUS_PILLS: Readonly<Record<RentalStatus, { word: string; tone: string }>> = {
  BOOKED: { word: markText('Booked'), tone: 'pending' },
  OUT: { word: markText('Out with customer'), tone: 'warning' },
  RETURNED: { word: markText('Returned'), tone: 'neutral' },
  CANCELLED: { word: markText('Cancelled'), tone: 'neutral' },
};

export const ID_WORDS: Readonly<Record<IdProofKind, string>> = {
  AADHAAR: markText('Aadhaar'), PASSPORT: markText('Passport'), DRIVING_LICENCE: markText('Driving licence'),
  VOTER_ID: markText('Voter ID'), PAN: markText('PAN'), OTHER: markText('Other ID'),
};

export const PAY_SOURCES = ['CASH', 'UPI', 'CARD', 'BANK', 'CHEQUE'] as const;

// ---- the cloud's records ----

export interface RentalLine {
  serviceItemId: string; name: string; quantity: string; description?: string | null; vendorName?: string | null; vendorCostPaise?: number | null;
  ratePaise: number; rateSeason?: string | null; rateTodayPaise?: number | null; billedQuantity?: string | null;
  back?: string | null; damaged?: string | null; missing?: string | null;
}
export interface ChargeLine { serviceItemId: string; name?: string | null; quantity: string; unitPricePaise?: number | null; description?: string | null }
export interface Deposit { id: string; receivedAt: string; source: string; amountPaise: number; status?: string | null }
export interface Advance { id: string; receivedAt: string; source: string; amountPaise: number; voucher?: { number?: string | null } | null }
export interface AdvanceRow { dueOn: string; amountPaise: number; paidPaise: number; state: string }
export interface Rental {
  id: string; number: string; status: RentalStatus; overdue: boolean; contactId: string; customerName: string; customerPhone?: string | null;
  rateBasis: RentBasis; graceHours: number; outAt: string; dueBackAt: string; wentOutAt?: string | null; returnedAt?: string | null;
  period?: { periods: number; upTo: string } | null; siteAddress?: string | null; vehicleNo?: string | null; driverName?: string | null;
  driverPhone?: string | null; idProofType?: IdProofKind | null; idProofLast4?: string | null; notes?: string | null;
  cancelReason?: string | null; returnNote?: string | null; lines: RentalLine[]; outsideCostPaise?: number; chargeLines?: ChargeLine[];
  advancePlan?: { dueOn: string; amountPaise: number }[]; advances?: Advance[]; deposits?: Deposit[];
  advance?: { rows: AdvanceRow[]; dueNowPaise: number; plannedPaise: number; leftPaise: number } | null;
  depositPaise?: number; depositHeldPaise?: number; depositFreePaise?: number | null; damageRecoveryPaise?: number; suggestedDepositPaise?: number;
  photoCount?: number; invoiceId?: string | null; invoice?: { id: string; invoiceNumber: string | null; status: string; totalPaise: number; balanceDuePaise: number } | null;
}
export interface RentalRow {
  id: string; number: string; siteAddress?: string | null; customerName: string; customerPhone?: string | null; outAt: string;
  wentOutAt?: string | null; dueBackAt: string; overdue: boolean; status: RentalStatus;
}
export interface StockRow {
  serviceItemId: string; name: string; ratePaise: number; basePaise?: number; seasonLabel?: string | null; depositPaise?: number;
  penaltyPaise?: number; ownedQty: string | number | null; bookedQty?: string | number | null; freeQty: string | number | null;
}
export interface Service { id: string; name: string; sellingPricePaise?: number | null }

// ---- moments ----

const INPUT = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/;

/** A typed India-time "date and time" as the moment sent: seconds 00 and the offset +05:30. */
export function momentOfInput(text: string): string | null {
  const m = INPUT.exec(text.trim());
  if (!m || Number(m[2]) < 1 || Number(m[2]) > 12 || Number(m[3]) < 1 || Number(m[3]) > 31 || Number(m[4]) > 23 || Number(m[5]) > 59) return null;
  return `${text.trim()}:00+05:30`;
}

/** A moment as the India-time input shows it, "YYYY-MM-DDTHH:MM". */
export function inputOfMoment(at: unknown): string {
  const ms = momentMs(at);
  return ms === null ? '' : new Date(ms + IST_OFFSET_MS).toISOString().slice(0, 16);
}

/** A new booking goes out at the next whole hour and is due back a day later. */
export function defaultTimes(nowMs: number): { outAt: string; dueBackAt: string } {
  const next = Math.floor(nowMs / 3_600_000) * 3_600_000 + 3_600_000;
  return { outAt: inputOfMoment(next), dueBackAt: inputOfMoment(next + 86_400_000) };
}

/** A prefill's day in place of the date part of a typed moment. */
export const withDay = (input: string, day: string | null | undefined): string =>
  day && /^\d{4}-\d{2}-\d{2}$/.test(day) && input.length >= 16 ? `${day}${input.slice(10)}` : input;

export const isGrace = (t: string) => /^\d{1,2}$/.test(t.trim()) && Number(t) <= 23;

/** The form's estimate of the periods billed, from the booked times; null while they are not valid. */
export function estimatePeriods(basis: RentBasis, outInput: string, backInput: string, grace: string): number | null {
  const a = momentOfInput(outInput), b = momentOfInput(backInput);
  if (!a || !b || Date.parse(b) <= Date.parse(a)) return null;
  return rentalPeriods(basis, a, b, isGrace(grace) ? Number(grace) : 0);
}

export function periodsText(basis: RentBasis, n: number): string {
  if (basis === 'FLAT') return translate('One booking');
  if (basis === 'HOUR') return n === 1 ? translateWith('{0} hour', n) : translateWith('{0} hours', n);
  return n === 1 ? translateWith('{0} day', n) : translateWith('{0} days', n);
}

// ---- the booking form ----

export interface LineDraft { serviceItemId: string; quantity: string; description: string; vendorName: string; vendorCost: string }
export interface ChargeDraft { serviceItemId: string; quantity: string; amount: string; description: string }
export interface PlanDraft { dueOn: string; amount: string }
export interface RentalDraft {
  contactId: string | null; contactName: string; outAt: string; dueBackAt: string; rateBasis: RentBasis; graceHours: string;
  siteAddress: string; vehicleNo: string; driverName: string; driverPhone: string; lines: LineDraft[]; charges: ChargeDraft[];
  plan: PlanDraft[]; idProofType: IdProofKind | ''; idProofLast4: string; notes: string;
}

export const blankLine = (): LineDraft => ({ serviceItemId: '', quantity: '1', description: '', vendorName: '', vendorCost: '' });
export const blankCharge = (): ChargeDraft => ({ serviceItemId: '', quantity: '1', amount: '', description: '' });

export function newDraft(nowMs: number, start?: { customer?: { id?: string; name?: string } | null; outDay?: string; backDay?: string;
  lines?: { serviceItemId?: string; quantity?: unknown }[] } | null): RentalDraft {
  const t = defaultTimes(nowMs);
  const lines = (start?.lines ?? []).filter((l) => typeof l.serviceItemId === 'string' && l.serviceItemId)
    .map((l) => ({ ...blankLine(), serviceItemId: String(l.serviceItemId), quantity: l.quantity != null ? String(l.quantity) : '1' }));
  return {
    contactId: start?.customer?.id ?? null, contactName: start?.customer?.name ?? '', outAt: withDay(t.outAt, start?.outDay),
    dueBackAt: withDay(t.dueBackAt, start?.backDay), rateBasis: 'DAY', graceHours: '0', siteAddress: '', vehicleNo: '', driverName: '',
    driverPhone: '', lines: lines.length ? lines : [blankLine()], charges: [], plan: [], idProofType: '', idProofLast4: '', notes: '',
  };
}

const paiseDraft = (p: number | null | undefined) => (p == null ? '' : (p / 100).toFixed(2).replace(/\.00$/, ''));

export function draftOf(r: Rental): RentalDraft {
  return {
    contactId: r.contactId, contactName: r.customerName, outAt: inputOfMoment(r.outAt), dueBackAt: inputOfMoment(r.dueBackAt),
    rateBasis: r.rateBasis, graceHours: String(r.graceHours ?? 0), siteAddress: r.siteAddress ?? '', vehicleNo: r.vehicleNo ?? '',
    driverName: r.driverName ?? '', driverPhone: r.driverPhone ?? '',
    lines: r.lines.map((l) => ({ serviceItemId: l.serviceItemId, quantity: l.quantity, description: l.description ?? '', vendorName: l.vendorName ?? '',
      vendorCost: paiseDraft(l.vendorCostPaise) })),
    charges: (r.chargeLines ?? []).map((c) => ({ serviceItemId: c.serviceItemId, quantity: c.quantity, amount: paiseDraft(c.unitPricePaise), description: c.description ?? '' })),
    plan: (r.advancePlan ?? []).map((p) => ({ dueOn: p.dueOn, amount: paiseDraft(p.amountPaise) })),
    idProofType: r.idProofType ?? '', idProofLast4: r.idProofLast4 ?? '', notes: r.notes ?? '',
  };
}

const above0 = (q: string) => { const t = toThousandths(q); return t !== null && t > 0; };
const isDay = (d: string) => /^\d{4}-\d{2}-\d{2}$/.test(d);

/** The items whose lines without a vendor want more (in thousandths) than is free on these dates. */
export function overItems(lines: readonly LineDraft[], stock: readonly StockRow[]): Set<string> {
  const want = new Map<string, number>();
  for (const l of lines) {
    if (!l.serviceItemId || l.vendorName.trim()) continue;
    want.set(l.serviceItemId, (want.get(l.serviceItemId) ?? 0) + (toThousandths(l.quantity) ?? 0));
  }
  const over = new Set<string>();
  for (const [id, q] of want) {
    const row = stock.find((s) => s.serviceItemId === id);
    const free = row && row.ownedQty != null && row.freeQty != null ? toThousandths(String(row.freeQty)) : null;
    if (free !== null && q > free) over.add(id);
  }
  return over;
}

/** Line indexes that repeat an item with the same vendor (compared trimmed, lower case). */
export function repeatedLines(lines: readonly LineDraft[]): Set<number> {
  const seen = new Map<string, number>();
  const out = new Set<number>();
  lines.forEach((l, i) => {
    if (!l.serviceItemId) return;
    const key = `${l.serviceItemId}\n${l.vendorName.trim().toLowerCase()}`;
    if (seen.has(key)) out.add(i); else seen.set(key, i);
  });
  return out;
}

export function timesProblem(d: Pick<RentalDraft, 'outAt' | 'dueBackAt'>): string | null {
  const a = momentOfInput(d.outAt), b = momentOfInput(d.dueBackAt);
  if (!a || !b) return null;
  return Date.parse(b) <= Date.parse(a) ? translate('The due-back time must be after it goes out') : null;
}

export function draftSaveable(d: RentalDraft): boolean {
  const a = momentOfInput(d.outAt), b = momentOfInput(d.dueBackAt);
  const items = d.lines.filter((l) => l.serviceItemId);
  const idOk = d.idProofType === '' ? d.idProofLast4.trim() === '' : /^[A-Za-z0-9]{4}$/.test(d.idProofLast4);
  return !!d.contactId && !!a && !!b && Date.parse(b) > Date.parse(a) && isGrace(d.graceHours) && items.length > 0
    && items.every((l) => above0(l.quantity)) && repeatedLines(d.lines).size === 0
    && d.lines.every((l) => !l.vendorCost.trim() || (!!l.vendorName.trim() && parseRupees(l.vendorCost) !== null))
    && d.charges.every((c) => !!c.serviceItemId && above0(c.quantity) && (!c.amount.trim() || parseRupees(c.amount) !== null))
    && d.plan.every((p) => isDay(p.dueOn) && (parseRupees(p.amount) ?? 0) > 0) && idOk;
}

export function chargeBody(c: ChargeDraft): Record<string, unknown> {
  const b: Record<string, unknown> = { serviceItemId: c.serviceItemId, quantity: c.quantity.trim() };
  if (c.amount.trim()) b.unitPricePaise = parseRupees(c.amount);
  if (c.description.trim()) b.description = c.description.trim();
  return b;
}

export function rentalBody(d: RentalDraft, allowOverbook: boolean): Record<string, unknown> {
  const b: Record<string, unknown> = {
    contactId: d.contactId, rateBasis: d.rateBasis, graceHours: isGrace(d.graceHours) ? Number(d.graceHours) : 0,
    outAt: momentOfInput(d.outAt), dueBackAt: momentOfInput(d.dueBackAt),
    lines: d.lines.filter((l) => l.serviceItemId).map((l) => {
      const line: Record<string, unknown> = { serviceItemId: l.serviceItemId, quantity: l.quantity.trim() };
      if (l.description.trim()) line.description = l.description.trim();
      if (l.vendorName.trim()) {
        line.vendorName = l.vendorName.trim();
        if (l.vendorCost.trim()) line.vendorCostPaise = parseRupees(l.vendorCost);
      }
      return line;
    }),
  };
  if (d.plan.length) b.advancePlan = d.plan.map((p) => ({ dueOn: p.dueOn, amountPaise: parseRupees(p.amount) }));
  if (d.idProofType) { b.idProofType = d.idProofType; b.idProofLast4 = d.idProofLast4.toUpperCase(); }
  for (const k of ['siteAddress', 'notes', 'vehicleNo', 'driverName', 'driverPhone'] as const) if (d[k].trim()) b[k] = d[k].trim();
  if (d.charges.length) b.chargeLines = d.charges.map(chargeBody);
  if (allowOverbook) b.allowOverbook = true;
  return b;
}

/** A refusal that asks to book anyway turns the save button. */
export const asksBookAnyway = (message: string) => /book anyway/i.test(message);

/** The services offered on a line: every one when asked; else the booked ones plus those counted in stock, or those not named as charges. */
export function offeredServices(services: readonly Service[], stock: readonly StockRow[], onBooking: readonly string[], showAll: boolean): Service[] {
  if (showAll) return [...services];
  const counted = stock.some((s) => s.ownedQty != null);
  return services.filter((s) => onBooking.includes(s.id)
    || (counted ? stock.some((r) => r.serviceItemId === s.id && r.ownedQty != null) : !isChargeName(s.name)));
}

// ---- the list ----

/** A scanned or typed tag, cleaned: control characters to spaces, runs of spaces to one, trimmed, at most 60. */
export const cleanTag = (text: string) => text.replace(/[\u0000-\u001f\u007f]/g, ' ').replace(/\s+/g, ' ').trim().slice(0, 60);
const tagKey = (t: string) => t.toUpperCase().replace(/[\s-]/g, '');
/** The one booking whose number is the tag (upper case, without spaces and hyphens), else null. */
export function bookingOfTag<R extends { number: string }>(rows: readonly R[], tag: string): R | null {
  const hits = rows.filter((r) => tagKey(r.number) === tagKey(tag));
  return hits.length === 1 ? hits[0] : null;
}

// ---- the return and the money ----

export interface ReturnDraft { back: string; damaged: string; missing: string }

export const returnProblem = (sent: string, q: ReturnDraft) => returnQtyProblem(sent, q.back, q.damaged, q.missing);
export const anyDamage = (rows: readonly ReturnDraft[]) => rows.some((q) => (toThousandths(q.damaged) ?? 0) > 0 || (toThousandths(q.missing) ?? 0) > 0);

/** The damage recovery typed, in paise; empty is 0; null when not a rupee amount or above the deposit held. */
export function recoveryOf(text: string, heldPaise: number): number | null {
  if (!text.trim()) return 0;
  const p = parseRupees(text);
  return p === null || p > heldPaise ? null : p;
}

export const ADVANCE_STATES: Readonly<Record<string, string>> = {
  PAID: markText('Paid'), OVERDUE: markText('Overdue'), DUE_TODAY: markText('Due today'), PART_PAID: markText('Part paid'), LATER: markText('Later'),
};

/** "dd-mm-yyyy" of a day. */
export const dayDashed = (day: string) => (isDay(day) ? `${day.slice(8, 10)}-${day.slice(5, 7)}-${day.slice(0, 4)}` : day);

// ---- telling the customer ----

/** The WhatsApp texts of a booking: confirmed, and (once out) due back. */
export function customerMessages(r: Pick<Rental, 'customerName' | 'number' | 'lines' | 'outAt' | 'dueBackAt' | 'depositPaise'>, shop: string,
  when: (at: string) => string, money: (paise: number) => string): { confirmed: string; dueBack: string } {
  const who = r.customerName?.trim() || translate('Customer');
  const thanks = translateWith('Thank you — {0}', shop.trim() || translate('our shop'));
  const what = r.lines.map((l) => `${l.name || translate('Item')} × ${l.quantity}`).join(', ');
  const confirmed = [
    translateWith('Namaste {0}, your booking {1} is confirmed: {2}.', who, r.number, what),
    translateWith('Goes out {0}, due back {1}.', when(r.outAt), when(r.dueBackAt)),
    (r.depositPaise ?? 0) > 0 ? translateWith('Deposit received: {0}.', money(r.depositPaise ?? 0)) : null,
    thanks,
  ].filter(Boolean).join(' ');
  const dueBack = [translateWith('Namaste {0}, a reminder: the items of booking {1} are due back on {2}.', who, r.number, when(r.dueBackAt)), thanks].join(' ');
  return { confirmed, dueBack };
}
