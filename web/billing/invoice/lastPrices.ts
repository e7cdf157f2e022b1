// The prices a customer last paid for an item: from this computer's bills first, else asked of the
// cloud. The newest one is typed into a freshly picked row, so a regular pays what he paid before,
// unless the bill's price list gives the item a rate: the list's rate then prices the line.
import { invoicePriceHistory } from '../../cloud/endpoints/invoices';
import { itemsOf } from '../../cloud/endpoints/request';
import type { InvoiceFormRow } from './form';
import { setRow } from './form';

export interface LastPrice {
  invoiceNumber: string | null;
  invoiceDate: string;
  quantity: string;
  unit: string | null;
  ratePaise: number;
  priceIncludesTax: boolean;
}

export const LAST_PRICES_MAX = 5;

type BillLine = Record<string, unknown>;
type Bill = Record<string, unknown> & { lines?: unknown };

const str = (v: unknown): string | null => (typeof v === 'string' && v ? v : null);
const paise = (v: unknown): number | null => (typeof v === 'number' && Number.isSafeInteger(v) ? v : null);

function priceOf(l: BillLine): number | null {
  return l.priceIncludesTax === true ? paise(l.inclusivePricePaise) ?? paise(l.unitPricePaise) : paise(l.unitPricePaise);
}

/** This computer's bills of the party (local or cloud ids), newest bill date first, one price per bill. */
export function localLastPrices(bills: readonly Bill[], partyIds: readonly string[], itemIds: readonly string[]): LastPrice[] {
  const mine = bills.filter((b) => !b.deletedAt && b.status !== 'CANCELLED'
    && [b.contactId, b.contactLocalId].some((id) => typeof id === 'string' && partyIds.includes(id)));
  mine.sort((a, b) => String(b.invoiceDate ?? '').localeCompare(String(a.invoiceDate ?? '')));
  const out: LastPrice[] = [];
  for (const b of mine) {
    const lines = Array.isArray(b.lines) ? (b.lines as BillLine[]) : [];
    const line = lines.find((l) => !l.isCharge && [l.productId, l.productLocalId].some((id) => typeof id === 'string' && itemIds.includes(id))
      && priceOf(l) !== null);
    if (!line) continue;
    out.push({ invoiceNumber: str(b.invoiceNumber), invoiceDate: String(b.invoiceDate ?? '').slice(0, 10), quantity: String(line.quantity ?? '1'),
      unit: str(line.unit), ratePaise: priceOf(line)!, priceIncludesTax: line.priceIncludesTax === true });
    if (out.length >= LAST_PRICES_MAX) break;
  }
  return out;
}

function cloudEntry(x: Record<string, unknown>): LastPrice | null {
  const rate = paise(x.ratePaise);
  if (rate === null) return null;
  return { invoiceNumber: str(x.invoiceNumber), invoiceDate: String(x.invoiceDate ?? '').slice(0, 10), quantity: String(x.quantity ?? '1'),
    unit: str(x.unit), ratePaise: rate, priceIncludesTax: x.priceIncludesTax === true };
}

/** The local prices, else (online) the cloud's; a failed ask leaves the local answer. */
export async function lastPrices(bills: readonly Bill[], party: { ids: string[]; cloudId: string }, item: { ids: string[]; cloudId: string },
  online: boolean, ask: (q: Record<string, string>) => Promise<unknown> = invoicePriceHistory): Promise<LastPrice[]> {
  const local = localLastPrices(bills, party.ids, item.ids);
  if (local.length || !online) return local;
  try {
    const reply = await ask({ contactId: party.cloudId, productId: item.cloudId, limit: String(LAST_PRICES_MAX) });
    return itemsOf<Record<string, unknown>>(reply).map(cloudEntry).filter((x): x is LastPrice => x !== null).slice(0, LAST_PRICES_MAX);
  } catch {
    return local;
  }
}

/** A last price typed into the row: its rate, its price mode, and its unit when the item sells in it. */
export function applyLastPrice(row: InvoiceFormRow, e: LastPrice): InvoiceFormRow {
  return setRow(row, lastPricePatch(row, e));
}

export function lastPricePatch(row: InvoiceFormRow, e: LastPrice): Partial<InvoiceFormRow> {
  const p = row.product;
  const patch: Partial<InvoiceFormRow> = { priceOverride: (e.ratePaise / 100).toFixed(2), inclusive: e.priceIncludesTax };
  if (e.unit && p) {
    if (e.unit === p.unit) patch.unit = '';
    else if (p.unitRates?.some((u) => u.unit === e.unit)) patch.unit = e.unit;
  }
  return patch;
}

/** How a row's price is set when the clerk has typed none: by the cloud from the bill's list, by the
 * list's rate typed in (offline, from the lists this computer read), by the newest last price, or not. */
export type RowPriceAim = { kind: 'cloud-list' } | { kind: 'typed-list'; pricePaise: number } | { kind: 'last'; entry: LastPrice } | null;

/**
 * The aim of a row: the list's rate wherever the bill's list gives the item one (undefined while the
 * lists are still being read: wait), else the newest last price (undefined while they are looked up).
 */
export function rowPriceAim(listPricePaise: number | null | undefined, online: boolean, last: readonly LastPrice[] | undefined,
  memory: boolean): RowPriceAim | 'wait' {
  if (listPricePaise === undefined) return 'wait';
  if (listPricePaise !== null) return online ? { kind: 'cloud-list' } : { kind: 'typed-list', pricePaise: listPricePaise };
  if (!memory) return null;
  if (last === undefined) return 'wait';
  return last[0] ? { kind: 'last', entry: last[0] } : null;
}

const priceText = (paise: number) => (paise / 100).toFixed(2);

/** The change an aim makes to a row, or null: a price the clerk typed stays, and a price the editor
 * typed itself is taken back when the list prices the line in the cloud. */
export function aimPatch(row: InvoiceFormRow, aim: RowPriceAim): Partial<InvoiceFormRow> | null {
  const typed = row.priceOverride.trim() !== '' && row.priceOverride !== row.autoPrice?.text;
  if (typed) return null;
  const before = row.autoPrice ?? { text: '', inclusive: row.inclusive, unit: row.unit };
  const back: Partial<InvoiceFormRow> = { priceOverride: '', inclusive: before.inclusive, unit: before.unit, autoPrice: undefined };
  if (aim === null || aim.kind === 'cloud-list') return row.autoPrice ? back : null;
  const patch: Partial<InvoiceFormRow> = aim.kind === 'last' ? lastPricePatch({ ...row, ...back } as InvoiceFormRow, aim.entry)
    : { priceOverride: priceText(aim.pricePaise), inclusive: before.inclusive, unit: before.unit };
  if (patch.priceOverride === row.priceOverride && (patch.inclusive ?? row.inclusive) === row.inclusive && (patch.unit ?? row.unit) === row.unit) return null;
  return { ...back, ...patch, autoPrice: { text: patch.priceOverride!, inclusive: before.inclusive, unit: before.unit } };
}
