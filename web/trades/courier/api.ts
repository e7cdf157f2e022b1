// The courier desk's cloud calls, through the endpoint catalogue.
import { tradeCalls as calls } from '../../cloud/endpoints/catalogue';
import type { Consignment, CourierChart, ParcelFilter, ParcelRow, Quote } from './courierRules';

const itemsOf = <T>(r: unknown): T[] => ((r as { items?: T[] } | null)?.items ?? []);

export const courierChart = async (): Promise<CourierChart> =>
  ({ zones: (await calls.getCourierSettings<{ chart?: CourierChart }>())?.chart?.zones ?? [] });
export const quoteCourier = (ask: { zone: string; weightGrams: number; codPaise: number }) =>
  calls.getCourierQuote<Quote>(ask.codPaise > 0 ? ask : { zone: ask.zone, weightGrams: ask.weightGrams });
export async function listConsignments(status: ParcelFilter, search: string): Promise<ParcelRow[]> {
  const q: Record<string, string | number> = { page: 1, status };
  if (search.trim()) q.search = search.trim();
  return itemsOf<ParcelRow>(await calls.listCourierConsignments(q));
}
export const getConsignment = (id: string) => calls.getCourierConsignment<Consignment>(id);
export const bookConsignment = (body: Record<string, unknown>, key: string) => calls.createCourierConsignment<{ id?: string }>(body, { key });
export const moveConsignment = (id: string, body: Record<string, unknown>) => calls.setCourierConsignmentStatus(id, body);
export const billConsignments = async (ids: string[], key: string): Promise<string> =>
  (await calls.billCourier<{ invoiceId: string }>({ ids }, { key })).invoiceId;
export const consignmentSlip = (id: string) => calls.downloadCourierConsignmentSlip(id);
