// Reporting periods as local calendar dates; an empty range means "this month" to every screen.
export type PeriodKind = 'month' | 'lastMonth' | 'last7' | 'last30' | 'fy' | 'custom';
export type DateRange = { from?: string; to?: string };

const pad = (n: number) => String(n).padStart(2, '0');

export function localDate(d: Date): string {
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

const DAY_TEXT = /^\d{4}-\d{2}-\d{2}$/;

export function periodRange(kind: PeriodKind | string, from: string | undefined, to: string | undefined, today: Date): DateRange {
  const y = today.getFullYear();
  const m = today.getMonth();
  const d = today.getDate();
  switch (kind) {
    case 'lastMonth':
      // Day 0 of this month is the last day of the previous one.
      return { from: localDate(new Date(y, m - 1, 1)), to: localDate(new Date(y, m, 0)) };
    case 'last7':
      return { from: localDate(new Date(y, m, d - 6)), to: localDate(today) };
    case 'last30':
      return { from: localDate(new Date(y, m, d - 29)), to: localDate(today) };
    case 'fy':
      return { from: localDate(new Date(m >= 3 ? y : y - 1, 3, 1)), to: localDate(today) };
    case 'custom':
      if (from && to && DAY_TEXT.test(from) && DAY_TEXT.test(to) && from <= to) return { from, to };
      return {};
    default:
      return {};
  }
}

export function rangeKey(r: DateRange): string {
  return `${r.from ?? ''}|${r.to ?? ''}`;
}
