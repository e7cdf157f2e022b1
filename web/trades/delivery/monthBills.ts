// The rules of the round's month end as the tabs show them: the month billed by default, the bill
// date sent, which drafts need the clerk's yes, the WhatsApp messages of a bill, the name of the
// collection CSV, when a price change may be saved and the lines of a household's wallet card.
// Every sum is the cloud's; these only choose and word.
import { markText, translate, translateWith } from '../../i18n/translate';
import { withPoweredBy, whatsAppLink, whatsAppNumber } from '../../messaging/shareTexts';

export type BillState = 'none' | 'billing' | 'draft' | 'issued';

export interface MonthBillLine { productId: string; productName: string; quantity: string; unit: string; days: number; ratePaise: number | null }
export interface MonthBillRow {
  contactId: string; customerName: string | null; customerPhone: string | null; lines: MonthBillLine[]; walletPaise: number;
  bill: { state: BillState; invoiceId: string | null; invoiceNumber: string | null; totalPaise: number | null; balanceDuePaise: number | null };
  overLimit?: { blocked: boolean; afterBillPaise: number; limitPaise: number };
  payLink?: string;
}
export interface MonthBills { billDate: string; billableProblem?: string; counts: { toBill: number }; items: MonthBillRow[] }

export interface DeliveryWallet {
  walletPaise: number; monthSoFarPaise: number | null; monthSoFarNote?: string | null; leftPaise: number | null; shortPaise: number | null;
}

export const BILL_STATES: Record<BillState, { text: string; tone: string }> = {
  none: { text: markText('No bill yet'), tone: 'neutral' },
  billing: { text: markText('Being made'), tone: 'warning' },
  draft: { text: markText('Bill to issue'), tone: 'warning' },
  issued: { text: markText('Issued'), tone: 'success' },
};

/** "YYYY-MM" of the month before the one the India day falls in. */
export function previousMonth(today: string): string {
  const y = Number(today.slice(0, 4)), m = Number(today.slice(5, 7));
  return m === 1 ? `${y - 1}-12` : `${y}-${String(m - 1).padStart(2, '0')}`;
}

/** The bill date to send: only a day the clerk chose that is not the default. */
export function billDateToSend(chosen: string, billDate: string): string | undefined {
  return chosen && chosen !== billDate ? chosen : undefined;
}

export const drafts = (rows: readonly MonthBillRow[]) => rows.filter((r) => r.bill.state === 'draft');

/** Drafts past the credit limit that the shop lets through: the clerk is asked about these only. */
export const overLimitToAsk = (rows: readonly MonthBillRow[]) => drafts(rows).filter((r) => r.overLimit && !r.overLimit.blocked).length;

/** Some issued bill still owes and its household has an advance held. */
export const advancesToApply = (rows: readonly MonthBillRow[]) =>
  rows.some((r) => r.bill.state === 'issued' && (r.bill.balanceDuePaise ?? 0) > 0 && r.walletPaise > 0);

export interface WhatsAppMessage { label: string; text: string; href: string }

/** The WhatsApp buttons of an issued bill, with their messages; none for a bill not issued. */
export function monthBillMessages(row: MonthBillRow, month: string, shopName: string, money: (p: number) => string): WhatsAppMessage[] {
  const b = row.bill;
  if (b.state !== 'issued') return [];
  const name = row.customerName?.trim() || translate('Customer');
  const number = b.invoiceNumber ?? '';
  const thanks = translateWith('Thank you — {0}', shopName);
  const pay = row.payLink ? [translateWith('Pay here: {0}', row.payLink)] : [];
  const make = (label: string, parts: string[]): WhatsAppMessage => {
    const text = withPoweredBy(parts.join(' '));
    return { label: translate(label), text, href: whatsAppLink(row.customerPhone, text) };
  };
  if ((b.balanceDuePaise ?? 0) > 0) {
    return [
      make(markText('Bill ready on WhatsApp'), [translateWith('Namaste {0}, your delivery bill for {1} is ready: {2} (bill {3}).', name, month, money(b.totalPaise ?? 0), number), ...pay, thanks]),
      make(markText('Remind on WhatsApp'), [translateWith('Namaste {0}, your delivery bill for {1} is {2} (bill {3}).', name, month, money(b.balanceDuePaise ?? 0), number), ...pay, thanks]),
    ];
  }
  return [make(markText('Paid, thank you on WhatsApp'), [translateWith('Namaste {0}, we received {1} for your delivery bill for {2} (bill {3}). Nothing is due.', name, money(b.totalPaise ?? 0), month, number), thanks])];
}

export const canWhatsApp = (phone: string | null | undefined) => whatsAppNumber(phone) !== null;

/** collection-by-route.csv, or with the route's runs of other characters than letters and digits as "_". */
export function collectionCsvName(route: string): string {
  const r = route.trim();
  return `collection-by-route${r ? `-${r.replace(/[^\p{L}\p{M}\p{N}]+/gu, '_')}` : ''}.csv`;
}

/** A typed price: 1 to 9 whole rupees and at most 2 decimals, in paise (0 is a price too); null otherwise. */
export function pricePaise(text: string): number | null {
  const m = /^(\d{1,9})(?:\.(\d{1,2}))?$/.exec(text.trim());
  return m ? Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0')) : null;
}

/** A price change may be saved online with an item, a price that reads and a start not before today. */
export function rateSaveOk(f: { online: boolean; productId: string; ratePaise: number | null; fromDay: string; today: string }): boolean {
  return f.online && f.productId !== '' && f.ratePaise !== null && /^\d{4}-\d{2}-\d{2}$/.test(f.fromDay) && f.fromDay >= f.today;
}

/** The wallet card's lines after "Paid in advance". */
export function walletLines(w: DeliveryWallet, money: (p: number) => string): string[] {
  const out = [w.monthSoFarPaise !== null
    ? translateWith('This month so far (priced like the bill): {0}', money(w.monthSoFarPaise))
    : w.monthSoFarNote ? translate(w.monthSoFarNote) : translate('This month could not be priced yet.')];
  if (w.monthSoFarPaise !== null && w.shortPaise !== null && w.leftPaise !== null) {
    out.push(w.shortPaise > 0 ? translateWith('The wallet is short by {0}', money(w.shortPaise)) : translateWith('Left in the wallet: {0}', money(w.leftPaise)));
  }
  return out;
}

/** A team member as the delivery boy select shows him: name, else phone, else role. */
export const memberLabel = (m: { name?: string | null; phone?: string | null; role?: string | null }) =>
  m.name?.trim() || m.phone?.trim() || m.role || '';

/** "Make 1 bill" / "Make 3 bills" and the like: the one or the many form of a counted text. */
export const counted = (n: number, one: string, many: string) => translateWith(n === 1 ? one : many, n);
