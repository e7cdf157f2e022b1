// The job-work challans' cloud calls, through the endpoint catalogue.
import { tradeCalls as calls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import { saveBlobAs, type SavedFile } from '../../cloud/desktop';
import { challanFileName, itc04FileName, type Direction, type GoodsKind, type Itc04Period } from './jobChallanRules';

export interface ChallanRow {
  id: string; number: string; workerName: string; direction: Direction; process?: string | null; sentOn: string; dueOn?: string | null;
  stillOut: string; status: string; overdue?: boolean; dueSoon?: boolean; daysLeft?: number | null;
}
export interface ChallanPage { items: ChallanRow[]; overdueCount: number; dueSoonCount: number }
export interface ChallanLine {
  id: string; description: string; hsn?: string | null; quantity: string; unit?: string | null; valuePaise?: number | null;
  returned: string; waste: string; sold: string; left: string;
}
export interface ChallanEntry { id: string; returnedOn: string; lineId: string; kind: string; quantity: string; voided: boolean }
export interface JobWorkChallan {
  id: string; number: string; workerName: string; direction: Direction; sentOn: string; process?: string | null; goodsKind: GoodsKind;
  dueOn?: string | null; extendedTo?: string | null; extendReason?: string | null; dueSoon?: boolean; overdue?: boolean; daysLeft?: number | null;
  deemedSupply?: { note: string } | null; workerUnregistered?: boolean; declaredPlace?: boolean; ewayNeeded?: boolean; ewayBillNumber?: string | null;
  status: string; lines: ChallanLine[]; entries: ChallanEntry[];
}
export interface Itc04Row {
  challanNumber: string; challanDate: string; jobWorker: string; jobWorkerGstin?: string | null; description: string; lossOrWaste?: boolean;
  hsn?: string | null; unit?: string | null; quantity: string; entryDate?: string | null; valuePaise?: number | null;
}
export interface Itc04Data {
  rule: string; from: string; to: string; dueBy: string; totals: { sentValuePaise: number; notBackValuePaise: number }; reviewNote?: string | null;
  table4Sent: Itc04Row[]; table5aReceivedBack: Itc04Row[]; table5cSuppliedFromJobWorker: Itc04Row[]; notBackAtPeriodEnd: Itc04Row[];
}

export async function listChallans(openOnly: boolean): Promise<ChallanPage> {
  const reply = await calls.listManufacturingJobwork<Partial<ChallanPage>>(openOnly ? { status: 'OPEN' } : {});
  return { items: itemsOf<ChallanRow>(reply), overdueCount: Number(reply?.overdueCount ?? 0), dueSoonCount: Number(reply?.dueSoonCount ?? 0) };
}
export const getChallan = (id: string) => calls.getManufacturingJobwork<JobWorkChallan>(id);
export const createChallan = (body: Record<string, unknown>, key: string) => calls.createManufacturingJobwork<{ id: string }>(body, { key });
export const addEntry = (id: string, body: { lineId: string; kind: string; quantity: string; returnedOn: string }, key: string) =>
  calls.addManufacturingJobworkEntry(id, body, { key });
export const voidEntry = (id: string, entryId: string, reason: string) => calls.voidManufacturingJobworkEntry(id, entryId, { reason });
export const declarePlace = (id: string, key: string) => calls.addManufacturingJobworkDeclarePlace(id, {}, { key });
export const moveDueDay = (id: string, newDueOn: string, reason: string) => calls.extendManufacturingJobwork(id, { newDueOn, reason });
export const cancelChallan = (id: string, reason: string) => calls.cancelManufacturingJobwork(id, { reason });
export const getItc04 = (fy: string, period: Itc04Period) => calls.getManufacturingJobworkItc04<Itc04Data>({ fy, period });

/** The challan's PDF saved as its number; null when the save dialog was cancelled. */
export async function saveChallanPdf(id: string, number: string): Promise<SavedFile | null> {
  return saveBlobAs(await calls.downloadManufacturingJobworkPdf(id), challanFileName(number));
}
export async function saveItc04Csv(fy: string, period: Itc04Period): Promise<SavedFile | null> {
  return saveBlobAs(await calls.downloadManufacturingJobworkItc04Csv({ fy, period }), itc04FileName(fy, period));
}
