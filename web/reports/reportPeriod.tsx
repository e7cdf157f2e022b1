// The period of a report runner: the picker, its days, and the moments the cloud wants for them.
import type { ReactNode } from 'react';
import { markText, translate } from '../i18n/translate';
import { indiaToday, localDate, type DateRange, type PeriodKind } from '../shell/kit/period';
import { usePeriod } from '../shell/kit/usePeriod';

export type ReportRunKind = 'range' | 'day' | 'now' | 'asAt';
export type ReportPeriod = { range: DateRange; key: string; picker: ReactNode };

const KINDS: ReadonlyArray<[PeriodKind, string]> = [
  ['month', markText('This month')], ['lastMonth', markText('Last month')], ['last7', markText('Last 7 days')], ['last30', markText('Last 30 days')],
  ['fy', markText('This financial year')], ['custom', markText('Pick dates')],
];

export function useReportPeriod(first: PeriodKind = 'month'): ReportPeriod {
  return usePeriod(KINDS, first);
}

/** The range itself when it has both days, else this month from its first day to today (India's). */
export function reportRange(range: DateRange, today: Date = indiaToday()): { from: string; to: string } {
  if (range.from && range.to) return { from: range.from, to: range.to };
  return { from: localDate(new Date(today.getFullYear(), today.getMonth(), 1)), to: localDate(today) };
}

export const indiaDayStart = (day: string) => new Date(`${day}T00:00:00+05:30`).toISOString();
export const indiaDayEnd = (day: string) => new Date(`${day}T23:59:59.999+05:30`).toISOString();

/** "2026-05-01 to 2026-05-31". */
export const periodWords = (from: string, to: string) => `${from} ${translate('to')} ${to}`;
