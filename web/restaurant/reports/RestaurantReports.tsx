// The restaurant's own reports for today, 7 or 30 days: each card a report table with its CSV
// file, the figures worked out by the cloud; the whole report printed or exported as one file.
import { useEffect, useState, type ReactNode } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { saveBlobAs } from '../../cloud/desktop';
import { translate } from '../../i18n/translate';
import { ReportTableView, saveTextFile, type ReportTable } from '../../reports';
import { formatMoney, todayLocal } from '../../shell/format';
import { useOnline } from '../../shell/state/hooks';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useTrade } from '../../trades/useTrade';
import type { Route } from '../../shell/frame/route';
import {
  barPercent, DEFAULT_DAYS, EMPTY_FOOD_COST, EMPTY_INGREDIENTS, EMPTY_SALES, EMPTY_VOIDS, foodCostTable, hourText, hoursOf,
  ingredientsTable, periodOf, PERIODS, reportTables, tableCsv, tableCsvName, type HourRow, type PeriodDays,
} from './reportsView';
import './reports.css';

const failed = (e: unknown) => (e instanceof Error && e.message ? e.message : translate('Could not do that. Try again.'));

type Load<T> = { state: 'loading' } | { state: 'shown'; data: T } | { state: 'failed'; error: string };

/** Reads once per change of its key; only the newest answer lands. */
function useLoad<T>(key: string, read: () => Promise<T>, skip = false): Load<T> {
  const [load, setLoad] = useState<Load<T>>({ state: 'loading' });
  useEffect(() => {
    if (skip) return undefined;
    let live = true;
    setLoad({ state: 'loading' });
    read().then((data) => { if (live) setLoad({ state: 'shown', data }); }, (e) => { if (live) setLoad({ state: 'failed', error: failed(e) }); });
    return () => { live = false; };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, skip]);
  return load;
}

function CsvButton({ table }: { table: ReportTable }) {
  const [error, setError] = useState<string | null>(null);
  const save = () => {
    setError(null);
    saveTextFile(tableCsvName(table, todayLocal()), tableCsv(table), 'text/csv;charset=utf-8').catch((e) => setError(failed(e)));
  };
  return (
    <>
      <button type="button" className="btn rr-no-print" onClick={save} aria-label={`${translate('CSV')}: ${table.title}`}>{translate('CSV')}</button>
      {error && <div className="error" role="alert">{error}</div>}
    </>
  );
}

/** One card: the table with its CSV, or the card's own words when it has no rows. */
function TableCard({ table, empty, children }: { table: ReportTable; empty: string; children?: ReactNode }) {
  return (
    <section className="card rr-card" aria-label={table.title}>
      {table.rows.length === 0 ? (
        <>
          <h3 className="rr-title">{table.title}</h3>
          <div className="muted">{translate(empty)}</div>
        </>
      ) : (
        <>
          <ReportTableView table={table} />
          {children}
          <CsvButton table={table} />
        </>
      )}
    </section>
  );
}

function HourBars({ hours }: { hours: HourRow[] }) {
  const largest = hours.reduce((m, h) => Math.max(m, h.valuePaise), 0);
  return (
    <div className="rr-bars">
      {hours.map((h) => (
        <div key={h.hour} className="rr-bar-row">
          <span className="rr-hour">{hourText(h.hour)}</span>
          <span className="rr-bar-track"><span className="rr-bar" data-testid="hour-bar" style={{ width: `${barPercent(h.valuePaise, largest)}%` }} /></span>
          <span className="rr-bar-figure">{`${h.orders} · ${formatMoney(h.valuePaise)}`}</span>
        </div>
      ))}
    </div>
  );
}

function LoadCard<T>({ title, load, children }: { title: string; load: Load<T>; children: (data: T) => ReactNode }) {
  if (load.state === 'shown') return <>{children(load.data)}</>;
  return (
    <section className="card rr-card" aria-label={title}>
      <h3 className="rr-title">{title}</h3>
      {load.state === 'loading' ? <SkeletonRows count={3} /> : <div className="error" role="alert">{load.error}</div>}
    </section>
  );
}

export function IngredientsUsed({ from, to }: { from: string; to: string }) {
  const load = useLoad(`${from}|${to}`, () => tradeCalls.getRestaurantReportsIngredients({ from, to }));
  return (
    <LoadCard title={translate('Ingredients used')} load={load}>
      {(data) => <TableCard table={ingredientsTable(data, { from, to })} empty={EMPTY_INGREDIENTS} />}
    </LoadCard>
  );
}

function FoodCost() {
  const online = useOnline();
  const load = useLoad('food-cost', () => tradeCalls.getRestaurantReportsFoodCost(), !online);
  if (!online) {
    return (
      <section className="card rr-card" aria-label={translate('Food cost of each dish')}>
        <h3 className="rr-title">{translate('Food cost of each dish')}</h3>
        <div className="muted">{translate('Needs the internet.')}</div>
      </section>
    );
  }
  return (
    <LoadCard title={translate('Food cost of each dish')} load={load}>
      {(data) => <TableCard table={foodCostTable(data)} empty={EMPTY_FOOD_COST} />}
    </LoadCard>
  );
}

export function RestaurantReports({ go }: { go: (r: Route) => void }) {
  const trade = useTrade();
  const [days, setDays] = useState<PeriodDays>(DEFAULT_DAYS);
  const [period, setPeriod] = useState(() => periodOf(DEFAULT_DAYS));
  const report = useLoad(`${period.from}|${period.to}`, () => tradeCalls.getRestaurantReports({ from: period.from, to: period.to }));
  const [exporting, setExporting] = useState(false);
  const [exportError, setExportError] = useState<string | null>(null);

  const choose = (d: PeriodDays) => {
    setDays(d);
    setPeriod(periodOf(d));
  };
  const exportAs = async (format: 'csv' | 'pdf') => {
    setExporting(true);
    setExportError(null);
    try {
      const file = await tradeCalls.downloadRestaurantReportsExport({ from: period.from, to: period.to, format });
      await saveBlobAs(file, `restaurant-reports.${format}`);
    } catch (e) {
      setExportError(failed(e));
    } finally {
      setExporting(false);
    }
  };
  const tables = report.state === 'shown' ? reportTables(report.data, period) : null;
  const blocked = exporting || report.state === 'loading';
  const error = report.state === 'failed' ? report.error : exportError;

  return (
    <div className="rr-screen">
      <header className="rr-head">
        <div>
          <h2>{translate('Restaurant reports')}</h2>
          <div className="muted">{translate('Menu value of settled tables, before discount and GST')}</div>
          <div className="muted">{translate('Cancelled bills are left out and credit notes are taken off.')}</div>
        </div>
        <div className="row rr-no-print" style={{ gap: 8, flexWrap: 'wrap' }}>
          <button type="button" className="btn" onClick={() => window.print()}>{translate('Print')}</button>
          <button type="button" className="btn" disabled={blocked} onClick={() => void exportAs('csv')}>{translate('CSV')}</button>
          <button type="button" className="btn" disabled={blocked} onClick={() => void exportAs('pdf')}>{translate('PDF')}</button>
          <button type="button" className="btn" onClick={() => go({ name: 'tables' })}>{translate('Back to tables')}</button>
        </div>
      </header>
      <div className="row rr-no-print" role="group" style={{ gap: 6, margin: '10px 0' }}>
        {PERIODS.map(([d, label]) => (
          <button key={d} type="button" aria-pressed={days === d} className={`btn${days === d ? ' primary' : ''}`} onClick={() => choose(d)}>
            {translate(label)}
          </button>
        ))}
      </div>
      {error && <div className="error" role="alert">{error}</div>}
      {report.state === 'loading' && <SkeletonRows count={6} />}
      <div className="rr-cards">
        {tables && (
          <>
            <TableCard table={tables.bestSellers} empty={EMPTY_SALES} />
            <TableCard table={tables.byHour} empty={EMPTY_SALES}><HourBars hours={hoursOf(report.state === 'shown' ? report.data : null)} /></TableCard>
            <TableCard table={tables.byOrderType} empty={EMPTY_SALES} />
          </>
        )}
        {trade.prefOn('stock.recipes') && <IngredientsUsed from={period.from} to={period.to} />}
        <FoodCost />
        {tables && <TableCard table={tables.voids} empty={EMPTY_VOIDS} />}
      </div>
    </div>
  );
}
