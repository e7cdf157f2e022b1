// The factory report (material used against the recipe, wastage, scrap) and the work orders report,
// each with its own period.
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { ReportExportButtons, ReportTableView } from '../../reports';
import { periodWords, reportRange, useReportPeriod } from '../../reports/reportPeriod';
import { qtyWithUnit } from './factoryBits';
import { itemTable, ordersTable, wastageLine } from './factoryRules';
import { factoryReport, ordersReport } from './api';

export function Reports({ open }: { open: (r: Partial<Route>) => void }) {
  return (<><MadeReport /><OrdersReportCard open={open} /></>);
}

function MadeReport() {
  const period = useReportPeriod();
  const { from, to } = reportRange(period.range);
  const load = useLoad(() => factoryReport({ from, to }), [from, to]);
  const r = load.data;
  return (
    <div className="card tk-card" data-factory-report>
      <div className="between" style={{ gap: 8, flexWrap: 'wrap', marginBottom: 8 }}>
        <h3 style={{ margin: 0 }}>{translate('Factory report')}</h3>
        {period.picker}
      </div>
      {r ? (r.items.length === 0 ? <div className="muted">{translate('No production in these dates.')}</div> : (
        <div className="stack" style={{ gap: 10 }}>
          {r.items.map((it) => {
            const table = { ...itemTable(it), subtitle: `${translateWith('{0} entries, {1} made', it.entries, qtyWithUnit(it.made, it.unit))} · ${periodWords(from, to)}` };
            return (
              <div key={it.name} data-made={it.name}>
                <ReportTableView table={table} />
                <div className="row" style={{ justifyContent: 'flex-end', marginTop: 4 }}><ReportExportButtons table={table} /></div>
              </div>
            );
          })}
          {r.totalWastage.length > 0 && <div data-total-wastage><b>{translate('Total wastage')}</b> {wastageLine(r)}</div>}
        </div>
      )) : load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <SkeletonRows count={3} />}
    </div>
  );
}

function OrdersReportCard({ open }: { open: (r: Partial<Route>) => void }) {
  const period = useReportPeriod();
  const { from, to } = reportRange(period.range);
  const load = useLoad(() => ordersReport({ from, to }), [from, to]);
  const r = load.data;
  const table = r ? ordersTable(r, periodWords(from, to)) : null;
  return (
    <div className="card tk-card" data-orders-report>
      <div className="between" style={{ gap: 8, flexWrap: 'wrap', marginBottom: 8 }}>
        <h3 style={{ margin: 0 }}>{translate('Work orders report')}</h3>
        {period.picker}
      </div>
      {r && table ? (
        <>
          <div style={{ marginBottom: 6 }}>{translateWith('{0} open, {1} late. Total job cost {2}.', r.openCount, r.lateCount, formatMoney(r.totalCostPaise))}</div>
          {r.items.length === 0 ? <div className="muted">{translate('No work orders in these dates.')}</div> : (
            <>
              <div className="tk-scroll">
                <table className="table" style={{ width: '100%', fontSize: 13 }}>
                  <thead><tr>{table.columns.map((c) => <th key={c.label} style={{ textAlign: c.money ? 'right' : 'left' }}>{c.label}</th>)}</tr></thead>
                  <tbody>
                    {r.items.map((o, i) => (
                      <tr key={o.id}>
                        <td><button type="button" className="btn link" onClick={() => open({ tab: 'orders', id: o.id })}>{o.number}</button></td>
                        {table.rows[i].slice(1).map((v, k) => {
                          const money = table.columns[k + 1].money;
                          return <td key={k} style={{ textAlign: money ? 'right' : 'left' }}>{money ? (v === null ? '—' : formatMoney(v as number)) : v}</td>;
                        })}
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
              <div className="row" style={{ justifyContent: 'flex-end', marginTop: 4 }}><ReportExportButtons table={table} /></div>
            </>
          )}
        </>
      ) : load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <SkeletonRows count={3} />}
    </div>
  );
}
