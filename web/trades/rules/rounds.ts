// Delivery rounds: a customer's schedule (a day of the month or weekdays) as a form and back, and
// the messages of a month's delivery bill.
import { markText, translateWith } from '../../i18n/translate';

export const ALL_WEEKDAYS: readonly number[] = [1, 2, 3, 4, 5, 6, 7];

export interface DeliverySchedule { monthDay?: number | null; days?: readonly number[] | null }
export type ScheduleKind = 'monthly' | 'every' | 'weekdays';
export interface ScheduleForm { kind: ScheduleKind; days: number[]; monthDay: string }
export type ScheduleBody = { monthDay: number } | { days: number[]; monthDay: null };

export function scheduleForm(s: DeliverySchedule | null | undefined): ScheduleForm {
  if (typeof s?.monthDay === 'number') return { kind: 'monthly', days: [...ALL_WEEKDAYS], monthDay: String(s.monthDay) };
  const days = [...new Set(s?.days ?? [])].filter((d) => ALL_WEEKDAYS.includes(d)).sort((a, b) => a - b);
  if (days.length === ALL_WEEKDAYS.length) return { kind: 'every', days, monthDay: '' };
  return { kind: 'weekdays', days, monthDay: '' };
}

export function parseMonthDay(text: string | null | undefined): number | null {
  const t = (text ?? '').trim();
  if (!/^\d{1,2}$/.test(t)) return null;
  const n = Number(t);
  return n >= 1 && n <= 31 ? n : null;
}

export function scheduleValid(f: ScheduleForm): boolean {
  if (f.kind === 'monthly') return parseMonthDay(f.monthDay) !== null;
  return f.kind === 'every' || f.days.length > 0;
}

/** What is sent; null for a form that is not valid, so a bad day is never sent as another one. */
export function scheduleBody(f: ScheduleForm): ScheduleBody | null {
  if (!scheduleValid(f)) return null;
  if (f.kind === 'monthly') return { monthDay: parseMonthDay(f.monthDay)! };
  const days = f.kind === 'every' ? [...ALL_WEEKDAYS] : [...new Set(f.days)].sort((a, b) => a - b);
  return { days, monthDay: null };
}

export type TranslateWith = (text: string, ...values: unknown[]) => string;

const BILL_READY = markText('Namaste {0}, your delivery bill for {1} is ready: {2} (bill {3}).');
const PAY_HERE = markText('Pay here: {0}');
const THANKS = markText('Thank you — {0}');
const PAID = markText('Namaste {0}, we received {1} for your delivery bill for {2} (bill {3}). Nothing is due.');

export function deliveryBillMessage(
  tw: TranslateWith = translateWith,
  m: { customer: string; month: string; total: string; invoiceNo: string; payLink?: string | null; shop: string },
): string {
  return [
    tw(BILL_READY, m.customer, m.month, m.total, m.invoiceNo),
    m.payLink ? tw(PAY_HERE, m.payLink) : null,
    tw(THANKS, m.shop),
  ].filter(Boolean).join(' ');
}

export function deliveryPaidMessage(
  tw: TranslateWith = translateWith,
  m: { customer: string; paid: string; month: string; invoiceNo: string; shop: string },
): string {
  return `${tw(PAID, m.customer, m.paid, m.month, m.invoiceNo)} ${tw(THANKS, m.shop)}`;
}
