// The issued bills the return form offers: the ones kept here that reached the cloud, then the
// cloud's, matched by number, party or the start of the total in rupees, newest first.
import { mergeRows, syncedOnly } from '../../cloud/filters/listFilters';

export type PickRow = { id: string; invoiceNumber: string | null; party: string; date: string; totalPaise: number };

type BillRow = {
  id?: unknown; serverId?: unknown; _sync?: unknown; status?: unknown; invoiceNumber?: unknown; invoiceDate?: unknown; totalPaise?: unknown;
  buyerSnapshot?: { displayName?: unknown } | null; partyName?: unknown; contactName?: unknown;
};

export const PICK_LIMIT = 50;

function rowOf(r: BillRow): PickRow {
  const party = r.buyerSnapshot?.displayName ?? r.partyName ?? r.contactName ?? '';
  return {
    id: String(r.serverId || r.id || ''), invoiceNumber: typeof r.invoiceNumber === 'string' && r.invoiceNumber ? r.invoiceNumber : null,
    party: String(party ?? ''), date: String(r.invoiceDate ?? '').slice(0, 10), totalPaise: Number(r.totalPaise ?? 0) || 0,
  };
}

/** The rows to show for a typed text; undefined while neither list is known. */
export function invoicePicks(local: readonly BillRow[] | undefined, server: readonly BillRow[] | undefined, text: string): PickRow[] | undefined {
  const issued = (rows: readonly BillRow[] | undefined) => rows?.filter((r) => r.status === 'ISSUED');
  const merged = mergeRows(issued(syncedOnly(local as never)) as never, issued(server) as never) as BillRow[] | undefined;
  if (!merged) return undefined;
  const t = text.trim().toLowerCase();
  const figure = t.replace(/[₹,\s]/g, '');
  const byAmount = /^\d+(\.\d{0,2})?$/.test(figure);
  return merged.map(rowOf).filter((r) => {
    if (!t) return true;
    if ((r.invoiceNumber ?? '').toLowerCase().includes(t) || r.party.toLowerCase().includes(t)) return true;
    return byAmount && (r.totalPaise / 100).toFixed(2).startsWith(figure);
  }).sort((a, b) => (a.date === b.date ? 0 : a.date < b.date ? 1 : -1)).slice(0, PICK_LIMIT);
}
