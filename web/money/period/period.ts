// The period of the financial statements and their tabs, as the computer's local days. An empty
// range sends no dates: the cloud then answers for the current financial year.
import { localDate, type DateRange } from '../../shell/kit/period';

export type FinancialsPeriodKind = 'fy' | 'month' | 'lastMonth' | 'last7' | 'custom';
export const FINANCIALS_PERIODS: ReadonlyArray<readonly [FinancialsPeriodKind, string]> = [
  ['fy', 'This financial year'], ['month', 'This month'], ['lastMonth', 'Last month'], ['last7', 'Last 7 days'], ['custom', 'Pick dates'],
];

const DAY_TEXT = /^(\d{4})-(\d{2})-(\d{2})$/;

/** A "YYYY-MM-DD" text as the local midnight it starts at; null when it is not such a day. */
function localMidnight(text: string | undefined): Date | null {
  const m = DAY_TEXT.exec(text ?? '');
  if (!m) return null;
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  // 2026-02-31 would roll into March: not a day.
  return d.getFullYear() === Number(m[1]) && d.getMonth() === Number(m[2]) - 1 && d.getDate() === Number(m[3]) ? d : null;
}

/** The moments a statement period runs between, as ISO texts; {} when it has none of its own. */
export function statementPeriodMoments(kind: string, from: string | undefined, to: string | undefined, now: Date): { from?: string; to?: string } {
  const y = now.getFullYear();
  const m = now.getMonth();
  switch (kind) {
    case 'lastMonth':
      return { from: new Date(y, m - 1, 1).toISOString(), to: new Date(new Date(y, m, 1).getTime() - 1).toISOString() };
    case 'last7': {
      const end = new Date(now.getTime());
      end.setSeconds(0, 0);
      return { from: new Date(y, m, now.getDate() - 6).toISOString(), to: end.toISOString() };
    }
    case 'custom': {
      const first = localMidnight(from);
      const last = localMidnight(to);
      if (!first || !last || last < first) return {};
      const end = new Date(last.getFullYear(), last.getMonth(), last.getDate() + 1);
      return { from: first.toISOString(), to: new Date(end.getTime() - 1).toISOString() };
    }
    default:
      return {};
  }
}

/** The local days a period covers; {} for the financial year and for dates that do not make a period. */
export function financialsPeriodRange(kind: string, from: string | undefined, to: string | undefined, now: Date): DateRange {
  if (kind === 'month') return { from: localDate(new Date(now.getFullYear(), now.getMonth(), 1)), to: localDate(now) };
  const moments = statementPeriodMoments(kind, from, to, now);
  if (!moments.from || !moments.to) return {};
  return { from: localDate(new Date(moments.from)), to: localDate(new Date(moments.to)) };
}
