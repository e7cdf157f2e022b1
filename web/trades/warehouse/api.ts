// The warehouse desk's cloud calls, through the endpoint catalogue.
import { tradeCalls as calls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import type { BillBasis, LotRow, StorageLot, Summary } from './lotRules';

export type ListTab = 'OPEN' | 'CLOSED' | 'all';

export async function listLots(tab: ListTab, search: string): Promise<LotRow[]> {
  const q: Record<string, string | number> = { page: 1 };
  if (tab !== 'all') q.status = tab;
  if (search.trim()) q.search = search.trim();
  return itemsOf<LotRow>(await calls.listWarehouseLots(q));
}
export const getSummary = () => calls.getWarehouseSummary<Summary>();
export const getLot = (id: string) => calls.getWarehouseLot<StorageLot>(id);
export const createLot = (body: Record<string, unknown>, key: string) => calls.createWarehouseLot<{ id?: string; queued?: boolean }>(body, { key });
export const updateLot = (id: string, body: Record<string, unknown>) => calls.updateWarehouseLot<{ id?: string }>(id, body);
export const addEntry = (id: string, body: Record<string, unknown>, key: string) => calls.addWarehouseLotEntry(id, body, { key });
export const voidEntry = (entryId: string, reason: string) => calls.voidWarehouseEntry(entryId, { reason });
export const billLot = async (id: string, basis: BillBasis, key: string): Promise<string> =>
  (await calls.billWarehouseLot<{ invoiceId: string }>(id, { basis }, { key })).invoiceId;
export const closeLot = (id: string) => calls.closeWarehouseLot(id);
export const statement = (id: string) => calls.downloadWarehouseLotStatement(id);
