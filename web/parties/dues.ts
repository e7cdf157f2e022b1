// What a party owes, in the order money received settles it (the opening balance, then the
// oldest bill first), and the spreading of an amount over those dues. All amounts are paise.
import { dateText, formatMoney, rupeesText, toPaise } from '../shell/format';
import { translate, translateWith } from '../i18n/translate';

export const OPENING_BALANCE_KEY = 'opening-balance';

export interface OpeningBalanceStatus {
  contactId: string;
  openingBalancePaise: number;
  outstandingPaise: number;
  asOf?: string | null;
}

export interface DueBill {
  id: string;
  invoiceNumber: string | null;
  invoiceDate: string;
  totalPaise: number;
  balanceDuePaise: number;
  contactId?: string | null;
}

export interface PartyDue {
  key: string;
  invoiceId: string | null;
  label: string;
  sub: string;
  totalPaise: number;
  duePaise: number;
}

export type TypedAllocations = Map<string, string>;

export interface PaymentAllocation {
  invoiceId: string;
  amountPaise: number;
}

export interface AllocateReply {
  allocations?: ReadonlyArray<{ invoice: { invoiceNumber: string | null; balanceDuePaise: number } }> | null;
  openingBalanceAppliedPaise?: number | null;
  unappliedAmountPaise?: number | null;
}

export interface BankAccount {
  id: string;
  name: string;
  type: 'CASH' | 'BANK' | 'CREDIT_CARD' | 'WALLET';
  isActive: boolean;
  balancePaise?: number;
  createdAt?: string | null;
}

/** The accounts of a `listBankAccounts` reply ({accounts, totals}); a plain list or {items} is read too. */
export function bankAccountsOf(reply: unknown): BankAccount[] {
  const r = reply as { accounts?: unknown; items?: unknown } | null;
  if (Array.isArray(reply)) return reply as BankAccount[];
  if (r && Array.isArray(r.accounts)) return r.accounts as BankAccount[];
  return r && Array.isArray(r.items) ? (r.items as BankAccount[]) : [];
}

export function partyDues(opening: OpeningBalanceStatus | null | undefined, bills: readonly DueBill[]): PartyDue[] {
  const out: PartyDue[] = [];
  if (opening && opening.outstandingPaise > 0) {
    out.push({
      key: OPENING_BALANCE_KEY, invoiceId: null, label: translate('Opening balance'),
      sub: opening.asOf ? translateWith('as of {0}', dateText(opening.asOf)) : '',
      totalPaise: opening.openingBalancePaise, duePaise: opening.outstandingPaise,
    });
  }
  // A stable sort on the date text: bills of one day keep the order they came in.
  const open = bills.filter((b) => b.balanceDuePaise > 0)
    .map((b, i) => ({ b, i }))
    .sort((x, y) => (x.b.invoiceDate < y.b.invoiceDate ? -1 : x.b.invoiceDate > y.b.invoiceDate ? 1 : x.i - y.i));
  for (const { b } of open) {
    out.push({
      key: b.id, invoiceId: b.id, label: b.invoiceNumber ?? translate('— draft —'), sub: dateText(b.invoiceDate),
      totalPaise: b.totalPaise, duePaise: b.balanceDuePaise,
    });
  }
  return out;
}

/** Settles each due in order, in full or with all that is left; what remains becomes an advance. */
export function autoAllocate(dues: readonly PartyDue[], amountPaise: number): TypedAllocations {
  const out: TypedAllocations = new Map();
  let left = amountPaise;
  for (const d of dues) {
    if (left <= 0) break;
    const take = Math.min(left, d.duePaise);
    if (take > 0) {
      out.set(d.key, rupeesText(take));
      left -= take;
    }
  }
  return out;
}

export function allocationsFromInputs(typed: TypedAllocations): { allocations: PaymentAllocation[]; openingBalancePaise: number; invalid: boolean } {
  const allocations: PaymentAllocation[] = [];
  let openingBalancePaise = 0;
  let invalid = false;
  for (const [key, text] of typed) {
    if (!text.trim()) continue;
    const p = toPaise(text);
    if (p === null) { invalid = true; continue; }
    if (p === 0) continue;
    if (key === OPENING_BALANCE_KEY) openingBalancePaise = p;
    else allocations.push({ invoiceId: key, amountPaise: p });
  }
  return { allocations, openingBalancePaise, invalid };
}

export function paymentAppliedText(amountPaise: number, reply: AllocateReply | null | undefined, openingStillDuePaise: number | null | undefined): string {
  const parts: string[] = [];
  if (reply && (reply.openingBalanceAppliedPaise ?? 0) > 0 && openingStillDuePaise != null) {
    parts.push(openingStillDuePaise === 0
      ? translate('the opening balance is now fully paid')
      : translateWith('applied to the opening balance, {0} still due', formatMoney(openingStillDuePaise)));
  }
  for (const a of reply?.allocations ?? []) {
    const name = a.invoice.invoiceNumber ?? translate('this invoice');
    parts.push(a.invoice.balanceDuePaise === 0
      ? translateWith('{0} is now fully paid', name)
      : translateWith('applied to {0}, {1} still due', name, formatMoney(a.invoice.balanceDuePaise)));
  }
  if (!parts.length) return translateWith('Recorded {0}. It is unallocated and waiting in the payments inbox.', formatMoney(amountPaise));
  let text = translateWith('Recorded {0} — {1}.', formatMoney(amountPaise), parts.join('; '));
  const advance = reply?.unappliedAmountPaise ?? 0;
  if (advance > 0) text += ' ' + translateWith('{0} is held as an advance.', formatMoney(advance));
  return text;
}

/** The account created first; a missing date counts as earliest. */
export function oldestAccountId(accounts: readonly BankAccount[]): string {
  let best: BankAccount | null = null;
  for (const a of accounts) if (!best || (a.createdAt ?? '') < (best.createdAt ?? '')) best = a;
  return best?.id ?? '';
}

export function defaultAccountFor(mode: string, accounts: readonly BankAccount[]): string {
  const active = accounts.filter((a) => a.isActive);
  const ofType = (t: BankAccount['type']) => oldestAccountId(active.filter((a) => a.type === t));
  switch (mode) {
    case 'CASH': return ofType('CASH');
    case 'UPI': case 'BANK': return ofType('BANK');
    case 'CARD': return ofType('CREDIT_CARD') || ofType('BANK');
    default: return '';
  }
}

export function accountNotPicked(chosen: string, accounts: readonly BankAccount[]): boolean {
  return !chosen && accounts.some((a) => a.isActive);
}
