// The periods of the financial statements. The statements go by the computer's own calendar days:
// a period is first turned into moments (local midnights) and those back into local days.
import { localDate, type DateRange } from '../../shell/kit/period';

export const FINANCIALS_PERIODS = ['fy', 'month', 'lastMonth', 'last7', 'custom'] as const;
export type FinancialsPeriod = (typeof FINANCIALS_PERIODS)[number];

const DAY_TEXT = /^(\d{4})-(\d{2})-(\d{2})$/;

/** Local midnight of a "YYYY-MM-DD" day, or null when the text is not a real day. */
function localMidnight(text: string): Date | null {
  const m = DAY_TEXT.exec(text ?? '');
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]) - 1, Number(m[3])];
  const at = new Date(y, mo, d);
  return at.getFullYear() === y && at.getMonth() === mo && at.getDate() === d ? at : null;
}

/** The period as ISO moments, or {} when it has none of its own. */
export function statementPeriodMoments(kind: string, fromText: string, toText: string, now: Date): { from?: string; to?: string } {
  const y = now.getFullYear(), m = now.getMonth(), d = now.getDate();
  switch (kind) {
    case 'lastMonth':
      return { from: new Date(y, m - 1, 1).toISOString(), to: new Date(new Date(y, m, 1).getTime() - 1).toISOString() };
    case 'last7': {
      const minute = new Date(now.getTime());
      minute.setSeconds(0, 0);
      return { from: new Date(y, m, d - 6).toISOString(), to: minute.toISOString() };
    }
    case 'custom': {
      const first = localMidnight(fromText), last = localMidnight(toText);
      if (!first || !last || last < first) return {};
      const end = new Date(last.getFullYear(), last.getMonth(), last.getDate() + 1);
      return { from: first.toISOString(), to: new Date(end.getTime() - 1).toISOString() };
    }
    default:
      return {};
  }
}

/** The local days a period covers; {} asks the cloud for the financial year to date. */
export function financialsPeriodRange(kind: FinancialsPeriod | string, fromText: string, toText: string, now: Date): DateRange {
  if (kind === 'fy') return {};
  if (kind === 'month') return { from: localDate(new Date(now.getFullYear(), now.getMonth(), 1)), to: localDate(now) };
  const moments = statementPeriodMoments(kind, fromText, toText, now);
  if (!moments.from || !moments.to) return {};
  return { from: localDate(new Date(moments.from)), to: localDate(new Date(moments.to)) };
}
