// Five stock reports worked out by the cloud from every sale and movement: losses by reason, stock
// value, stock age, fast / slow / dead stock and overstock.
import { useEffect, useState } from 'react';
import { ReportExportButtons, ReportTableView, type ReportColumn, type ReportTable } from '../reports';
import { overstockReport, stockAgeingReport, stockLossReport, stockMovementReport, stockValue } from '../cloud/endpoints/stock';
import { dateText, formatMoney } from '../shell/format';
import { markText, plural, translate, translateWith } from '../i18n/translate';
import { reasonLabel, stockErrorText, trimQtyText } from './stockRules';

export const STOCK_REPORTS = [
  ['losses', markText('Loss by reason')], ['value', markText('Stock value')], ['ageing', markText('Stock age')],
  ['movement', markText('Fast / slow / dead')], ['overstock', markText('Overstock')],
] as const;
type ReportKey = (typeof STOCK_REPORTS)[number][0];

const money = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? formatMoney(v) : '—');
const list = <T,>(v: unknown): T[] => (Array.isArray(v) ? (v as T[]) : []);

/** A report as the other reports show it: the shared table with its export buttons. */
function StockReportTable({ table }: { table: ReportTable }) {
  return (
    <div className="stock-report" style={{ display: 'grid', gap: 6, marginBottom: 12 }}>
      <ReportTableView table={table} />
      <ReportExportButtons table={table} />
    </div>
  );
}

const cols = (...labels: Array<string | [string, 'money']>): ReportColumn[] =>
  labels.map((l) => (Array.isArray(l) ? { label: translate(l[0]), money: true } : { label: translate(l) }));
const paise = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const qty = (q: string, unit?: string | null) => `${trimQtyText(q)} ${unit ?? ''}`.trim();

type LossData = {
  byReason: Array<{ reason: string; entries: number; missingCost?: number; valuePaise?: number }>;
  movedOut: Array<{ reason: string; entries: number; valuePaise?: number }>;
  items: Array<{ name: string; reason: string; quantity: string; unit?: string | null; valuePaise?: number | null }>;
};

/** The loss report's tables: written off by reason, moved out on purpose, and the items. */
export function lossTables(data: Record<string, unknown>): { byReason: ReportTable; moved: ReportTable; items: ReportTable } {
  const byReason = list<LossData['byReason'][number]>(data.byReason);
  const moved = list<LossData['movedOut'][number]>(data.movedOut);
  const items = list<LossData['items'][number]>(data.items);
  return {
    byReason: {
      title: translate('By reason'), columns: cols('Reason', 'Entries', ['Value', 'money']),
      rows: byReason.map((r) => [reasonLabel(r.reason),
        r.missingCost ? plural('{0} entry · {1} with no cost price', '{0} entries · {1} with no cost price', r.entries, r.missingCost) : r.entries, paise(r.valuePaise)]),
    },
    moved: {
      title: translate('Moved out, not lost'), columns: cols('Reason', 'Entries', ['Value', 'money']),
      note: translate('This stock left on purpose and is still yours. It is not counted as a loss.'),
      rows: moved.map((r) => [reasonLabel(r.reason), r.entries, paise(r.valuePaise)]),
    },
    items: {
      title: translate('Items'), columns: cols('Item', 'Reason', 'Quantity', ['Value', 'money']),
      rows: items.slice(0, 100).map((r) => [r.name, reasonLabel(r.reason), qty(r.quantity, r.unit), paise(r.valuePaise)]),
    },
  };
}

function Figure({ label, value, note }: { label: string; value: string; note?: string }) {
  return (
    <div className="card kpi" style={{ padding: '12px 16px', borderRadius: 12, marginBottom: 12, maxWidth: 360 }}>
      <div className="muted" style={{ fontSize: 12 }}>{label}</div>
      <div style={{ fontSize: 22, fontWeight: 700 }} data-testid="report-figure">{value}</div>
      {note && <div className="muted" style={{ fontSize: 11.5 }}>{note}</div>}
    </div>
  );
}

const H = ({ children }: { children: string }) => <h3 style={{ fontSize: 15, margin: '14px 0 6px' }}>{children}</h3>;

/** Reads one report whenever its inputs change; null while the first read runs. */
function useReport(read: () => Promise<unknown>, deps: unknown[]): { data: Record<string, unknown> | null; error: string | null } {
  const [data, setData] = useState<Record<string, unknown> | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    read().then((r) => { if (live) { setData((r ?? {}) as Record<string, unknown>); setError(null); } }, (e) => { if (live) setError(stockErrorText(e)); });
    return () => { live = false; };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);
  return { data, error };
}

function Losses() {
  const { data, error } = useReport(stockLossReport, []);
  if (error) return <div className="error-text" role="alert">{error}</div>;
  if (!data) return <div className="muted">{translate('Reading…')}</div>;
  const t = lossTables(data);
  const itc = Number(data.itcToReviewPaise ?? 0);
  return (
    <>
      <Figure label={translate('Lost in the last 30 days')} value={money(data.totalValuePaise ?? 0)} />
      {itc > 0 && <p className="notice">{translateWith('About {0} of input credit may sit in this lost stock (cost x GST rate). If it was written off, ask your CA whether it must be added back (s.17(5)(h)). The app adds nothing back by itself.', formatMoney(itc))}</p>}
      {t.byReason.rows.length === 0 ? <><H>{translate('By reason')}</H><div className="muted">{translate('Nothing written off.')}</div></> : <StockReportTable table={t.byReason} />}
      {t.moved.rows.length > 0 && <StockReportTable table={t.moved} />}
      {t.items.rows.length > 0 && <StockReportTable table={t.items} />}
    </>
  );
}

function Value() {
  const [basis, setBasis] = useState<'purchase' | 'sale'>('purchase');
  const [withGst, setWithGst] = useState(false);
  const { data, error } = useReport(() => stockValue({ basis, withGst }), [basis, withGst]);
  const valued = Number(data?.itemsValued ?? 0);
  const missing = Number(data?.itemsMissingCost ?? 0);
  return (
    <>
      <div className="row" style={{ gap: 6, marginBottom: 10, flexWrap: 'wrap', alignItems: 'center' }}>
        <button type="button" className={`btn${basis === 'purchase' ? ' primary' : ''}`} aria-pressed={basis === 'purchase'} onClick={() => setBasis('purchase')}>{translate('At purchase price')}</button>
        <button type="button" className={`btn${basis === 'sale' ? ' primary' : ''}`} aria-pressed={basis === 'sale'} onClick={() => setBasis('sale')}>{translate('At sale price')}</button>
        <label className="row" style={{ gap: 4 }}><input type="checkbox" checked={withGst} onChange={(e) => setWithGst(e.target.checked)} /> {translate('Include GST')}</label>
      </div>
      {error ? <div className="error-text" role="alert">{error}</div> : !data ? <div className="muted">{translate('Reading…')}</div> : (
        <Figure label={basis === 'purchase' ? translate('At purchase price') : translate('At sale price')} value={money(data.stockValuePaise ?? 0)}
          note={plural('{0} item valued{1}', '{0} items valued{1}', valued, missing > 0 ? translateWith(' · {0} have no price and are not counted', missing) : '')} />
      )}
    </>
  );
}

const AGE_BUCKETS = ['0-30', '31-60', '61-90', '90+'] as const;

function Ageing() {
  const { data, error } = useReport(stockAgeingReport, []);
  if (error) return <div className="error-text" role="alert">{error}</div>;
  if (!data) return <div className="muted">{translate('Reading…')}</div>;
  const t = ageingTables(data);
  return (
    <>
      <StockReportTable table={t.buckets} />
      {t.items.rows.length > 0 && <StockReportTable table={t.items} />}
    </>
  );
}

/** Stock age: value by days since it came in, and each item's quantity in each band. */
export function ageingTables(data: Record<string, unknown>): { buckets: ReportTable; items: ReportTable } {
  const buckets = list<{ bucket: string; items: number; valuePaise?: number }>(data.buckets);
  const items = list<{ name: string; buckets?: Record<string, { quantity?: string } | undefined> }>(data.items);
  return {
    buckets: {
      title: translate('Stock age'), columns: cols('Days since it came in', 'Items', ['Value', 'money']),
      note: translate('Days since the stock came in. The oldest stock is assumed sold first, so what is on the shelf is the newest.'),
      rows: buckets.map((b) => [translateWith('{0} days', b.bucket), b.items, paise(b.valuePaise)]),
    },
    items: {
      title: translate('Items'), columns: [{ label: translate('Item') }, ...AGE_BUCKETS.map((k) => ({ label: translateWith('{0} days', k) }))],
      rows: items.slice(0, 200).map((r) => [r.name, ...AGE_BUCKETS.map((k) => trimQtyText(r.buckets?.[k]?.quantity ?? '0'))]),
    },
  };
}

const DEAD_DAYS = [30, 60, 90, 180] as const;

function Movement() {
  const [days, setDays] = useState<number>(90);
  const { data, error } = useReport(() => stockMovementReport(days), [days]);
  const t = data ? movementTables(data, days) : null;
  return (
    <>
      <label className="field" style={{ maxWidth: 200 }}>
        <span>{translate('No sale in')}</span>
        <select value={days} onChange={(e) => setDays(Number(e.target.value))}>
          {DEAD_DAYS.map((d) => <option key={d} value={d}>{translateWith('{0} days', d)}</option>)}
        </select>
      </label>
      {error ? <div className="error-text" role="alert">{error}</div> : !data ? <div className="muted">{translate('Reading…')}</div> : (
        <>
          <Figure label={translateWith('Not sold in {0} days', days)} value={money(data.deadValuePaise ?? 0)} note={plural('{0} item', '{0} items', t!.dead.rows.length)} />
          <StockReportTable table={t!.dead} />
          <StockReportTable table={t!.ranking} />
        </>
      )}
    </>
  );
}

/** Dead stock for the days chosen, and every item from fastest to slowest. */
export function movementTables(data: Record<string, unknown>, days: number): { dead: ReportTable; ranking: ReportTable } {
  const dead = list<{ name: string; onHand: string; unit?: string | null; lastSaleAt?: string | null; stockValuePaise?: number | null }>(data.dead);
  const ranking = list<{ name: string; soldQty: string; unit?: string | null; onHand: string }>(data.ranking);
  return {
    dead: {
      title: translate('Dead stock'), subtitle: translateWith('Not sold in {0} days', days),
      columns: cols('Item', 'In hand', 'Last sold', ['Value', 'money']),
      rows: dead.slice(0, 100).map((r) => [r.name, qty(r.onHand, r.unit), r.lastSaleAt ? dateText(r.lastSaleAt) : translate('never sold'), paise(r.stockValuePaise)]),
    },
    ranking: {
      title: translate('Fastest to slowest'), columns: cols('Item', 'Sold', 'In hand'),
      rows: ranking.slice(0, 100).map((r, i) => [`${i + 1}. ${r.name}`, qty(r.soldQty, r.unit), trimQtyText(r.onHand)]),
    },
  };
}

function Overstock() {
  const { data, error } = useReport(overstockReport, []);
  if (error) return <div className="error-text" role="alert">{error}</div>;
  if (!data) return <div className="muted">{translate('Reading…')}</div>;
  const table = overstockTable(data);
  if (table.rows.length === 0) return <div className="muted">{translate('Nothing is above its overstock level. Set a level on an item under Inventory.')}</div>;
  return <StockReportTable table={table} />;
}

export function overstockTable(data: Record<string, unknown>): ReportTable {
  const items = list<{ name: string; onHand: string; overstockLevel: string; extra: string; extraValuePaise?: number | null }>(data.items);
  return {
    title: translate('Overstock'), columns: cols('Item', 'In hand', 'Limit', 'Extra', ['Value', 'money']),
    rows: items.map((r) => [r.name, trimQtyText(r.onHand), trimQtyText(r.overstockLevel), trimQtyText(r.extra), paise(r.extraValuePaise)]),
  };
}

export function StockReports() {
  const [which, setWhich] = useState<ReportKey>('losses');
  return (
    <div className="card" style={{ padding: '18px 20px', borderRadius: 14 }}>
      <div className="row" role="group" style={{ gap: 6, marginBottom: 12, flexWrap: 'wrap' }}>
        {STOCK_REPORTS.map(([k, label]) => (
          <button key={k} type="button" aria-pressed={which === k} className={`btn${which === k ? ' primary' : ''}`} onClick={() => setWhich(k)}>{translate(label)}</button>
        ))}
      </div>
      {which === 'losses' && <Losses />}
      {which === 'value' && <Value />}
      {which === 'ageing' && <Ageing />}
      {which === 'movement' && <Movement />}
      {which === 'overstock' && <Overstock />}
    </div>
  );
}
