// The shift report as a report table, so it can be saved as a file like every other report.
import { translate } from '../i18n/translate';
import type { ReportCell, ReportTable } from '../reports/reportTable';
import type { ShiftReport } from './shift';

export function shiftReportTable(report: ShiftReport, tenderWord: (mode: string) => string, subtitle?: string): ReportTable {
  const s = report.sales ?? { issuedTotalPaise: 0, issuedCount: 0, cancelledCount: 0 };
  const c = report.cash ?? { openingFloatPaise: 0, cashTakenPaise: 0, expectedPaise: 0, countedPaise: null, differencePaise: null };
  const rows: ReportCell[][] = [[translate('Sales'), s.issuedCount, s.issuedTotalPaise]];
  for (const t of report.tenders ?? []) if (t.count > 0 || t.amountPaise !== 0) rows.push([tenderWord(t.mode), t.count, t.amountPaise]);
  if (report.refundedPaise > 0) rows.push([translate('Refunded'), null, report.refundedPaise]);
  rows.push([translate('Opening cash'), null, c.openingFloatPaise], [translate('Cash taken'), null, c.cashTakenPaise],
    [translate('Cash expected'), null, c.expectedPaise]);
  if (c.countedPaise !== null && c.countedPaise !== undefined) rows.push([translate('Cash counted'), null, c.countedPaise]);
  if (c.differencePaise !== null && c.differencePaise !== undefined) rows.push([translate('Difference'), null, c.differencePaise]);
  const table: ReportTable = {
    title: translate('Shift report'),
    columns: [{ label: translate('Entry') }, { label: translate('Bills') }, { label: translate('Amount'), money: true }],
    rows,
  };
  if (subtitle) table.subtitle = subtitle;
  return table;
}
