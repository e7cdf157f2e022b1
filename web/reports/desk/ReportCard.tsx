// The card every built-in runner shows its report in: title and shop, controls and export, then
// the offline notice, "Running…", the error line or the table.
import type { ReactNode } from 'react';
import { translate } from '../../i18n/translate';
import { ReportExportButtons, ReportTableView } from '../ReportTableView';
import type { ReportTable } from '../reportTable';

export const NEEDS_INTERNET = 'This report needs the internet.';

export function ReportCard({ title, shop, controls, table, online, loading, error, children }: {
  title: string; shop?: string; controls?: ReactNode; table: ReportTable | null; online: boolean; loading: boolean; error: string | null;
  children?: ReactNode;
}) {
  return (
    <section className="card rp-run" aria-label={title} style={{ padding: '16px 18px', borderRadius: 14, marginBottom: 16 }}>
      <div className="between" style={{ gap: 12, flexWrap: 'wrap', alignItems: 'flex-start' }}>
        <div>
          <div style={{ fontSize: 15.5, fontWeight: 600 }}>{title}</div>
          {shop && <div className="muted" style={{ fontSize: 12.5 }}>{shop}</div>}
        </div>
        <div className="row" style={{ gap: 10, flexWrap: 'wrap', justifyContent: 'flex-end' }}>
          {controls}
          <ReportExportButtons table={table} disabled={!online} />
        </div>
      </div>
      <div style={{ marginTop: 12 }}>
        {!online ? <div className="notice" role="status">{translate(NEEDS_INTERNET)}</div> : (
          <>
            {loading && !table && <div className="muted" role="status">{translate('Running…')}</div>}
            {error && <div className="error" role="alert" style={{ marginBottom: 8 }}>{error}</div>}
            {table && <ReportTableView table={table} />}
            {children}
          </>
        )}
      </div>
    </section>
  );
}

/** The day field of a runner: not past today, a cleared value ignored. */
export function DayField({ label, value, max, onChange }: { label: string; value: string; max: string; onChange: (day: string) => void }) {
  return (
    <label style={{ fontSize: 12.5 }}>
      {label}{' '}
      <input type="date" value={value} max={max} style={{ width: 150 }}
        onChange={(e) => { const v = e.target.value; if (v && v <= max) onChange(v); }} />
    </label>
  );
}
