// The bill lists' search (numbers, names and amounts) and status filter, and the overdue parties.
import { translate } from '../../i18n/translate';
import { IST_OFFSET_MS, rupeesText } from '../../shell/format';
import type { PartyRow } from './parties';
import {
  activeOf, candidates, each, flags, type LastSearch, lower, newestFirst, perList, type Prepared, rowsAt,
  searchKey, startsAll, type Text,
} from './search';

// ---- bills -------------------------------------------------------------------------------------

export interface BillRow {
  id?: string;
  invoiceNumber?: Text;
  invoiceDate?: Text;
  status?: Text;
  totalPaise?: number | null;
  balanceDuePaise?: number | null;
  contactId?: string | null;
  dueDate?: Text;
}

interface PreparedBills<R> extends Prepared<R> {
  status: string[];
  amount: string[];
  numbered: Uint8Array;
  searched?: LastSearch;
  /** Lower-cased party names per name function, filled as rows are tested. */
  names: WeakMap<object, Array<string | undefined>>;
}

const preparedBills = perList(<R extends BillRow>(rows: readonly R[]): PreparedBills<R> => {
  const sorted = [...rows].sort((a, b) => newestFirst(a.invoiceDate, b.invoiceDate));
  return { rows: sorted, hay: sorted.map((r) => lower(r.invoiceNumber) ?? ''), active: activeOf([]),
    status: sorted.map((r) => r.status ?? ''), amount: sorted.map((r) => (typeof r.totalPaise === 'number' ? rupeesText(r.totalPaise) : '')),
    numbered: flags(sorted, (r) => r.invoiceNumber != null), names: new WeakMap() };
});

export function filterInvoices<R extends BillRow>(rows: readonly R[] | undefined, search?: Text, status?: Text): R[] | undefined {
  if (!rows) return undefined;
  const p = preparedBills(rows) as PreparedBills<R>;
  const key = searchKey(search);
  const same = [status ?? null];
  const from = candidates(p.last, same, [key], startsAll);
  const hits = each(p.rows.length, from, (i) => {
    if (p.status[i] === 'CANCELLED' || (status && p.status[i] !== status)) return false;
    return !key || (p.numbered[i] === 1 && p.hay[i].includes(key));
  });
  p.last = { same, hits, probe: [key] };
  return rowsAt(p.rows, hits);
}

/**
 * A typed amount in any of the ways people write one ("₹1,234.50", "Rs. 1,23,456", "1234", "1234.5")
 * as the plain rupee text it starts ("1234.50" starts with "1234.5"); null when it is not an amount.
 */
export function amountSearchText(search: Text): string | null {
  const bare = String(search ?? '').trim().replace(/^(₹|rs\.?|inr)/i, '').replace(/[₹,\s]/g, '');
  return /^\d+(\.\d{0,2})?$/.test(bare) ? bare : null;
}

// A search that becomes an amount can find bills the one before it could not.
const billNarrows = (before: string[], now: string[]) =>
  now[0].startsWith(before[0]) && (before[1] === '' ? now[1] === '' : now[1] === '' || now[1].startsWith(before[1]));

/**
 * Bills by number, by the party name the caller gives for each, or by the amount typed; newest first.
 * `partyNameOf` answers the same name for the same row: give it once (not a new function every
 * keystroke), and a new one when the names change, so typing on looks only at the bills found so far.
 */
export function searchBills<R extends BillRow>(rows: readonly R[] | undefined, search?: Text,
  partyNameOf?: (row: R) => Text): R[] | undefined {
  if (!rows) return undefined;
  const p = preparedBills(rows) as PreparedBills<R>;
  const key = searchKey(search);
  if (!key) return [...p.rows];
  const amount = amountSearchText(search);
  const same = [partyNameOf ?? null];
  const probe = [key, amount ?? ''];
  const from = candidates(p.searched, same, probe, billNarrows);
  let names = partyNameOf ? p.names.get(partyNameOf) : undefined;
  if (partyNameOf && !names) p.names.set(partyNameOf, names = new Array<string | undefined>(p.rows.length));
  const nameAt = (i: number): string => names![i] ?? (names![i] = lower(partyNameOf!(p.rows[i])) ?? '');
  const hits = each(p.rows.length, from, (i) => {
    return (p.numbered[i] === 1 && p.hay[i].includes(key))
      || (amount !== null && p.amount[i] !== '' && p.amount[i].startsWith(amount))
      || (names !== undefined && nameAt(i).includes(key));
  });
  p.searched = { same, hits, probe };
  return rowsAt(p.rows, hits);
}

// ---- dues --------------------------------------------------------------------------------------

export interface OverdueParty {
  id: string;
  displayName: string;
  phone: string | null;
  outstandingPaise: number;
  daysLate: number;
  invoiceCount: number;
}

const OPEN_STATUSES = new Set(['ISSUED', 'PARTIALLY_PAID', 'OVERDUE']);
const DAY_MS = 86_400_000;

/** A due date as a time: a bare day is that day's start in India time; a full time as written. */
export function dueTime(date: Text): number | null {
  if (!date) return null;
  const ms = /^\d{4}-\d{2}-\d{2}$/.test(date) ? Date.parse(`${date}T00:00:00Z`) - IST_OFFSET_MS : Date.parse(date);
  return Number.isFinite(ms) ? ms : null;
}

/** Parties with bills past their due date, largest outstanding first. */
export function overdueParties(invoices: readonly BillRow[] | undefined, contacts: readonly PartyRow[] | undefined,
  now: number | Date = Date.now()): OverdueParty[] | undefined {
  if (!invoices) return undefined;
  const at = typeof now === 'number' ? now : now.getTime();
  const people = new Map<string, PartyRow>();
  for (const c of contacts ?? []) {
    if (c.serverId) people.set(c.serverId, c);
    if (c.id) people.set(c.id, c);
  }
  const dues = new Map<string, { sum: number; count: number; oldest: number }>();
  for (const b of invoices) {
    const due = dueTime(b.dueDate);
    const balance = b.balanceDuePaise ?? 0;
    if (!OPEN_STATUSES.has(b.status ?? '') || !(balance > 0) || !b.contactId || due === null || due >= at) continue;
    const d = dues.get(b.contactId) ?? { sum: 0, count: 0, oldest: due };
    d.sum += balance;
    d.count += 1;
    d.oldest = Math.min(d.oldest, due);
    dues.set(b.contactId, d);
  }
  return [...dues].map(([id, d]) => {
    const c = people.get(id);
    return {
      id,
      displayName: c?.displayName || translate('Customer'),
      phone: c?.phone || null,
      outstandingPaise: d.sum,
      daysLate: Math.floor((at - d.oldest) / DAY_MS),
      invoiceCount: d.count,
    };
  }).sort((a, b) => b.outstandingPaise - a.outstandingPaise);
}
