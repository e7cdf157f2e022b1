// Payment reminders: the rules a reminder schedule must keep, and the texts of what the cloud did.
import { translate, translateWith } from '../../i18n/translate';
import { notSentReason as deliveryReasonText, reminderStatus } from '../../shell/kit/delivery';

export const REMINDER_CHANNELS: ReadonlyArray<['whatsapp' | 'sms' | 'email', string]> = [['whatsapp', 'WhatsApp'], ['sms', 'SMS'], ['email', 'Email']];
export const REMINDER_PLACEHOLDERS = ['customerName', 'invoiceNumber', 'amountDue', 'dueDate'] as const;
export const MAX_RULES = 20;
export const MAX_TEMPLATE = 1000;
export const MIN_TEMPLATE = 10;
export type OffsetKind = 'BEFORE_DUE' | 'ON_DUE' | 'AFTER_DUE';
export const OFFSET_KINDS: ReadonlyArray<[OffsetKind, string]> = [['BEFORE_DUE', 'days before due'], ['ON_DUE', 'on the due date'], ['AFTER_DUE', 'days after due']];
export const CONSENT_STATUS_LABELS: Record<string, string> = { unknown: 'Not asked', granted: 'Agreed', opted_out: 'Opted out' };

export interface ReminderRule {
  id?: string;
  isEnabled: boolean;
  offsetKind: OffsetKind;
  offsetDays: number;
  channel: string;
  templateBody: string;
}

export function newRule(): ReminderRule {
  return {
    isEnabled: false, offsetKind: 'BEFORE_DUE', offsetDays: 3, channel: 'email',
    templateBody: translate('Hi {{customerName}}, invoice {{invoiceNumber}} for {{amountDue}} is due on {{dueDate}}.'),
  };
}

/** The first placeholder a message uses that is not one of the four, as written in braces; null when all are allowed. */
export function badPlaceholder(text: string): string | null {
  for (const m of text.matchAll(/\{\{\s*([^{}]*?)\s*\}\}/g)) {
    if (!(REMINDER_PLACEHOLDERS as readonly string[]).includes(m[1])) return m[0];
  }
  return null;
}

export function ruleBlocksSaving(r: ReminderRule): boolean {
  return r.templateBody.trim().length < MIN_TEMPLATE || badPlaceholder(r.templateBody) !== null;
}

/** Typed days kept between 0 and 180; unreadable as 0. */
export function daysFromInput(text: string): number {
  const n = Number.parseInt(text, 10);
  return Number.isFinite(n) ? Math.min(180, Math.max(0, n)) : 0;
}

export function ruleForSaving(r: ReminderRule): Omit<ReminderRule, 'id'> {
  return { isEnabled: r.isEnabled, offsetKind: r.offsetKind, offsetDays: r.offsetKind === 'ON_DUE' ? 0 : r.offsetDays, channel: r.channel, templateBody: r.templateBody };
}

/** Quiet hours can be saved when both times are filled or both are cleared. */
export function quietHoursSavable(from: string, to: string): boolean {
  return !!from === !!to;
}

/** The text of a reminder outcome, in the shop's language. */
export function notSentReason(code: string): string {
  const english = deliveryReasonText(code);
  const spelled = code.replace(/_/g, ' ');
  return english === `Not sent — ${spelled}` ? translateWith('Not sent — {0}', spelled) : translate(english);
}

export const reminderPill = reminderStatus;

export interface RemindAllParty { contactId: string; name: string; balancePaise: number; invoiceCount: number; overduePaise: number;
  remindedToday?: boolean; blockedReason?: string | null; message?: string; waLink?: string | null }

/** What "Send" would send: the ticked parties not reminded today, and the ticked quotations. */
export function remindAllChosen(parties: readonly RemindAllParty[], ticked: ReadonlySet<string>, quotations: readonly { estimateId: string }[], tickedQuotes: ReadonlySet<string>) {
  const contactIds = parties.filter((p) => ticked.has(p.contactId) && !p.remindedToday).map((p) => p.contactId);
  const estimateIds = quotations.filter((q) => tickedQuotes.has(q.estimateId)).map((q) => q.estimateId);
  return { contactIds, estimateIds, count: contactIds.length + estimateIds.length };
}
