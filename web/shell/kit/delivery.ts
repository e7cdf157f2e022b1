import { markText } from '../../i18n/translate';

// Texts of message delivery outcomes and queued reminders. The outcome texts are English only;
// the reminder labels are translated where they are shown.
const NOT_SENT: Readonly<Record<string, string>> = {
  channel_not_connected: 'Not sent — WhatsApp/SMS is not connected (Settings → Integrations)',
  email_not_configured: 'Not sent — email is not set up on the server',
  email_failed_will_retry: 'Email failed — will retry',
  whatsapp_failed_will_retry: 'WhatsApp failed — will retry',
  sms_failed_will_retry: 'SMS failed — will retry',
  no_phone_on_contact: 'Skipped — customer has no mobile number',
  no_email_on_contact: 'Skipped — customer has no email',
  no_consent_record: 'Skipped — this customer was never asked for consent',
  opted_out: 'Skipped — this customer opted out',
  consent_not_granted: 'Skipped — this customer has not agreed to reminders',
  suppressed: 'Skipped — reminders to this customer are blocked',
  rate_limited_for_contact_today: 'Skipped — this customer already got the daily limit today',
};

export function notSentReason(code: string): string {
  return Object.prototype.hasOwnProperty.call(NOT_SENT, code) ? NOT_SENT[code] : `Not sent — ${code.replace(/_/g, ' ')}`;
}

export type ReminderTone = 'paid' | 'draft' | 'overdue' | 'partial';
export function reminderStatus(r: { status?: string | null; skipReason?: string | null }): { label: string; tone: ReminderTone } {
  switch (r.status) {
    case 'SENT': return { label: markText('Sent'), tone: 'paid' };
    case 'CANCELLED': return { label: markText('Cancelled'), tone: 'draft' };
    case 'SKIPPED': return { label: markText('Skipped'), tone: 'overdue' };
    default: return r.skipReason ? { label: markText('Not sent'), tone: 'overdue' } : { label: markText('Waiting'), tone: 'partial' };
  }
}
