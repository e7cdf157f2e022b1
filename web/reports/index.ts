// Report tables: the shape, its rules, the screen pieces and the files.
export * from './reportTable';
export { ReportExportButtons, ReportTableView, cellText, sortedRows } from './ReportTableView';
