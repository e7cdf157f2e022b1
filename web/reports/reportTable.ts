// The one shape every report ends in: drawn on screen, sent to the cloud to be made into a CSV,
// Excel or PDF file, and named from its title and the day.
import { ApiError } from '../cloud/errors';
import { saveBlobAs } from '../cloud/desktop';
import { getAccessToken } from '../cloud/session';
import { apiBase, serverText, transport } from '../cloud/transport';
import { markText, translate, translateWith } from '../i18n/translate';
import { todayLocal } from '../shell/format';

export { csvSafeCell, saveTextFile, toCsv } from '../shell/kit/csv';

export type ReportCell = string | number | null;
export interface ReportColumn { label: string; money?: boolean }
export type ReportStatus = 'return' | 'management';

export interface ReportTable {
  title: string;
  subtitle?: string;
  note?: string;
  columns: ReportColumn[];
  rows: ReportCell[][];
  totals?: ReportCell[];
  status?: ReportStatus;
}

export const EXPORT_FORMATS = [['csv', markText('CSV')], ['xlsx', markText('Excel')], ['pdf', markText('PDF')]] as const;
export type ExportFormat = (typeof EXPORT_FORMATS)[number][0];

export const RETURN_NOTE = markText('Draft for your CA to check before filing.');
export const MANAGEMENT_NOTE = markText('Management figures, not for filing. Ask your CA for the figures you file.');

/** A finite number, else null: for figures read from a reply that may lack them. */
export function numberOrNull(v: unknown): number | null {
  return typeof v === 'number' && Number.isFinite(v) ? v : null;
}

export function asObject(v: unknown): Record<string, unknown> {
  return v !== null && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
}

/** Every table carries exactly one standing sentence at the end of its note. */
export function withReportNote(table: ReportTable, tr: (text: string) => string = translate): ReportTable {
  const sentence = tr(table.status === 'return' ? RETURN_NOTE : MANAGEMENT_NOTE);
  if (table.note?.includes(sentence)) return table;
  return { ...table, note: table.note ? `${table.note} ${sentence}` : sentence };
}

export function reportRenderBody(table: ReportTable, format: ExportFormat): Record<string, unknown> {
  const body: Record<string, unknown> = { title: table.title };
  if (table.subtitle !== undefined) body.subtitle = table.subtitle;
  if (table.note !== undefined) body.note = table.note;
  body.columns = table.columns.map((c) => (c.money ? { label: c.label, money: true } : { label: c.label }));
  body.rows = table.rows;
  if (table.totals !== undefined) body.totals = table.totals;
  body.format = format;
  return body;
}

export function reportFileName(table: Pick<ReportTable, 'title'>, day: string, format: ExportFormat): string {
  const slug = table.title.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '') || 'report';
  return `morvanta-${slug}-${day}.${format}`;
}

/** Asks the cloud to make the file and saves it. Straight to the network: never queued, no idempotency key. */
export async function renderReportFile(table: ReportTable, format: ExportFormat, day: string = todayLocal()): Promise<void> {
  const token = await getAccessToken();
  const response = await transport(`${apiBase()}/insights/render`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(reportRenderBody(table, format)),
  });
  if (response.status < 200 || response.status > 299) {
    let text: string | null = null;
    try {
      const reply = JSON.parse(await response.text()) as { error?: unknown };
      if (typeof reply?.error === 'string' && reply.error) text = serverText(reply.error);
    } catch { /* not JSON */ }
    throw new ApiError(response.status, text ?? translateWith('Could not make that file ({0})', response.status));
  }
  // A closed save dialog saves nothing and is not an error.
  await saveBlobAs(await response.blob(), reportFileName(table, day, format));
}

export type TradeColumnKind = 'paise' | 'date' | 'qty' | 'text';
export interface TradeReport {
  title: string;
  columns: Array<{ key: string; label: string; kind: TradeColumnKind }>;
  rows: Array<Record<string, unknown>>;
  totals?: Record<string, unknown> | null;
}

const cellOf = (v: unknown): ReportCell => (typeof v === 'string' ? v : numberOrNull(v));

export function tradeReportTable(report: TradeReport, subtitle: string | undefined, tr: (text: string) => string = translate): ReportTable {
  const columns = (Array.isArray(report.columns) ? report.columns : []).map((c) => asObject(c) as unknown as TradeReport['columns'][number]);
  const table: ReportTable = {
    title: tr(String(report.title ?? '')),
    columns: columns.map((c) => (c.kind === 'paise' ? { label: tr(String(c.label ?? '')), money: true } : { label: tr(String(c.label ?? '')) })),
    rows: (Array.isArray(report.rows) ? report.rows : []).map((r) => {
      const row = asObject(r);
      return columns.map((c) => (Object.prototype.hasOwnProperty.call(row, c.key) ? cellOf(row[c.key]) : null));
    }),
  };
  if (subtitle !== undefined) table.subtitle = subtitle;
  if (report.totals && typeof report.totals === 'object') {
    const t = asObject(report.totals);
    table.totals = columns.map((c, i) => (i === 0 ? tr('Total') : Object.prototype.hasOwnProperty.call(t, c.key) ? cellOf(t[c.key]) : null));
  }
  return table;
}

/** Right-aligned: a money column, or one whose cells are all numbers or empty with at least one number. */
export function isNumericColumn(table: Pick<ReportTable, 'columns' | 'rows'>, index: number): boolean {
  if (table.columns[index]?.money) return true;
  let any = false;
  for (const row of table.rows) {
    const v = row[index] ?? null;
    if (typeof v === 'number') any = true;
    else if (v !== null) return false;
  }
  return any;
}

/** A section heading: an upper-case text with a letter in the first cell, every other cell empty. */
export function isSectionRow(row: readonly ReportCell[]): boolean {
  const first = row[0];
  return typeof first === 'string' && /[A-Z]/.test(first) && first === first.toUpperCase() && row.slice(1).every((c) => c === null || c === undefined);
}
