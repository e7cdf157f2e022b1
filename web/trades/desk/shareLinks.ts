// Addresses that hand a ready message to WhatsApp, the SMS program or the mail program.

export { whatsAppLink, whatsAppNumber } from '../../messaging/shareTexts';
import { whatsAppNumber } from '../../messaging/shareTexts';

export function smsLink(phone: string | null | undefined, text: string): string | null {
  const n = whatsAppNumber(phone);
  return n ? `sms:+${n}?body=${encodeURIComponent(text)}` : null;
}

/** A mail address with subject and body; the recipient is left empty when it is not a plain address. */
export function mailtoLink(email: string | null | undefined, subject: string, body: string): string {
  const to = String(email ?? '').trim();
  const ok = /^[^\s@,;]+@[^\s@,;]+\.[^\s@,;]+$/.test(to);
  return `mailto:${ok ? to : ''}?subject=${encodeURIComponent(subject)}&body=${encodeURIComponent(body)}`;
}

/** The message with a second line naming the link, only for an https link. */
export function messageWithLink(message: string, link: string | null | undefined, label: string): string {
  const l = String(link ?? '').trim();
  return /^https:\/\//i.test(l) ? `${message}\n${label}: ${l}` : message;
}
