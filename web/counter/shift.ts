// The counter's shift: kept on this computer first (in the local database, since every payment of
// the shift names it) and recorded in the cloud when it can be; the cloud works out the report.
import { keepValue, keptValue, dropValue } from '../cloud/kept';
import { pending } from '../cloud/localdb';
import { isPushRefusal } from '../cloud/errors';
import { closeCounterSession, counterShiftReport, openCounterSession } from '../cloud/endpoints/counter';

export interface ShiftTender { mode: string; count: number; amountPaise: number }
export interface ShiftReport {
  session: { status: string };
  sales: { issuedTotalPaise: number; issuedCount: number; cancelledCount: number };
  tenders: ShiftTender[];
  refundedPaise: number;
  cash: { openingFloatPaise: number; cashTakenPaise: number; expectedPaise: number; countedPaise: number | null; differencePaise: number | null };
}

export interface CounterShift {
  id: string | null;
  /** This computer's own name for the shift, so payments taken before the cloud id can find it later. */
  localId: string;
  stationName: string;
  openingFloatPaise: number;
  openedAt: string;
  closeCounted: number | null;
  report: ShiftReport | null;
  /** The cloud refused the opening or the close: shown, and a manager may discard the record. */
  refused?: { step: 'open' | 'close'; message: string } | null;
  /** Who opened it and who closed it, as the cloud is told. */
  staffId?: string | null;
  closeStaffId?: string | null;
}

export const SHIFT_PREFIX = 'vq.pos.shift.';
export const SHIFT_IDS_KEY = 'vq.pos.shiftIds';
const shiftKey = (shop: string | null) => `${SHIFT_PREFIX}${shop || '-'}`;

export function readShift(shop: string | null): CounterShift | null {
  const v = keptValue(shiftKey(shop)) as Partial<CounterShift> | null | undefined;
  if (!v || typeof v !== 'object' || typeof v.stationName !== 'string') return null;
  return {
    id: typeof v.id === 'string' && v.id ? v.id : null,
    localId: typeof v.localId === 'string' && v.localId ? v.localId : String(v.openedAt ?? v.stationName),
    stationName: v.stationName,
    openingFloatPaise: Number.isSafeInteger(v.openingFloatPaise) ? (v.openingFloatPaise as number) : 0,
    openedAt: typeof v.openedAt === 'string' ? v.openedAt : '',
    closeCounted: Number.isSafeInteger(v.closeCounted) ? (v.closeCounted as number) : null,
    report: v.report && typeof v.report === 'object' ? v.report : null,
    refused: v.refused && typeof v.refused === 'object' ? v.refused : null,
    staffId: typeof v.staffId === 'string' ? v.staffId : null,
    closeStaffId: typeof v.closeStaffId === 'string' ? v.closeStaffId : null,
  };
}

const listeners = new Set<() => void>();
export function onShiftChange(fn: () => void): () => void {
  listeners.add(fn);
  return () => { listeners.delete(fn); };
}

export async function writeShift(shop: string | null, record: CounterShift | null): Promise<void> {
  if (record) await keepValue(shiftKey(shop), record);
  else await dropValue(shiftKey(shop));
  for (const l of [...listeners]) l();
}

export function isShiftClosed(r: CounterShift | null): boolean {
  return Boolean(r && r.report && r.closeCounted === null && r.report.session?.status === 'CLOSED');
}

export function isShiftOpen(r: CounterShift | null): boolean {
  return Boolean(r) && !isShiftClosed(r);
}

/** Whether the cloud still has to record this shift's opening or close. */
export function shiftWaiting(r: CounterShift | null): boolean {
  return Boolean(r && (r.id === null || r.closeCounted !== null));
}

// Local shift id -> cloud id (null once discarded). Kept past the shift's own record, so a payment
// still queued when the report was dismissed finds its shift.
function shiftIds(): Record<string, string | null> {
  const v = keptValue(SHIFT_IDS_KEY);
  return v && typeof v === 'object' ? (v as Record<string, string | null>) : {};
}

async function noteShiftId(localId: string, id: string | null): Promise<void> {
  const all = shiftIds();
  const keys = Object.keys(all);
  // A long-lived counter keeps the last few hundred shifts, ample for any queued payment.
  const kept = keys.length > 300 ? Object.fromEntries(keys.slice(-300).map((k) => [k, all[k]])) : all;
  await keepValue(SHIFT_IDS_KEY, { ...kept, [localId]: id });
}

/**
 * The shift a payment names: its cloud id; null when the payment goes without one (no shift, or
 * the shift was discarded); undefined while the shift is not yet recorded, so the payment waits.
 */
export function shiftIdOf(payment: Record<string, unknown>): string | null | undefined {
  if (typeof payment.counterSessionId === 'string' && payment.counterSessionId) return payment.counterSessionId;
  const local = payment.counterShiftLocalId;
  if (typeof local !== 'string' || !local) return null;
  const all = shiftIds();
  return Object.prototype.hasOwnProperty.call(all, local) ? all[local] : undefined;
}

/** What a payment taken now carries: the cloud id, or the local id until the cloud has one. */
export function paymentShiftTag(shop: string | null): { counterSessionId?: string; counterShiftLocalId?: string } {
  const r = readShift(shop);
  if (!r || r.closeCounted !== null || isShiftClosed(r)) return {};
  return r.id ? { counterSessionId: r.id } : { counterShiftLocalId: r.localId };
}

export async function startShift(shop: string | null, stationName: string, openingFloatPaise: number,
  staffId: string | null, localId: string, now = new Date()): Promise<CounterShift | null> {
  await writeShift(shop, {
    id: null, localId, stationName: stationName || 'Counter 1', openingFloatPaise, openedAt: now.toISOString(),
    closeCounted: null, report: null, refused: null, staffId,
  });
  return pushShift(shop);
}

export async function recordShiftClose(shop: string | null, counted: number, staffId: string | null = null): Promise<CounterShift | null> {
  const r = readShift(shop);
  if (!r) return null;
  await writeShift(shop, { ...r, closeCounted: counted, closeStaffId: staffId, refused: null });
  return pushShift(shop);
}

/** Discards a shift the cloud refused; its payments then go without a shift. */
export async function discardShift(shop: string | null): Promise<void> {
  const r = readShift(shop);
  if (r && !r.id) await noteShiftId(r.localId, null);
  await writeShift(shop, null);
}

async function billsOrPaymentsOwed(): Promise<boolean> {
  const [bills, pays] = await Promise.all([pending('invoices'), pending('payments')]);
  return bills.length + pays.length > 0;
}

export interface PushShiftDeps {
  onRegistered?: () => void;
}

// Told once a shift gets its cloud id, whoever pushed it: the counter runs the sync then, so the
// payments that waited for the id go at once.
let registeredHook: (() => void) | null = null;
export function onShiftRegistered(fn: (() => void) | null): void {
  registeredHook = fn;
}

let chain: Promise<unknown> = Promise.resolve();

/** Brings the cloud up to date with the kept shift, one run at a time; any failure stops quietly. */
export function pushShift(shop: string | null, deps: PushShiftDeps = {}): Promise<CounterShift | null> {
  const next = chain.then(() => pushShiftOnce(shop, deps), () => pushShiftOnce(shop, deps));
  chain = next.catch(() => undefined);
  return next;
}

async function pushShiftOnce(shop: string | null, deps: PushShiftDeps): Promise<CounterShift | null> {
  let r = readShift(shop);
  if (!r || r.refused) return r;
  const refuse = async (step: 'open' | 'close', e: unknown) => {
    if (!isPushRefusal(e) || !r) return r;
    r = { ...r, refused: { step, message: e instanceof Error && e.message ? e.message : '' } };
    await writeShift(shop, r);
    return r;
  };
  if (!r.id) {
    try {
      const body: { stationName: string; openingFloatPaise: number; counterStaffId?: string } = { stationName: r.stationName, openingFloatPaise: r.openingFloatPaise };
      if (r.staffId) body.counterStaffId = r.staffId;
      const reply = await openCounterSession(body, `shift-open-${r.localId}`);
      if (!reply || typeof reply.id !== 'string') return r;
      r = { ...readShift(shop)!, id: reply.id };
      await writeShift(shop, r);
      await noteShiftId(r.localId, reply.id);
      (deps.onRegistered ?? registeredHook)?.();
    } catch (e) {
      return refuse('open', e);
    }
  }
  if (r.closeCounted !== null && r.id) {
    // The shift's bills and payments go first, so the report the close returns holds them all.
    if (await billsOrPaymentsOwed()) return r;
    try {
      await closeCounterSession(r.id, r.closeCounted, r.closeStaffId ?? undefined);
      const report = (await counterShiftReport(r.id)) as ShiftReport;
      r = { ...readShift(shop)!, report, closeCounted: null };
      await writeShift(shop, r);
    } catch (e) {
      return refuse('close', e);
    }
  }
  return r;
}
