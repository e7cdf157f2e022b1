// The lorry receipt desk's cloud calls, through the endpoint catalogue.
import { tradeCalls as calls } from '../../cloud/endpoints/catalogue';
import type { LorryReceipt } from './lrRules';

export interface LrBranch { id: string; name: string; code: string; address?: string | null; isActive: boolean }
export interface BranchReportRow {
  branchId: string | null; name: string | null; code: string | null; bookedCount: number; bookedPaise: number;
  deliverCount: number; deliverPaise: number; deliveredCount: number; toPayPaise: number;
}
export interface TruckSheet {
  vehicleNo: string; count: number; packages: number; weightKg: string; valuePaise: number; valueUnknown: number;
  lrs: { number: string; ewayBillNo: string | null }[]; stateRuleCheck: string[]; warning: boolean; withoutEway: string[];
}
export interface TruckSheets { trucks: TruckSheet[]; noVehicle: number }
export interface FreightService { serviceItemId: string | null; items: { id: string; name: string; sacCode?: string | null }[] }

const itemsOf = <T>(r: unknown): T[] => ((r as { items?: T[] } | null)?.items ?? []);

export const listConsignmentNotes = async (q: Record<string, string>): Promise<LorryReceipt[]> =>
  itemsOf<LorryReceipt>(await calls.listConsignmentNotes({ limit: 100, ...q }));
export const getConsignmentNote = (id: string) => calls.getConsignmentNote<LorryReceipt>(id);
export const createConsignmentNote = (body: Record<string, unknown>) => calls.createConsignmentNote<LorryReceipt>(body);
export const updateConsignmentNote = (id: string, body: Record<string, unknown>) => calls.updateConsignmentNote<LorryReceipt>(id, body);

/** Texts trimmed, blanks left out. */
export function setConsignmentStatus(id: string, body: Record<string, string | null | undefined>) {
  const out: Record<string, string> = {};
  for (const [k, v] of Object.entries(body)) if (typeof v === 'string' && v.trim()) out[k] = v.trim();
  return calls.setConsignmentNoteStatus(id, out);
}
export const setConsignmentPod = (id: string, body: { photo?: string | null; signature?: string | null }) => calls.addConsignmentNotePod(id, body);
export const linkEwayBill = (id: string, ewayBillNo: string | null) => calls.addConsignmentNoteEway(id, { ewayBillNo });
export const makeFreightBill = async (ids: string[]): Promise<string> =>
  (await calls.createConsignmentNotesFreightBill<{ invoiceId: string }>({ ids })).invoiceId;
export const getFreightService = () => calls.getConsignmentNotesFreightService<FreightService>();
export const setFreightService = (serviceItemId: string | null) => calls.createConsignmentNotesFreightService({ serviceItemId });
export const consignmentPdf = (id: string, size: 'A4' | 'A5', copies: number) =>
  calls.downloadConsignmentNotePdf(id, { size, ...(copies > 1 ? { copies: String(copies) } : {}) });
export const consignmentPages = (id: string, size: 'A4' | 'A5', copies: number) =>
  calls.getConsignmentNotePages<{ pages: { image: string }[] }>(id, { size, copies: String(copies) });
export const consignmentLabels = (id: string) => calls.downloadConsignmentNoteLabels(id, { paper: 'LABEL' });
export const consignmentLink = async (id: string): Promise<string> => (await calls.linkConsignmentNote<{ url: string }>(id)).url;

export const listBranches = async (): Promise<LrBranch[]> => itemsOf<LrBranch>(await calls.listConsignmentNotesBranches());
export const addBranch = (b: { name: string; code: string; address?: string }) => calls.createConsignmentNotesBranch(b);
export const updateBranch = (id: string, isActive: boolean) => calls.updateConsignmentNotesBranch(id, { isActive });
export const branchReport = async (q: { from?: string; to?: string }): Promise<BranchReportRow[]> => {
  const query: Record<string, string> = {};
  if (q.from) query.from = q.from;
  if (q.to) query.to = q.to;
  return itemsOf<BranchReportRow>(await calls.getConsignmentNotesBranchReport(query));
};
export const truckSheets = () => calls.listConsignmentNotesTruckSheets<TruckSheets>();
export const truckSheetPdf = (vehicleNo: string) => calls.downloadConsignmentNotesTruckSheetsPdf({ vehicleNo });
