// The lab desk's cloud calls, through the endpoint catalogue.
import { tradeCalls as calls } from '../../cloud/endpoints/catalogue';
import type { LabFilter, LabSample, LabSampleRow, ListedTest } from './labRules';

const itemsOf = <T>(r: unknown): T[] => ((r as { items?: T[] } | null)?.items ?? []);

export const labTests = async (): Promise<ListedTest[]> => ((await calls.getLabSettings<{ tests?: ListedTest[] }>())?.tests ?? []);
export async function listSamples(status: LabFilter, search: string): Promise<LabSampleRow[]> {
  const q: Record<string, string | number> = { page: 1, status };
  if (search.trim()) q.search = search.trim();
  return itemsOf<LabSampleRow>(await calls.listLabOrders(q));
}
export const getSample = (id: string) => calls.getLabOrder<LabSample>(id);
export const createSample = (body: Record<string, unknown>, key: string) => calls.createLabOrder<{ id?: string }>(body, { key });
export const saveResults = (id: string, results: { name: string; result: string; flag: string }[], key: string) =>
  calls.saveLabOrderResults(id, { results }, { key });
export const setStatus = (id: string, status: 'REPORTED' | 'DELIVERED' | 'CANCELLED', reason?: string) =>
  calls.setLabOrderStatus(id, reason ? { status, reason } : { status });
export const billSample = async (id: string, contactId: string | null, key: string): Promise<string> =>
  (await calls.billLabOrder<{ invoiceId: string }>(id, contactId ? { contactId } : {}, { key })).invoiceId;
export const sampleSlip = (id: string, kind: 'sample' | 'report') => calls.downloadLabOrderSlip(id, { kind });
