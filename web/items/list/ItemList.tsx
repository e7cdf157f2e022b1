// The shop's goods with their stock, and its services on a second tab. The locally kept items
// show at once; online the cloud's page of the current filter replaces them.
import { lazy, memo, Suspense, useCallback, useEffect, useMemo, useState } from 'react';
import type { Route, DeskBusiness } from '../../shell/frame/route';
import { listProducts, stockByProduct, type StockLevel } from '../../cloud/endpoints/products';
import { batchSummary, stockValue } from '../../cloud/endpoints/stock';
import { categoryWithChildren, prepareItemsInSlices } from '../../cloud/filters/listFilters';
import { filterItemsPage } from '../../cloud/filters/itemPage';
import { ITEM_PAGE, keptItemHead, readItemHead } from '../../cloud/filters/itemHead';
import { afterPaint, holdSlices, shownSlicer } from '../../shell/slices';
import type { LocalRow } from '../../cloud/localdb';
import { useLocalRows, useOnline } from '../../shell/state/hooks';
import { useLocalFirstList } from '../../shell/state/useLocalFirstList';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { formatMoney, istDay, dateText } from '../../shell/format';
import { hasBox } from '../../auth/boxes';
import { batchesAllowed, normaliseTrade, tradeKeepsStock } from '../../trades/trades';
import { tradeContextOf, useTrade } from '../../trades/useTrade';
import { itemFormPlan } from '../editor/formPlan';
import { tradeProfile } from '../../trades/tradeProfile';
import { useItemCategories } from '../categories/categories';
import { CategorySelect } from '../categories/CategorySelect';
import { stockBadge } from '../product';
import { markText, translate, translateWith } from '../../i18n/translate';
import { currentRole } from '../../cloud/session';
import { sellerDocKind } from '../../billing/gst';
import { useGstQuestions } from '../../billing/settings';
import { useBarcodeQuestion } from './barcodeAnswer';
import { BarcodeNotice, GstAnswersNotice } from './ItemListNotices';
import { Kpi, RefusedCard } from './listCards';
import { FOOD_MARK_LOOK, coldChainOf, fitMakes, keepFitting, listMarks, mandiPackWord, type ListMarks } from './tradeMarks';
import { vocabularyFor } from '../../trades/vocabulary';
import { effectiveSections } from '../../shell/trade/menus';
import { useVehicleList } from '../../billing/editor/vehicleList';
import { foodMarkOf } from '../../counter/menu';
import { gstChangeLabel, gstRateLabel, lacksGstRate, type GstRateChange } from '../../billing/gstRate';
import { jewelUnitPrice, type RateBoard } from '../../trades/jewellery/ornamentPricing';
import { useBillBoard } from '../../trades/jewellery/useJewelBill';
import { openedStripText } from '../../trades/pharmacy/openedStrip';
import { currentBusinessId } from '../../cloud/session';
import {
  GENDER_LABELS, ITEM_LIST_FILTERS, TRADE_CHOICE_LABELS, byListName, choiceOptions, filterCount, firstByName, gatherSizes, keepChosen, packBreakdown, tradeChoices,
  type ItemListFilter, type StockValueReply, type TradeChoice,
} from './itemListRules';

const BatchesToActOn = lazy(() => import('../editor/BatchesToActOn').then((m) => ({ default: m.BatchesToActOn })));
const ServicesList = lazy(() => import('../services/ServiceList').then((m) => ({ default: m.ServicesList })));

type Item = LocalRow & {
  name?: string; sku?: string | null; hsnCode?: string | null; unit?: string | null; defaultGstRateBps?: number | null;
  isGstExempt?: boolean; sellingPricePaise?: number | null; isActive?: boolean; parentProductId?: string | null;
  variantSize?: string | null; unitRates?: Array<{ unit?: string; factor?: string }>; _error?: string | null; categoryId?: string | null;
  brand?: string | null; season?: string | null; gender?: string | null; saltComposition?: string | null; drugSchedule?: string | null;
  tradeFields?: Record<string, unknown> | null; tracksBatches?: boolean; gstVariant?: string | null;
  gstRateChanges?: GstRateChange[] | null; autoPart?: { partNo?: string | null; fits?: string[] } | null;
};
type BatchSummary = { nearExpiry?: number; expired?: number; nearExpiryDays?: number };
type CloudPage = { items?: Item[]; pagination?: { total?: number; totalPages?: number } };

const PAGE = ITEM_PAGE;
const s = (n: number) => (n === 1 ? '' : 's');

/** How many rows the list has to show from this computer's rows (none while they are not read). */
const shownRowsCount = (local: readonly unknown[] | undefined, plainFirst: boolean, matches: { total: number } | undefined) =>
  (!local ? undefined : plainFirst ? local.length : matches?.total);

/**
 * The first page read through the store's name order while the kept items are still being read
 * (a big shop's first open): the list shows it instead of waiting seconds for every item.
 */
function useItemHead(waiting: boolean): Item[] | null {
  // The list opened again with nothing written since shows the page it read last at once.
  const [head, setHead] = useState<Item[] | null>(() => (waiting ? keptItemHead(PAGE, byListName) as Item[] | null : null));
  useEffect(() => {
    if (!waiting || head) return;
    let live = true;
    readItemHead(PAGE, byListName).then((h) => { if (live) setHead(h as Item[] | null); }, () => undefined);
    return () => { live = false; };
  }, [waiting]); // eslint-disable-line react-hooks/exhaustive-deps
  return waiting ? head : null;
}

export function ItemList({ go, onSignedOut, title, business, serviceStart }: {
  go: (r: Route) => void; onSignedOut: () => void; title?: string; business?: DeskBusiness | null; serviceStart?: unknown;
}) {
  const online = useOnline();
  const local = useLocalRows('products') as Item[] | undefined;
  const trade = business?.industryType ?? null;
  const keepsStock = tradeKeepsStock(trade);
  const canWrite = hasBox((business ?? null) as { myBoxes?: unknown } | null, 'catalog.write');
  const [tab, setTab] = useState<'goods' | 'services'>(serviceStart ? 'services' : 'goods');
  const [search, setSearch] = useState('');
  const [filter, setFilter] = useState<ItemListFilter>('all');
  const [page, setPage] = useState(1);
  const [tick, setTick] = useState(0);
  const [value, setValue] = useState<StockValueReply | null>(null);
  const [levels, setLevels] = useState<Map<string, StockLevel> | null>(null);
  const [category, setCategory] = useState('');
  const [chosen, setChosen] = useState<Partial<Record<TradeChoice, string>>>({});
  const categories = useItemCategories();
  const categoryIds = useMemo(() => categoryWithChildren(categories, category), [categories, category]);
  const profile = tradeProfile(trade, (business?.sections as string[] | undefined) ?? null);
  const choices = tradeChoices(normaliseTrade(trade), profile.item);
  const saltColumns = profile.item.includes('saltComposition');
  const tc = useTrade();
  const sections = (business?.sections as string[] | undefined) ?? null;
  const words = vocabularyFor(trade, effectiveSections(trade, sections));
  const marks = listMarks(trade, sections);
  const [fitMake, setFitMake] = useState('');
  const [fitModel, setFitModel] = useState('');
  const vehicles = useVehicleList(marks.fits);
  const makes = useMemo(() => (marks.fits ? fitMakes(vehicles.entries) : []), [marks.fits, vehicles.entries]);
  const today = istDay();
  const board = useBillBoard(marks.jewelPrice, currentBusinessId(), today, today, online).board;
  const [batches, setBatches] = useState<BatchSummary | null>(null);
  const [batchesOpen, setBatchesOpen] = useState(false);
  const barcodeQ = useBarcodeQuestion((business?.role as string | null | undefined) ?? currentRole(), online);
  const gstRules = useGstQuestions(online);
  const taxInvoices = sellerDocKind(business as never) === 'TAX_INVOICE';
  // The shop's trade decides the plan; the kept preferences decide whether batches are switched on.
  const shopTrade = useMemo(() => tradeContextOf({ ready: true, trade: normaliseTrade(trade), sections: (business?.sections as string[] | undefined) ?? tc.sections, prefs: tc.prefs }),
    [trade, business?.sections, tc.sections, tc.prefs]);
  const anyBatches = useMemo(() => !!local?.some((r) => r.tracksBatches === true), [local]);
  const batchColumn = itemFormPlan(shopTrade).batch !== 'off' && (shopTrade.prefOn('item.batch') || anyBatches);
  const expiryCard = keepsStock && batchesAllowed(trade, itemFormPlan(shopTrade).batch !== 'off', shopTrade.sections, shopTrade.prefOn('item.batch'), anyBatches);

  useEffect(() => {
    if (!online || tab !== 'goods') return;
    let live = true;
    stockValue().then((v) => { if (live) setValue(v as StockValueReply); }, () => undefined);
    if (keepsStock) stockByProduct({ join: true }).then((r) => { if (live) setLevels(r.levels); }, () => undefined);
    if (expiryCard) batchSummary().then((r) => { if (live) setBatches(r as BatchSummary); }, () => undefined);
    return () => { live = false; };
  }, [online, tab, keepsStock, tick, expiryCard]);

  // The kept rows go to the filter as they are (it leaves inactive items out), so the search it
  // prepared for them, shared with the counter and the pickers, is reused on every keystroke. Only
  // the page shown is made into rows: a short search matches most of a big shop's items.
  const plainFirst = !search.trim() && page === 1 && !categoryIds;
  const matches = useMemo(() => (plainFirst ? undefined
    : filterItemsPage(local, search, { categoryIds: categoryIds ?? undefined }, (page - 1) * PAGE, page * PAGE)), [local, search, plainFirst, categoryIds, page]);
  const firstRows = useMemo(() => (plainFirst && local ? firstByName(local, PAGE) : undefined), [local, plainFirst]);
  const activeCount = useMemo(() => local?.reduce((n, r) => n + (r.isActive === false ? 0 : 1), 0), [local]);
  const head = useItemHead(local === undefined);
  // Sliced work (this list's search being prepared, say) waits while the list opens: a slice between
  // each of the opening's own tasks would hold its first rows back. The full search is prepared in
  // slices once those rows are painted, ahead of other screens' sliced work; a key pressed before
  // it is ready is answered from what is prepared and a scan of the rest.
  const [opening] = useState(() => ({ release: holdSlices(3000) }));
  useEffect(() => () => opening.release(), [opening]);
  const rowsShown = (shownRowsCount(local, plainFirst, matches) ?? 0) > 0;
  const [ahead] = useState(() => { const on = { shown: true }; return { on, slicer: shownSlicer(() => on.shown) }; });
  useEffect(() => () => { ahead.on.shown = false; }, [ahead]);
  useEffect(() => {
    if (!local || !rowsShown) return;
    let live = true;
    afterPaint(() => { opening.release(); if (live) void prepareItemsInSlices(local, ahead.slicer); });
    return () => { live = false; };
  }, [local, rowsShown, opening, ahead]);
  const localFirst = filter === 'all' && page === 1;
  const keptRows = useCallback(() => firstRows ?? matches?.rows ?? [], [firstRows, matches]);
  const list = useLocalFirstList<Item, CloudPage>('products', () => (tab !== 'goods' ? Promise.resolve({ items: [] })
    : listProducts({ search: search.trim() || undefined, page, stockView: filter === 'all' ? undefined : filter, categoryId: category || undefined }) as Promise<CloudPage>),
  [search.trim(), filter, page, tab, category], onSignedOut, keptRows, localFirst);
  const reply = list.online ? list.server.data : null;
  const shownServer = reply ? { total: reply.pagination?.total ?? reply.items?.length ?? 0, totalPages: reply.pagination?.totalPages ?? 1 } : null;
  const readError = list.server.error ? list.server.cause ?? list.server.error : null;
  const fromHead = !list.items && plainFirst && localFirst && head !== null;
  const rows = fromHead ? head! : list.items;
  const shownRows = useMemo(() => (rows ? gatherSizes(rows) : undefined), [rows]);
  const ordered = useMemo(() => (shownRows ? keepFitting(keepChosen(shownRows, chosen), fitMake, fitModel) : undefined), [shownRows, chosen, fitMake, fitModel]);
  // Rows on screen before the kept ones are read (the first page by index) also end the opening.
  const onScreen = (ordered?.length ?? 0) > 0;
  useEffect(() => { if (onScreen) afterPaint(opening.release); }, [onScreen, opening]);
  const genderLabel = (v: string) => (GENDER_LABELS[v] ? translate(GENDER_LABELS[v]) : v);
  const localCount = plainFirst ? activeCount ?? 0 : matches?.total ?? 0;
  const totalPages = shownServer ? shownServer.totalPages : Math.max(1, Math.ceil(localCount / PAGE));
  const missingHsn = (ordered ?? []).filter((r) => !String(r.hsnCode ?? '').trim()).length;
  const total = search.trim() && value ? (value.productCount ?? 0) + (value.serviceCount ?? 0) : shownServer ? shownServer.total : null;

  const cols = ['2fr 0.9fr 0.7fr', saltColumns ? '1.3fr 0.55fr 1fr' : '', keepsStock ? '0.85fr 0.9fr 0.95fr' : '0.9fr', batchColumn ? '1fr' : '', '0.85fr'].filter(Boolean).join(' ');
  const setAnd = (fn: () => void) => { fn(); setPage(1); };

  return (
    <div className="page item-list">
      <div className="between" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 12 }}>
        <div>
          <h1 style={{ margin: 0, fontSize: 22 }}>{title ?? translate('Items & Inventory')}</h1>
          <div className="muted" style={{ fontSize: 13 }}>{translate(words.itemsSubtitle)}</div>
        </div>
        <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
          {canWrite && <button type="button" className="btn" onClick={() => go({ name: 'dataTools' })}><span aria-hidden="true">⤓ </span>{translate(words.importItems)}</button>}
          {keepsStock && <button type="button" className="btn" onClick={() => go({ name: 'stockPro' })}>{translate('Stock tools')}</button>}
          <button type="button" className="btn" onClick={() => go({ name: 'itemCategories' })}>{translate('Categories')}</button>
          {canWrite && <button type="button" className="btn" onClick={() => go({ name: 'bulkEdit' })}>{translate('Bulk edit')}</button>}
          {canWrite && <button type="button" className="btn primary" onClick={() => go({ name: 'newItem' })}>{`+ ${translate(words.addItem)}`}</button>}
        </div>
      </div>
      <div role="tablist" aria-label={translate('Goods or services')} className="row" style={{ gap: 6, marginBottom: 12 }}>
        <button type="button" role="tab" aria-selected={tab === 'goods'} className={`btn${tab === 'goods' ? ' primary' : ''}`} onClick={() => setTab('goods')}>{translate('Goods (HSN)')}</button>
        <button type="button" role="tab" aria-selected={tab === 'services'} className={`btn${tab === 'services' ? ' primary' : ''}`} onClick={() => setTab('services')}>{translate('Services (SAC)')}</button>
      </div>
      {tab === 'services' ? (
        <Suspense fallback={<SkeletonRows count={4} />}>
          <ServicesList onSignedOut={onSignedOut} trade={trade} start={typeof serviceStart === 'string' ? serviceStart : undefined} business={business} />
        </Suspense>
      ) : (
        <>
          {readError != null && !shownServer && <ErrorCard error={readError} onRetry={() => { list.server.reload(); setTick((t) => t + 1); }} />}
          {missingHsn > 0 && (
            <div className="notice" role="status" style={{ marginBottom: 12 }}>
              {translateWith('{0} item{1} no HSN/SAC. Every GST invoice line needs one — open the item to add it before billing these.', missingHsn, missingHsn === 1 ? translate(' has') : translate('s have'))}
            </div>
          )}
          <BarcodeNotice q={barcodeQ} />
          {taxInvoices && <GstAnswersNotice items={local} rules={gstRules} online={online} />}
          <RefusedCard rows={local} store="products" noun={translate('item')} nameOf={(r) => r.name || translate('Unnamed item')} />
          <div className="row" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 16 }}>
            <Kpi label={translate('Items')} value={total === null ? '—' : String(total)}
              note={value ? translateWith('{0} product{1} · {2} service{3}', value.productCount ?? 0, s(value.productCount ?? 0), value.serviceCount ?? 0, s(value.serviceCount ?? 0)) : translate('in the catalogue')} />
            {keepsStock && (
              <>
                <Kpi label={translate('Stock Value')} value={value ? formatMoney(value.stockValuePaise ?? 0) : '—'}
                  note={value?.itemsMissingCost ? translateWith('at purchase cost · {0} item{1} have no cost', value.itemsMissingCost, s(value.itemsMissingCost)) : translate('at purchase cost')}
                  tone={value?.itemsMissingCost ? 'accent' : undefined} />
                <Kpi label={translate('Low Stock')} value={String(value?.lowCount ?? '—')} note={translate('below reorder level')} tone={value?.lowCount ? 'accent' : undefined} />
                <Kpi label={translate('Out of Stock')} value={String(value?.outCount ?? '—')} note={translate('reorder needed')} tone={value?.outCount ? 'danger' : undefined} />
                <Kpi label={translate('Negative Stock')} value={String(value?.itemsNegative ?? '—')} note={translate('billed but never received')} tone={value?.itemsNegative ? 'danger' : undefined} />
              </>
            )}
            {expiryCard && <NearExpiryCard summary={batches} onOpen={() => setBatchesOpen(true)} />}
          </div>
          {batchesOpen && (
            <div style={{ marginBottom: 16 }}>
              <Suspense fallback={<SkeletonRows count={3} />}><BatchesToActOn onClose={() => setBatchesOpen(false)} onSignedOut={onSignedOut} /></Suspense>
            </div>
          )}
          <div className="card" style={{ padding: '14px 18px', borderRadius: 14 }}>
            <div className="row" style={{ gap: 6, flexWrap: 'wrap', marginBottom: 10 }}>
              {ITEM_LIST_FILTERS.filter(([k]) => k === 'all' || (keepsStock && (k !== 'near-expiry' || expiryCard))).map(([k, label]) => {
                const n = filterCount(k, value);
                return (
                  <button key={k} type="button" aria-pressed={filter === k} className={`btn${filter === k ? ' primary' : ''}`} onClick={() => setAnd(() => setFilter(k))}>
                    {translate(label)}{n !== null ? ` (${n})` : ''}
                  </button>
                );
              })}
              <input value={search} onChange={(e) => setAnd(() => setSearch(e.target.value))} style={{ flex: 1, minWidth: 200 }}
                placeholder={translate('Search by name, SKU or HSN…')} aria-label={translate('Search items')} />
            </div>
            <div className="row" style={{ gap: 8, flexWrap: 'wrap', marginBottom: 10 }}>
              <CategorySelect value={category} first={translate('All categories')} onChange={(v) => setAnd(() => setCategory(v))} />
              {choices.map((k) => (
                <label key={k} className="field">
                  <span>{translate(TRADE_CHOICE_LABELS[k])}</span>
                  <select value={chosen[k] ?? ''} onChange={(e) => setChosen((c) => ({ ...c, [k]: e.target.value }))}>
                    <option value="">{translate('All')}</option>
                    {choiceOptions(shownRows ?? [], k, k === 'gender' ? genderLabel : undefined).map((v) => <option key={v} value={v}>{k === 'gender' ? genderLabel(v) : v}</option>)}
                  </select>
                </label>
              ))}
              {marks.fits && (
                <>
                  <label className="field">
                    <span>{translate('Fits make')}</span>
                    <select value={fitMake} onChange={(e) => { setFitMake(e.target.value); setFitModel(''); }}>
                      <option value="">{translate('Fits any make')}</option>
                      {makes.map((m) => <option key={m.id} value={m.id}>{m.name}</option>)}
                    </select>
                  </label>
                  <label className="field">
                    <span>{translate('Fits model')}</span>
                    <select value={fitModel} disabled={!fitMake} onChange={(e) => setFitModel(e.target.value)}>
                      <option value="">{translate('Fits any model')}</option>
                      {(makes.find((m) => m.id === fitMake)?.models ?? []).map(([id, name]) => <option key={id} value={id}>{name}</option>)}
                    </select>
                  </label>
                </>
              )}
            </div>
            {ordered === undefined ? <SkeletonRows count={6} /> : ordered.length === 0 ? (
              search.trim() ? (
                <div className="empty" style={{ textAlign: 'center', padding: 24 }}>
                  <div style={{ fontSize: 28 }}>▦</div>
                  <div style={{ fontWeight: 600 }}>{translateWith('No item matches “{0}”.', search.trim())}</div>
                </div>
              ) : <EmptyItems words={words} canWrite={canWrite} go={go} />
            ) : (
              <ItemRows rows={ordered} cols={cols} keepsStock={keepsStock} saltColumns={saltColumns} batchColumn={batchColumn} levels={levels} marks={marks} board={board} go={go} />
            )}
            <div className="between" style={{ marginTop: 10, gap: 8, flexWrap: 'wrap' }}>
              <span className="muted" data-testid="item-footer">
                {shownServer ? translateWith('Showing {0} of {1} item{2}', ordered?.length ?? 0, shownServer.total, s(shownServer.total))
                  : fromHead ? translate('Reading the items on this computer…')
                  : translateWith('{0} item{1} synced to this computer', localCount, s(localCount))}
              </span>
              {totalPages > 1 && (
                <span className="row" style={{ gap: 4 }}>
                  <button type="button" className="btn" disabled={page <= 1} onClick={() => setPage((p) => p - 1)}>‹</button>
                  {Array.from({ length: Math.min(5, totalPages) }, (_, i) => i + 1).map((n) => (
                    <button key={n} type="button" className={`btn${n === page ? ' primary' : ''}`} onClick={() => setPage(n)}>{n}</button>
                  ))}
                  <button type="button" className="btn" disabled={page >= totalPages} onClick={() => setPage((p) => p + 1)}>›</button>
                </span>
              )}
            </div>
          </div>
        </>
      )}
    </div>
  );
}

/**
 * The rows of the page. Kept apart so the list's other renders (a reload starting or its answer
 * arriving for an older search) leave the rows alone: only a new page of rows or new stock
 * figures draw them again.
 */
const ItemRows = memo(function ItemRows({ rows, cols, keepsStock, saltColumns, batchColumn, levels, marks, board, go }: {
  rows: readonly Item[]; cols: string; keepsStock: boolean; saltColumns: boolean; batchColumn: boolean; levels: Map<string, StockLevel> | null;
  marks: ListMarks; board: RateBoard | null; go: (r: Route) => void;
}) {
  const today = istDay();
  const levelOf = (r: Item) => levels?.get(String(r.serverId ?? r.id)) ?? null;
  return (
    <div role="table" className="item-grid" style={{ fontSize: 13 }}>
      <div role="row" className="muted" style={{ display: 'grid', gridTemplateColumns: cols, gap: 8, padding: '6px 4px', fontWeight: 600 }}>
        <span role="columnheader">{translate('Item')}</span><span role="columnheader">{translate('HSN · GST')}</span><span role="columnheader">{translate('Unit')}</span>
        {saltColumns && <><span role="columnheader">{translate('Salt')}</span><span role="columnheader">{translate('Sch.')}</span><span role="columnheader">{translate('Maker')}</span></>}
        {keepsStock && <span role="columnheader">{translate('In Stock')}</span>}
        <span role="columnheader">{marks.jewelPrice ? translate('Price by rate board') : translate('Sale Price')}</span>
        {keepsStock && <span role="columnheader">{translate('Stock Value')}</span>}
        {batchColumn && <span role="columnheader">{translate('Batch · Expiry')}</span>}
        <span role="columnheader">{translate('Status')}</span>
      </div>
      {rows.map((r, at) => (
        // Keyed by place: a keystroke that brings other items fills the same rows again rather than
        // making new ones, and a row whose item and stock did not change is not drawn again.
        <ItemRow key={at} r={r} lv={levelOf(r)} cols={cols} keepsStock={keepsStock} saltColumns={saltColumns} batchColumn={batchColumn} today={today}
          marks={marks} board={marks.jewelPrice ? board : null} go={go} />
      ))}
    </div>
  );
});

const ItemRow = memo(function ItemRow({ r, lv, cols, keepsStock, saltColumns, batchColumn, today, marks, board, go }: {
  r: Item; lv: StockLevel | null; cols: string; keepsStock: boolean; saltColumns: boolean; batchColumn: boolean; today: string;
  marks: ListMarks; board: RateBoard | null; go: (r: Route) => void;
}) {
  const badge = keepsStock ? stockBadge(lv ? { onHand: lv.onHand, reorderLevel: lv.reorderLevel } : null) : null;
  const pack = lv ? packBreakdown(String(lv.onHand), r.unit, r.unitRates) : null;
  const opened = lv && marks.openedStrip ? openedStripText(lv.onHand, r.unit, (r.unitRates ?? []) as { unit: string; factor: string }[], translateWith) : null;
  const food = marks.foodMarks ? foodMarkOf(r) : null;
  const packWord = marks.mandiPack ? mandiPackWord(r.gstVariant) : null;
  const jewelPrice = marks.jewelPrice ? jewelUnitPrice(r.tradeFields ?? null, r.unit, board) : null;
  const open = () => go({ name: 'editItem', id: String(r.serverId ?? r.id) });
  return (
    <div role="row" tabIndex={0} title={translate('Open to edit, adjust stock or delete')} className="item-row"
      onClick={open} onKeyDown={(e) => { if (e.key === 'Enter') open(); }}
      style={{ display: 'grid', gridTemplateColumns: cols, gap: 8, padding: '8px 4px', borderTop: '1px solid var(--line)', cursor: 'pointer' }}>
      <span role="cell">
        {food && <span className="food-mark" role="img" aria-label={translate(FOOD_MARK_LOOK[food].label)} title={translate(FOOD_MARK_LOOK[food].label)}
          style={{ display: 'inline-block', width: 8, height: 8, borderRadius: 4, marginRight: 6, background: `var(--${FOOD_MARK_LOOK[food].tone})` }} />}
        <b>{r.name}</b>
        {marks.coldChain && coldChainOf(r.tradeFields) && <span className="pill" style={{ marginLeft: 6, fontSize: 11 }}
          title={translate('Cold chain - keep at 2 to 8 degrees (insulin, vaccines)')}>{translate('Cold chain')}</span>}
        <div className="muted" style={{ fontSize: 11.5 }}>{r.sku || '—'}</div>
      </span>
      <span role="cell">
        {r.hsnCode ? r.hsnCode : <span style={{ color: 'var(--danger)' }}>{translate('missing')}</span>}
        <div className="muted" style={{ fontSize: 11.5 }}>{lacksGstRate(r, today) ? <span style={{ color: 'var(--danger)' }}>{translate('No GST rate — set it on the item')}</span>
          : translateWith('GST {0}', gstChangeLabel(r, today) ?? gstRateLabel(r, today))}</div>
        {packWord && <div className="muted" style={{ fontSize: 11.5 }}>{translate(packWord)}</div>}
      </span>
      <span role="cell">{r.unit || '—'}</span>
      {saltColumns && (
        <>
          <span role="cell">{r.saltComposition || '—'}</span>
          <span role="cell" style={{ color: r.drugSchedule ? 'var(--danger)' : undefined }}>{r.drugSchedule || '—'}</span>
          <span role="cell">{String(r.tradeFields?.manufacturer ?? '') || r.brand || '—'}</span>
        </>
      )}
      {keepsStock && <span role="cell">{lv ? `${lv.onHand} ${r.unit ?? ''}` : '—'}{pack && <div className="muted" style={{ fontSize: 11.5 }}>{pack}</div>}
        {opened && <div className="muted" style={{ fontSize: 11.5 }}>{opened}</div>}</span>}
      {marks.jewelPrice ? (
        <span role="cell">{jewelPrice != null ? formatMoney(jewelPrice)
          : <span className="muted" title={translate('Set the day rate for its metal and purity on the Rate board')}>{translate('by rate board')}</span>}</span>
      ) : <span role="cell">{r.sellingPricePaise != null ? formatMoney(r.sellingPricePaise) : '—'}</span>}
      {keepsStock && <span role="cell">{lv?.stockValuePaise != null ? formatMoney(lv.stockValuePaise) : '—'}</span>}
      {batchColumn && <BatchCell batchNo={lv?.batchNo ?? null} expiry={lv?.batchExpiry ?? null} today={today} />}
      <span role="cell">{badge ? <span className={`pill ${badge.pill}`}>{badge.label}</span>
        : r.isActive === false ? <span className="pill cancelled">{translate('Inactive')}</span> : <span className="pill issued">{translate('Active')}</span>}</span>
    </div>
  );
});

/** A stock row's batch and when it expires; the day is India's, so "expired" turns at its midnight. */
function BatchCell({ batchNo, expiry, today }: { batchNo: string | null; expiry: string | null; today: string }) {
  if (!batchNo) return <span role="cell">—</span>;
  const day = expiry ? expiry.slice(0, 10) : '';
  const past = day !== '' && day < today;
  return (
    <span role="cell">{batchNo}
      <div className="muted" style={{ fontSize: 11.5, color: past ? 'var(--danger)' : undefined }}>
        {day ? `${translate(past ? 'expired ' : 'exp ')}${dateText(day)}` : translate('no expiry')}
      </div>
    </span>
  );
}

/** The near-expiry figure: what is near and what has gone, opening the batches to act on. */
function NearExpiryCard({ summary, onOpen }: { summary: BatchSummary | null; onOpen: () => void }) {
  const near = summary?.nearExpiry ?? 0;
  const gone = summary?.expired ?? 0;
  const days = summary?.nearExpiryDays ?? 90;
  const note = !summary ? translate('batches with a shelf life')
    : near + gone === 0 ? translateWith('nothing within {0} days', days)
    : translateWith('{0} within {1} days · {2} expired', near, days, gone);
  return <Kpi label={translate('Near Expiry')} value={summary ? String(near + gone) : '—'} note={note}
    tone={gone > 0 ? 'danger' : near > 0 ? 'accent' : undefined} onOpen={onOpen} />;
}

const TIPS = [markText('Low-stock alerts'), markText('Services need no stock'), markText('The HSN sets the rate')];

/** No items yet: the trade's own example and words, the first add, and three tips. */
function EmptyItems({ words, canWrite, go }: { words: { itemExample: string; emptyItems: string; emptyItemsBody: string; addFirstItem: string }; canWrite: boolean; go: (r: Route) => void }) {
  return (
    <div className="empty" data-testid="items-empty" style={{ textAlign: 'center', padding: 24 }}>
      <div style={{ fontSize: 28 }} aria-hidden="true">▦</div>
      <div style={{ fontWeight: 600 }}>{translate(words.emptyItems)}</div>
      <div className="muted" style={{ margin: '4px 0 10px' }}>{translate(words.emptyItemsBody)}</div>
      <div className="muted" style={{ fontSize: 12, marginBottom: 10 }}>{translate(words.itemExample)}</div>
      {canWrite && <button type="button" className="btn primary" onClick={() => go({ name: 'newItem' })}>{translate(words.addFirstItem)}</button>}
      <ul className="row" style={{ gap: 8, justifyContent: 'center', flexWrap: 'wrap', listStyle: 'none', padding: 0, marginTop: 14 }}>
        {TIPS.map((t) => <li key={t} className="pill">{translate(t)}</li>)}
      </ul>
    </div>
  );
}
