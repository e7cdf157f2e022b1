// The truck-load desk's cloud calls, through the endpoint catalogue.
import { tradeCalls as calls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import { getProduct } from '../../cloud/endpoints/products';
import type { LoadKind } from './mfgSections';
import type { LoadRow, LoadTotals, TruckLoad } from './loadRules';

export interface TruckRow {
  day: string; truckNo?: string | null; driverName?: string | null;
  loads: { id: string; number: string; customerName: string }[]; totals: LoadTotals;
}
export interface BrokerRow {
  number: string; on: string; customerName: string; basePaise: number | null; bps: number; commissionPaise: number | null; paidOn: string | null;
}
export interface BrokerItem {
  broker: string; brokerContactId: string; commissionPaise: number; duePaise: number; unpricedLoads: number; rows: BrokerRow[];
}
export interface BrokerReply { month: string; totalCommissionPaise: number; totalDuePaise: number; items: BrokerItem[] }

export async function listLoads(kind: LoadKind, hazardous: boolean): Promise<LoadRow[]> {
  const q: Record<string, string> = { kind };
  if (hazardous) q.hazardous = 'true';
  return itemsOf<LoadRow>(await calls.listManufacturingLoads(q));
}
export const getLoad = (id: string) => calls.getManufacturingLoad<TruckLoad>(id);
export const createLoad = (body: Record<string, unknown>, key: string) => calls.createManufacturingLoad<{ id: string }>(body, { key });
export const dispatchLoad = (id: string) => calls.dispatchManufacturingLoad(id, {});
export const cancelLoad = (id: string, reason: string) => calls.cancelManufacturingLoad(id, { reason });
export const truckWise = async (kind: LoadKind, from: string, to: string): Promise<TruckRow[]> =>
  itemsOf<TruckRow>(await calls.listManufacturingLoadsTrucks({ kind, from, to }));
export const brokerMonth = (month: string) => calls.listManufacturingLoadsBrokers<BrokerReply>({ month });
export const markBrokerPaid = (month: string, brokerContactId: string) => calls.markManufacturingLoadsBrokersPaid({ month, brokerContactId });
export const loadPdf = (id: string) => calls.downloadManufacturingLoadPdf(id) as Promise<Blob>;
export const itemUnit = async (id: string): Promise<string> => String((await getProduct(id))?.unit ?? '');
