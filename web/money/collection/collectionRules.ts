// The collection screen's rules: who owes from the bills kept on this computer, the latest
// receipts, why automatic reminders would not go out, and the texts of rules and reminders.
import { markText, plural, translate, translateWith } from '../../i18n/translate';
import { IST_OFFSET_MS, istDay } from '../../shell/format';

type Row = Record<string, unknown>;

export interface OverdueCustomer {
  id: string; displayName: string; phone: string | null; outstandingPaise: number; daysLate?: number; invoiceCount?: number;
}

const OWING = new Set(['ISSUED', 'PARTIALLY_PAID', 'OVERDUE']);
const DAY_MS = 86_400_000;
const PLAIN_DAY = /^\d{4}-\d{2}-\d{2}$/;

/** The India business day a due date falls on: a plain day as it is, a moment by India's clock. */
function dueDayOf(due: unknown): string | null {
  if (typeof due !== 'string' || due === '') return null;
  if (PLAIN_DAY.test(due)) return due;
  const ms = Date.parse(due);
  return Number.isFinite(ms) ? istDay(ms) : null;
}

const dayNumber = (day: string) => Math.floor(Date.parse(`${day}T00:00:00Z`) / DAY_MS);

/** A local contact by its local or cloud id. */
export function contactOf(contacts: readonly Row[], id: unknown): Row | null {
  if (typeof id !== 'string' || id === '') return null;
  return contacts.find((c) => c.id === id || c.serverId === id) ?? null;
}

/**
 * Customers with bills past due, from the bills kept on this computer: a bill counts once its due
 * day is over in India, so one due today is not yet late at any hour of today. Largest sum first;
 * undefined until both stores are read.
 */
export function overdueFromLocal(invoices: readonly Row[] | undefined, contacts: readonly Row[] | undefined, now: number = Date.now()): OverdueCustomer[] | undefined {
  if (!invoices || !contacts) return undefined;
  const today = dayNumber(new Date(now + IST_OFFSET_MS).toISOString().slice(0, 10));
  const by = new Map<string, { sum: number; oldest: number; count: number }>();
  for (const inv of invoices) {
    const balance = typeof inv.balanceDuePaise === 'number' ? inv.balanceDuePaise : 0;
    const contactId = typeof inv.contactId === 'string' ? inv.contactId : '';
    const dueDay = dueDayOf(inv.dueDate);
    if (!OWING.has(String(inv.status)) || balance <= 0 || !contactId || !dueDay) continue;
    const due = dayNumber(dueDay);
    if (!(due < today)) continue;
    const seen = by.get(contactId) ?? { sum: 0, oldest: due, count: 0 };
    seen.sum += balance;
    seen.oldest = Math.min(seen.oldest, due);
    seen.count += 1;
    by.set(contactId, seen);
  }
  return [...by.entries()].map(([id, s]) => {
    const c = contactOf(contacts, id);
    const name = typeof c?.displayName === 'string' && c.displayName.trim() ? c.displayName : translate('Customer');
    return { id, displayName: name, phone: typeof c?.phone === 'string' && c.phone ? c.phone : null, outstandingPaise: s.sum, daysLate: today - s.oldest, invoiceCount: s.count };
  }).sort((a, b) => b.outstandingPaise - a.outstandingPaise);
}

/** The newest receipts kept on this computer. */
export function latestPayments(payments: readonly Row[] | undefined, count = 8): Row[] | undefined {
  if (!payments) return undefined;
  const at = (p: Row) => (typeof p.receivedAt === 'string' ? p.receivedAt : '');
  return [...payments].sort((a, b) => (at(a) < at(b) ? 1 : at(a) > at(b) ? -1 : 0)).slice(0, count);
}

// The cloud's receipts name a bank transfer BANK; BANK_TRANSFER is the same way of paying.
const SAME_SOURCE: Readonly<Record<string, string>> = { BANK_TRANSFER: 'BANK' };
const SOURCE_WORDS: Readonly<Record<string, string>> = {
  CASH: markText('Cash'), UPI: markText('UPI'), BANK: markText('Bank transfer'), CHEQUE: markText('Cheque'), CARD: markText('Card'),
};

/** How a receipt came in; a code without a word of its own reads in lower case. */
export function paymentSourceWord(code: unknown): string {
  const given = typeof code === 'string' ? code : '';
  const c = Object.hasOwn(SAME_SOURCE, given) ? SAME_SOURCE[given] : given;
  return Object.hasOwn(SOURCE_WORDS, c) ? translate(SOURCE_WORDS[c]) : c.toLowerCase().replace(/_/g, ' ');
}

/** Who paid: the name written on the receipt, else its party. */
export function payerNameOf(payment: Row, contacts: readonly Row[] | undefined): string {
  const written = typeof payment.payerName === 'string' ? payment.payerName.trim() : '';
  if (written) return written;
  if (typeof payment.contactId !== 'string' || payment.contactId === '') return translate('Walk-in');
  if (!contacts) return '—';
  const c = contactOf(contacts, payment.contactId);
  return typeof c?.displayName === 'string' && c.displayName ? c.displayName : translate('Customer');
}

export interface ReminderControls {
  receivableRemindersEnabled?: boolean; customerReminderConsentRequired?: boolean;
  quietHoursStart?: string | null; quietHoursEnd?: string | null; maxPerContactPerDay?: number | null;
}
export interface ReminderRuleRow { id?: string; offsetKind: string; offsetDays: number; channel: string; isEnabled: boolean }

/** Why no automatic reminder would go out, in English (translated where shown). */
export function reminderBlockers(controls: ReminderControls, consent: { grantedCount?: number } | null | undefined): string[] {
  const out: string[] = [];
  if (!controls.receivableRemindersEnabled) out.push('Automatic reminders are switched off for this business.');
  if (controls.customerReminderConsentRequired && !((consent?.grantedCount ?? 0) > 0)) {
    out.push('No customer has agreed to be contacted yet — and consent is required, so nobody would be messaged even with the switch on.');
  }
  return out;
}
export const BLOCKER_TEXTS = [
  markText('Automatic reminders are switched off for this business.'),
  markText('No customer has agreed to be contacted yet — and consent is required, so nobody would be messaged even with the switch on.'),
];

export function reminderRuleLabel(rule: Pick<ReminderRuleRow, 'offsetKind' | 'offsetDays'>): string {
  if (rule.offsetKind === 'ON_DUE') return translate('On the due date');
  if (rule.offsetKind === 'BEFORE_DUE') return plural('{0} day before due', '{0} days before due', rule.offsetDays);
  return plural('{0} day after due', '{0} days after due', rule.offsetDays);
}

/** The reminder a customer is sent on WhatsApp. */
export function reminderText({ name, amount, shop, invoice, dueDate }: { name: string; amount: string; shop: string; invoice?: string; dueDate?: string }): string {
  const about = `${invoice ? translateWith(' for invoice {0}', invoice) : ''}${dueDate ? translateWith(', due on {0}', dueDate) : ''}`;
  return translateWith('Dear {0}, this is a gentle reminder that {1} is pending{2}. Please pay at your convenience. Thank you — {3}', name, amount, about, shop);
}
