// The staff commission panel's cloud calls and their replies read into its records. Nothing is kept
// or queued: every change needs the cloud.
import { tradeCalls } from '../../cloud/endpoints/catalogueTrades';
import { saveBlobAs, type SavedFile } from '../../cloud/desktop';

export type StaffMember = { id: string; name: string };
export type RuleMode = 'PERCENT' | 'FLAT';
export type CommissionRule = { id: string; staffId?: string; mode: RuleMode; rateBps?: number; flatPaise?: number };
export type CommissionRow = {
  staffId?: string; name: string; lines: number; salesPaise: number; commissionPaise: number; settledPaise: number; duePaise: number;
};
export type CommissionMonth = {
  items: CommissionRow[]; totalCommissionPaise: number; totalDuePaise: number; unknownNames: string[]; note: string;
};
export type ExportFormat = 'csv' | 'xlsx' | 'pdf';
export const exportFileName = (month: string, format: ExportFormat): string => `staff-commission-${month}.${format}`;
export type RuleBody = { staffId?: string; mode: 'PERCENT'; rateBps: number } | { staffId?: string; mode: 'FLAT'; flatPaise: number };

type Raw = Record<string, unknown>;
const obj = (v: unknown): Raw => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Raw) : {});
const list = (v: unknown): Raw[] => (Array.isArray(v) ? v.map(obj) : []);
const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const str = (v: unknown): string => (v === undefined || v === null ? '' : String(v));
const optStr = (v: unknown): string | undefined => (typeof v === 'string' && v !== '' ? v : undefined);

export async function listStaff(): Promise<StaffMember[]> {
  return list(obj(await tradeCalls.getStaff()).items).map((m) => ({ id: str(m.id), name: str(m.name) }));
}

export const addStaff = (name: string): Promise<unknown> => tradeCalls.saveStaff({ name });
export const removeStaff = (id: string): Promise<unknown> => tradeCalls.deleteStaff(id);

export async function listStaffRates(): Promise<CommissionRule[]> {
  return list(obj(await tradeCalls.listStaffRates()).items).map((r) => {
    const mode: RuleMode = r.mode === 'FLAT' ? 'FLAT' : 'PERCENT';
    const rule: CommissionRule = { id: str(r.id), mode, staffId: optStr(r.staffId) };
    if (mode === 'FLAT') rule.flatPaise = num(r.flatPaise); else rule.rateBps = num(r.rateBps);
    return rule;
  });
}

export const saveStaffRate = (body: RuleBody): Promise<unknown> => tradeCalls.saveStaffRates(body);
export const removeStaffRate = (id: string): Promise<unknown> => tradeCalls.deleteStaffRate(id);

export async function getStaffCommission(month: string): Promise<CommissionMonth> {
  const r = obj(await tradeCalls.getStaffCommission(month ? { month } : {}));
  return {
    items: list(r.items).map((i) => ({
      staffId: optStr(i.staffId), name: str(i.name), lines: num(i.lines), salesPaise: num(i.salesPaise),
      commissionPaise: num(i.commissionPaise), settledPaise: num(i.settledPaise), duePaise: num(i.duePaise),
    })),
    totalCommissionPaise: num(r.totalCommissionPaise),
    totalDuePaise: num(r.totalDuePaise),
    unknownNames: Array.isArray(r.unknownNames) ? r.unknownNames.map(str) : [],
    note: str(r.note),
  };
}

/** The month's sheet saved as a file; null when the save dialog was cancelled. */
export async function exportStaffCommission(month: string, format: ExportFormat): Promise<SavedFile | null> {
  const blob = await tradeCalls.downloadStaffCommissionExport({ month, format, view: 'sheet' });
  return saveBlobAs(blob, exportFileName(month, format));
}

/** The key is the pay row's own, so pressing Pay again after a lost reply pays once. */
export const settleStaffCommission = (body: { staffId: string; amountPaise: number }, key: string): Promise<unknown> =>
  tradeCalls.settleStaffCommission(body, { key });
