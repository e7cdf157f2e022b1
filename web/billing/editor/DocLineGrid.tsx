// The line grid of the sales papers: an item picker on the empty row, the row's figures as typed,
// and the cloud's worked amounts beside them. The screen keeps the rows; the grid edits them and
// always leaves one empty row at the end.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, percentText } from '../../shell/format';
import { useLocalRows } from '../../shell/state/hooks';
import { useTrade } from '../../trades/useTrade';
import type { Product } from '../../items/product';
import { variantsOf } from '../../items/sizes';
import { VariantMatrix } from '../../trades/garments/VariantMatrix';
import { NO_GST_RATE, lacksGstRate } from '../gstRate';
import type { PreviewReply } from '../invoiceDraft';
import { docFieldPlan } from './docFieldPlan';
import { dropItemDerived, keepLineFields, lineTradeDefaults } from './docFields';
import { ItemPicker, itemPickOf, type ItemPick, type ServicePick } from './pickers';
import { TradeFieldsSlot } from './TradeFieldsSlot';
import { useTradeFieldsTaken } from './tradeFieldsTaken';
import {
  LINE_PROBLEM_PRICED, clearedLine, dropLine, hydrateLines, isFilledLine, isLineValid, pickedLine, pickedService, withBlankEnd, type GridLine,
} from './lineRows';

export type { GridLine } from './lineRows';

export type DiscountMode = 'both' | 'percent' | 'rupees' | null;

/**
 * The item editor a screen lends the grid for "Edit item": it opens on the item's id and hands
 * back the saved item, or closes without one.
 */
export type ItemEditorSlot = (id: string, onDone: (saved: Record<string, unknown>) => void, onClose: () => void) => ReactNode;

type Variant = Product & { id: string };

export interface DocLineGridProps<T extends GridLine> {
  rows: readonly T[];
  onChange: (rows: T[]) => void;
  blank: () => T;
  idPrefix: string;
  /** A priced paper shows the GST and the amount the cloud worked out. */
  priced?: boolean;
  /** The rate box (priced papers that take a typed rate). */
  rateBox?: boolean;
  ratePlaceholder?: string;
  discount?: DiscountMode;
  preview?: PreviewReply | null;
  inclusiveDefault?: boolean;
  /** The paper's date: an item's GST rate and its line fields' dates are read on this day. */
  billDay?: string;
  /** The shop's services, offered in the item search after the items. */
  services?: readonly ServicePick[];
  /**
   * The paper's kind ("quotation", "estimate"…): its rows carry their price mode and a description,
   * and the kind's line fields when the cloud takes trade fields.
   */
  kind?: string;
  /** The line's text can be typed over (it prints as the line's description). */
  renameable?: boolean;
  /** A screen's own rule on top of the figures reading. */
  extraInvalid?: (row: T) => boolean;
  /** What a pick adds to the row beyond the item itself. */
  onPicked?: (row: T, pick: ItemPick) => Partial<T>;
  /** The screen's own controls under a filled row. */
  below?: (row: T, set: (patch: Partial<T>) => void) => ReactNode;
  /** Given to users who may change items: filled item rows offer "Edit item". */
  itemEditor?: ItemEditorSlot;
}

/** A filled row whose figures read; these are the rows a paper sends and the preview prices. */
export const isSentLine = (r: GridLine): boolean => isFilledLine(r) && isLineValid(r);

/** "+ Add description" until opened; an input left empty closes again when it loses focus. */
export function LineDescriptionField({ value, onChange }: { value: string | undefined; onChange: (v: string | undefined) => void }) {
  const [open, setOpen] = useState(value !== undefined);
  if (!open) return <button type="button" className="btn link" onClick={() => setOpen(true)}>{translate('+ Add description')}</button>;
  return (
    <input aria-label={translate('Description printed under the item')} placeholder={translate('Description printed under the item')} maxLength={500}
      autoFocus={!value} value={value ?? ''} style={{ flex: '1 1 260px' }} onChange={(e) => onChange(e.target.value)}
      onBlur={() => { if (!value?.trim()) { setOpen(false); onChange(undefined); } }} />
  );
}

export function DocLineGrid<T extends GridLine>(props: DocLineGridProps<T>) {
  const { rows, onChange, blank, idPrefix, priced = false, rateBox = priced, discount = null, preview = null, kind } = props;
  const inclusiveDefault = props.inclusiveDefault ?? true;
  const trade = useTrade();
  const taken = useTradeFieldsTaken(kind !== undefined);
  const lineFields = useMemo(() => (kind !== undefined && taken ? docFieldPlan(trade, null, kind).line : []), [kind, taken, trade]);
  const set = (key: number, patch: Partial<T>) => onChange(withBlankEnd(rows.map((r) => (r.key === key ? { ...r, ...patch } : r)), blank));
  // Rows reopened from a saved paper take the rest of their items once the local items are read.
  const local = useLocalRows('products') as Array<Product & { serverId?: string | null }> | undefined;
  useEffect(() => {
    if (local && rows.some((r) => r.hydrate)) onChange(hydrateLines(rows, local));
  }, [local, rows, onChange]);
  const [editing, setEditing] = useState<{ key: number; id: string } | null>(null);
  const [sheet, setSheet] = useState<{ key: number; parent: Product; variants: Variant[] } | null>(null);
  const filledFrom = (r: T, p: ItemPick): Partial<T> => {
    const tradeFields = lineFields.length
      ? keepLineFields(lineTradeDefaults(lineFields, p.product, props.billDay ?? '', dropItemDerived(r.tradeFields)), lineFields) : undefined;
    return { ...pickedLine(p, priced, inclusiveDefault), tradeFields, ...(props.onPicked?.(r, p) ?? {}) } as Partial<T>;
  };
  const pick = (r: T, p: ItemPick) => {
    // A cloth shop's article with sizes and colours is sold by its variants, chosen on the sheet.
    const variants = trade.trade === 'garments' && local ? variantsOf(p.product, local) as Variant[] : [];
    if (variants.length) setSheet({ key: r.key, parent: p.product, variants });
    else set(r.key, filledFrom(r, p));
  };
  const putVariants = (key: number, picked: readonly { product: Variant; qty: string }[]) => {
    const at = rows.findIndex((r) => r.key === key);
    if (at < 0) return;
    const made = picked.map((v) => {
      const b = blank();
      return { ...b, ...filledFrom(b, itemPickOf(v.product)), quantity: v.qty };
    });
    onChange(withBlankEnd([...rows.slice(0, at), ...made, ...rows.slice(at + 1)], blank));
  };
  // The saved item's name goes on the row, and the rest of it onto the row's item.
  const edited = (key: number, saved: Record<string, unknown>) => {
    const r = rows.find((x) => x.key === key);
    if (!r?.product) return;
    const product = { ...r.product, ...saved, id: r.product.id } as Product;
    const patch = { product, name: typeof saved.name === 'string' && saved.name ? saved.name : r.name } as Partial<T>;
    if ('sellingPricePaise' in saved) (patch as Partial<GridLine>).price = product.sellingPricePaise ?? null;
    set(key, patch);
  };
  const sent = rows.filter(isSentLine);
  const bad = (r: T) => isFilledLine(r) && (!isLineValid(r) || (props.extraInvalid?.(r) ?? false));
  const anyBad = rows.some(bad);
  const box = (r: T, field: 'quantity' | 'rate' | 'discount' | 'discountPct', label: string, width: number, placeholder?: string) => (
    <input aria-label={label} value={r[field] ?? ''} inputMode="decimal" placeholder={placeholder} disabled={!isFilledLine(r)}
      style={{ width, borderColor: bad(r) && field === 'quantity' ? 'var(--vq-danger)' : undefined }}
      onChange={(e) => set(r.key, { [field]: e.target.value } as Partial<T>)} />
  );
  const addLine = () => {
    const last = rows[rows.length - 1];
    const next = last && !isFilledLine(last) ? rows : [...rows, blank()];
    if (next !== rows) onChange([...next]);
    const key = next[next.length - 1]!.key;
    setTimeout(() => document.getElementById(`${idPrefix}-item-${key}`)?.focus(), 0);
  };
  return (
    <div className="doc-lines">
      <div className="doc-paper-scroll">
        <table className="table doc-line-grid" style={{ width: '100%' }}>
          <thead>
            <tr>
              <th>#</th><th>{translate('Item / Description')}</th><th>{translate('HSN/SAC')}</th><th>{translate('Unit')}</th><th>{translate('Qty')}</th>
              {discount && <th>{translate(discount === 'both' ? 'Disc. % + ₹' : discount === 'percent' ? 'Disc. %' : 'Disc. ₹')}</th>}
              {rateBox && <th>{translate('Rate (₹)')}</th>}
              {priced && <><th>{translate('GST')}</th><th className="num">{translate('Amount (₹)')}</th></>}
              <th />
            </tr>
          </thead>
          <tbody>
            {rows.map((r, i) => {
              const filled = isFilledLine(r);
              const line = filled ? preview?.rowLines[sent.indexOf(r)] : undefined;
              const product = r.product ?? null;
              const label = r.name || String(i + 1);
              const hsn = product ? (product.hsnCode || <span style={{ color: 'var(--vq-danger)' }}>{translate('missing')}</span>) : '';
              const gst = line ? percentText(line.gstRateBps)
                : product && lacksGstRate(product, props.billDay) ? <span style={{ color: 'var(--vq-danger)' }}>{translate(NO_GST_RATE)}</span> : '';
              return (
                <tr key={r.key} data-testid="doc-line" className={bad(r) ? 'doc-line-bad' : undefined} aria-invalid={bad(r) || undefined}>
                  <td>{i + 1}</td>
                  <td>
                    {!filled ? (
                      <ItemPicker id={`${idPrefix}-item-${r.key}`} onPick={(p) => pick(r, p)} services={props.services}
                        onPickService={props.services ? (sv) => set(r.key, pickedService(sv, priced, inclusiveDefault) as Partial<T>) : undefined} />
                    ) : (
                      <div className="row" style={{ gap: 8, alignItems: 'center' }}>
                        {props.renameable
                          ? <input aria-label={translate('Item & Description')} value={r.name} onChange={(e) => set(r.key, { name: e.target.value } as Partial<T>)} />
                          : <b>{r.name}</b>}
                        {props.itemEditor && !r.service && product && (
                          <button type="button" className="btn link" onClick={() => setEditing({ key: r.key, id: String(product.id ?? r.productId) })}>{translate('Edit item')}</button>
                        )}
                        <button type="button" className="btn link" onClick={() => set(r.key, clearedLine() as Partial<T>)}>{translate('change')}</button>
                      </div>
                    )}
                    {filled && kind !== undefined && (
                      <div className="row doc-line-more" style={{ gap: 8, flexWrap: 'wrap', alignItems: 'center', marginTop: 4 }}>
                        {priced && (
                          <label className="row" style={{ gap: 6 }}>
                            <input type="checkbox" checked={r.inclusive ?? product?.priceIncludesTax ?? inclusiveDefault}
                              onChange={(e) => set(r.key, { inclusive: e.target.checked } as Partial<T>)} />
                            {translate('Price includes GST')}
                          </label>
                        )}
                        <LineDescriptionField value={r.description} onChange={(v) => set(r.key, { description: v } as Partial<T>)} />
                        {!r.service && lineFields.length > 0 && (
                          <div style={{ flex: '1 1 100%' }}>
                            <TradeFieldsSlot idPrefix={`${idPrefix}-ln-${r.key}`} fields={lineFields} values={r.tradeFields}
                              onChange={(v) => set(r.key, { tradeFields: v } as Partial<T>)} />
                          </div>
                        )}
                      </div>
                    )}
                    {filled && props.below?.(r, (patch) => set(r.key, patch))}
                  </td>
                  <td>{hsn}</td>
                  <td>{product?.unit || '—'}</td>
                  <td>{box(r, 'quantity', translateWith('Quantity of {0}', label), 80)}</td>
                  {discount && (
                    <td>
                      <div className="row" style={{ gap: 4 }}>
                        {discount !== 'rupees' && box(r, 'discountPct', translateWith('Discount % of {0}', label), 60)}
                        {discount !== 'percent' && box(r, 'discount', translateWith('Discount ₹ of {0}', label), 80)}
                      </div>
                    </td>
                  )}
                  {rateBox && <td>{box(r, 'rate', translateWith('Rate of {0}', label), 100,
                    !filled ? undefined : r.service && r.price == null ? translate('type price') : props.ratePlaceholder)}</td>}
                  {priced && <td>{gst}</td>}
                  {priced && <td className="num" data-testid={filled ? 'line-amount' : undefined}>{line ? formatMoney(line.lineTotalPaise) : filled && r.price != null ? '…' : ''}</td>}
                  <td>{filled && <button type="button" className="btn link" aria-label={translate('Remove')} onClick={() => onChange(dropLine(rows, r.key, blank))}>×</button>}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      <button type="button" className="btn link" onClick={addLine}>{translate('+ Add line')}</button>
      {editing && props.itemEditor?.(editing.id, (saved) => { const key = editing.key; setEditing(null); edited(key, saved); }, () => setEditing(null))}
      {sheet && (
        <VariantMatrix parent={sheet.parent} variants={sheet.variants} onClose={() => setSheet(null)}
          onDone={(picked) => { const key = sheet.key; setSheet(null); putVariants(key, picked); }} />
      )}
      {anyBad && (
        <div className="error-text" role="status">
          {translateWith('Each line needs a quantity above 0 (up to 3 decimals){0}.', rateBox ? translate(LINE_PROBLEM_PRICED) : '')}
        </div>
      )}
    </div>
  );
}
