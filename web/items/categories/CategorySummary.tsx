// The card of sales and stock by category over a span of days, worked out by the cloud.
import { useEffect, useState } from 'react';
import { itemCategorySummary } from '../../cloud/endpoints/stock';
import { markText, translate } from '../../i18n/translate';
import { formatMoney, istDay } from '../../shell/format';
import { useOnline } from '../../shell/state/hooks';

export interface CategorySummaryRow {
  categoryId: string | null; name: string; parentId: string | null; itemCount: number;
  stockQuantity: string; stockValuePaise: number; soldQuantity: string; salesPaise: number;
}

const DAY = 86_400_000;

/** The default span: 30 days before today to today, in India days. */
export function defaultSpan(now = Date.now()): { from: string; to: string } {
  return { from: istDay(now - 30 * DAY), to: istDay(now) };
}

export function CategorySummary({ now }: { now?: number } = {}) {
  const online = useOnline();
  const [span, setSpan] = useState(() => defaultSpan(now));
  const [rows, setRows] = useState<CategorySummaryRow[] | undefined>(undefined);
  const [err, setErr] = useState<string | null>(null);
  useEffect(() => {
    if (!online) return;
    let live = true;
    setErr(null);
    itemCategorySummary({ from: span.from, to: span.to })
      .then((r) => { if (live) setRows(Array.isArray((r as { rows?: unknown })?.rows) ? (r as { rows: CategorySummaryRow[] }).rows : []); })
      .catch((e: unknown) => { if (live) setErr(e instanceof Error && e.message ? e.message : translate(markText('Could not read the report'))); });
    return () => { live = false; };
  }, [online, span.from, span.to]);

  const title = translate('Category-wise sales & stock');
  return (
    <section className="card" style={{ padding: 12, display: 'grid', gap: 8 }} aria-label={title}>
      <b>{title}</b>
      <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
        <label className="field">{translate('From')}
          <input type="date" value={span.from} max={span.to} onChange={(e) => e.target.value && setSpan((s) => ({ ...s, from: e.target.value }))} /></label>
        <label className="field">{translate('To')}
          <input type="date" value={span.to} min={span.from} onChange={(e) => e.target.value && setSpan((s) => ({ ...s, to: e.target.value }))} /></label>
      </div>
      {!online ? <div className="muted">{translate('This report needs the internet.')}</div>
        : err ? <div className="error" role="alert">{err}</div>
        : rows === undefined ? <div className="muted">{translate('Running…')}</div>
        : rows.length === 0 ? <div className="muted">{translate('No items yet.')}</div>
        : (
          <table className="table">
            <thead><tr>
              <th>{translate('Category')}</th><th className="num">{translate('Items')}</th><th className="num">{translate('In stock')}</th>
              <th className="num">{translate('Stock value')}</th><th className="num">{translate('Qty sold')}</th><th className="num">{translate('Sales (before tax)')}</th>
            </tr></thead>
            <tbody>
              {rows.map((r) => {
                const sub = !!r.parentId;
                const below = String(r.stockQuantity ?? '').startsWith('-');
                return (
                  <tr key={r.categoryId ?? '-'}>
                    <td style={{ paddingLeft: sub ? 24 : undefined, fontWeight: sub ? 'normal' : 'bold' }}>{r.categoryId === null ? translate('No category') : r.name}</td>
                    <td className="num">{r.itemCount}</td>
                    <td className="num" style={below ? { color: 'var(--danger)' } : undefined}
                      title={below ? translate('Stock is below zero: more was sold than was entered. Enter the purchase or fix the count.') : undefined}>{r.stockQuantity}</td>
                    <td className="num">{formatMoney(r.stockValuePaise)}</td>
                    <td className="num">{r.soldQuantity}</td>
                    <td className="num">{formatMoney(r.salesPaise)}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      <div className="muted small">{translate('Sales are issued bills in these dates, before tax. Stock value is on-hand quantity at purchase price.')}</div>
    </section>
  );
}
