// The commission desk's cloud calls, and its replies read into the desk's records. Nothing here
// is kept or queued: every change needs the network.
import { tradeCalls } from '../../cloud/endpoints/catalogueTrades';
import type { DateRange } from '../../shell/kit/period';

export type CommissionMode = 'PAID' | 'ADJUSTED';
export type PaymentSource = 'CASH' | 'UPI' | 'BANK';
export type MechanicRate = { id: string; contactId: string; rateBps: number; creditLimitPaise: number | null };
export type CommissionRow = {
  contactId: string; name: string; salesPaise: number; returnsPaise: number; commissionPaise: number; duePaise: number;
  owesPaise: number; creditLimitPaise: number | null; rateBps: number; rank: number | null;
};
export type LeaderRow = { contactId: string; name: string; netSalesPaise: number; commissionPaise: number };
export type CommissionFigures = {
  items: CommissionRow[]; totalCommissionPaise: number; totalDuePaise: number; note: string; leaderboard: LeaderRow[];
};
export type RateBody = { contactId: string; rateBps: number; creditLimitPaise?: number | null };
export type Settlement = { contactId: string; amountPaise: number; mode: CommissionMode; paymentSource?: PaymentSource };

type Raw = Record<string, unknown>;
const obj = (v: unknown): Raw => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Raw) : {});
const list = (v: unknown): Raw[] => (Array.isArray(v) ? v.map(obj) : []);
const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const numOrNull = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const str = (v: unknown): string => (v === undefined || v === null ? '' : String(v));

export async function listMechanicRates(): Promise<MechanicRate[]> {
  return list(obj(await tradeCalls.listAutoMechanicRates()).items).map((r) => ({
    id: str(r.id), contactId: str(r.contactId), rateBps: num(r.rateBps), creditLimitPaise: numOrNull(r.creditLimitPaise),
  }));
}

export const saveMechanicRate = (body: RateBody): Promise<unknown> => tradeCalls.saveAutoMechanicRates(body);
export const deleteMechanicRate = (id: string): Promise<unknown> => tradeCalls.deleteAutoMechanicRate(id);
/** The key is the pay dialog's own, so pressing again after a lost reply pays once. */
export const settleCommission = (body: Settlement, key: string): Promise<unknown> => tradeCalls.settleAutoCommission(body, { key });

export async function getCommission(range: DateRange): Promise<CommissionFigures> {
  const q: Record<string, string> = {};
  if (range.from) q.from = range.from;
  if (range.to) q.to = range.to;
  const r = obj(await tradeCalls.getAutoCommission(q));
  return {
    items: list(r.items).map((i) => ({
      contactId: str(i.contactId), name: str(i.name), salesPaise: num(i.salesPaise), returnsPaise: num(i.returnsPaise),
      commissionPaise: num(i.commissionPaise), duePaise: num(i.duePaise), owesPaise: num(i.owesPaise),
      creditLimitPaise: numOrNull(i.creditLimitPaise), rateBps: num(i.rateBps), rank: numOrNull(i.rank),
    })),
    totalCommissionPaise: num(r.totalCommissionPaise),
    totalDuePaise: num(r.totalDuePaise),
    note: str(r.note),
    leaderboard: list(r.leaderboard).map((l) => ({
      contactId: str(l.contactId), name: str(l.name), netSalesPaise: num(l.netSalesPaise), commissionPaise: num(l.commissionPaise),
    })),
  };
}
