// This computer's registration with the shop and its offline number line: a series of its own,
// so a bill made without a connection still carries its final number and no two computers of a
// shop hand out the same one.
import { fyLabelOf, type Moment } from '../../billing/day';
import { renderNumber } from '../../billing/numbering';
import { markText } from '../../i18n/translate';
import { ApiError, errorCode, installId } from '../api';
import { deviceStatusCall, getOfflineLine, registerDeviceCall } from '../endpoints/devices';
import { allRaw, meta, setMeta, type LocalRow } from '../localdb';

export const OFFLINE_LINE_KEY = 'offlineLine';
/** The highest sequence handed out here per number line ("<series>|<fiscalYear>"), kept under the lock. */
export const OFFLINE_USED_KEY = 'offline_used_v1';
export const OFFLINE_NUMBER_LOCK = 'vq-offline-number';
export const MAX_OFFLINE_NUMBER_LENGTH = 16;
const NUMBER_CHARS = /^[A-Za-z0-9/-]+$/;

export type DevicePlatform = 'DESK' | 'MOB' | 'POS';

export interface OfflineLine {
  series: string;
  numberFormat: string;
  fiscalYear: string;
  nextNumber: number;
}

export interface OfflineNumber {
  series: string;
  fiscalYear: string;
  sequence: number;
  number: string;
}

export const GAP_NOT_HERE_TEXT = markText(
  'The server is waiting for an earlier offline bill from this computer, and that bill is not here. Nothing was renumbered — call Quorvel support.');
export const NUMBER_TAKEN_TEXT = markText(
  'Another bill on the server already has this number. Nothing was renumbered — call Quorvel support before you print this bill again.');
export const NUMBER_MISMATCH_TEXT = markText(
  'The server reads this bill number differently from the one printed. Nothing was renumbered — call Quorvel support.');
export const LINE_NOT_YOURS_TEXT = markText(
  'This offline number line belongs to another device, so the server would not take this bill. Nothing was renumbered — call Quorvel support.');

/** The next offline number would break the GST number rules; the message is the number itself. */
export class OfflineNumberTooLong extends Error {
  readonly number: string;

  constructor(number: string) {
    super(number);
    this.name = 'OfflineNumberTooLong';
    this.number = number;
  }
}

export function deviceLabel(userAgent: string): string {
  if (userAgent.includes('Windows')) return 'Windows counter PC';
  if (userAgent.includes('Mac')) return 'Mac';
  if (userAgent.includes('Linux')) return 'Linux PC';
  return 'Counter PC';
}

export function isOfflineLine(v: unknown): v is OfflineLine {
  if (!v || typeof v !== 'object') return false;
  const l = v as Record<string, unknown>;
  return typeof l.series === 'string' && l.series !== ''
    && typeof l.numberFormat === 'string'
    && typeof l.fiscalYear === 'string'
    && typeof l.nextNumber === 'number' && Number.isInteger(l.nextNumber);
}

// ---- registration and status -------------------------------------------------------------------

function userAgent(): string {
  try { return globalThis.navigator?.userAgent ?? ''; } catch { return ''; }
}

export async function registerDevice(opts: { keepLabel?: boolean } = {}): Promise<Record<string, unknown>> {
  const body: Record<string, unknown> = { deviceId: installId(), platform: 'DESK' };
  if (!opts.keepLabel) body.label = deviceLabel(userAgent());
  body.app = 'counter';
  try {
    return (await registerDeviceCall(body)) as Record<string, unknown>;
  } catch (error) {
    // An older cloud does not know the edition field.
    if (!(error instanceof ApiError) || error.status !== 400) throw error;
    const { app: _app, ...older } = body;
    return (await registerDeviceCall(older)) as Record<string, unknown>;
  }
}

export async function deviceStatus(): Promise<'active' | 'signedOut'> {
  try {
    const reply = (await deviceStatusCall(installId())) as { status?: unknown } | null;
    const status = reply?.status;
    if (status === 'unknown') {
      await registerDevice();
      return 'active';
    }
    return status === 'signedOut' ? 'signedOut' : 'active';
  } catch {
    return 'active';
  }
}

/** Fetches the line (registering on a 404) and keeps it; never fails, answers null instead. */
export async function refreshOfflineLine(): Promise<OfflineLine | null> {
  try {
    let line: unknown;
    try {
      line = await getOfflineLine(installId());
    } catch (error) {
      if (!(error instanceof ApiError) || error.status !== 404) return null;
      line = (await registerDevice())?.offlineLine;
    }
    if (!isOfflineLine(line)) return null;
    const kept: OfflineLine = {
      series: line.series, numberFormat: line.numberFormat, fiscalYear: line.fiscalYear, nextNumber: line.nextNumber,
    };
    await setMeta(OFFLINE_LINE_KEY, kept);
    return kept;
  } catch {
    return null;
  }
}

// ---- numbers -----------------------------------------------------------------------------------

function usedSequence(row: LocalRow, series: string, fy: string): number {
  const o = row.offline as Partial<OfflineNumber> | null | undefined;
  if (o && o.series === series && o.fiscalYear === fy && typeof o.sequence === 'number') return o.sequence;
  if (row.series === series && row.fiscalYear === fy && typeof row.sequenceNumber === 'number') return row.sequenceNumber;
  return 0;
}

/** The next number of the line for a bill of billDate, past every number already on this computer. */
export function nextOfflineNumber(line: OfflineLine, billDate: Moment, rows: readonly LocalRow[]): OfflineNumber {
  const fy = fyLabelOf(billDate);
  const start = line.fiscalYear === fy ? Math.max(1, line.nextNumber) : 1;
  let used = 0;
  for (const r of rows) used = Math.max(used, usedSequence(r, line.series, fy));
  const sequence = Math.max(start, used + 1);
  const number = renderNumber(line.numberFormat, fy, sequence, line.series);
  if (number.length > MAX_OFFLINE_NUMBER_LENGTH || !NUMBER_CHARS.test(number)) throw new OfflineNumberTooLong(number);
  return { series: line.series, fiscalYear: fy, sequence, number };
}

interface LockManagerLike {
  request<T>(name: string, options: { mode: 'exclusive' }, callback: () => Promise<T>): Promise<T>;
}

function lockManager(): LockManagerLike | null {
  try {
    const locks = (globalThis.navigator as { locks?: LockManagerLike } | undefined)?.locks;
    return locks && typeof locks.request === 'function' ? locks : null;
  } catch {
    return null;
  }
}

// Where Web Locks are missing, calls of this window wait in line; a failure does not block the line.
let chain: Promise<unknown> = Promise.resolve();

function exclusive<T>(task: () => Promise<T>): Promise<T> {
  const locks = lockManager();
  if (locks) return locks.request(OFFLINE_NUMBER_LOCK, { mode: 'exclusive' }, task);
  const run = chain.then(task, task);
  chain = run.catch(() => undefined);
  return run;
}

// Lines whose kept mark this page has checked against the stored bills. The mark is written after
// the bill, in a transaction of its own, so a crash between the two leaves it one behind a stored
// bill; the first number a page takes on a line therefore still reads every stored bill.
const checkedLines = new Set<string>();

async function usedRows(line: OfflineLine, billDate: Moment): Promise<{ key: string; used: Record<string, number>; rows: LocalRow[] }> {
  const key = `${line.series}|${fyLabelOf(billDate)}`;
  const kept = await meta<Record<string, number>>(OFFLINE_USED_KEY);
  const used = kept && typeof kept === 'object' ? { ...kept } : {};
  const [series, fiscalYear] = key.split('|');
  const mark = typeof used[key] === 'number'
    ? [{ offline: { series, fiscalYear, sequence: used[key] } } as unknown as LocalRow] : [];
  // Every number of this page is handed out under the lock, so once checked the kept mark stands
  // for the scan of every stored bill.
  if (mark.length && checkedLines.has(key)) return { key, used, rows: mark };
  const rows = [...await allRaw('invoices'), ...mark];
  checkedLines.add(key);
  return { key, used, rows };
}

/**
 * Runs action with the next offline number (null without a line) under the shared lock, and keeps
 * the lock until the action has stored its bill, so the next caller sees that number as used.
 */
export function withOfflineNumber<T>(billDate: Moment, action: (n: OfflineNumber | null) => Promise<T> | T): Promise<T> {
  return exclusive(async () => {
    const line = await meta(OFFLINE_LINE_KEY);
    if (!isOfflineLine(line)) return action(null);
    const { key, used, rows } = await usedRows(line, billDate);
    const n = nextOfflineNumber(line, billDate, rows);
    const result = await action(n);
    await setMeta(OFFLINE_USED_KEY, { ...used, [key]: Math.max(used[key] ?? 0, n.sequence) });
    return result;
  });
}

export type OfflineRefusal = { gap: number } | { attention: string };

export function readOfflineRefusal(error: unknown): OfflineRefusal | null {
  if (!(error instanceof ApiError)) return null;
  switch (errorCode(error)) {
    case 'OFFLINE_NUMBER_GAP': {
      const expected = error.details?.expected;
      return typeof expected === 'number' && Number.isInteger(expected) && expected > 0
        ? { gap: expected }
        : { attention: GAP_NOT_HERE_TEXT };
    }
    case 'OFFLINE_NUMBER_TAKEN': return { attention: NUMBER_TAKEN_TEXT };
    case 'OFFLINE_NUMBER_MISMATCH': return { attention: NUMBER_MISMATCH_TEXT };
    case 'OFFLINE_LINE_NOT_YOURS': return { attention: LINE_NOT_YOURS_TEXT };
    default: return null;
  }
}
