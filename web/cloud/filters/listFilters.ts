// Lists that must work offline filter the kept rows in memory. Every function is pure: it takes the
// rows a screen read (undefined while they load) and answers the filtered, sorted list (undefined
// while loading, so a screen can tell loading from no match).
//
// Rows are read-only snapshots: the name and date orders and the lower-cased search fields of a
// row list are worked out once per list (kept against the list itself) so that a keystroke over
// 100,000 rows is one pass of plain text tests. Each kind of list has its module beside this one
// (search.ts holds what they share); the screens import them through here.
import { newestFirst, type Text } from './search';

export { searchKey, FAST_ORDER, plainOrderKey, type OrderedName, orderedName, compareNames } from './search';
export {
  type PartyType, type PartyRow, partyHay, partyAsTyped, partyTextFits, typeFits, filterParties, partyTags,
} from './parties';
export {
  type ItemRow, type ItemFilter, PART_SEARCH_MIN, prepareItemsInSlices, filterItems,
} from './items';
export { type CategoryRow, categoryWithChildren, type CategoryNode, categoryTree } from './categories';
export {
  type BillRow, filterInvoices, amountSearchText, searchBills, type OverdueParty, dueTime, overdueParties,
} from './bills';

// ---- payments and sync -------------------------------------------------------------------------

export function recentPayments<R extends { receivedAt?: Text }>(payments: readonly R[] | undefined, n = 8): R[] | undefined {
  if (!payments) return undefined;
  return [...payments].sort((a, b) => newestFirst(a.receivedAt, b.receivedAt)).slice(0, Math.max(0, n));
}

interface SyncedRow { id?: string; serverId?: string | null; _sync?: string | null }

/** Rows the cloud already has. */
export function syncedOnly<R extends SyncedRow>(rows: readonly R[] | undefined): R[] | undefined {
  if (!rows) return undefined;
  return rows.filter((r) => r._sync === 'synced' || Boolean(r.serverId));
}

const rowKey = (r: SyncedRow): string => String(r.serverId || r.id || '');

/** Local rows, each replaced by the server's row of the same record, then the server's rows not kept here. */
export function mergeRows<R extends SyncedRow>(localRows: readonly R[] | undefined, serverRows: readonly R[] | undefined): R[] | undefined {
  if (!localRows) return undefined;
  if (!serverRows) return [...localRows];
  const server = new Map(serverRows.map((r) => [rowKey(r), r]));
  const localKeys = new Set(localRows.map(rowKey));
  return [...localRows.map((r) => server.get(rowKey(r)) ?? r), ...serverRows.filter((r) => !localKeys.has(rowKey(r)))];
}

/** How long a local-first list waits before asking the cloud again, so typing sends one request. */
export const LIST_FETCH_WAIT_MS = 300;

export type ListFetchTiming = 'now' | 'skip' | 'later';

/** When a local-first list asks the cloud: at once the first time; never while merged local rows show; else after the wait. */
export function listFetchTiming(first: boolean, mergeMode: boolean, localCount: number): ListFetchTiming {
  if (first) return 'now';
  if (mergeMode && localCount > 0) return 'skip';
  return 'later';
}
