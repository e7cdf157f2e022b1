// The returns desk's rules as plain functions: which period is being filed, the calendar's rows
// and their states, the ranges the reads are asked for, and what an ARN may hold.
import type { GstFiling } from '../../cloud/endpoints/gstReturns';
import {
  gstDueDate, gstPeriodRange, gstPeriodsOfYear, parseGstPeriod, previousGstPeriod, type GstFilingFrequency,
} from '../../shell/kit/period';

const IST_MS = 330 * 60_000;

export const RETURN_TYPES = ['GSTR1', 'GSTR3B'] as const;

/** The shop's filing frequency; MONTHLY when it has none. */
export function filingFrequencyOf(business: Record<string, unknown> | null | undefined): GstFilingFrequency {
  return business?.gstFilingFrequency === 'QUARTERLY' ? 'QUARTERLY' : 'MONTHLY';
}

/** The period whose returns fall due now: the one before today's India period. */
export function filingPeriodOf(now: number, frequency: GstFilingFrequency): string {
  return previousGstPeriod(now, frequency);
}

export type CalendarRow = { key: string; returnType: string; period: string; filing: GstFiling | null };

/** GSTR-1 and GSTR-3B of the filing period (with their records), then every other record as the cloud sent them. */
export function calendarRows(filingPeriod: string, filings: readonly GstFiling[]): CalendarRow[] {
  const own = (t: string) => filings.find((f) => f.returnType === t && f.period === filingPeriod) ?? null;
  const head = ['GSTR1', 'GSTR3B'].map((t) => ({ key: `${t}:${filingPeriod}`, returnType: t, period: filingPeriod, filing: own(t) }));
  const rest = filings.filter((f) => f.period !== filingPeriod)
    .map((f) => ({ key: `${f.returnType}:${f.period}:${f.id}`, returnType: String(f.returnType), period: String(f.period), filing: f }));
  return [...head, ...rest];
}

export function rowDueDate(row: CalendarRow, stateCode: string | null): Date | null {
  return gstDueDate(row.returnType, row.period, stateCode);
}

export function isOverdue(row: CalendarRow, stateCode: string | null, now: number): boolean {
  if (row.filing?.filedAt) return false;
  const due = rowDueDate(row, stateCode);
  // A due date is a whole India day: late from the next India midnight.
  return due !== null && due.getTime() + 86_400_000 - IST_MS <= now;
}

export type StatusPill = { label: string; tone: 'paid' | 'overdue' | 'partial' | 'draft' };

export function statusPill(row: CalendarRow, overdue: boolean): StatusPill {
  const status = row.filing?.status;
  if (status === 'FILED') return { label: 'Filed', tone: 'paid' };
  if (overdue) return { label: 'Overdue', tone: 'overdue' };
  if (status === 'REVIEWED') return { label: 'Ready to file', tone: 'partial' };
  if (status === 'DRAFT') return { label: 'Draft', tone: 'draft' };
  return { label: 'Not started', tone: 'draft' };
}

export type RowAction = 'prepare' | 'markFiled' | 'filed';
export function rowAction(row: CalendarRow): RowAction {
  const status = row.filing?.status;
  if (status === 'FILED') return 'filed';
  if (status === 'REVIEWED') return 'markFiled';
  return 'prepare';
}

/**
 * The range the dashboard is asked for: from the period's first UTC day to the end of its last
 * India day. Both ends fall on the period's own days whether read as UTC or India dates.
 */
export function dashboardRange(code: string): { from: string; to: string } | null {
  const p = parseGstPeriod(code);
  if (!p) return null;
  const from = Date.UTC(p.year, p.startMonth - 1, 1);
  const to = Date.UTC(p.year, p.startMonth - 1 + p.months, 1) - 1 - IST_MS;
  return { from: new Date(from).toISOString(), to: new Date(to).toISOString() };
}

/** The pre-check's range: the period's India days as moments. */
export function precheckRange(code: string): { from: string; to: string } | null {
  return gstPeriodRange(code);
}

/** The calendar's periods, then this financial year's, each once. */
export function periodChoices(rows: readonly CalendarRow[], now: number, frequency: GstFilingFrequency): string[] {
  const out: string[] = [];
  for (const code of [...rows.map((r) => r.period), ...gstPeriodsOfYear(now, frequency)]) {
    if (parseGstPeriod(code) && !out.includes(code)) out.push(code);
  }
  return out;
}

/** The ARN as sent: trimmed and in capitals. */
export function cleanArn(typed: string): string {
  return typed.trim().toUpperCase();
}

/** A portal ARN is letters and digits only; anything else is a typing or pasting mistake. */
export function arnProblem(arn: string): string | null {
  if (arn === '') return null;
  return /^[A-Z0-9]+$/.test(arn) ? null : 'An ARN has only letters and digits. Copy it again from the portal.';
}

/** How many of the draft's B2B rows have no buyer GSTIN. */
export function rowsWithoutGstin(b2b: ReadonlyArray<{ gstin?: string | null }> | null | undefined): number {
  return (b2b ?? []).filter((r) => typeof r.gstin !== 'string' || r.gstin.trim() === '').length;
}
