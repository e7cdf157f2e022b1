// What the warehouse screens decide without the cloud: the lot and entry forms' checks and bodies,
// the season a new lot starts with, the bill buttons, the void answer and the statement's file name.
// The balances, the interest and the rent are the cloud's figures, shown as they come.
import { markText } from '../../i18n/translate';
import { parsePercent, parseRupees, parseWhole, percentTrimmed, rupeesTrimmed } from '../desk/amounts';

export type GoodsKind = 'CEREALS' | 'PULSES' | 'FRUITS' | 'VEGETABLES' | 'SEEDS' | 'OTHER';
export type EntryKind = 'IN' | 'OUT' | 'LOAN' | 'REPAY';
export type LotStatus = 'OPEN' | 'CLOSED';
export type BillBasis = 'DELIVERED' | 'SEASON_END';

export const GOODS_KINDS: readonly { value: GoodsKind; word: string }[] = [
  { value: 'CEREALS', word: markText('Cereals') }, { value: 'PULSES', word: markText('Pulses') }, { value: 'FRUITS', word: markText('Fruits') },
  { value: 'VEGETABLES', word: markText('Vegetables') }, { value: 'SEEDS', word: markText('Seeds for sowing') }, { value: 'OTHER', word: markText('Other goods') },
];
export const ENTRY_KINDS: readonly { value: EntryKind; word: string }[] = [
  { value: 'IN', word: markText('Bags received') }, { value: 'OUT', word: markText('Bags delivered') },
  { value: 'LOAN', word: markText('Loan given') }, { value: 'REPAY', word: markText('Loan repaid') },
];
export const kindWord = (k: string): string => GOODS_KINDS.find((g) => g.value === k)?.word ?? k;
export const entryWord = (k: string): string => ENTRY_KINDS.find((g) => g.value === k)?.word ?? k;

export interface Rent { paise: number; bags: number }
export interface LotEntry {
  id: string; kind: EntryKind; onDate: string; bags?: number | null; amountPaise?: number | null; interestPaise?: number | null;
  vehicleNo?: string | null; note?: string | null; voidedAt?: string | null; voidReason?: string | null;
}
export interface StorageLot {
  id: string; number: string; status: LotStatus; depositorContactId: string; depositorName: string; commodity: string; goodsKind: GoodsKind;
  season: string; ratePerBagPaise: number; chamber?: string | null; loanPerBagPaise?: number | null; interestBps?: number | null; notes?: string | null;
  bagsIn: number; bagsOut: number; bagsBalance: number; principalPaise: number; interestDuePaise: number; asOn: string;
  rentDelivered: Rent; rentSeasonEnd: Rent; gstReview?: boolean; gstExempt?: boolean; entries: LotEntry[];
}
export interface LotRow {
  id: string; number: string; depositorName: string; commodity: string; chamber?: string | null; bagsBalance: number;
  principalPaise: number; interestDuePaise: number; rentSeasonEnd: Rent;
}
export interface Summary { openLots: number; bagsInside: number; loanPaise: number; interestDuePaise: number; rentUnbilledPaise: number }

/** The season of a lot started on an India-time day: "2026-27" in 2026. */
export function seasonOf(istDay: string): string {
  const y = Number(istDay.slice(0, 4));
  return `${y}-${String((y + 1) % 100).padStart(2, '0')}`;
}

export interface LotDraft {
  depositor: { id: string; name: string } | null; commodity: string; goodsKind: GoodsKind; season: string;
  rate: string; chamber: string; loanPerBag: string; interest: string; notes: string;
}

export const blankLot = (istDay: string): LotDraft => ({
  depositor: null, commodity: '', goodsKind: 'VEGETABLES', season: seasonOf(istDay), rate: '', chamber: '', loanPerBag: '', interest: '', notes: '',
});

export function draftOfLot(l: StorageLot): LotDraft {
  return {
    depositor: { id: l.depositorContactId, name: l.depositorName }, commodity: l.commodity, goodsKind: l.goodsKind, season: l.season,
    rate: rupeesTrimmed(l.ratePerBagPaise), chamber: l.chamber ?? '', loanPerBag: l.loanPerBagPaise != null ? rupeesTrimmed(l.loanPerBagPaise) : '',
    interest: l.interestBps ? percentTrimmed(l.interestBps) : '', notes: l.notes ?? '',
  };
}

const emptyOr = (text: string, parse: (t: string) => number | null): boolean => !text.trim() || parse(text) !== null;

export function lotSaveable(d: LotDraft): boolean {
  return !!d.depositor && !!d.commodity.trim() && !!d.season.trim() && parseRupees(d.rate) !== null
    && emptyOr(d.loanPerBag, parseRupees) && emptyOr(d.interest, parsePercent);
}

export function lotBody(d: LotDraft): Record<string, unknown> {
  const body: Record<string, unknown> = {
    depositorContactId: d.depositor?.id, commodity: d.commodity.trim(), goodsKind: d.goodsKind, season: d.season.trim(),
    ratePerBagPaise: parseRupees(d.rate), interestBps: d.interest.trim() ? parsePercent(d.interest) : 0,
  };
  if (d.chamber.trim()) body.chamber = d.chamber.trim();
  if (d.loanPerBag.trim()) body.loanPerBagPaise = parseRupees(d.loanPerBag);
  if (d.notes.trim()) body.notes = d.notes.trim();
  return body;
}

export interface EntryDraft { kind: EntryKind; onDate: string; bags: string; vehicleNo: string; amount: string; interest: string; note: string }

export const blankEntry = (istDay: string): EntryDraft => ({ kind: 'IN', onDate: istDay, bags: '', vehicleNo: '', amount: '', interest: '', note: '' });

/** After a kept entry: the kind, the date and the vehicle stay for the next one. */
export const nextEntry = (d: EntryDraft): EntryDraft => ({ ...d, bags: '', amount: '', interest: '', note: '' });

const moneyOrZero = (text: string): number | null => (text.trim() ? parseRupees(text) : 0);

export function entrySendable(d: EntryDraft, today: string): boolean {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(d.onDate) || d.onDate > today) return false;
  if (d.kind === 'IN' || d.kind === 'OUT') return parseWhole(d.bags) !== null;
  if (d.kind === 'LOAN') return (parseRupees(d.amount) ?? 0) > 0;
  const amount = moneyOrZero(d.amount); const interest = moneyOrZero(d.interest);
  return amount !== null && interest !== null && amount + interest > 0;
}

/** What is sent for the kind chosen: a field typed under another kind is left out. */
export function entryBody(d: EntryDraft): Record<string, unknown> {
  const body: Record<string, unknown> = { kind: d.kind, onDate: d.onDate };
  if (d.kind === 'IN' || d.kind === 'OUT') body.bags = parseWhole(d.bags);
  else body.amountPaise = moneyOrZero(d.amount);
  if (d.kind === 'REPAY') {
    const interest = moneyOrZero(d.interest);
    if (interest) body.interestPaise = interest;
  }
  if ((d.kind === 'IN' || d.kind === 'OUT') && d.vehicleNo.trim()) body.vehicleNo = d.vehicleNo.trim();
  if (d.note.trim()) body.note = d.note.trim();
  return body;
}

/** Bags whose rent a bill of this basis would cover; a button is offered only from 1 bag. */
export const billBags = (l: Pick<StorageLot, 'rentDelivered' | 'rentSeasonEnd'>, basis: BillBasis): number =>
  (basis === 'DELIVERED' ? l.rentDelivered?.bags : l.rentSeasonEnd?.bags) ?? 0;

/** A void's answer: at least 3 characters after trimming, else nothing is voided. */
export function voidReason(answer: string | null | undefined): string | null {
  const t = (answer ?? '').trim();
  return t.length >= 3 ? t : null;
}

/** The statement's file: the lot number with every other character a hyphen. */
export const statementFileName = (number: string): string => `${number.replace(/[^A-Za-z0-9-]/g, '-')}.pdf`;
