// The payments inbox's rules and words: statuses, suggestion reasons, who paid, what may be done to
// a payment, and the paging of the list past the server's 100 rows.
import { markText, translate, translateWith } from '../../i18n/translate';
import { newIdempotencyKey } from '../../cloud/ids';
import { formatMoney } from '../../shell/format';
import { payModeLabel } from '../../messaging/shareTexts';

export const INBOX_STATUSES = [
  ['UNMATCHED', markText('Unmatched')], ['SUGGESTED', markText('Suggested')], ['PARTIALLY_ALLOCATED', markText('Part allocated')],
  ['MATCHED', markText('Matched')], ['HELD', markText('Held')], ['REFUNDED', markText('Refunded')], ['CANCELLED', markText('Cancelled')],
] as const;
export type InboxStatus = (typeof INBOX_STATUSES)[number][0];
/** The tab that sends no status. */
export const ALL_TAB = 'ALL';
export const INBOX_PAGE = 20;
/** The most rows one page of the server's list holds. */
export const SERVER_PAGE_MAX = 100;

export const MATCH_REASON_TEXTS: Readonly<Record<string, string>> = {
  amount_matches_balance_due: markText('Amount matches the balance due'),
  partial_amount_possible: markText('Could be a part payment'),
  reference_mentions_invoice_number: markText('Reference names this invoice'),
};

export interface MatchSuggestion {
  id: string;
  status: string;
  invoiceId: string;
  invoice?: { invoiceNumber?: string | null; buyerSnapshot?: { displayName?: string | null } | null; balanceDuePaise?: number | null } | null;
  confidenceBps?: number | null;
  reasons?: string[] | null;
}

export interface ReceiptSnapshot {
  receivedAt?: string | null;
  payerName?: string | null;
  amountPaise?: number | null;
  cashPaise?: number | null;
  tdsPaise?: number | null;
  tdsSection?: string | null;
  source?: string | null;
  reference?: string | null;
  allocations?: Array<{ invoiceId?: string | null; invoiceNumber?: string | null; raBillNumber?: string | null; amountPaise?: number | null; balanceDuePaise?: number | null }> | null;
}

export interface PaymentReceipt { id?: string; receiptNumber?: string | null; createdAt?: string | null; documentSnapshot?: ReceiptSnapshot | null }

export interface InboxPayment {
  id: string;
  status: string;
  source?: string | null;
  amountPaise: number;
  unappliedAmountPaise: number;
  contactId?: string | null;
  payerName?: string | null;
  reference?: string | null;
  receivedAt?: string | null;
  allocations?: Array<{ id?: string; amountPaise: number; invoice?: { invoiceNumber?: string | null } | null }> | null;
  refunds?: Array<{ id?: string; recordedAt?: string | null; reason?: string | null; status?: string | null; amountPaise: number }> | null;
  receipts?: PaymentReceipt[] | null;
  suggestions?: MatchSuggestion[] | null;
}

export const isClosed = (p: Pick<InboxPayment, 'status'>): boolean => p.status === 'CANCELLED' || p.status === 'REFUNDED';

/** A receipt typed twice or by mistake: still unmatched, nothing set against bills, nothing handed back. */
export function isCancellableReceipt(p: InboxPayment): boolean {
  return (p.status === 'UNMATCHED' || p.status === 'SUGGESTED') && (p.allocations ?? []).length === 0
    && (p.refunds ?? []).length === 0 && p.unappliedAmountPaise === p.amountPaise;
}

/** Who paid: the payer's name, else the customer's, else the reference, else the pay mode. */
export function payerText(p: InboxPayment, contactName?: string | null): string {
  const pick = [p.payerName, contactName, p.reference].map((v) => (v ?? '').trim()).find((v) => v);
  return pick || payModeLabel(p.source);
}

/** The line under the payer: the date, the pay mode and the reference (unless the reference is the payer text). */
export function payerSubLine(p: InboxPayment, payer: string, day: string): string {
  const parts = [day, payModeLabel(p.source)].filter((v) => v);
  const ref = (p.reference ?? '').trim();
  if (ref && ref !== payer) parts.push(ref);
  return parts.join(' · ');
}

/** The "Applied" cell: how much of the payment is set against bills, of all of it. */
export function appliedText(p: Pick<InboxPayment, 'unappliedAmountPaise' | 'amountPaise'>): string {
  if (p.unappliedAmountPaise <= 0) return translate('Fully applied');
  return translateWith('{0} of {1}', formatMoney(Math.max(0, p.amountPaise - p.unappliedAmountPaise)), formatMoney(p.amountPaise));
}

export const pendingSuggestions = (p: InboxPayment): MatchSuggestion[] => (p.suggestions ?? []).filter((s) => s.status === 'PENDING');

/** What accepting a suggestion allocates: all that is unapplied, but never more than the bill owes. */
export function suggestionAmount(p: Pick<InboxPayment, 'unappliedAmountPaise'>, s: MatchSuggestion): number {
  return Math.max(0, Math.min(p.unappliedAmountPaise, Number(s.invoice?.balanceDuePaise ?? 0)));
}

export function suggestionTitle(s: MatchSuggestion): string {
  const name = (s.invoice?.buyerSnapshot?.displayName ?? '').trim();
  return translateWith('{0}{1} · owes {2}', s.invoice?.invoiceNumber || translate('Invoice'), name ? ` · ${name}` : '',
    formatMoney(Number(s.invoice?.balanceDuePaise ?? 0)));
}

export const confidencePercent = (bps: number | null | undefined): number => Math.round(Number(bps ?? 0) / 100);

export function reasonsText(reasons: readonly string[] | null | undefined): string {
  if (!reasons || reasons.length === 0) return translate('Open invoice for this party');
  return reasons.map((r) => (Object.hasOwn(MATCH_REASON_TEXTS, r) ? translate(MATCH_REASON_TEXTS[r]) : r)).join(' · ');
}

export interface PaymentPage { items: InboxPayment[]; total: number }

/**
 * The first `wanted` payments of a tab: one page when it fits the server's limit, else pages of 100
 * until enough are read or the list ends, cut to the number wanted.
 */
export async function listPaymentsUpTo(
  list: (q: { page: number; limit: number; status?: string }) => Promise<unknown>, wanted: number, status?: string,
): Promise<PaymentPage> {
  const limit = Math.min(wanted, SERVER_PAGE_MAX);
  const items: InboxPayment[] = [];
  let total = 0;
  for (let page = 1; ; page += 1) {
    const reply = (await list(status ? { page, limit, status } : { page, limit })) as { items?: InboxPayment[]; pagination?: { total?: number; totalPages?: number } } | null;
    const rows = Array.isArray(reply?.items) ? reply!.items : [];
    items.push(...rows);
    total = Number(reply?.pagination?.total ?? items.length);
    const pages = Number(reply?.pagination?.totalPages ?? page);
    if (items.length >= wanted || page >= pages || rows.length === 0) break;
  }
  return { items: items.slice(0, wanted), total };
}

/** One key per submission: the same body sent again (a retry) keeps its key; a changed body gets a new one. */
export class SubmissionKeys {
  private body = '';
  private key = '';
  keyFor(body: unknown): string {
    const text = JSON.stringify(body);
    if (text !== this.body || !this.key) { this.body = text; this.key = newIdempotencyKey(); }
    return this.key;
  }
}

/** The TDS line of a receipt: "{0} TDS kept by the payer{1}; {2} set against bills". */
export function tdsLine(s: ReceiptSnapshot): string | null {
  const tds = Number(s.tdsPaise ?? 0);
  if (tds <= 0) return null;
  const section = (s.tdsSection ?? '').trim();
  return translateWith('{0} TDS kept by the payer{1}; {2} set against bills', formatMoney(tds), section ? ` (s. ${section})` : '',
    formatMoney(Number(s.amountPaise ?? 0)));
}

/** The money received on a receipt: the cash figure when it differs, else the amount. */
export const receivedPaise = (s: ReceiptSnapshot): number => Number(s.cashPaise ?? s.amountPaise ?? 0);
