// Five stock reports worked out by the cloud from every sale and movement: losses by reason, stock
// value, stock age, fast / slow / dead stock and overstock.
import { useEffect, useState, type ReactNode } from 'react';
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

/** A report table: the first column left and bold, the figures right. */
export function StockTable({ head, rows }: { head: readonly string[]; rows: ReadonlyArray<readonly ReactNode[]> }) {
  return (
    <div style={{ overflowX: 'auto' }}>
      <table className="table" style={{ width: '100%', fontSize: 13, borderCollapse: 'collapse' }}>
        <thead><tr>{head.map((h, i) => <th key={h} style={{ textAlign: i === 0 ? 'left' : 'right', padding: '4px 6px' }}>{translate(h)}</th>)}</tr></thead>
        <tbody>
          {rows.map((r, k) => (
            <tr key={k} style={{ borderTop: '1px solid var(--line)' }}>
              {r.map((c, i) => <td key={i} style={{ textAlign: i === 0 ? 'left' : 'right', fontWeight: i === 0 ? 600 : undefined, padding: '4px 6px' }}>{c}</td>)}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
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
  const byReason = list<{ reason: string; entries: number; missingCost?: number; valuePaise?: number }>(data.byReason);
  const moved = list<{ reason: string; entries: number; valuePaise?: number }>(data.movedOut);
  const items = list<{ name: string; reason: string; quantity: string; unit?: string | null; valuePaise?: number | null }>(data.items);
  const itc = Number(data.itcToReviewPaise ?? 0);
  return (
    <>
      <Figure label={translate('Lost in the last 30 days')} value={money(data.totalValuePaise ?? 0)} />
      {itc > 0 && <p className="notice">{translateWith('About {0} of input credit may sit in this lost stock (cost x GST rate). If it was written off, ask your CA whether it must be added back (s.17(5)(h)). The app adds nothing back by itself.', formatMoney(itc))}</p>}
      <H>{translate('By reason')}</H>
      {byReason.length === 0 ? <div className="muted">{translate('Nothing written off.')}</div> : (
        <StockTable head={[markText('Reason'), markText('Entries'), markText('Value')]} rows={byReason.map((r) => [reasonLabel(r.reason),
          r.missingCost ? plural('{0} entry · {1} with no cost price', '{0} entries · {1} with no cost price', r.entries, r.missingCost) : String(r.entries), money(r.valuePaise)])} />
      )}
      {moved.length > 0 && (
        <>
          <H>{translate('Moved out, not lost')}</H>
          <StockTable head={[markText('Reason'), markText('Entries'), markText('Value')]} rows={moved.map((r) => [reasonLabel(r.reason), String(r.entries), money(r.valuePaise)])} />
          <p className="muted" style={{ fontSize: 12 }}>{translate('This stock left on purpose and is still yours. It is not counted as a loss.')}</p>
        </>
      )}
      {items.length > 0 && (
        <>
          <H>{translate('Items')}</H>
          <StockTable head={[markText('Item'), markText('Reason'), markText('Quantity'), markText('Value')]}
            rows={items.slice(0, 100).map((r) => [r.name, reasonLabel(r.reason), `${trimQtyText(r.quantity)} ${r.unit ?? ''}`.trim(), money(r.valuePaise)])} />
        </>
      )}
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
  const buckets = list<{ bucket: string; items: number; valuePaise?: number }>(data.buckets);
  const items = list<{ name: string; buckets?: Record<string, { quantity?: string } | undefined> }>(data.items);
  return (
    <>
      <StockTable head={[markText('Days since it came in'), markText('Items'), markText('Value')]}
        rows={buckets.map((b) => [translateWith('{0} days', b.bucket), String(b.items), money(b.valuePaise)])} />
      <p className="muted" style={{ fontSize: 12 }}>{translate('Days since the stock came in. The oldest stock is assumed sold first, so what is on the shelf is the newest.')}</p>
      {items.length > 0 && (
        <StockTable head={[markText('Item'), ...AGE_BUCKETS]}
          rows={items.slice(0, 200).map((r) => [r.name, ...AGE_BUCKETS.map((k) => trimQtyText(r.buckets?.[k]?.quantity ?? '0'))])} />
      )}
    </>
  );
}

const DEAD_DAYS = [30, 60, 90, 180] as const;

function Movement() {
  const [days, setDays] = useState<number>(90);
  const { data, error } = useReport(() => stockMovementReport(days), [days]);
  const dead = list<{ name: string; onHand: string; unit?: string | null; lastSaleAt?: string | null; stockValuePaise?: number | null }>(data?.dead);
  const ranking = list<{ name: string; soldQty: string; unit?: string | null; onHand: string }>(data?.ranking);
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
          <Figure label={translateWith('Not sold in {0} days', days)} value={money(data.deadValuePaise ?? 0)} note={plural('{0} item', '{0} items', dead.length)} />
          <H>{translate('Dead stock')}</H>
          <StockTable head={[markText('Item'), markText('In hand'), markText('Last sold'), markText('Value')]}
            rows={dead.slice(0, 100).map((r) => [r.name, `${trimQtyText(r.onHand)} ${r.unit ?? ''}`.trim(), r.lastSaleAt ? dateText(r.lastSaleAt) : translate('never sold'), money(r.stockValuePaise)])} />
          <H>{translate('Fastest to slowest')}</H>
          <StockTable head={[markText('Item'), markText('Sold'), markText('In hand')]}
            rows={ranking.slice(0, 100).map((r, i) => [`${i + 1}. ${r.name}`, `${trimQtyText(r.soldQty)} ${r.unit ?? ''}`.trim(), trimQtyText(r.onHand)])} />
        </>
      )}
    </>
  );
}

function Overstock() {
  const { data, error } = useReport(overstockReport, []);
  if (error) return <div className="error-text" role="alert">{error}</div>;
  if (!data) return <div className="muted">{translate('Reading…')}</div>;
  const items = list<{ name: string; onHand: string; overstockLevel: string; extra: string; extraValuePaise?: number | null }>(data.items);
  if (items.length === 0) return <div className="muted">{translate('Nothing is above its overstock level. Set a level on an item under Inventory.')}</div>;
  return (
    <StockTable head={[markText('Item'), markText('In hand'), markText('Limit'), markText('Extra'), markText('Value')]}
      rows={items.map((r) => [r.name, trimQtyText(r.onHand), trimQtyText(r.overstockLevel), trimQtyText(r.extra), money(r.extraValuePaise)])} />
  );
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
