// Rows of items and quantities for a wastage or challan entry; the item's unit beside its quantity.
import { useMemo } from 'react';
import { translate } from '../../i18n/translate';
import { MAX_STOCK_LINES, newStockLine, stockItemChoices, type StockLine } from './kitchenStock';

export function StockLinesEditor({ rows, setRows, products, dishesToo }: {
  rows: StockLine[];
  setRows: (rows: StockLine[]) => void;
  /** The local store's items; the choices are taken from them. */
  products: ReadonlyArray<Record<string, unknown>>;
  dishesToo: boolean;
}) {
  const choices = useMemo(() => stockItemChoices(products, dishesToo), [products, dishesToo]);
  const unitOf = useMemo(() => new Map(choices.map((p) => [p.id, p.unit])), [choices]);
  const change = (i: number, p: Partial<StockLine>) => setRows(rows.map((r, j) => (j === i ? { ...r, ...p } : r)));
  return (
    <div className="kstock-lines">
      {rows.map((r, i) => (
        <div key={r.key} className="row kstock-line">
          <label className="field kstock-item">
            <span className="field-label">{translate('Item')}</span>
            <select value={r.productId} onChange={(e) => change(i, { productId: e.target.value })}>
              <option value="">{translate('Pick an item')}</option>
              {choices.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
            </select>
          </label>
          <label className="field kstock-qty">
            <span className="field-label">{translate('Quantity')}</span>
            <input inputMode="decimal" placeholder="0.500" value={r.quantity} onChange={(e) => change(i, { quantity: e.target.value })} />
          </label>
          <span className="muted kstock-unit">{unitOf.get(r.productId) ?? ''}</span>
          <button type="button" className="btn link" onClick={() => setRows(rows.filter((_, j) => j !== i))}>{translate('Remove')}</button>
        </div>
      ))}
      <button type="button" className="btn" disabled={rows.length >= MAX_STOCK_LINES} onClick={() => setRows([...rows, newStockLine()])}>
        {translate('+ Add an item')}
      </button>
    </div>
  );
}
