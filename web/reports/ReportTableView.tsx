// A report table on screen: numbers right-aligned, money as rupees, section headings in bold, the
// totals row last, sortable by a column's header; and its export buttons.
import { useMemo, useState } from 'react';
import { translate, translateWith } from '../i18n/translate';
import { formatMoney } from '../shell/format';
import { useAction } from '../shell/kit/useAction';
import {
  EXPORT_FORMATS, isNumericColumn, isSectionRow, renderReportFile, withReportNote,
  type ExportFormat, type ReportCell, type ReportTable,
} from './reportTable';

export function cellText(cell: ReportCell | undefined, money: boolean): string {
  if (cell === null || cell === undefined) return '';
  if (typeof cell === 'number') return money ? formatMoney(cell) : String(cell);
  return cell;
}

type Sort = { index: number; down: boolean } | null;

/** Rows drawn at once: a year of a big shop's bills is drawn a page at a time. */
export const REPORT_PAGE_ROWS = 100;

/** Rows in the chosen order; empty cells last either way. Tables with section headings keep their order. */
export function sortedRows(table: Pick<ReportTable, 'rows'>, sort: Sort): ReportCell[][] {
  if (!sort || table.rows.some(isSectionRow)) return table.rows;
  const { index, down } = sort;
  return [...table.rows].sort((a, b) => {
    const x = a[index] ?? null;
    const y = b[index] ?? null;
    if (x === null || y === null) return x === y ? 0 : x === null ? 1 : -1;
    const c = typeof x === 'number' && typeof y === 'number' ? x - y : String(x).localeCompare(String(y), undefined, { numeric: true });
    return down ? -c : c;
  });
}

export function ReportTableView({ table: given }: { table: ReportTable }) {
  const table = useMemo(() => withReportNote(given), [given]);
  const [sort, setSort] = useState<Sort>(null);
  const [pageAt, setPage] = useState(0);
  const right = useMemo(() => table.columns.map((_, i) => isNumericColumn(table, i)), [table]);
  const ordered = useMemo(() => sortedRows(table, sort), [table, sort]);
  const pages = Math.max(1, Math.ceil(ordered.length / REPORT_PAGE_ROWS));
  // A new table or order may hold fewer pages than the one shown.
  const pageNo = Math.min(pageAt, pages - 1);
  const first = pageNo * REPORT_PAGE_ROWS;
  const rows = ordered.length > REPORT_PAGE_ROWS ? ordered.slice(first, first + REPORT_PAGE_ROWS) : ordered;
  const sortable = !table.rows.some(isSectionRow);
  const align = (i: number): 'right' | 'left' => (right[i] ? 'right' : 'left');
  const press = (i: number) => {
    setSort((s) => (s && s.index === i ? { index: i, down: !s.down } : { index: i, down: false }));
    setPage(0);
  };
  return (
    <div className="report-table card" style={{ padding: 12 }}>
      <div style={{ fontWeight: 600 }}>{table.title}</div>
      {table.subtitle && <div className="muted" style={{ fontSize: 13 }}>{table.subtitle}</div>}
      <div style={{ overflowX: 'auto', marginTop: 8 }}>
        <table style={{ borderCollapse: 'collapse', width: '100%', fontVariantNumeric: 'tabular-nums' }}>
          <thead>
            <tr>
              {table.columns.map((c, i) => (
                <th key={i} scope="col" style={{ textAlign: align(i), padding: '6px 8px', whiteSpace: 'nowrap' }}
                  aria-sort={sort?.index === i ? (sort.down ? 'descending' : 'ascending') : undefined}>
                  {sortable ? (
                    <button type="button" className="btn link" style={{ font: 'inherit', padding: 0 }} onClick={() => press(i)}>
                      {c.label}{sort?.index === i ? (sort.down ? ' ▼' : ' ▲') : ''}
                    </button>
                  ) : c.label}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((row, r) => (
              <tr key={first + r} style={{ borderTop: '1px solid var(--line, #e5e5e5)', fontWeight: isSectionRow(row) ? 700 : undefined }}>
                {table.columns.map((c, i) => (
                  <td key={i} style={{ textAlign: align(i), padding: '6px 8px' }}>{cellText(row[i], Boolean(c.money))}</td>
                ))}
              </tr>
            ))}
          </tbody>
          {table.totals && (
            <tfoot>
              <tr style={{ borderTop: '2px solid var(--line-strong, #999)', fontWeight: 600 }}>
                {table.columns.map((c, i) => (
                  <td key={i} style={{ textAlign: align(i), padding: '6px 8px' }}>{cellText(table.totals![i], Boolean(c.money))}</td>
                ))}
              </tr>
            </tfoot>
          )}
        </table>
      </div>
      {pages > 1 && (
        <div className="row report-pager" style={{ gap: 8, marginTop: 8, alignItems: 'center', flexWrap: 'wrap' }}>
          <span className="muted" style={{ fontSize: 13 }}>
            {translateWith('Rows {0} to {1} of {2}', first + 1, first + rows.length, ordered.length)}
          </span>
          <button type="button" className="btn" disabled={pageNo === 0} onClick={() => setPage(pageNo - 1)}>{translate('Previous')}</button>
          <button type="button" className="btn" disabled={pageNo >= pages - 1} onClick={() => setPage(pageNo + 1)}>{translate('Next')}</button>
        </div>
      )}
      {table.rows.length === 0 && <div className="muted" style={{ marginTop: 8 }}>{translate('Nothing to show for this choice.')}</div>}
      {table.note && <div className="muted" style={{ fontSize: 12, marginTop: 8 }}>{table.note}</div>}
    </div>
  );
}

export function ReportExportButtons({ table, disabled }: { table: ReportTable | null; disabled?: boolean }) {
  const action = useAction();
  const [running, setRunning] = useState<ExportFormat | null>(null);
  const exportAs = (format: ExportFormat) => {
    if (!table) return;
    setRunning(format);
    void action.run(() => renderReportFile(withReportNote(table), format)).finally(() => setRunning(null));
  };
  return (
    <div className="report-export">
      <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
        {EXPORT_FORMATS.map(([format, label]) => (
          <button key={format} type="button" className="btn" disabled={!table || disabled || running !== null} onClick={() => exportAs(format)}>
            {translate(label)}
          </button>
        ))}
      </div>
      {action.error && <div className="error" role="alert" style={{ marginTop: 6 }}>{action.error}</div>}
    </div>
  );
}
