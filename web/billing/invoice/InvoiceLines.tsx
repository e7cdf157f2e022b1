// The invoice editor's line grid: one row per line with its unit, quantity, both discounts, rate,
// GST and amount, and under each filled row the strip of its details (price mode, sale unit, free
// quantity, MRP, stock, batch, serials, description and the line's trade fields). Enter in a row
// moves on to the next row's item search, so a clerk fills the grid from the keyboard.
import { lazy, Suspense, useEffect, useRef, useState, type ReactNode } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, percentText, toPaise } from '../../shell/format';
import { useOnline } from '../../shell/state/hooks';
import { autoBatch, type StockBatch } from '../../counter/batches';
import { knownBatches, loadBatches, onBatches } from '../../counter/batchMemory';
import type { OrnamentNote } from './jewelLines';
import type { TradeFieldDef } from '../../trades/fieldTypes';
import type { PreviewReply } from '../invoiceDraft';
import { ItemPicker, itemPickOf, type ItemPick } from '../editor/pickers';
import { useGridKeys } from '../editor/gridKeys';
import { ItemQuickAdd } from '../editor/QuickAdd';
import { ItemQuickEdit } from '../../items/editor/ItemQuickEdit';
import type { Product } from '../../items/product';
import { RateQuestionCard } from '../../items/editor/RateQuestionCard';
import { openRateQuestion } from '../../items/editor/formPlan';
import type { GstRateOption } from '../../items/editor/gstRates';
import type { GstQuestion } from '../../cloud/cache/shopLookups';
import { TradeFieldsSlot } from '../editor/TradeFieldsSlot';
import type { BillVehicle } from '../../trades/vehicles';
import { amountPaise, offersByAmount, quantityForAmount, qtyText, rowLineBase } from './byAmount';
import { aimPatch, lastPricePatch, lastPrices, rowPriceAim, type LastPrice } from './lastPrices';
import { isWalkIn } from '../../parties/walkIn';
import { dateText } from '../../shell/format';
import { AskCaBox, MarginNote, mrpNote, rowMoney, useShowMargin, type AskCa } from './lineNotes';
import type { LineMoney, PricedBill } from '../arithmetic';
import { lacksGstRate } from '../gstRate';
import { needsRateFix } from '../../items/editor/formPlan';
import { applyItem, applyService, blankRow, isFilled, neededSerials, rowProblem, setRow, unitFactorMillis, rowQty, type InvoiceFormRow, type Party, type ServiceRow } from './form';

// The counter's serial and batch entries, read the first time a line needs one.
const NO_LIST_PRICE = () => null;
const SerialEntry = lazy(() => import('../../counter/lineParts').then((m) => ({ default: m.SerialEntry })));
const BatchChoice = lazy(() => import('../../counter/lineParts').then((m) => ({ default: m.BatchChoice })));

export interface LinesProps {
  rows: InvoiceFormRow[];
  onRows: (rows: InvoiceFormRow[]) => void;
  preview: PreviewReply | null;
  inclusiveDefault: boolean;
  taxInvoice: boolean;
  pharmacy: boolean;
  lineFields: readonly TradeFieldDef[];
  canEditItems: boolean;
  onSaveHsn: (row: InvoiceFormRow, hsn: string) => Promise<string | null>;
  /** The shop's GST rate questions, and saving an answer on the row's item (a failure's text, else null). */
  gstQuestions?: readonly GstQuestion[] | null;
  onAnswerGst?: (row: InvoiceFormRow, answer: GstRateOption) => Promise<string | null>;
  /** The bill day, for the item's GST rate when a quantity is worked from an amount. */
  billDay: string;
  byAmountOn: boolean;
  /** The customer's last prices are offered (and the newest typed in) when this is on. */
  priceMemory?: boolean;
  /** The rate the bill's price list gives a row's item (null: none; undefined: the lists are still being read). */
  listPriceOf?: (row: InvoiceFormRow) => number | null | undefined;
  customer?: Party | null;
  bills?: readonly Record<string, unknown>[];
  /** The trade's notes and choices under a filled row (schedule, refill, same salt, scheme). */
  rowExtra?: (row: InvoiceFormRow, change: (patch: Partial<InvoiceFormRow>) => void, short: boolean) => ReactNode;
  /** Ornament lines, priced from the rate board: their price box is blank and read-only, their note under the line. */
  ornaments?: ReadonlyMap<number, OrnamentNote>;
  /** Line fields this user may not change. */
  lockedFields?: readonly string[];
  /** Told of each item picked on a row (a cloth shop opens its size and colour sheet). */
  onPicked?: (key: number, product: Product) => void;
  /** The bill's vehicle, for the "Fits" mark in the item search. */
  vehicle?: BillVehicle | null;
  /** Suggested values of the line fields by key (a vehicle's colours). */
  lineSuggestions?: Readonly<Record<string, readonly string[]>>;
  /** The shop's services, offered in the item search of an empty row. */
  services?: readonly ServiceRow[];
  /** A line's discount: percent and rupees, or rupees only. */
  discount?: 'both' | 'rupees';
  /** The signed-in role: margins show to the owner, an admin or the accountant. */
  role?: string | null;
  /** The bill worked out on this computer, one entry per filled row. */
  estimate?: PricedBill | null;
  /** Saves a change on the row's item (the question to the CA); a failure's text, else null. */
  onItemChange?: AskCa;
}

function useBatches(productId: string | null, wanted: boolean): StockBatch[] | undefined {
  const [, tick] = useState(0);
  useEffect(() => {
    if (!wanted || !productId) return;
    const off = onBatches(() => tick((n) => n + 1));
    void loadBatches(productId);
    return off;
  }, [productId, wanted]);
  return wanted && productId ? knownBatches(productId) : undefined;
}

// An item whose HSN has more than one rate is asked here, on its own line; the answer is saved on the item.
function LineRateQuestion({ row, rules, onAnswer }: { row: InvoiceFormRow; rules: readonly GstQuestion[]; onAnswer: NonNullable<LinesProps['onAnswerGst']> }) {
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const rule = row.product ? openRateQuestion(rules, row.product) : null;
  if (!rule) return null;
  const options: GstRateOption[] = rule.options.map((o) => ({ variant: o.variant, label: String(o.label ?? o.variant), rateBps: o.rateBps ?? null, exempt: o.exempt === true }));
  const choose = async (o: GstRateOption) => { setBusy(true); setNote(await onAnswer(row, o)); setBusy(false); };
  return (
    <>
      <RateQuestionCard compact question={String(rule.question ?? '')} options={options} busy={busy} itemName={row.product?.name ?? ''} onChoose={(o) => void choose(o)} />
      {note && <div className="g-danger" role="alert">{note}</div>}
    </>
  );
}

function HsnBox({ row, onSave }: { row: InvoiceFormRow; onSave: LinesProps['onSaveHsn'] }) {
  const [text, setText] = useState('');
  const [note, setNote] = useState<string | null>(null);
  const leave = async () => {
    const t = text.replace(/\s+/g, '');
    if (!t) return;
    if (!/^\d{4,8}$/.test(t)) { setNote(translate('HSN is 4 to 8 digits.')); return; }
    setNote(await onSave(row, t));
  };
  return (
    <>
      <input aria-label={translate('type HSN')} placeholder={translate('type HSN')} inputMode="numeric" maxLength={9} value={text}
        onChange={(e) => setText(e.target.value)} onBlur={() => void leave()} />
      {note && <div className="g-danger">{note}</div>}
    </>
  );
}

function ByAmountBox({ row, text, onText, change, billDay, taxInvoice, inclusiveDefault }: {
  row: InvoiceFormRow; text: string; onText: (t: string) => void; change: (patch: Partial<InvoiceFormRow>) => void;
  billDay: string; taxInvoice: boolean; inclusiveDefault: boolean;
}) {
  const amount = text.trim() ? amountPaise(text) : null;
  const found = amount !== null ? quantityForAmount(rowLineBase(row, billDay, taxInvoice, inclusiveDefault), amount) : null;
  const unit = row.unit || row.product?.unit || '';
  const type = (t: string) => {
    onText(t);
    const a = amountPaise(t);
    const q = a !== null ? quantityForAmount(rowLineBase(row, billDay, taxInvoice, inclusiveDefault), a) : null;
    if (q) change({ quantity: qtyText(q.qtyMillis) });
  };
  return (
    <label className="row" style={{ gap: 6 }}>
      <span>{translate('Sell by amount')}</span>
      <input aria-label={translate('Sell by amount')} placeholder="50" inputMode="decimal" style={{ width: 80 }} value={text}
        className={text.trim() && amount === null ? 'bad' : undefined} onChange={(e) => type(e.target.value)} />
      {amount !== null && (found
        ? <span data-testid="by-amount-note">{translateWith('{0} {1} for {2}', qtyText(found.qtyMillis), unit, formatMoney(found.totalPaise))}</span>
        : <span className="g-warn">{translate('Set the price first, or the amount is too small')}</span>)}
    </label>
  );
}

function RowDetail({ row, change, previewLine, stockNote, pharmacy, lineFields, inclusiveDefault, byAmount, last, extra, ornament, locked, suggestions, money, margin, askCa }: {
  row: InvoiceFormRow; change: (patch: Partial<InvoiceFormRow>) => void; previewLine: PreviewReply['rowLines'][number] | undefined;
  money: LineMoney | null; margin: boolean; askCa: ReactNode;
  stockNote: { text: string; tone: string } | null; pharmacy: boolean; lineFields: readonly TradeFieldDef[]; inclusiveDefault: boolean;
  byAmount: ReactNode; last: LastPrice[] | undefined; extra?: ReactNode; ornament?: OrnamentNote; locked?: readonly string[];
  suggestions?: Readonly<Record<string, readonly string[]>>;
}) {
  const [lastOpen, setLastOpen] = useState(false);
  const online = useOnline();
  const p = row.product;
  const batches = useBatches(p?.id ?? null, pharmacy && online && Boolean(p?.tracksBatches));
  const [descOpen, setDescOpen] = useState(row.description !== undefined);
  const inclusive = row.inclusive ?? p?.priceIncludesTax ?? inclusiveDefault;
  const rates = p?.unitRates ?? [];
  const factor = unitFactorMillis(row);
  const batchMrp = pharmacy && row.batchId ? batches?.find((b) => b.batchId === row.batchId)?.mrpPaise ?? null : null;
  const mrp = mrpNote(row, money, inclusive, batchMrp);
  const need = neededSerials(row);
  const belowMin = p && previewLine && typeof p.minSellingPricePaise === 'number'
    && previewLine.unitPricePaise < Math.round((p.minSellingPricePaise * factor) / 1000);
  return (
    <div className="g-detail">
      {ornament?.tag && <div className={ornament.tag.warn ? 'g-warn' : 'muted'} data-testid="tag-note" role={ornament.tag.warn ? 'alert' : 'status'}>{ornament.tag.text}</div>}
      {ornament && <div className={ornament.warn ? 'g-warn' : 'muted'} data-testid="ornament-note" role={ornament.warn ? 'alert' : undefined}>{ornament.note}</div>}
      {!ornament && (
        <label className="row" style={{ gap: 6 }}>
          <input type="checkbox" checked={inclusive} onChange={(e) => change({ inclusive: e.target.checked })} />
          {translate('Price includes GST')}
        </label>
      )}
      {p && rates.length > 0 && (
        <label className="row" style={{ gap: 6 }}>
          <span>{translate('Sale unit')}</span>
          <select aria-label={translate('Sale unit')} value={row.unit} onChange={(e) => change({ unit: e.target.value, priceOverride: '' })}>
            <option value="">{p.unit || translate('Own unit')}</option>
            {rates.map((r) => <option key={r.unit} value={r.unit}>{translateWith('{0} (= {1} {2})', r.unit, r.factor, p.unit ?? '')}</option>)}
          </select>
        </label>
      )}
      {byAmount}
      {p && (row.showFree || row.free
        ? <label className="row" style={{ gap: 6 }}>{translate('Free')}
            <input aria-label={translate('Free')} style={{ width: 70 }} className={row.free.trim() && rowProblem(row) === 'free' ? 'bad' : undefined}
              value={row.free} onChange={(e) => change({ free: e.target.value })} /></label>
        : <button type="button" className="btn link" onClick={() => change({ showFree: true })}>{translate('+ Free')}</button>)}
      {mrp !== null && <span data-testid="line-mrp">{mrp}</span>}
      {last && last.length > 0 && (
        <span>
          <button type="button" className="btn link" aria-expanded={lastOpen} onClick={() => setLastOpen((o) => !o)}>{translateWith('Last {0} prices', last.length)}</button>
          {lastOpen && (
            <span className="row" role="group" aria-label={translateWith('Last {0} prices', last.length)} style={{ flexWrap: 'wrap', gap: 4 }}>
              {last.map((e, i) => (
                <button key={i} type="button" className="btn" onClick={() => { change(lastPricePatch(row, e)); setLastOpen(false); }}>
                  {`${dateText(e.invoiceDate)} · ${formatMoney(e.ratePaise)}${e.priceIncludesTax ? translate(' incl. GST') : ''} · ${translateWith('Qty {0}', e.quantity)}${e.unit ? ` ${e.unit}` : ''}`}
                </button>
              ))}
            </span>
          )}
        </span>
      )}
      {margin && <MarginNote row={row} money={money} />}
      {belowMin && <span className="g-danger">{translate('Below the lowest selling price')}</span>}
      {stockNote && <span className={stockNote.tone}>{stockNote.text}</span>}
      {extra}
      {askCa}
      {p?.tracksBatches && pharmacy && batches && batches.length > 0 && (
        <Suspense fallback={null}>
          <BatchChoice batches={batches} picked={row.batchId ?? null} auto={autoBatch(batches, Date.now())} onPick={(id) => change({ batchId: id ?? undefined })} />
        </Suspense>
      )}
      {p?.tracksSerials && (
        <div style={{ flex: '1 1 100%' }}>
          <Suspense fallback={null}>
            <SerialEntry productId={p.id} need={need} value={row.serials ?? []} onChange={(list) => change({ serials: list })} mode="sell" />
          </Suspense>
        </div>
      )}
      {descOpen
        ? <input aria-label={translate('Description printed under the item')} placeholder={translate('Description printed under the item')} maxLength={500}
            autoFocus={!row.description} value={row.description ?? ''} style={{ flex: '1 1 260px' }}
            onChange={(e) => change({ description: e.target.value })}
            onBlur={() => { if (!row.description?.trim()) { setDescOpen(false); change({ description: undefined }); } }} />
        : <button type="button" className="btn link" onClick={() => setDescOpen(true)}>{translate('+ Add description')}</button>}
      {lineFields.length > 0 && (
        <div style={{ flex: '1 1 100%' }}>
          <TradeFieldsSlot idPrefix={`ln-${row.key}`} fields={lineFields} values={row.tradeFields} onChange={(v) => change({ tradeFields: v })} locked={locked} suggestions={suggestions} />
        </div>
      )}
    </div>
  );
}

function stockNoteOf(preview: PreviewReply | null, productId: string | undefined): { text: string; tone: string } | null {
  const s = preview?.stock.find((x) => x.productId === productId && x.short);
  if (!s) return null;
  const text = s.reservedQuantity && s.reservedQuantity !== '0'
    ? translateWith('{0} in stock, {1} kept for orders — this bill needs {2}', s.onHandQuantity, s.reservedQuantity, s.requiredQuantity)
    : translateWith('Only {0} in stock — this bill needs {1}', s.onHandQuantity, s.requiredQuantity);
  return { text, tone: s.policy === 'BLOCK' ? 'g-danger' : s.policy === 'WARN' ? 'g-warn' : 'muted' };
}

export function InvoiceLines({ rows, onRows, preview, inclusiveDefault, taxInvoice, pharmacy, lineFields, canEditItems, onSaveHsn, billDay, byAmountOn,
  priceMemory = false, listPriceOf = NO_LIST_PRICE, customer = null, bills = [], rowExtra, ornaments, lockedFields, onPicked, gstQuestions, onAnswerGst, vehicle = null, lineSuggestions,
  services, discount = 'both', role = null, estimate = null, onItemChange }: LinesProps) {
  const showMargin = useShowMargin(role);
  // Items whose rate the clerk already sent to the CA while this bill is open.
  const [askedCa, setAskedCa] = useState<Record<string, { rateBps: number | null }>>({});
  // The rupee text of each row's "Sell by amount" box; typing a quantity clears it.
  const [amounts, setAmounts] = useState<Record<number, string>>({});
  // The new-item side panel: the name it opens with and the row that asked (none from "+ New item").
  const [adding, setAdding] = useState<{ name: string; key: number | null } | null>(null);
  // The item side panel on a filled row's item.
  const [editingItem, setEditingItem] = useState<{ id: string; key: number } | null>(null);
  const online = useOnline();
  // Last prices per row, customer and item: looked up once each, the newest typed into a row with no price.
  const [last, setLast] = useState<Record<string, LastPrice[]>>({});
  const asked = useRef(new Set<string>());
  const billsRef = useRef(bills);
  billsRef.current = bills;
  const lastKey = (r: InvoiceFormRow) => (customer && r.product ? `${r.key}|${customer.id}|${r.product.id}` : '');
  const memory = priceMemory && !!customer && !isWalkIn(customer);
  // Each row's price aim is applied once: a price the clerk clears or changes stays as the clerk left it.
  const aimed = useRef(new Set<string>());
  useEffect(() => {
    const patches = new Map<number, Partial<InvoiceFormRow>>();
    for (const r of rows) {
      if (!r.product || r.service) continue;
      const aim = rowPriceAim(listPriceOf(r), online, last[lastKey(r)], memory);
      if (aim === 'wait') continue;
      const k = `${r.key}|${customer?.id ?? ''}|${r.product.id}|${aim === null ? 'none' : aim.kind === 'last' ? `last:${aim.entry.ratePaise}`
        : aim.kind === 'typed-list' ? `list:${aim.pricePaise}` : 'cloud-list'}`;
      if (aimed.current.has(k)) continue;
      aimed.current.add(k);
      const patch = aimPatch(r, aim);
      if (patch) patches.set(r.key, patch);
    }
    if (patches.size) onRows(withBlank(rowsRef.current.map((r) => (patches.has(r.key) ? setRow(r, patches.get(r.key)!) : r))));
  });
  useEffect(() => {
    if (!memory || !customer) return;
    const party = { ids: [customer.id, customer.serverId].filter((x): x is string => typeof x === 'string' && x !== ''), cloudId: String(customer.serverId ?? customer.id) };
    for (const r of rows) {
      const k = lastKey(r);
      if (!k || asked.current.has(k) || !r.product) continue;
      asked.current.add(k);
      const p = r.product as typeof r.product & { serverId?: string | null };
      const item = { ids: [p.id, p.serverId].filter((x): x is string => typeof x === 'string' && x !== ''), cloudId: String(p.serverId ?? p.id) };
      void lastPrices(billsRef.current, party, item, online).then((list) => setLast((m) => ({ ...m, [k]: list })));
    }
  }); // every render: a new row, item or customer is looked up once
  const keys = useGridKeys(rows, onRows, { blank: blankRow, cellOf: (r) => (isFilled(r) ? 'qty' : 'item'), newCell: 'item' });
  // There is always one empty row at the end.
  const withBlank = (list: InvoiceFormRow[]) => (list.length && list.every(isFilled) ? [...list, blankRow()] : list.length ? list : [blankRow()]);
  // The latest rows, for a side panel that answers after the clerk went on typing.
  const rowsRef = useRef(rows);
  rowsRef.current = rows;
  const put = (key: number, fn: (r: InvoiceFormRow) => InvoiceFormRow) => onRows(withBlank(rowsRef.current.map((r) => (r.key === key ? fn(r) : r))));
  const pick = (key: number, item: ItemPick) => {
    keys.focusLater(key, 'qty');
    put(key, (r) => applyItem({ ...r, tradeFields: undefined }, item.product as ItemPick['product'] & { id: string }, inclusiveDefault));
    onPicked?.(key, item.product as Product);
  };
  const pickService = (key: number, s: ServiceRow) => {
    keys.focusLater(key, 'qty');
    put(key, (r) => applyService(r, s));
  };
  // A new item goes to the row that asked for it, else the first empty row, else a new row.
  const added = (row: Record<string, unknown>, askedBy: number | null) => {
    const item = itemPickOf(row as unknown as Product & { serverId?: string | null });
    const now = rowsRef.current;
    const target = now.find((r) => r.key === askedBy && !isFilled(r)) ?? now.find((r) => !isFilled(r));
    if (target) { pick(target.key, item); return; }
    const b = blankRow();
    keys.focusLater(b.key, 'qty');
    onRows(withBlank([...now, applyItem(b, item.product as ItemPick['product'] & { id: string }, inclusiveDefault)]));
  };
  const remove = (key: number) => onRows(withBlank(rows.filter((r) => r.key !== key)));
  const filled = rows.filter(isFilled);
  const enterMoves = keys.enterMoves;
  const bad = rows.some((r) => rowProblem(r) !== null && rowProblem(r) !== 'serials');
  return (
    <div className="doc-grid-wrap">
      <table className="doc-grid" ref={keys.gridRef}>
        <thead>
          <tr>
            <th>{translate('Item / Description')}</th><th>{translate('HSN/SAC')}</th><th className="g-unit">{translate('Unit')}</th>
            <th className="g-qty">{translate('Qty')}</th><th className="g-disc">{discount === 'rupees' ? translate('Disc. ₹') : translate('Disc. % + ₹')}</th><th className="g-rate">{translate('Rate (₹)')}</th>
            {taxInvoice && <th>{translate('GST')}</th>}<th className="g-amt num">{translate('Amount (₹)')}</th><th><span className="sr-only">{translate('Remove')}</span></th>
          </tr>
        </thead>
        <tbody>
          {rows.map((r) => {
            const filledAt = filled.indexOf(r);
            const pl = filledAt >= 0 ? preview?.rowLines[filledAt] : undefined;
            const change = (patch: Partial<InvoiceFormRow>) => put(r.key, (x) => setRow(x, patch));
            const problem = rowProblem(r);
            const name = r.product?.name ?? r.service?.name ?? '';
            const ornament = ornaments?.get(r.key);
            if (!isFilled(r)) {
              return (
                <tr key={r.key}>
                  <td colSpan={taxInvoice ? 9 : 8}>
                    <ItemPicker id={`item-${r.key}`} onPick={(it) => pick(r.key, it)} placeholder={translate('Item name / description')}
                      onAddNew={canEditItems ? (name) => setAdding({ name, key: r.key }) : undefined} vehicle={vehicle}
                      services={services} onPickService={services ? (s) => pickService(r.key, s as ServiceRow) : undefined}
                      inputRef={(el) => { if (el) { el.dataset.row = String(r.key); el.dataset.cell = 'item'; } }} />
                  </td>
                </tr>
              );
            }
            const hsn = r.product ? r.product.hsnCode : (r.service?.sacCode as string | undefined);
            const rate = pl ? percentText(pl.gstRateBps) : r.product && typeof r.product.defaultGstRateBps === 'number' ? percentText(r.product.defaultGstRateBps) : null;
            return [
              <tr key={r.key} data-line={name}>
                <td>
                  <div className="g-name">{name}</div>
                  {r.product && canEditItems && (
                    <button type="button" className="btn link" onClick={() => setEditingItem({ id: String(r.product!.id), key: r.key })}>{translate('Edit item')}</button>
                  )}
                  <button type="button" className="btn link" onClick={() => put(r.key, (x) => ({ ...x, product: null, service: undefined, tradeFields: undefined }))}>{translate('change')}</button>
                </td>
                <td>{hsn || (r.product && canEditItems ? <HsnBox row={r} onSave={onSaveHsn} /> : <span className="g-danger">—</span>)}</td>
                <td className="g-unit">{r.unit || r.product?.unit || (r.service?.unit as string) || '—'}</td>
                <td className="g-qty"><input aria-label={translateWith('Quantity of {0}', name)} data-row={r.key} data-cell="qty" inputMode="decimal"
                  className={problem === 'qty' ? 'bad' : undefined} value={r.quantity} onChange={(e) => { setAmounts((m) => ({ ...m, [r.key]: '' })); change({ quantity: e.target.value }); }} onKeyDown={enterMoves(r.key)} /></td>
                <td className="g-disc"><div>
                  {/* A percent the line already holds stays in sight, also where only rupees are typed. */}
                  {(discount === 'both' || r.discountPct.trim() !== '') && <input aria-label={translateWith('Discount % of {0}', name)} placeholder="%" inputMode="decimal" value={r.discountPct}
                    className={problem === 'disc' && r.discountPct.trim() ? 'bad' : undefined} onChange={(e) => change({ discountPct: e.target.value })} onKeyDown={enterMoves(r.key)} />}
                  <input aria-label={translateWith('Discount ₹ of {0}', name)} placeholder="₹" inputMode="decimal" value={r.discount}
                    className={problem === 'disc' && r.discount.trim() ? 'bad' : undefined} onChange={(e) => change({ discount: e.target.value })} onKeyDown={enterMoves(r.key)} />
                </div></td>
                <td className="g-rate">{ornament ? <input aria-label={translateWith('Rate of {0}', name)} value="" readOnly className={ornament.warn ? 'bad' : undefined} />
                  : <input aria-label={translateWith('Rate of {0}', name)} inputMode="decimal" value={r.priceOverride}
                  placeholder={pl && !(r.inclusive ?? true) ? (pl.unitPricePaise / 100).toFixed(2) : r.service ? translate('type price') : translate('catalogue')}
                  className={problem === 'price' ? 'bad' : undefined} onChange={(e) => change({ priceOverride: e.target.value })} onKeyDown={enterMoves(r.key)} />}</td>
                {taxInvoice && <td>{rate ?? (r.product && typeof r.product.defaultGstRateBps !== 'number'
                  ? <span className="g-danger">{translate('No GST rate — set it on the item')}</span> : '—')}</td>}
                <td className="g-amt num" data-testid="line-amount">{pl ? formatMoney(pl.lineTotalPaise) : '—'}</td>
                <td><button type="button" className="btn icon" aria-label={translateWith('Remove {0}', name)} onClick={() => remove(r.key)}>×</button></td>
              </tr>,
              <tr key={`${r.key}-d`} className="detail">
                <td colSpan={taxInvoice ? 9 : 8}>
                  <RowDetail row={r} change={change} previewLine={pl} margin={showMargin}
                    money={rowMoney(r, estimate?.items[filledAt], billDay, taxInvoice, inclusiveDefault)}
                    askCa={r.product && onItemChange && (askedCa[r.product.id] || needsRateFix({
                      hasCode: Boolean(r.product.hsnCode), rateMissing: taxInvoice && lacksGstRate(r.product, billDay),
                      questionOpen: Boolean(gstQuestions && openRateQuestion(gstQuestions, r.product)), asked: false,
                    })) ? <AskCaBox row={r} onAsk={onItemChange} asked={askedCa[r.product.id] ?? null}
                        onAsked={(rateBps) => setAskedCa((m) => ({ ...m, [r.product!.id]: { rateBps } }))} /> : null} stockNote={stockNoteOf(preview, r.product?.id)} pharmacy={pharmacy}
                    lineFields={r.service ? [] : lineFields} inclusiveDefault={inclusiveDefault} last={last[lastKey(r)]} ornament={ornament} locked={lockedFields} suggestions={lineSuggestions}
                    extra={rowExtra?.(r, change, stockNoteOf(preview, r.product?.id) !== null)}
                    byAmount={byAmountOn && offersByAmount(r, Boolean(ornament)) ? <ByAmountBox row={r} text={amounts[r.key] ?? ''} onText={(t) => setAmounts((m) => ({ ...m, [r.key]: t }))}
                      change={change} billDay={billDay} taxInvoice={taxInvoice} inclusiveDefault={inclusiveDefault} /> : null} />
                  {taxInvoice && gstQuestions && onAnswerGst && <LineRateQuestion row={r} rules={gstQuestions} onAnswer={onAnswerGst} />}
                </td>
              </tr>,
            ];
          })}
        </tbody>
      </table>
      <div className="row" style={{ gap: 8 }}>
        <button type="button" className="btn" onClick={() => {
          const b = blankRow();
          keys.focusLater(b.key, 'item');
          onRows([...rowsRef.current, b]);
        }}>{translate('Add Line Item')}</button>
        {canEditItems && <button type="button" className="btn link" onClick={() => setAdding({ name: '', key: null })}>{translate('+ New item')}</button>}
      </div>
      {adding && canEditItems && <ItemQuickAdd name={adding.name} online={online} onClose={() => setAdding(null)}
        onDone={(row) => { const asked = adding.key; setAdding(null); added(row, asked); }} />}
      {editingItem && canEditItems && (
        <ItemQuickEdit id={editingItem.id} onClose={() => setEditingItem(null)}
          onDone={(row) => { const key = editingItem.key; setEditingItem(null); put(key, (x) => (x.product ? { ...x, product: { ...x.product, ...(row as object), id: x.product.id } } : x)); }} />
      )}
      {bad && <div className="g-danger" role="alert">{translateWith('Each line needs a quantity above 0 (up to 3 decimals){0}.', translate(', and a rate — if you type one — in rupees with up to 2 decimals'))}</div>}
    </div>
  );
}

export const rowsTotalEstimate = (rows: readonly InvoiceFormRow[]): number =>
  rows.filter(isFilled).reduce((s, r) => s + Math.round(((rowQty(r) ?? 0) * (toPaise(r.priceOverride) ?? r.product?.sellingPricePaise ?? 0)) / 1000), 0);
