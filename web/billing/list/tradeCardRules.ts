// When each trade card beside a bill shows, and what it reads from the cloud's replies. Pure, so
// the rules are checked without a screen.
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney, isoDateText } from '../../shell/format';
import { rxText } from '../../trades/fieldRules';

export interface CardBill {
  status?: string | null; invoiceNumber?: string | null; balanceDuePaise?: number | null; contactId?: string | null;
  tradeFields?: Record<string, unknown> | null;
  patientName?: string | null; patientAge?: string | null; doctorName?: string | null; doctorRegNo?: string | null;
  couponCode?: string | null; couponDiscountPaise?: number | null; loyaltyPointsRedeemed?: number | null; loyaltyDiscountPaise?: number | null;
}

const obj = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? v as Record<string, unknown> : {});
const text = (v: unknown): string | null => (typeof v === 'string' && v.trim() ? v.trim() : null);
const paise = (v: unknown): number => (typeof v === 'number' && Number.isSafeInteger(v) ? v : 0);
const isDay = (v: unknown): v is string => typeof v === 'string' && /^\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])$/.test(v);

const issuedWithBalance = (b: CardBill) => b.status === 'ISSUED' && paise(b.balanceDuePaise) > 0;

/** The advance notice: an issued bill that still owes, while online. */
export const advanceCardApplies = (b: CardBill, online: boolean): boolean => online && issuedWithBalance(b);

/** Online collection: an issued, numbered bill that still owes, with no cash waiting on this computer; the link needs the cloud. */
export const onlineCollectionApplies = (b: CardBill, online: boolean, cashWaiting: boolean): boolean =>
  online && issuedWithBalance(b) && Boolean(b.invoiceNumber) && !cashWaiting;

/** The plan's count as the trade field holds it; 0 when the bill has no plan. */
export function instalmentCountOf(b: CardBill): number {
  const v = obj(b.tradeFields).instalments;
  const n = typeof v === 'number' ? v : typeof v === 'string' && /^\d{1,2}$/.test(v.trim()) ? Number(v.trim()) : 0;
  return Number.isInteger(n) && n >= 2 && n <= 24 ? n : 0;
}

/** The instalment table: online, issued, with a plan in its trade fields. */
export const instalmentPlanApplies = (b: CardBill, online: boolean): boolean => online && b.status === 'ISSUED' && instalmentCountOf(b) > 0;

/** The ready day the bill's trade fields carry, else null. */
export const readyDayOf = (b: CardBill): string | null => { const d = obj(b.tradeFields).readyOn; return isDay(d) ? d : null; };

/** The ready-for-pickup message: an issued bill with a ready day. */
export const readyCardApplies = (b: CardBill): boolean => b.status === 'ISSUED' && readyDayOf(b) !== null;

/** Eye-test visits belong to an optical shop's bill with a customer. */
export const eyeTestApplies = (trade: string | null | undefined, sections: readonly string[] | null | undefined, b: CardBill): boolean =>
  trade === 'retail' && (sections ?? []).includes('optical') && Boolean(b.contactId);

export interface HeldAdvance { sourceType: 'SALES_ORDER'; sourceId: string; sourceNumber: string; heldPaise: number }

/** The advance a sale order still holds for this bill; anything else (or nothing held) is none. */
export function heldAdvanceOf(reply: unknown): HeldAdvance | null {
  const a = obj(obj(reply).advance);
  const held = paise(a.heldPaise);
  if (a.sourceType !== 'SALES_ORDER' || !text(a.sourceId) || held <= 0) return null;
  return { sourceType: 'SALES_ORDER', sourceId: text(a.sourceId)!, sourceNumber: text(a.sourceNumber) ?? '—', heldPaise: held };
}

export type LinkStatus = 'ACTIVE' | 'PAID' | 'CANCELLED';
export interface PayLink { id: string; url: string; amountPaise: number; status: LinkStatus }

/** A payment link from a link reply or a {link} reply; none when unreadable. */
export function payLinkOf(reply: unknown): PayLink | null {
  const r = obj(reply);
  const l = 'link' in r ? obj(r.link) : r;
  const status = l.status;
  if (!text(l.id) || !text(l.url) || (status !== 'ACTIVE' && status !== 'PAID' && status !== 'CANCELLED')) return null;
  return { id: text(l.id)!, url: text(l.url)!, amountPaise: paise(l.amountPaise), status };
}

export function payLinkMessage(f: { customer: string | null; number: string; amountPaise: number; url: string; shop: string | null }): string {
  return [translateWith('Namaste {0}, {1} is due on bill {2}.', f.customer || translate('Customer'), formatMoney(f.amountPaise), f.number),
    translateWith('Pay here: {0}', f.url), translateWith('Thank you — {0}', f.shop?.trim() || translate('our shop'))].join(' ');
}

export type InstalmentStatus = 'PAID' | 'PART_PAID' | 'DUE' | 'OVERDUE';
export interface Instalment { seq: number; dueOn: string; amountPaise: number; paidPaise: number; status: InstalmentStatus }
const STATUSES: readonly InstalmentStatus[] = ['PAID', 'PART_PAID', 'DUE', 'OVERDUE'];

export const INSTALMENT_WORDS: Readonly<Record<InstalmentStatus, string>> = {
  PAID: markText('Paid'), PART_PAID: markText('Part paid'), DUE: markText('Due'), OVERDUE: markText('Overdue'),
};

export function instalmentsOf(reply: unknown): Instalment[] {
  const items = obj(reply).items;
  if (!Array.isArray(items)) return [];
  return items.map(obj).filter((i) => isDay(i.dueOn) && STATUSES.includes(i.status as InstalmentStatus))
    .map((i) => ({ seq: paise(i.seq), dueOn: i.dueOn as string, amountPaise: paise(i.amountPaise), paidPaise: paise(i.paidPaise), status: i.status as InstalmentStatus }));
}

/** The first instalment not yet paid in full, else none. */
export const nextInstalment = (rows: readonly Instalment[]): Instalment | null => rows.find((r) => r.status !== 'PAID') ?? null;

export function instalmentReminder(f: { customer: string | null; number: string; row: Instalment; count: number; shop: string | null }): string {
  return [translateWith('Namaste {0}, instalment {1} of {2} on bill {3} is {4}, due on {5}.', f.customer || translate('Customer'), f.row.seq, f.count,
    f.number, formatMoney(f.row.amountPaise - f.row.paidPaise), isoDateText(f.row.dueOn)),
  translateWith('Thank you — {0}', f.shop?.trim() || translate('our shop'))].join(' ');
}

/** The extras a bill carries beyond its lines, as label and value; empty when it has none. */
export interface EyeTestVisit { id: string; visitedOn: string; testedBy: string | null; rx: Record<string, unknown>; invoiceId: string | null; invoiceNumber: string | null }

export function eyeTestVisitOf(v: unknown): EyeTestVisit | null {
  const o = obj(v);
  if (!text(o.id) || !isDay(o.visitedOn)) return null;
  return { id: text(o.id)!, visitedOn: o.visitedOn, testedBy: text(o.testedBy), rx: obj(o.rx), invoiceId: text(o.invoiceId), invoiceNumber: text(o.invoiceNumber) };
}

/** "Right eye" and the right eye's text, "Left eye" and the left eye's, each only when set, joined by a middle dot. */
export function eyeTestLine(v: Pick<EyeTestVisit, 'rx'>): string {
  const eyes: Array<[string, string]> = [[markText('Right eye'), rxText(v.rx, 'Right')], [markText('Left eye'), rxText(v.rx, 'Left')]];
  return eyes.filter(([, t]) => t).map(([label, t]) => `${translate(label)} ${t}`).join(' · ');
}

/** At most five of the customer's visits that no bill has taken yet, for linking. */
export const unlinkedVisits = (visits: readonly EyeTestVisit[]): EyeTestVisit[] => visits.filter((v) => !v.invoiceId).slice(0, 5);
