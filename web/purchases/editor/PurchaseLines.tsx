// The lines card of the purchase bill: one row per line with its item, description, HSN, quantity,
// unit cost, GST rate and estimated amount, and under it the line's notes, buying unit, batch,
// serials and the trade's extras. Enter in a row goes on to the next row, as in the invoice editor.
import { lazy, Suspense, useEffect, useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { currencySymbol, formatMoney, istDay, percentText, toPaise, toQtyMillis } from '../../shell/format';
import { ItemPicker, itemPickOf, type ItemPick } from '../../billing/editor/pickers';
import { gridCell, useGridKeys } from '../../billing/editor/gridKeys';
import { gstRateLabel, gstSlabsOf } from '../../billing/gstRate';
import { ItemQuickEdit } from '../../items/editor/ItemQuickEdit';
import { parseGs1Code } from '../../items/codes';
import { productByCode } from '../../items/lookup';
import { ScanButton } from '../../items/ScanButton';
import { variantsOf } from '../../items/sizes';
import type { Product, UnitRate } from '../../items/product';
import { VariantMatrix } from '../../trades/garments/VariantMatrix';
import type { TradeFieldDef } from '../../trades/fieldTypes';
import { lineSlabRate } from '../model/estimate';
import { hsnTyped, newPurchaseLine, type PurchaseLineForm } from '../model/lineForm';
import { baseUnitOf, pieceCount, stockQtyText, unitChoice, unitsOf } from '../model/units';
import type { BillWork, LineWork, PurchaseCatalogItem } from '../model/work';
import { addByCode, editLine, pickItem, unlinkItem, variantLines } from './lineOps';
import { LineExtrasRow, TyreDotBox, extrasOpenByThemselves } from './LineExtras';
import { newItemPrefillFromScan, withScanUnit } from '../scan/scanLines';
import { PackSizeRow, ScanRowNotes } from '../scan/ScanRowNotes';

const SerialEntry = lazy(() => import('../../counter/lineParts').then((m) => ({ default: m.SerialEntry })));

export interface LinesEnv {
  trade: string | null;
  /** The cloud takes trade fields. */
  extras: boolean;
  freeQtyOn: boolean;
  keepsStock: boolean;
  lineFields: readonly TradeFieldDef[];
  contactId: string;
  cashDiscountBps: number;
  /** The discount text of an item's brand (automobile), "" for none. */
  brandDiscount: (item: PurchaseCatalogItem) => string;
  /** A picked item, kept so the line still finds it while the local list has not caught up. */
  remember: (id: string, item: PurchaseCatalogItem) => void;
  localItems: readonly Product[] | undefined;
}

const blank = (t: string | undefined) => !t || t.trim() === '';
const asItem = (p: Product | Record<string, unknown>): PurchaseCatalogItem => p as unknown as PurchaseCatalogItem;
const lotOnly = (item: PurchaseCatalogItem | null) => item?.tradeFields?.lotOnly === true;

export function PurchaseLines({ lines, onLines, work, env }: {
  lines: PurchaseLineForm[]; onLines: (lines: PurchaseLineForm[]) => void; work: BillWork; env: LinesEnv;
}) {
  const [open, setOpen] = useState<ReadonlySet<number>>(new Set());
  const [adding, setAdding] = useState<{ key: number; name: string; prefill?: ReturnType<typeof newItemPrefillFromScan> } | null>(null);
  const [editing, setEditing] = useState<{ key: number; id: string; unitRates?: UnitRate[] } | null>(null);
  const [sheet, setSheet] = useState<{ key: number; parent: Product; variants: Array<Product & { id: string }> } | null>(null);
  const [code, setCode] = useState('');
  const linesRef = useRef(lines);
  linesRef.current = lines;
  const keys = useGridKeys(lines, onLines, { blank: () => newPurchaseLine(), cellOf: (l) => (l.productId ? 'qty' : 'item'), newCell: 'item' });
  const byKey = new Map<number, LineWork>(work.lines.map((w) => [w.line.key, w]));
  const put = (key: number, fn: (l: PurchaseLineForm) => PurchaseLineForm) => onLines(linesRef.current.map((l) => (l.key === key ? fn(l) : l)));
  const change = (key: number) => (patch: Partial<PurchaseLineForm>) => put(key, (l) => editLine(l, patch));

  const pick = (key: number, p: ItemPick) => {
    const item = asItem(p.product);
    const variants = env.trade === 'garments' && env.localItems ? variantsOf(p.product, env.localItems) as Array<Product & { id: string }> : [];
    if (variants.length) { setSheet({ key, parent: p.product, variants }); return; }
    env.remember(p.id, item);
    keys.focusLater(key, 'qty');
    put(key, (l) => pickItem(l, p.id, item, env.brandDiscount(item)));
  };
  const added = (key: number, row: Record<string, unknown>) => pick(key, itemPickOf(row as unknown as Product & { serverId?: string | null }));
  const byCode = async (text: string): Promise<string | null> => {
    const t = text.trim();
    if (!t) return null;
    const gs1 = parseGs1Code(t);
    const found = await productByCode(gs1?.gtin ?? t, true) ?? (gs1 ? await productByCode(t, true) : null);
    if (!found) return null;
    const p = itemPickOf(found as Product & { serverId?: string | null });
    const item = asItem(p.product);
    const variants = env.trade === 'garments' && env.localItems ? variantsOf(found, env.localItems) as Array<Product & { id: string }> : [];
    if (variants.length) {
      const fresh = newPurchaseLine();
      onLines([...linesRef.current, fresh]);
      setSheet({ key: fresh.key, parent: found, variants });
      return found.name;
    }
    env.remember(p.id, item);
    const r = addByCode(linesRef.current, p.id, item, gs1, env.brandDiscount(item), lotOnly(item));
    onLines(r.lines);
    const batch = r.lines.find((l) => l.key === r.key)?.batchNo;
    return batch ? translateWith('{0} · batch {1}', found.name, batch) : found.name;
  };
  const remove = (key: number) => onLines(lines.filter((l) => l.key !== key));
  // A row that opened by itself stays open for the page, also once its values are cleared.
  useEffect(() => {
    if (!env.extras) return;
    const more = lines.filter((l) => !open.has(l.key) && byKey.has(l.key) && extrasOpenByThemselves(l, env.trade)).map((l) => l.key);
    if (more.length) setOpen((s) => new Set([...s, ...more]));
  });

  return (
    <div className="doc-grid-wrap pb-lines">
      <div className="row pb-code" style={{ gap: 8, alignItems: 'center', marginBottom: 8 }}>
        <input aria-label={translate('Scan barcode')} placeholder={translate('Scan a barcode, then Enter')} value={code} style={{ maxWidth: 260 }}
          onChange={(e) => setCode(e.target.value)}
          onKeyDown={(e) => { if (e.key === 'Enter') { e.preventDefault(); const t = code; void byCode(t).then((hit) => { if (hit) setCode(''); }); } }} />
        <ScanButton continuous onCode={byCode} />
      </div>
      <table className="doc-grid pb-grid" ref={keys.gridRef}>
        <thead>
          <tr>
            <th>{translate('Item')}</th><th>{translate('Description')}</th><th className="pb-hsn">{translate('HSN/SAC')}</th>
            <th className="g-qty">{translate('Qty')}</th><th className="g-rate">{translate('Unit cost (₹)')}</th><th className="pb-gst">{translate('GST %')}</th>
            <th className="g-amt num">{translateWith('Amount ({0})', currencySymbol())}</th><th><span className="sr-only">{translate('Remove')}</span></th>
          </tr>
        </thead>
        <tbody>
          {lines.map((l) => {
            const w = byKey.get(l.key) ?? null;
            const item = w?.item ?? null;
            const set = change(l.key);
            const enter = keys.enterMoves(l.key);
            const ask = (k: string) => Boolean(l.check?.includes(k));
            const qtyBad = Boolean(w) && toQtyMillis(l.quantity) === null;
            const costBad = Boolean(w) && toPaise(l.unitCost) === null;
            const rateBad = Boolean(w && (w.rateMissing || w.rateUnreadable));
            const ratePlaceholder = !item ? translate('as printed') : w?.defaultBps === null ? translate('Rate?') : percentText(w?.defaultBps ?? 0).replace('%', '');
            const extrasShown = env.extras && (open.has(l.key) || (Boolean(w) && extrasOpenByThemselves(l, env.trade)));
            return [
              <tr key={l.key} data-testid="purchase-line">
                <td className="pb-item">
                  {l.productId ? (
                    <div className="row" style={{ gap: 6, flexWrap: 'wrap', alignItems: 'baseline' }}>
                      <b className="g-name">{item?.name ?? l.itemName}</b>
                      {item && <button type="button" className="btn link" onClick={() => setEditing({ key: l.key, id: String(item.id) })}>{translate('Edit item')}</button>}
                      <button type="button" className="btn link" onClick={() => put(l.key, unlinkItem)}>{translate('change')}</button>
                      {env.extras && !extrasShown && <button type="button" className="btn link" onClick={() => setOpen((s) => new Set(s).add(l.key))}>{translate('More')}</button>}
                    </div>
                  ) : (
                    <>
                      <ItemPicker id={`pb-item-${l.key}`} forSale={false} onPick={(p) => pick(l.key, p)} placeholder={translate('Item name, code or barcode')}
                        inputRef={(el) => { if (el) { el.dataset.row = String(l.key); el.dataset.cell = 'item'; } }} />
                      {l.scanned ? (
                        <button type="button" className="btn link" onClick={() => setAdding({ key: l.key, name: l.description.trim(), prefill: newItemPrefillFromScan(l) })}>
                          {translate('Add as new item')}</button>
                      ) : (
                        <button type="button" className="btn link" onClick={() => setAdding({ key: l.key, name: l.description.trim() })}>{translate('+ New item')}</button>
                      )}
                    </>
                  )}
                </td>
                <td>
                  <input aria-label={translate('Description')} {...gridCell(l.key, 'description')} value={l.description} maxLength={500}
                    placeholder={item?.name ?? translate('What the bill says')} className={ask('description') ? 'pb-ask' : undefined}
                    onChange={(e) => set({ description: e.target.value })} onKeyDown={enter} />
                </td>
                <td className="pb-hsn">
                  <input aria-label={translate('HSN/SAC')} {...gridCell(l.key, 'hsn')} inputMode="numeric" value={l.hsnCode}
                    placeholder={item?.hsnCode || translate('as printed')} className={w?.hsnBad ? 'bad' : ask('hsnCode') ? 'pb-ask' : undefined}
                    onChange={(e) => set({ hsnCode: hsnTyped(e.target.value) })} onKeyDown={enter} />
                </td>
                <td className="g-qty">
                  <input aria-label={translate('Qty')} {...gridCell(l.key, 'qty')} inputMode="decimal" value={l.quantity}
                    className={qtyBad ? 'bad' : ask('quantity') ? 'pb-ask' : undefined} onChange={(e) => set({ quantity: e.target.value })} onKeyDown={enter} />
                </td>
                <td className="g-rate">
                  <input aria-label={translate('Unit cost (₹) *')} {...gridCell(l.key, 'cost')} inputMode="decimal" value={l.unitCost}
                    className={costBad ? 'bad' : ask('unitCost') ? 'pb-ask' : undefined} onChange={(e) => set({ unitCost: e.target.value })} onKeyDown={enter} />
                </td>
                <td className="pb-gst">
                  <input aria-label={translate('GST rate (%)')} {...gridCell(l.key, 'gst')} inputMode="decimal" value={l.gstRate} placeholder={ratePlaceholder}
                    aria-invalid={rateBad || undefined} className={rateBad ? 'bad' : ask('gstRate') ? 'pb-ask' : undefined}
                    onChange={(e) => set({ gstRate: e.target.value })} onKeyDown={enter} />
                </td>
                <td className="g-amt num" title={translate('Estimate')} data-testid="line-amount">{w?.estimate ? formatMoney(w.estimate.totalPaise) : '—'}</td>
                <td>
                  <button type="button" className="btn icon" aria-label={translate('Remove')} disabled={lines.length <= 1} onClick={() => remove(l.key)}>×</button>
                </td>
              </tr>,
              <tr key={`${l.key}-d`} className="detail">
                <td colSpan={8}>
                  {l.scanned && <ScanRowNotes line={l} item={item} tradeFieldsTaken={env.extras} />}
                  {l.scanned && <PackSizeRow line={l} item={item} change={set} onKeepUnit={(u) => { if (item) setEditing({ key: l.key, id: String(item.id), unitRates: [{ unit: u.unit, factor: String(u.factor), ratePaise: 0 }] }); }} />}
                  <LineDetail line={l} work={w} env={env} change={set} day={work.day} />
                  {extrasShown && (
                    <LineExtrasRow line={l} change={set} trade={env.trade} freeQtyOn={env.freeQtyOn} lineFields={env.lineFields} contactId={env.contactId}
                      cashDiscountBps={env.cashDiscountBps} baseUnit={baseUnitOf(item)} idPrefix={`pl-${l.key}`} />
                  )}
                </td>
              </tr>,
            ];
          })}
        </tbody>
      </table>
      <button type="button" className="btn" onClick={() => { const b = newPurchaseLine(); keys.focusLater(b.key, 'item'); onLines([...lines, b]); }}>
        {translate('+ Add item')}</button>
      {lines.some((l) => byKey.get(l.key)?.rateUnreadable) && (
        <div className="g-danger" role="alert">{translate('A GST rate is a number, like 5 or 18. Letters are not a rate: fix the box marked in red.')}</div>
      )}
      {adding && (
        <ItemQuickEdit name={adding.name} onClose={() => setAdding(null)}
          prefill={adding.prefill ?? { hsnCode: lines.find((l) => l.key === adding.key)?.hsnCode || undefined }}
          onDone={(row) => { const key = adding.key; setAdding(null); added(key, row); }} />
      )}
      {editing && (
        <ItemQuickEdit id={editing.id} prefill={editing.unitRates ? { unitRates: editing.unitRates } : undefined} onClose={() => setEditing(null)}
          onDone={(row) => { const e = editing; setEditing(null); const p = itemPickOf(row as unknown as Product & { serverId?: string | null }); env.remember(p.id, asItem(p.product));
            put(e.key, (l) => ({ ...l, itemName: p.name })); }} />
      )}
      {sheet && (
        <VariantMatrix parent={sheet.parent} variants={sheet.variants} onClose={() => setSheet(null)}
          onDone={(picked) => {
            const key = sheet.key;
            setSheet(null);
            const made = picked.map((v) => { const p = itemPickOf(v.product as Product & { serverId?: string | null }); env.remember(p.id, asItem(p.product));
              return { id: p.id, item: asItem(p.product), qty: v.qty }; });
            onLines(variantLines(linesRef.current, key, made));
          }} />
      )}
    </div>
  );
}

/** Under a line: what its item is, the buying unit, the slab check, the batch and the serials. */
function LineDetail({ line, work, env, change, day }: {
  line: PurchaseLineForm; work: LineWork | null; env: LinesEnv; change: (patch: Partial<PurchaseLineForm>) => void; day: string;
}) {
  const item = work?.item ?? null;
  if (!item) return null;
  const base = baseUnitOf(item);
  const units = withScanUnit(unitsOf(item), line);
  const slabs = gstSlabsOf(item);
  const slab = lineSlabRate(line, slabs);
  const rateText = slab !== null ? percentText(slab) : gstRateLabel(item, day);
  const hsn = item.hsnCode || '—';
  const info = env.keepsStock ? translateWith('HSN {0} · {1} · stock will increase when you receive it', hsn, rateText) : translateWith('HSN {0} · {1}', hsn, rateText);
  const est = work?.estimate ?? null;
  const typedRate = work?.rateUnreadable || blank(line.gstRate) ? null : est?.bps ?? null;
  const intoStock = stockQtyText(line.quantity, line.buyUnit ?? null, base);
  const lot = lotOnly(item);
  const batchLabel = lot ? translate('Lot / shade no. *') : translate('Batch no. *');
  const today = istDay();
  const need = pieceCount(line.quantity, line.buyUnit?.factor ?? '1');
  return (
    <div className="g-detail pb-detail">
      <span data-testid="line-info">{info}{est ? ` · ${translateWith('About {0} + {1} GST', formatMoney(est.taxablePaise), formatMoney(est.gstPaise))}` : ''}</span>
      {units.length > 1 && (
        <label className="row" style={{ gap: 6 }}>
          <span>{translate('Bought in')}</span>
          <select aria-label={translate('Bought in')} value={line.buyUnit?.unit ?? base} onChange={(e) => change({ buyUnit: unitChoice(units, e.target.value) })}>
            {units.map((u) => <option key={u.unit} value={u.unit}>{u.factor === '1' ? u.unit : `${u.unit} (1 = ${u.factor} ${base})`}</option>)}
          </select>
          {intoStock && <span data-testid="into-stock">{translateWith('= {0} into stock', intoStock)}</span>}
        </label>
      )}
      {slab !== null && typedRate !== null && typedRate !== slab && (
        <span className="g-warn" role="status">{translateWith('By its price this item is {0} GST (5% up to ₹2,500 a piece, 18% above). Check the supplier\'s bill — it is saved as typed and your CA is asked.', percentText(slab))}</span>
      )}
      {item.tracksBatches && (
        <div className="row pb-batch" style={{ gap: 8, flexWrap: 'wrap', alignItems: 'flex-end', flex: '1 1 100%' }}>
          <label className="pb-small"><span>{batchLabel}</span>
            <input aria-label={batchLabel} value={line.batchNo} maxLength={40} style={{ width: 120 }}
              onChange={(e) => change({ batchNo: e.target.value })} /></label>
          {!lot && <label className="pb-small"><span>{translate('Expiry *')}</span>
            <input type="date" aria-label={translate('Expiry *')} value={line.batchExpDate} onChange={(e) => change({ batchExpDate: e.target.value })} /></label>}
          {env.extras && <label className="pb-small"><span>{translate('Made on')}</span>
            <input type="date" aria-label={translate('Made on')} value={line.batchMfgDate ?? ''} max={line.batchExpDate || undefined}
              onChange={(e) => change({ batchMfgDate: e.target.value })} /></label>}
          {env.trade === 'automobile' && <TyreDotBox line={line} change={change} />}
          <span className="muted">{translate('Needed to take a batch-tracked item into stock.')}</span>
          {line.batchExpDate && line.batchExpDate < today && (
            <span className="g-warn" role="status">{translate('This batch is already expired. It goes into stock, but it cannot be sold. Ask the supplier to take it back.')}</span>
          )}
        </div>
      )}
      {item.tracksSerials && (
        <div style={{ flex: '1 1 100%' }}>
          <Suspense fallback={null}>
            <SerialEntry productId={String(item.serverId ?? item.id)} need={need} value={line.serials ?? []} onChange={(list) => change({ serials: list })} mode="receive" />
          </Suspense>
        </div>
      )}
    </div>
  );
}

