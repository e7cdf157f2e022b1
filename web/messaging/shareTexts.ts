// The words and texts a shared document goes out with: pay modes, why an automatic message was not
// sent, the WhatsApp and SMS texts, the shop's own message wording and the WhatsApp address.
// Everything here is pure; the cloud reads live in shareFacts.ts.
import { markText, translate } from '../i18n/translate';

export const BRAND_LINE = 'Powered by Quorvel';
export const SMS_MAX = 160;
const VALUE_MAX = 300;
const MESSAGE_MAX = 1000;

const PAY_MODES: Readonly<Record<string, string>> = {
  CASH: markText('Cash'), UPI: markText('UPI'), CARD: markText('Card'), BANK: markText('Bank transfer'),
  CHEQUE: markText('Cheque'), OTHER: markText('Other'),
};

/** The word of a pay mode in the shop's language; an unknown code is shown as it is. */
export function payModeLabel(code: string | null | undefined): string {
  const c = String(code ?? '');
  return Object.prototype.hasOwnProperty.call(PAY_MODES, c) ? translate(PAY_MODES[c]) : c;
}

const REASONS: Readonly<Record<string, string>> = {
  not_sent_for_this_bill: markText('You chose not to send this one'),
  whatsapp_not_connected: markText('WhatsApp is not connected'),
  sms_not_connected: markText('SMS is not connected'),
  email_not_connected: markText('Email is not set up'),
  opted_out: markText('Customer asked not to get messages'),
  no_consent_record: markText('Customer has not agreed to reminders'),
  consent_not_granted: markText('Customer has not agreed to reminders'),
  suppressed: markText('Messages to this customer are stopped'),
  no_phone_on_party: markText('No mobile number on the party'),
  no_email_on_party: markText('No email on the party'),
  party_alerts_off: markText('Alerts are off for this party'),
  paid_in_full: markText('Paid in full — no alert needed'),
  nothing_overdue_now: markText('Nothing is overdue any more'),
  failed_will_retry: markText('Failed — will try again'),
  recovered_after_restart: markText('Sending was interrupted — it will go again'),
  stuck_in_sending_gave_up: markText('Sending was interrupted — send it again'),
  not_confirmed_not_resent: markText('Not confirmed by the provider — not sent again, check the chat before you resend'),
};

/** Why an automatic message did not go; the code is what comes before the first ":". */
export function deliveryReasonText(reason: string | null | undefined): string | null {
  if (reason === null || reason === undefined || reason === '') return null;
  const code = reason.split(':')[0];
  return Object.prototype.hasOwnProperty.call(REASONS, code) ? translate(REASONS[code]) : reason;
}

export const DOC_TITLES: Readonly<Record<string, string>> = {
  INVOICE: markText('Invoice'), ESTIMATE: markText('Quotation'), CREDIT_NOTE: markText('Credit note'),
  SALES_DEBIT_NOTE: markText('Debit note'), DELIVERY_CHALLAN: markText('Delivery challan'), RECEIPT: markText('Receipt'),
  SALES_ORDER: markText('Sales order'), PURCHASE_ORDER: markText('Purchase order'), SUPPLIER_DEBIT_NOTE: markText('Debit note'),
  PURCHASE_BILL: markText('Purchase bill'), JOB_ORDER: markText('Job card'),
};

export type MessageKind = 'invoice' | 'credit_note' | 'quotation' | 'receipt';
export const DOC_MESSAGE_KIND: Readonly<Record<string, MessageKind>> = {
  INVOICE: 'invoice', CREDIT_NOTE: 'credit_note', ESTIMATE: 'quotation', RECEIPT: 'receipt',
};

export const DEFAULT_SHARE_MESSAGES: Readonly<Record<MessageKind, string>> = {
  invoice: markText('Namaste {party}, here is your bill {invoice_no} for ₹{amount} from {shop}. View / download: {link} Thank you!'),
  credit_note: markText('Namaste {party}, here is your credit note {invoice_no} for ₹{amount} from {shop}. View / download: {link} Thank you!'),
  quotation: markText('Namaste {party}, here is your quotation {invoice_no} for ₹{amount} from {shop}. View / download: {link} Thank you!'),
  receipt: markText('Namaste {party}, here is your payment receipt for ₹{amount} from {shop}. View / download: {link} Thank you!'),
};

export const MESSAGE_WORDS = ['party', 'amount', 'invoice_no', 'due_date', 'balance', 'pay_link', 'link', 'shop', 'review_link'] as const;
export type MessageWord = (typeof MESSAGE_WORDS)[number];

export interface ShareLine { name: string; quantity: string | number | null; unit: string | null; isCharge: boolean }

export interface ShareFacts {
  title: string;
  number: string;
  amount: string | null;
  due: string | null;
  lines: ShareLine[];
  payLink: string | null;
  viewLink?: string | null;
  shop: string | null;
  words: { pay: string; due: string; more: string; view: string };
  powered: string;
}

/** The translated words a share text is built with. */
export function shareWords(): ShareFacts['words'] {
  return { pay: translate('Pay'), due: translate('due'), more: translate('more'), view: translate('View') };
}

export function poweredByLine(separator = ' · '): string {
  return `${BRAND_LINE}${separator}Morvanta`;
}

export function withPoweredBy(text: string, separator = ' · '): string {
  return text.includes(BRAND_LINE) ? text : `${text}\n${poweredByLine(separator)}`;
}

// ---- WhatsApp address ---------------------------------------------------------------------------

/** A phone in WhatsApp form ("91" and ten digits, or 11-15 digits as given); null when unusable. */
export function whatsAppNumber(phone: string | null | undefined): string | null {
  let d = String(phone ?? '').replace(/\D/g, '');
  if (d.length === 11 && d.startsWith('0')) d = d.slice(1);
  if (d.length === 10) return `91${d}`;
  return d.length >= 11 && d.length <= 15 ? d : null;
}

/** An unusable phone gives an address without a number (WhatsApp asks for the chat), never a wrong one. */
export function whatsAppLink(phone: string | null | undefined, text: string): string {
  return `https://wa.me/${whatsAppNumber(phone) ?? ''}?text=${encodeURIComponent(text)}`;
}

// ---- texts --------------------------------------------------------------------------------------

function quantityText(q: string | number | null): string {
  const s = q === null || q === undefined ? '' : String(q).trim();
  if (!/^-?\d+\.\d*$/.test(s)) return s;
  return s.replace(/0+$/, '').replace(/\.$/, '');
}

export function itemsSummary(lines: readonly ShareLine[], count: number, moreWord: string): string {
  const items = lines.filter((l) => !l.isCharge && String(l.name ?? '').trim() !== '');
  const shown = items.slice(0, Math.max(0, count)).map((l) =>
    [String(l.name).trim(), quantityText(l.quantity), String(l.unit ?? '').trim()].filter((x) => x !== '').join(' '));
  const left = items.length - shown.length;
  let text = shown.join(', ');
  if (left > 0 && shown.length > 0) text += ` +${left} ${moreWord}`;
  return text;
}

export function docHeadline(facts: Pick<ShareFacts, 'title' | 'number' | 'amount' | 'due' | 'words'>, separator: string): string {
  let head = `${facts.title} ${facts.number}`.trim();
  if (facts.amount) {
    head += `${separator}${facts.amount}`;
    if (facts.due) head += ` (${facts.due} ${facts.words.due})`;
  }
  return head;
}

const isWebLink = (link: string): boolean => /^https?:\/\//i.test(link);

/** One SMS of at most 160 characters: shortened in fixed steps, sent in its last form if none fits. */
export function smsText(facts: ShareFacts): string {
  const head = docHeadline(facts, ', ').replace(/₹ ?/g, 'Rs ');
  const pay = facts.payLink ?? '';
  const view = facts.viewLink ?? '';
  const link = pay && (isWebLink(pay) || !view) ? `Pay: ${pay}` : view ? `View: ${view}` : '';
  const candidate = (withShop: boolean, count: number): string => [
    withShop && facts.shop ? `${facts.shop}: ${head}` : head,
    count > 0 ? itemsSummary(facts.lines, count, facts.words.more) : '',
    link,
  ].filter((l) => l !== '').join('\n');
  const tries = [candidate(true, 2), candidate(true, 1), candidate(true, 0), candidate(false, 0)];
  const text = tries.find((t) => t.length <= SMS_MAX) ?? tries[tries.length - 1];
  const footer = facts.powered.replace(/ · /g, ' - ');
  return text.length + 1 + footer.length <= SMS_MAX ? `${text}\n${footer}` : text;
}

export function whatsappText(facts: ShareFacts, message: string | null | undefined, link?: string | null): string {
  const given = link ?? facts.viewLink ?? '';
  const body = message && message.trim() !== '' ? message
    : [docHeadline(facts, ' · '), given].filter((x) => x !== '').join('\n');
  const items = itemsSummary(facts.lines, 3, facts.words.more);
  const pay = facts.payLink ?? '';
  const payLine = !pay || (!isWebLink(pay) && given) || body.includes(pay) ? '' : `Pay: ${pay}`;
  const footer = body.includes(facts.powered) ? '' : facts.powered;
  return [body, items, payLine, footer].filter((x) => x !== '').join('\n');
}

function cleanValue(value: unknown): string {
  // eslint-disable-next-line no-control-regex
  const s = String(value ?? '').replace(/[\u0000-\u001f\u007f]/g, ' ').replace(/\s+/g, ' ').trim().slice(0, VALUE_MAX);
  return s === '' ? '-' : s;
}

export function fillMessageTemplate(template: string, values: Partial<Record<MessageWord, unknown>>): string {
  const words: readonly string[] = MESSAGE_WORDS;
  const filled = template.replace(/\{([a-z_]+)\}/g, (whole, word: string) =>
    (words.includes(word) ? cleanValue(values[word as MessageWord]) : whole));
  return filled.replace(/\s*(?:View \/ download|View|Pay by UPI|Pay):\s*-(?=\s|$)/g, '').slice(0, MESSAGE_MAX);
}

const WALK_IN = /^walk[\s-]?in(\s+customer)?$/i;

export function shareMessage(kind: MessageKind, facts: { party?: string | null; amount?: string | null; number?: string | null;
  shop?: string | null; link?: string | null }, customBody?: string | null): string {
  const party = String(facts.party ?? '').trim();
  let message = customBody && customBody.trim() !== '' ? customBody : translate(DEFAULT_SHARE_MESSAGES[kind]);
  if (party === '' || WALK_IN.test(party)) message = message.replace(/ ?\{party\}/g, '');
  const link = facts.link ?? '';
  const out = fillMessageTemplate(message, { party, amount: facts.amount, invoice_no: facts.number, shop: facts.shop, link });
  return link && !out.includes(link) ? `${out}\n${link}` : out;
}
