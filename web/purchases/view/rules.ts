// What the purchase bill view works out from the bill the cloud sent: the credit notes under the
// figures, the pay form's checks and body, the correction body and the return-to-supplier label.
import { markText } from '../../i18n/translate';
import { toPaise } from '../../shell/format';
import type { TdsPart } from '../../parties/tds';
import { itcBlockReason, itcStatus } from '../model/itc';
import type { ItcChoice } from '../model/lineForm';
import type { PurchaseBill } from '../model/bill';

type Tr = (text: string) => string;
type TrWith = (text: string, ...values: unknown[]) => string;

export const NOT_IN_2B_NOTE = markText('Not in 2B yet: the credit can be claimed only once the supplier files it and it shows in your GSTR-2B');

const DAY_MS = 86_400_000;
const dayNumber = (day: string): number | null => {
  const m = /^(\d{4})-(\d\d)-(\d\d)/.exec(day);
  return m ? Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3])) / DAY_MS : null;
};

/** The year whose 30 November is the last day to claim a bill's credit: the next year for April to December. */
export function claimByYear(billDate: string): number | null {
  const m = /^(\d{4})-(\d\d)/.exec(billDate);
  if (!m) return null;
  const year = Number(m[1]);
  return Number(m[2]) >= 4 ? year + 1 : year;
}

/** Days left under the 180-day rule (negative once past), or null for an unreadable date. */
export function daysLeftToPay(billDate: string, today: string): number | null {
  const from = dayNumber(billDate);
  const to = dayNumber(today);
  return from === null || to === null ? null : 180 - (to - from);
}

/** The muted lines under the figures; none under reverse charge or while the credit is blocked or nil. */
export function creditNotes(b: PurchaseBill, today: string, translate: Tr, translateWith: TrWith): string[] {
  const status = itcStatus(b);
  if (b.reverseCharge || (status !== 'eligible' && status !== 'no_gstin')) return [];
  const out: string[] = [];
  if (b.in2b === 'NOT_YET') out.push(translate(NOT_IN_2B_NOTE));
  const left = daysLeftToPay(b.billDate, today);
  if (b.payablePaise > 0 && left !== null) {
    out.push(left >= 0
      ? translateWith(markText('Pay the supplier within {0} day(s) or the credit must be added back (180-day rule)'), left)
      : translate(markText('More than 180 days unpaid: ask your CA whether the credit must be added back')));
  }
  const year = claimByYear(b.billDate);
  if (year !== null) out.push(translateWith(markText('Last date to claim this credit: 30 Nov {0}'), year));
  return out;
}

/** The note beside "Input GST", or null when the bill has no credit to speak of. */
export function creditStatusNote(b: PurchaseBill, translate: Tr): string | null {
  const status = itcStatus(b);
  if (status === 'eligible') return translate(markText('eligible, subject to your CA'));
  if (status === 'blocked') return itcBlockReason(b.itcBlockedClause, translate);
  if (status === 'no_gstin') return translate(markText('Not claimable (supplier has no GSTIN)'));
  return null;
}

/** The return-to-supplier label: the number or "(no number)", then the supplier or "No vendor". */
export function billLabel(b: { billNumber?: string | null; vendorName?: string | null }, translate: Tr): string {
  const number = b.billNumber?.trim() || translate(markText('(no number)'));
  const who = b.vendorName?.trim() || translate(markText('No vendor'));
  return `${number} · ${who}`;
}

// ---- paying the supplier ----

export interface PayForm {
  amountText: string;
  mode: string;
  bankAccountId: string;
  reference: string;
  tds: null | 'pending' | TdsPart;
}

/** The amount typed, or null while it cannot be read. */
export const payAmount = (f: Pick<PayForm, 'amountText'>): number | null => toPaise(f.amountText.replace(/,/g, ''));

/** What holds back "Record payment": nothing, or why. */
export function payBlock(f: PayForm, payablePaise: number): 'amount' | 'over' | 'tds' | null {
  const amount = payAmount(f);
  if (amount === null || amount <= 0) return 'amount';
  if (amount > payablePaise) return 'over';
  if (f.tds === 'pending') return 'tds';
  return null;
}

/** The payment body without its key (the key is one per submission, added when sent). */
export function paymentBody(f: PayForm): Record<string, unknown> | null {
  const amountPaise = payAmount(f);
  if (amountPaise === null || amountPaise <= 0) return null;
  const body: Record<string, unknown> = { amountPaise, mode: f.mode };
  if (f.bankAccountId) body.bankAccountId = f.bankAccountId;
  if (f.reference.trim()) body.reference = f.reference.trim();
  if (f.tds && f.tds !== 'pending') Object.assign(body, f.tds);
  return body;
}

/** The pay form's first amount: the route's amount when it is less than what is owed, else all of it. */
export function firstPayPaise(payablePaise: number, asked: unknown): number {
  const n = typeof asked === 'number' ? asked : typeof asked === 'string' ? Number(asked) : NaN;
  return Number.isInteger(n) && n > 0 && n < payablePaise ? n : payablePaise;
}

// ---- correcting the header ----

export interface CorrectionForm {
  vendorName: string;
  billNumber: string;
  dueDate: string;
  itcChoice: ItcChoice;
  itcClause: string;
}

export function correctionFormOf(b: PurchaseBill): CorrectionForm {
  const choice: ItcChoice = b.itcDecision === 'ALLOW' || b.itcDecision === 'BLOCK' ? b.itcDecision : '';
  return {
    vendorName: b.vendorName ?? '',
    billNumber: b.billNumber ?? '',
    dueDate: (b.dueDate ?? '').slice(0, 10),
    itcChoice: choice,
    itcClause: choice === 'BLOCK' && b.itcBlockedClause ? b.itcBlockedClause : 'owner',
  };
}

/** The PATCH body: a blank name is left out, a blank number or date clears it; no credit choice under reverse charge. */
export function correctionBody(f: CorrectionForm, reverseCharge: boolean): Record<string, unknown> {
  const body: Record<string, unknown> = {};
  if (f.vendorName.trim()) body.vendorName = f.vendorName.trim();
  body.billNumber = f.billNumber.trim() || null;
  body.dueDate = f.dueDate || null;
  if (!reverseCharge) {
    body.itcDecision = f.itcChoice || null;
    if (f.itcChoice === 'BLOCK') body.itcClause = f.itcClause || 'owner';
  }
  return body;
}

// ---- the paper ----

export interface BillPaperLine { key: string; name: string; note: string | null; hsn: string | null; qty: string; rate: string; gst: string; taxable: string; amount: string }

/** One paper row per bill line: batch, expiry and a jeweller's weights as its note. */
export function paperLinesOf(b: PurchaseBill, fmt: { money: (p: number) => string; percent: (bps: number) => string; date: (d: string) => string },
  translate: Tr, translateWith: TrWith, jewel: (fields: Record<string, unknown> | null | undefined) => string): BillPaperLine[] {
  const lines = Array.isArray(b.lines) ? b.lines : [];
  return lines.map((l, i) => {
    const note = [
      l.batchNo ? translateWith(markText('Batch {0}'), l.batchNo) : '',
      l.batchExpDate ? translateWith(markText('expires {0}'), fmt.date(l.batchExpDate)) : '',
      jewel(l.tradeFields),
    ].filter(Boolean).join(' · ');
    return {
      key: l.id ?? String(i),
      name: l.description?.trim() || translate(markText('Item')),
      note: note || null,
      hsn: l.hsnCode ?? null,
      qty: [l.quantity, l.unit].filter(Boolean).join(' '),
      rate: fmt.money(l.unitCostPaise),
      gst: fmt.percent(l.gstRateBps),
      taxable: fmt.money(l.subtotalPaise),
      amount: fmt.money(l.totalPaise),
    };
  });
}
