// A report table's export buttons for a screen outside the reports (the shift's close): the report
// code comes in when the buttons are first shown, not with the counter.
import { lazy, Suspense } from 'react';
import type { ReportTable } from './reportTable';

const Buttons = lazy(() => import('./ReportTableView').then((m) => ({ default: m.ReportExportButtons })));

export function LazyExportButtons(props: { table: ReportTable | null; disabled?: boolean }) {
  return <Suspense fallback={null}><Buttons {...props} /></Suspense>;
}
