// The job work register's cloud calls, through the endpoint catalogue.
import { tradeCalls as calls } from '../../cloud/endpoints/catalogue';
import type { JobWork, LedgerRow, MaterialLine } from './rules';

const itemsOf = <T>(r: unknown): T[] => ((r as { items?: T[] } | null)?.items ?? []);

export type RegisterShow = 'OPEN' | 'CLOSED' | '';
export type ExportFormat = 'csv' | 'xlsx' | 'pdf';

export const listJobs = async (status: RegisterShow): Promise<JobWork[]> => itemsOf<JobWork>(await calls.listJobWork({ status }));
export const getJob = (id: string) => calls.getJobWork<JobWork>(id);
export const workerLedger = async (): Promise<LedgerRow[]> => itemsOf<LedgerRow>(await calls.getJobWorkLedger());
export const startJob = (body: Record<string, unknown>, key: string) => calls.createJobWork<JobWork>(body, { key });
export const giveMore = (id: string, body: { lines: MaterialLine[] }, key: string) => calls.issueJobWork<JobWork>(id, body, { key });
export const goodsBack = (id: string, body: Record<string, unknown>) => calls.receiveJobWork<JobWork>(id, body);
export const closeJob = (id: string, note: string | null) => calls.closeJobWork<JobWork>(id, note ? { note } : {});
export const payWorker = (id: string, amountPaise: number, key: string) => calls.payJobWork<JobWork>(id, { amountPaise }, { key });
export const exportRegister = (format: ExportFormat, status: RegisterShow) => calls.downloadJobWorkExport({ format, status });
