// The counter's calls: configuration, staff and PIN checks, labels, held bills, shifts, stores
// and the cash day.
import { del, getJson, p, patchJson, postJson, putJson, query } from './request';

export function getPosConfig(opts: Record<string, string | undefined> = {}): Promise<unknown> {
  return getJson(`/pos/config${query(opts)}`);
}

export function savePosConfig(body: Record<string, unknown>): Promise<unknown> {
  return putJson('/pos/config', body);
}

export function resetPosConfig(opts: Record<string, string | undefined> = {}): Promise<unknown> {
  return del(`/pos/config${query(opts)}`);
}

export function listPosStaff(): Promise<unknown> {
  return getJson('/pos/staff');
}

export function createPosStaff(body: Record<string, unknown>): Promise<unknown> {
  return postJson('/pos/staff', body);
}

export function updatePosStaff(id: string, changes: Record<string, unknown>): Promise<unknown> {
  return patchJson(p`/pos/staff/${id}`, changes);
}

/**
 * The cloud's check of a staff PIN, with its lockout: for a counter action (success means approved,
 * and the cloud records the approval) or for "unlock", the person's own unlock of the counter.
 * The body holds the PIN: it is never logged.
 */
export function checkStaffPin(id: string, pin: string, action: string, askedStaffId?: string | null,
  target?: { targetId: string; amountPaise: number | null } | null): Promise<unknown> {
  return postJson(p`/pos/staff/${id}/verify`, dropEmpty({ pin, action, askedStaffId, targetId: target?.targetId, amountPaise: target?.amountPaise }));
}

/** An approval given on a counter while offline, signed with the manager's PIN, recorded by the cloud (the same id once). */
export function recordCounterApproval(body: { id: string; at: string; action: string; staffId: string; askedStaffId: string | null;
  targetId?: string | null; amountPaise?: number | null; proof?: string }): Promise<unknown> {
  return postJson('/pos/approvals', dropEmpty(body));
}

const dropEmpty = (o: Record<string, unknown>) => Object.fromEntries(Object.entries(o).filter(([, v]) => v !== null && v !== undefined && v !== ''));

export function listPosLabels(): Promise<unknown> {
  return getJson('/pos/labels');
}

export function addPosLabels(body: Record<string, unknown>): Promise<unknown> {
  return postJson('/pos/labels', body);
}

export function markPosLabelsPrinted(body: Record<string, unknown>): Promise<unknown> {
  return patchJson('/pos/labels/printed', body);
}

export function removePosLabel(id: string): Promise<unknown> {
  return del(p`/pos/labels/${id}`);
}

export function listHeldBillsFromPhone(sessionId: string): Promise<unknown> {
  return getJson(`/pos/held-bills${query({ sessionId, limit: 50 })}`);
}

export function recallHeldBill(id: string, body: { sessionId: string; counterStaffId?: string }): Promise<unknown> {
  return postJson(p`/pos/held-bills/${id}/recall`, body);
}

/** The key makes a retry after a lost answer the same opening, not a second shift. */
export function openCounterSession(body: { stationName: string; openingFloatPaise: number; counterStaffId?: string },
  key: string): Promise<{ id: string }> {
  return postJson('/pos-counter-sessions', body, key);
}

export function closeCounterSession(id: string, closingCashPaise: number, counterStaffId?: string): Promise<unknown> {
  return postJson(p`/pos-counter-sessions/${id}/close`, counterStaffId ? { closingCashPaise, counterStaffId } : { closingCashPaise });
}

export function counterShiftReport(id: string): Promise<unknown> {
  return getJson(p`/pos-counter-sessions/${id}/shift-report`);
}

export function listStores(): Promise<unknown> {
  return getJson('/stores');
}

export function getCashDay(): Promise<unknown> {
  return getJson('/cash-day');
}

export function setCashDayOpening(body: Record<string, unknown>): Promise<unknown> {
  return putJson('/cash-day/opening', body);
}
