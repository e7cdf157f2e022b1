// The membership desk's rules: its sections and tabs, the words under names, validity and
// reminder texts, the plan form's checks and body, percent texts, and week days where the desk
// meets the delivery round. Pure: no React, no requests.
import { markText, translate, translateWith } from '../../i18n/translate';
import { istDay, formatMoney, toPaise } from '../../shell/format';
import { withPoweredBy } from '../../messaging/shareTexts';
import { ENROLMENT_FIELDS } from '../enrolmentFields';
import type { TradeFieldDef } from '../fieldTypes';

export type MemberSection = 'gym' | 'coaching' | 'subscription';
export const MEMBER_SECTIONS: readonly MemberSection[] = ['gym', 'coaching', 'subscription'];
export type TradeFields = Record<string, string> | null;

export interface EnrolmentBill {
  id: string; invoiceNumber: string | null; invoiceDate: string | null; periodFrom: string | null; periodTo: string | null;
  kind: string; totalPaise: number; balanceDuePaise: number; status: string;
}
export interface Enrolment {
  id: string; section: MemberSection; status: string; billingMode: 'pack' | 'recurring' | 'once'; cycle: string | null;
  feePlanId: string; planName: string | null; plan: { seats?: number; reconnectFeePaise?: number | null; durationDays?: number | null } | null;
  customerName: string | null; customerPhone: string | null; reminderPhone: string | null;
  startOn: string; validTill: string | null; nextDueOn: string | null; tradeFields: TradeFields; photo: string | null;
  pausedOn: string | null; pausedUntil: string | null; pauseReason: string | null; cancelReason: string | null;
  pendingPlanId: string | null; pendingPlanName: string | null; pendingFrom: string | null; disconnectedOn: string | null;
  billingNow: boolean; concession: { kind: string; bps: number; paise: number; reason: string | null } | null;
  sessionsTotal?: number | null; sessionsLeft?: number | null; sessions?: { id: string; usedOn: string; note: string | null; voidedAt: string | null }[];
  hasInstalments?: boolean; bills: EnrolmentBill[]; payments: { id: string; receivedAt: string; source: string; amountPaise: number }[];
  daysLeft?: number | null;
}
export interface FeePlan {
  id: string; name: string; section: MemberSection; serviceItemId: string; pricePaise: number; cycle: string; durationDays: number | null;
  billingMode: 'pack' | 'recurring' | 'once'; joiningServiceItemId: string | null; joiningFeePaise: number | null; seats: number;
  sessions: number | null; siblingDiscountBps: number; termFrom: string | null; termTill: string | null; reconnectFeePaise: number | null;
  isActive: boolean; enrolled?: number;
}

/** The desk's sections: those of the shop's among gym, coaching and subscription, in that order. */
export function memberSections(sections: readonly string[] | null | undefined): MemberSection[] {
  return MEMBER_SECTIONS.filter((s) => (sections ?? []).includes(s));
}

export const CYCLES: readonly { value: string; label: string }[] = [
  { value: 'MONTHLY', label: markText('Monthly') }, { value: 'QUARTERLY', label: markText('Every 3 months') },
  { value: 'HALF_YEARLY', label: markText('Every 6 months') }, { value: 'YEARLY', label: markText('Yearly') },
  { value: 'ONE_TIME', label: markText('One time') },
];
export function cycleLabel(cycle: string | null | undefined): string {
  const c = CYCLES.find((x) => x.value === cycle);
  return c ? translate(c.label) : '—';
}
export const SECTION_NAMES: Readonly<Record<MemberSection, string>> = {
  gym: markText('Gym & fitness'), coaching: markText('Coaching & tuition'), subscription: markText('Cable TV & internet'),
};

export interface DeskTab { key: string; label: string }
/** The tabs offered, in order; `words.list` and `words.plans` are the desk's own. */
export function deskTabs(sections: readonly MemberSection[], words: { list: string; plans: string }): DeskTab[] {
  const has = (s: MemberSection) => sections.includes(s);
  const out: DeskTab[] = [
    { key: 'list', label: words.list }, { key: 'plans', label: words.plans },
    { key: 'due', label: markText('Renewals due') }, { key: 'fees', label: markText('Fees due') },
  ];
  if (has('subscription')) out.push({ key: 'collection', label: markText('Collection by area') });
  return out;
}

const SECTION_FIELDS: Readonly<Record<MemberSection, readonly string[]>> = {
  gym: ['memberNo', 'trainerName', 'lockerNo', 'accessCardNo', 'familyMembers'],
  coaching: ['studentName', 'classBatch', 'guardianPhone'],
  subscription: ['accountNo', 'deviceSerial', 'connectionAddress', 'area', 'packageName'],
};
/** The fields a form shows for a section: never the package name, the class or the area (a picker
 *  chooses those), and the others on the plan only when it covers more than one or one is written. */
export function formFields(section: MemberSection, seats: number, values: TradeFields): TradeFieldDef[] {
  const keys = SECTION_FIELDS[section].filter((k) => k !== 'packageName' && k !== 'classBatch' && k !== 'area'
    && (k !== 'familyMembers' || seats > 1 || !!values?.familyMembers));
  return keys.map((k) => ENROLMENT_FIELDS.find((f) => f.key === k)).filter((f): f is TradeFieldDef => !!f);
}
export function fieldsOfSection(section: MemberSection): TradeFieldDef[] {
  return SECTION_FIELDS[section].map((k) => ENROLMENT_FIELDS.find((f) => f.key === k)).filter((f): f is TradeFieldDef => !!f);
}

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');

export function enrolmentLine(fields: TradeFields): string {
  return ['memberNo', 'studentName', 'classBatch', 'accountNo', 'area'].map((k) => text(fields?.[k])).filter(Boolean).join(' · ');
}

export function enrolmentDetailText(fields: TradeFields): string {
  const parts: string[] = [];
  if (text(fields?.memberNo)) parts.push(`${translate('Member no.')} ${text(fields?.memberNo)}`);
  if (text(fields?.studentName)) parts.push(`${translate('Student')}: ${text(fields?.studentName)}`);
  if (text(fields?.classBatch)) parts.push(`${translate('Class / batch')}: ${text(fields?.classBatch)}`);
  if (text(fields?.accountNo)) parts.push(`${translate('Account no.')} ${text(fields?.accountNo)}`);
  return parts.join(' · ');
}

export function validityText(e: Pick<Enrolment, 'validTill' | 'nextDueOn' | 'status' | 'billingMode'>, today = istDay()): string {
  if (e.validTill) return translateWith(e.status === 'EXPIRED' ? 'Ended {0}' : 'Valid till {0}', e.validTill);
  if (e.nextDueOn) {
    const day = e.nextDueOn.slice(0, 10);
    return translateWith(day < today ? 'Bill due since {0}' : 'Next bill {0}', day);
  }
  return e.billingMode === 'once' ? translate('One-time fee') : '—';
}

/** The business's trade name, else its legal name, else "our shop". */
export function shopNameOf(b: Readonly<Record<string, unknown>> | null | undefined): string {
  return text(b?.tradeName) || text(b?.legalName) || translate('our shop');
}

export function renewalReminderText(e: Pick<Enrolment, 'customerName' | 'planName' | 'validTill' | 'nextDueOn' | 'status' | 'tradeFields'>, shop: string): string {
  const name = text(e.customerName) || translate('Customer');
  const plan = text(e.planName);
  let out: string;
  if (e.validTill) {
    out = translateWith(e.status === 'EXPIRED' ? 'Namaste {0}, your {1} ended on {2}. Renew any time to start again.'
      : 'Namaste {0}, your {1} ends on {2}. Please renew to keep it going.', name, plan, e.validTill);
  } else if (e.nextDueOn) {
    out = translateWith('Namaste {0}, your {1} bill is due on {2}.', name, plan, e.nextDueOn.slice(0, 10));
  } else {
    out = translateWith('Namaste {0}, about your {1}.', name, plan);
  }
  const detail = enrolmentDetailText(e.tradeFields);
  if (detail) out += ` ${detail}.`;
  out += ` ${translateWith('Thank you — {0}', shop)}`;
  return withPoweredBy(out);
}

export interface UnpaidBill {
  invoiceId: string; invoiceNumber: string | null; invoiceDate: string | null; customerName: string | null; planName: string | null;
  balanceDuePaise: number; tradeFields: TradeFields; reminderPhone: string | null; customerPhone: string | null; payLink: string | null;
}
export function feeDueReminderText(b: UnpaidBill, shop: string): string {
  const parts = [translateWith('Namaste {0}, {1} is due on bill {2}.', text(b.customerName) || translate('Customer'), formatMoney(b.balanceDuePaise), b.invoiceNumber ?? '')];
  const detail = enrolmentDetailText(b.tradeFields);
  if (detail) parts.push(`${detail}.`);
  if (b.payLink) parts.push(translateWith('Pay here: {0}', b.payLink));
  parts.push(translateWith('Thank you — {0}', shop));
  return withPoweredBy(parts.join(' '));
}

/** 1 to 3 digits with at most 2 decimals, as basis points, at most 10000; null otherwise. */
export function percentToBps(input: string): number | null {
  const t = input.trim();
  const m = /^(\d{1,3})(?:\.(\d{1,2}))?$/.exec(t);
  if (!m) return null;
  const bps = Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0'));
  return bps > 10000 ? null : bps;
}
export function bpsText(bps: number): string {
  if (bps % 100 === 0) return String(bps / 100);
  return (bps / 100).toFixed(2).replace(/0$/, '');
}

// ---- the plan form ------------------------------------------------------------------------------

export interface PlanForm {
  name: string; section: MemberSection; serviceItemId: string; fee: string; cycle: string; days: string;
  joiningServiceItemId: string; joiningFee: string; seats: number; sessions: string; sibling: string;
  termFrom: string; termTill: string; reconnectFee: string; isActive: boolean;
}
export function emptyPlanForm(section: MemberSection): PlanForm {
  return { name: '', section, serviceItemId: '', fee: '', cycle: 'MONTHLY', days: '', joiningServiceItemId: '', joiningFee: '', seats: 1,
    sessions: '', sibling: '', termFrom: '', termTill: '', reconnectFee: '', isActive: true };
}
const rupeesInput = (p: number | null | undefined) => (p === null || p === undefined ? '' : (p / 100).toFixed(2).replace(/\.00$/, ''));
export function planFormOf(p: FeePlan): PlanForm {
  return { name: p.name, section: p.section, serviceItemId: p.serviceItemId, fee: rupeesInput(p.pricePaise), cycle: p.cycle,
    days: p.durationDays ? String(p.durationDays) : '', joiningServiceItemId: p.joiningServiceItemId ?? '', joiningFee: rupeesInput(p.joiningFeePaise),
    seats: p.seats || 1, sessions: p.sessions ? String(p.sessions) : '', sibling: p.siblingDiscountBps ? bpsText(p.siblingDiscountBps) : '',
    termFrom: p.termFrom ?? '', termTill: p.termTill ?? '', reconnectFee: rupeesInput(p.reconnectFeePaise), isActive: p.isActive };
}
const whole = (t: string, lo: number, hi: number) => (/^\d+$/.test(t.trim()) && Number(t) >= lo && Number(t) <= hi ? Number(t) : null);

export interface PlanCheck { ok: boolean; bad: Partial<Record<keyof PlanForm, boolean>>; term: boolean }
export function checkPlan(f: PlanForm): PlanCheck {
  const bad: PlanCheck['bad'] = {};
  if (!f.name.trim()) bad.name = true;
  if (!f.serviceItemId) bad.serviceItemId = true;
  if (toPaise(f.fee) === null) bad.fee = true;
  const term = f.section === 'coaching' && f.cycle === 'ONE_TIME' && !!f.termFrom && !!f.termTill;
  if (f.section === 'coaching' && f.cycle === 'ONE_TIME' && (!!f.termFrom !== !!f.termTill || (term && f.termTill < f.termFrom))) bad.termTill = true;
  if (!term && f.days.trim() && whole(f.days, 1, 3660) === null) bad.days = true;
  if (f.sessions.trim() && (whole(f.sessions, 1, 1000) === null || !(f.days.trim() || f.cycle === 'ONE_TIME'))) bad.sessions = true;
  if (f.section === 'subscription' && f.reconnectFee.trim() && toPaise(f.reconnectFee) === null) bad.reconnectFee = true;
  if (f.section === 'coaching' && f.sibling.trim() && percentToBps(f.sibling) === null) bad.sibling = true;
  if (f.joiningServiceItemId ? toPaise(f.joiningFee) === null : f.joiningFee.trim() !== '') bad.joiningFee = true;
  return { ok: Object.keys(bad).length === 0, bad, term };
}
export function planBody(f: PlanForm): Record<string, unknown> {
  const term = checkPlan(f).term;
  return {
    name: f.name.trim(), section: f.section, serviceItemId: f.serviceItemId, pricePaise: toPaise(f.fee), cycle: f.cycle,
    durationDays: !term && f.days.trim() ? Number(f.days) : null,
    joiningServiceItemId: f.joiningServiceItemId || null, joiningFeePaise: f.joiningServiceItemId ? toPaise(f.joiningFee) : null,
    seats: f.section === 'gym' ? f.seats : 1, sessions: f.section === 'gym' && f.sessions.trim() ? Number(f.sessions) : null,
    siblingDiscountBps: f.section === 'coaching' && f.sibling.trim() ? percentToBps(f.sibling) : 0, isActive: f.isActive,
    termFrom: term ? f.termFrom : null, termTill: term ? f.termTill : null,
    reconnectFeePaise: f.section === 'subscription' && f.reconnectFee.trim() ? toPaise(f.reconnectFee) : null,
  };
}

// ---- the due lists ------------------------------------------------------------------------------

/** Invoice ids in batches of at most 25, in order. */
export function batchesOf<T>(ids: readonly T[], size = 25): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < ids.length; i += size) out.push(ids.slice(i, i + size));
  return out;
}

/** The distinct trimmed areas, sorted. */
export function areasOf(rows: readonly { tradeFields: TradeFields }[]): string[] {
  return [...new Set(rows.map((r) => text(r.tradeFields?.area)).filter(Boolean))].sort((a, b) => a.localeCompare(b));
}

/** The collection sheet's file: "collection-" and the month, and "-" and the area with anything but
 *  letters and digits made "_" when one area is shown. */
export function collectionFileName(month: string, area: string | null): string {
  return `collection-${month}${area ? `-${area.replace(/[^\p{L}\p{N}]+/gu, '_')}` : ''}.csv`;
}

// ---- week days ----------------------------------------------------------------------------------

/** The desk counts week days 0 (Monday) to 6 (Sunday); the delivery round 1 (Monday) to 7 (Sunday). */
export function fromDeliveryWeekday(day: number): number {
  if (!Number.isInteger(day) || day < 1 || day > 7) throw new RangeError(`not a delivery week day: ${day}`);
  return day - 1;
}
export function toDeliveryWeekday(day: number): number {
  if (!Number.isInteger(day) || day < 0 || day > 6) throw new RangeError(`not a desk week day: ${day}`);
  return day + 1;
}
