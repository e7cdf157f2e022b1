// The realty desk's cloud calls, through the endpoint catalogue.
import { tradeCalls as calls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import type { RealtySummary, RealtyUnit, UnitRow, UnitStatus } from './realtyRules';

export type ListTab = UnitStatus | 'all';

export async function listUnits(tab: ListTab, search: string): Promise<UnitRow[]> {
  const q: Record<string, string | number> = {};
  if (tab !== 'all') q.status = tab;
  if (search.trim()) q.search = search.trim();
  return itemsOf<UnitRow>(await calls.listRealtyUnits<{ items: UnitRow[] }>(q));
}
export const getSummary = () => calls.getRealtySummary<RealtySummary>();
export const getUnit = (id: string) => calls.getRealtyUnit<RealtyUnit>(id);
export const createUnit = (body: Record<string, unknown>, key: string) => calls.createRealtyUnit<{ id?: string; queued?: boolean }>(body, { key });
export const updateUnit = (id: string, body: Record<string, unknown>) => calls.updateRealtyUnit<{ id?: string }>(id, body);
export const bookUnit = (id: string, body: Record<string, unknown>, key: string) => calls.bookRealtyUnit(id, body, { key });
export const saveSchedule = (id: string, stages: unknown[]) => calls.saveRealtyUnitSchedule(id, { stages });
export const cancelBooking = (id: string) => calls.cancelRealtyUnitBooking(id, {});
export const saveCompletion = (id: string, on: string, key: string) => calls.addRealtyUnitCompletion(id, { on }, { key });
export const handOver = (id: string, on: string, key: string) => calls.addRealtyUnitPossession(id, { on }, { key });
export const billStage = async (stageId: string, key: string): Promise<string> =>
  (await calls.billRealtyStage<{ invoiceId: string }>(stageId, {}, { key })).invoiceId;
