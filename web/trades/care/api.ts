// The care desk's cloud calls, through the endpoint catalogue.
import { tradeCalls as calls } from '../../cloud/endpoints/catalogue';
import type { CarePlan, CarePlanRow, CareSection, Procedure } from './careRules';

const itemsOf = <T>(r: unknown): T[] => ((r as { items?: T[] } | null)?.items ?? []);

export type PlanFilter = 'open' | 'unbilled' | 'closed' | '';

export const careProcedures = async (section: CareSection): Promise<Procedure[]> =>
  ((await calls.getCareSettings<{ procedures?: Procedure[] }>({ section }))?.procedures ?? []);
export async function listPlans(section: CareSection, status: PlanFilter, search: string): Promise<CarePlanRow[]> {
  const q: Record<string, string | number> = { section, page: 1 };
  if (status) q.status = status;
  if (search.trim()) q.search = search.trim();
  return itemsOf<CarePlanRow>(await calls.listCarePlans(q));
}
export const getPlan = (id: string) => calls.getCarePlan<CarePlan>(id);
export const createPlan = (body: Record<string, unknown>, key: string) => calls.createCarePlan<{ id?: string }>(body, { key });
export const planMoreVisits = (id: string, body: Record<string, unknown>) => calls.repeatCarePlan(id, body);
export const recordVisit = (visitId: string, body: Record<string, unknown>) => calls.completeCareVisit(visitId, body);
export const closePlan = (id: string) => calls.closeCarePlan(id);
export const billVisits = async (id: string, visitIds: string[], contactId: string | null, key: string): Promise<string> =>
  (await calls.billCarePlan<{ invoiceId: string }>(id, contactId ? { visitIds, contactId } : { visitIds }, { key })).invoiceId;
