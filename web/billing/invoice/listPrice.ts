// The rate the bill's price list gives a row's item, worked by the shop's one price rule from the
// lists this computer read: online the cloud then prices the line from the list itself, offline
// the rate is typed into the row. A row in another sale unit sells at that unit's own rate.
import { listForBill, rateOnList, type RulePriceList, type WhoAndWhen } from '../priceRule';
import type { InvoiceFormRow } from './form';

/** The list's rate in paise; null when no list prices the item; undefined while the lists are still being read online. */
export function listPriceOfRow(lists: readonly RulePriceList[] | null, online: boolean, who: WhoAndWhen, row: InvoiceFormRow): number | null | undefined {
  const p = row.product;
  if (!p || row.service) return null;
  if (row.unit && row.unit !== p.unit) return null;
  if (lists === null) return online ? undefined : null;
  const list = listForBill(lists, who);
  if (!list) return null;
  const id = String((p as { serverId?: string | null }).serverId ?? p.id);
  const rate = rateOnList(list, { id, brand: p.brand ?? null, sellingPricePaise: p.sellingPricePaise ?? null }, row.quantity.trim() || '1');
  return rate.source === 'own' ? null : rate.pricePaise;
}
