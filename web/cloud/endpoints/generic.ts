// The short list of a document collection, read the same way for every kind.
import { allowed, getJson, itemsOf } from './request';

/** Collections that may be listed this way; no other name reaches a path. */
export const GENERIC_COLLECTIONS = [
  'estimates', 'sales-orders', 'delivery-challans', 'credit-notes', 'debit-notes', 'purchase-orders', 'sales-debit-notes', 'payments',
] as const;
export type GenericCollection = (typeof GENERIC_COLLECTIONS)[number];

export interface GenericRow {
  id: string;
  number: string | null;
  date: string | null;
  partyName: string | null;
  amountPaise: number | null;
  status: string | null;
  /** The record's own kind, where a list holds several (a quotation, an estimate, a proforma). */
  kind?: string;
}

type Raw = Record<string, unknown>;

function first(row: Raw, keys: readonly string[]): unknown {
  for (const k of keys) if (row[k] !== undefined && row[k] !== null) return row[k];
  return undefined;
}

const text = (v: unknown): string | null => (v === undefined || v === null ? null : String(v));

export function genericRow(row: Raw): GenericRow {
  const contact = row.contact as Raw | undefined;
  const buyer = row.buyerSnapshot as Raw | undefined;
  const party = first(row, ['vendorName', 'payerName', 'partyName', 'customerName'])
    ?? contact?.displayName ?? buyer?.displayName ?? null;
  const amount = first(row, ['totalPaise', 'amountPaise', 'grandTotalPaise']);
  return {
    id: String(row.id),
    number: text(first(row, ['estimateNumber', 'orderNumber', 'challanNumber', 'creditNoteNumber', 'debitNoteNumber', 'reference', 'number'])),
    date: text(first(row, ['estimateDate', 'orderDate', 'challanDate', 'creditNoteDate', 'debitNoteDate', 'receivedAt', 'date', 'createdAt'])),
    partyName: text(party),
    amountPaise: amount === undefined ? null : Number(amount),
    status: text(row.status ?? row.stage),
    ...(typeof row.kind === 'string' ? { kind: row.kind } : {}),
  };
}

export async function listGenericCollection(collection: string): Promise<{ total: number; rows: GenericRow[] }> {
  const name = allowed(collection, GENERIC_COLLECTIONS);
  const reply = await getJson<unknown>(`/${name}?page=1&limit=20`);
  const r = (reply && typeof reply === 'object' ? reply : {}) as Raw;
  let raw: Raw[] = itemsOf<Raw>(reply);
  if (raw.length === 0 && Array.isArray(r.debitNotes)) raw = r.debitNotes as Raw[];
  if (raw.length === 0 && Array.isArray(r.data)) raw = r.data as Raw[];
  const pagination = r.pagination as Raw | undefined;
  const metaInfo = r.meta as Raw | undefined;
  const total = Number(pagination?.total ?? metaInfo?.total ?? raw.length);
  return { total, rows: raw.map(genericRow) };
}
