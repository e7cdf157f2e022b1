// The job desk's cloud calls, through the endpoint catalogue. Jobs work online only.
import { tradeCalls as calls } from '../../cloud/endpoints/catalogue';
import type { JobListItem, JobOrder, JobStage, JobStatus } from './jobRules';

export interface JobListReply {
  items: JobListItem[];
  pagination?: { total: number; page: number; limit: number; totalPages: number };
  openCounts?: Partial<Record<JobStatus, number>>;
}
export interface JobBoard {
  groups: { group: string; label: string; count: number; items: (JobListItem & { stage?: JobStage | null })[] }[];
}
export interface KarigarPayReport { karigars: { karigar: string; orders: number; pieces: number; payPaise: number }[]; orders: number; totalPaise: number }

export async function listJobs(tab: string, search: string): Promise<JobListReply> {
  const q: Record<string, string | number> = { page: 1, limit: 20 };
  if (tab !== 'all') q.status = tab;
  if (search.trim()) q.search = search.trim();
  return (await calls.listJobOrders<JobListReply>(q)) ?? { items: [] };
}
export const getJob = (id: string) => calls.getJobOrder<JobOrder>(id);
export const getBoard = () => calls.getJobOrdersBoard<JobBoard>();
export const getKarigarPay = (from: string, to: string) => calls.getJobOrdersKarigarPay<KarigarPayReport>({ from, to });
export const createJob = (body: Record<string, unknown>, key: string) => calls.createJobOrder<JobOrder>(body, { key });
export const updateJob = (id: string, body: Record<string, unknown>) => calls.updateJobOrder<JobOrder>(id, body);
export const moveJob = (id: string, status: JobStatus, reason?: string) =>
  calls.setJobOrderStatus(id, reason?.trim() ? { status, reason: reason.trim() } : { status });
export const setStage = (id: string, stage: JobStage | null) => calls.stageJobOrder(id, { stage });
export const saveLabour = (id: string, minutes: number) => calls.addJobOrderLabour(id, { minutes });
export const addApproval = (id: string, body: Record<string, unknown>) => calls.addJobOrderApproval(id, body);
export const takeAdvance = (id: string, amountPaise: number, source: string, key: string) =>
  calls.addJobOrderAdvance(id, { amountPaise, source }, { key });
export const applyAdvance = (id: string) => calls.applyJobOrderAdvance(id, {});
export const billJob = async (id: string, estimateServiceItemId: string | null, key: string): Promise<string> =>
  (await calls.convertJobOrderToInvoice<{ invoiceId: string }>(id, estimateServiceItemId ? { estimateServiceItemId } : {}, { key })).invoiceId;
export const jobCardPdf = (id: string) => calls.downloadJobOrderPdf(id) as Promise<Blob>;
export const jobChallanPdf = (id: string) => calls.downloadJobOrderChallan(id) as Promise<Blob>;
export const getMeasurementSets = async (contactId: string) =>
  ((await calls.getCustomerMeasurement<{ items?: { id: string; name: string; values: Record<string, string> }[] }>(contactId))?.items ?? []);
export const saveMeasurementSet = (contactId: string, name: string, values: Record<string, string>) =>
  calls.saveCustomerMeasurement(contactId, { name, values });
export const deleteMeasurementSet = (contactId: string, setId: string) => calls.deleteCustomerMeasurement(contactId, setId);
export const artworkAddress = async (id: string) => (await calls.getJobOrderArtwork<{ url: string }>(id)).url;
export function attachArtwork(id: string, file: File) {
  const form = new FormData();
  form.append('file', file, file.name);
  return calls.saveJobOrderArtwork(id, form);
}
export const removeArtwork = (id: string) => calls.deleteJobOrderArtwork(id);
