// The till: the scan-or-search box, the shop's items in the configured layout, and the cart.
import { lazy, Suspense, useDeferredValue, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { translate, translateWith } from '../i18n/translate';
import { formatMoney } from '../shell/format';
import { afterPaint } from '../shell/slices';
import { useLocalRows, useOnline, useStableCallback } from '../shell/state/hooks';
import { billingPrefs, roundOffOn } from '../billing/settings';
import { currentRole } from '../cloud/session';
import { useCounterJewellery } from './jewelCart';
import { useCounterMrpDiscount } from './mrpCart';
import { NO_LISTS as NO_PRICE_LISTS, useShopPriceLists } from '../billing/priceLists';
import { MRP_DISCOUNT_TEXT } from '../trades/pharmacy/medicineRules';
import { matchCodeOrName, matchName, matchScaleCode, readScaleLayout, type ScaleHit } from '../items/codes';
import { prepareBeep, scanBeep } from '../items/beep';
import { istDay } from '../shell/format';
import type { Product } from '../items/product';
import type { Go } from '../shell/frame/route';
import type { BusinessTaxFields } from '../billing/gst';
import type { PricedBill } from '../billing/arithmetic';
import type { CounterConfig } from './config';
import { addToCart, appendLine, cartItemOf, itemProblem, priceCart, readCart, saveCart, type CounterCart, type CounterPriceContext } from './cart';
import { CartPanel } from './CartPanel';
import { LooseDialog } from './LooseDialog';
import { TileGrid } from './saleTiles';
import { isCounterBusy, setCounterBusy } from './busy';
import { setBillOnScreenCheck } from '../shell/frame/guards';
import { counterKey } from './keys';
import { categoryWithChildren, notHidden, saleOk, isLoose, topCategories, type SaleCategory, type SaleLists } from './saleItems';
import { prepareSaleCodes, rowWithKey, useFilteredItems, useSaleHead, useSaleItems, useSaleLists, useSaleScan, type SaleItems } from './saleCatalogue';
import { refreshSoldStock, thumbOf, useShownStock, useStockRefresh, useThumbs } from './saleData';
import { customerMessage, lastCustomerKind, postCustomerScreen } from './customerFeed';
import { useCustomerDues, type DuesCustomer } from './customerDues';
import { chosenName, CustomerPicker, customerOf, type PartyRow } from '../parties/CustomerPicker';
import { autoBatch } from './batches';
import { knownBatches, loadBatches } from './batchMemory';
import { EXPIRED_TEXT } from './lineParts';
import { cartTradeProblem } from './tradeExtras';
import { autoPartFacts, batchFact } from './rowFacts';
import { TakePayment } from './payment/TakePayment';
import { SaleSaved } from './payment/SaleSaved';
import type { SaleResult } from './payment/sale';
import { holdCart, readHeldBills, takeHeld, cartFromPhoneBill, type PhoneBillState } from './held';
import { HeldBillsDialog, heldCount, type HeldEntry } from './HeldBills';
import { randomUuid } from '../cloud/ids';
import { recallHeldBill } from '../cloud/endpoints/counter';
import { modalDialogs } from '../shell/kit/dialogs';

type Guard = (action: string, run: () => void, check?: boolean) => void;

const listIdOf = (row: PartyRow): string | null => {
  const id = (row as { priceListId?: unknown }).priceListId;
  return typeof id === 'string' && id ? id : null;
};

// Only a jeweller's counter needs the weight counter: it loads when first shown.
const WeightCounter = lazy(() => import('./weight/WeightCounter').then((m) => ({ default: m.WeightCounter })));

/** The beep sounds once the line is painted, so making the sound never delays the line. */
function beepAfterPaint(hit: boolean): void {
  afterPaint(() => scanBeep(hit));
}

export interface PaymentSeam {
  cart: CounterCart;
  priced: PricedBill;
  close: () => void;
  /** The sale is done: the cart empties and the counter hears of it. */
  saved: () => void;
}

export interface SaleScreenProps {
  /** False while the counter is locked: the screen is made ready unseen under the lock. */
  shown?: boolean;
  shop: string | null;
  config: CounterConfig;
  business: (BusinessTaxFields & Record<string, unknown>) | null;
  trade: string | null;
  sections: string[];
  go: Go;
  guard: Guard;
  renderHeader: (search: ReactNode) => ReactNode;
  onAddCustomer: () => void;
  onSaleSaved?: () => void;
  renderPayment?: (seam: PaymentSeam) => ReactNode;
  /** Held bills: the phone's bills, the counter's ask to open the list (a count that grows), and news of a change. */
  held?: HeldSeam;
  /** An item handed over by the price check, picked as a scan would pick it. */
  pickAsk?: { item: Product; at: number } | null;
  /** What every payment of the sale carries: the shift and the store. */
  payTags?: () => { shiftId: string | null; shiftLocalId: string | null; storeId: string | null };
}

export interface HeldSeam {
  phone: PhoneBillState;
  removePhone: (id: string) => void;
  openAsk: number;
  changed: () => void;
  counterStaffId: string | null;
}

type Dialog = { kind: 'loose'; item: Product } | { kind: 'customer' } | { kind: 'pay' } | { kind: 'held' } | null;

function pickProblemText(p: ReturnType<typeof itemProblem>, name: string): string | null {
  if (p === 'PRICE') return translateWith('"{0}" has no price. Set it in Items first.', name);
  if (p === 'GST') return translateWith('"{0}" has no GST rate. Set it on the item first.', name);
  if (p === 'SLABS') return translateWith('Connect once to read the GST rate of "{0}".', name);
  return null;
}

const NO_LISTS: SaleLists = { all: [], shown: [] };
export const SEARCH_SETTLE_MS = 120;

/** The value once it has stopped changing for `ms`; an empty value passes at once. */
// A cart line's item among the listed ones, found in the key-ordered rows (no map of every item).
// Answers are kept while the items and layout stay: the cart asks for each line's item on every
// render. Made out here so the finder holds the items and layout only, not a render's scope.
function listedOf(items: SaleItems | null, layout: Parameters<typeof notHidden>[0]): (id: string) => Product | undefined {
  const known = new Map<string, Product | undefined>();
  const shown = notHidden(layout);
  return (id: string) => {
    if (known.has(id)) return known.get(id);
    const p = items ? rowWithKey(items.rows, id) : undefined;
    const out = p && saleOk(p) && shown(p) ? p : undefined;
    known.set(id, out);
    return out;
  };
}

function useSettled(value: string, ms: number): string {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    if (value === '' || value === settled) { setSettled(value); return; }
    const t = setTimeout(() => setSettled(value), ms);
    return () => clearTimeout(t);
  }, [value, ms]);
  return value === '' ? '' : settled;
}

export function SaleScreen(props: SaleScreenProps) {
  const { shop, config, business, trade, guard } = props;
  const layout = config.layout;
  const rules = config.rules;
  const online = useOnline();
  const items = useSaleItems();
  const cats = (useLocalRows('itemCategories') ?? []) as unknown as SaleCategory[];
  const contacts = useLocalRows('contacts') as PartyRow[] | undefined;
  const [cart, setCartState] = useState<CounterCart>(() => readCart(shop));
  const cartRef = useRef(cart);
  // The screen's callbacks are stable ones (see useStableCallback): memoized here, each would keep
  // its render's item lists alive.
  const setCart = useStableCallback((fn: (c: CounterCart) => CounterCart) => {
    const next = fn(cartRef.current);
    cartRef.current = next;
    saveCart(shop, next);
    setCartState(next);
  });
  useEffect(() => { const c = readCart(shop); cartRef.current = c; setCartState(c); }, [shop]);
  const [search, setSearch] = useState('');
  const [category, setCategory] = useState<string | null>(null);
  const [highlight, setHighlight] = useState(0);
  const [notice, setNotice] = useState<string | null>(null);
  const [dialog, setDialog] = useState<Dialog>(null);
  const [saleDone, setSaleDone] = useState<SaleResult | null>(null);
  const [saleCustomer, setSaleCustomer] = useState<PartyRow | null>(null);
  // A scan that matched no code, looked up as a jewellery tag.
  const [tagAsk, setTagAsk] = useState<{ code: string; time: number } | null>(null);
  const box = useRef<HTMLInputElement>(null);
  const stock = useShownStock(shop, items?.rows);

  // Until the lists are made, the first screenful comes from the store's own name order.
  const made = useSaleLists(items, layout);
  const head = useSaleHead(made.lists === null, layout);
  const lists = made.lists ?? head ?? NO_LISTS;
  const listed = useMemo(() => listedOf(items, layout), [items, layout]);
  useEffect(() => { if (lists.all.length) void prepareSaleCodes(lists); }, [lists]);
  // The lists follow the typed text a moment later, so a fast scan (done with Enter well inside
  // that moment) never waits on filtering the whole catalogue.
  const searchShown = useDeferredValue(useSettled(search, SEARCH_SETTLE_MS));
  const found = useFilteredItems(lists.shown, searchShown);
  const shown = useMemo(() => {
    let list = found as Product[];
    if (category) {
      const inside = categoryWithChildren(cats, category);
      list = list.filter((p) => p.categoryId && inside.has(p.categoryId));
    }
    return list;
  }, [found, category, cats]);
  const thumbTick = useThumbs(layout.tileLook === 'namePrice' ? [] : shown, online);

  useStockRefresh(shop, online);

  const customerRow = cart.customerId ? contacts?.find((c) => c.id === cart.customerId) ?? null : null;
  const day = istDay();
  const priceLists = useShopPriceLists(shop, online) ?? NO_PRICE_LISTS;
  const ctx: CounterPriceContext = useMemo(() => ({
    business, gstBusiness: business, customer: customerRow ? { ...customerOf(customerRow), priceListId: listIdOf(customerRow) } : null,
    roundOff: roundOffOn(shop), online, day, priceLists,
  }), [business, customerRow, shop, online, day, priceLists]);
  const tilePrice = useCounterJewellery(trade === 'jewellery', shop, online, currentRole(), billingPrefs(shop).jewelStaffMakingDiscMaxBps, cart, setCart);
  const mrpPct = useCounterMrpDiscount(trade === 'pharmacy', customerRow as { tradeFields?: unknown } | null, cart, setCart);
  const priced = useMemo(() => (cart.lines.length ? priceCart(cart.lines, ctx, cart.discount) : null), [cart, ctx]);

  useEffect(() => {
    setCounterBusy(cart.lines.length > 0 || dialog?.kind === 'pay');
  }, [cart.lines.length, dialog]);
  useEffect(() => () => setCounterBusy(false), []);
  // A cart with lines or a payment being taken is a bill on screen: updates wait for it.
  useEffect(() => {
    setBillOnScreenCheck(isCounterBusy);
    return () => setBillOnScreenCheck(null);
  }, []);

  // The customer display follows every change; a pay state keeps the code the payment read.
  const dues = useCustomerDues(rules.customerScreen.on && rules.customerScreen.showDues, customerRow as DuesCustomer | null);
  useEffect(() => {
    if (!rules.customerScreen.on) return;
    const b = business as { tradeName?: unknown; legalName?: unknown } | null;
    const msg = customerMessage({
      shop: String(b?.tradeName || b?.legalName || ''), idleLine: rules.customerScreen.idleLine,
      savedTotal: saleDone ? formatMoney(saleDone.totalPaise) : null, paying: dialog?.kind === 'pay',
      total: priced ? formatMoney(priced.bill.totalPaise) : null, dues: dues === null ? null : formatMoney(dues), hideLines: trade === 'pharmacy',
      lines: priced ? cart.lines.map((l, i) => ({ name: l.item.name, qty: l.quantity, amount: priced.items[i] ? formatMoney(priced.items[i].totalPaise) : null })) : [],
    });
    if (msg.kind !== 'pay' || lastCustomerKind() !== 'pay') postCustomerScreen(msg);
  }, [cart, priced, dialog, saleDone, business, trade, rules.customerScreen.on, rules.customerScreen.idleLine, dues]);

  const onScreen = props.shown !== false;
  // Under the lock the screen is only made ready: no key reaches its cart.
  const onScreenRef = useRef(onScreen);
  onScreenRef.current = onScreen;
  // Focused once the unlocked screen is painted: focusing in the same task forced its whole style
  // and layout before the first frame. Keys typed before that are taken by the page's key handler.
  useEffect(() => {
    if (!onScreen) return;
    let alive = true;
    const focus = () => { if (alive && document.activeElement !== box.current) box.current?.focus({ preventScroll: true }); };
    afterPaint(focus);
    return () => { alive = false; };
  }, [onScreen]);
  // Opening the beep's audio holds the page about a tenth of a second: a counter left idle a while
  // after it opens does it then, so its first scan does not. (A scan before that opens it itself,
  // after its line is drawn.)
  useEffect(() => {
    if (!onScreen) return;
    let idle: number | null = null;
    const t = setTimeout(() => {
      if (typeof requestIdleCallback === 'function') idle = requestIdleCallback(prepareBeep, { timeout: 3000 });
      else prepareBeep();
    }, 2000);
    return () => { clearTimeout(t); if (idle !== null) cancelIdleCallback(idle); };
  }, [onScreen]);

  const addItem = useStableCallback((p: Product, qty: string = '1', extra?: { unitPricePaise: number }) => {
    const item = cartItemOf(p);
    setCart((c) => ({ ...c, lines: extra ? appendLine(c.lines, item, extra) : addToCart(c.lines, item, qty) }));
    beepAfterPaint(true);
  });

  const pick = useStableCallback((p: Product, scaleQty?: string, pricePaise?: number) => {
    setNotice(null);
    const problem = pickProblemText(itemProblem(cartItemOf(p), ctx, pricePaise), p.name);
    if (problem) { setNotice(problem); beepAfterPaint(false); return; }
    if (pricePaise !== undefined) { addItem(p, '1', { unitPricePaise: pricePaise }); return; }
    if (scaleQty) { addItem(p, scaleQty); return; }
    if (isLoose(p.unit)) { setDialog({ kind: 'loose', item: p }); return; }
    addItem(p);
  });
  useEffect(() => { if (props.pickAsk) pick(props.pickAsk.item); }, [props.pickAsk]);
  const stablePick = useStableCallback((p: Product) => pick(p));

  // Search-family rows: fetch the batches of the first batch-tracked pharmacy rows.
  const rowsShown = useMemo(() => shown.slice(0, 40), [shown]);
  useEffect(() => {
    if (layout.family !== 'search' || trade !== 'pharmacy' || !online) return;
    for (const p of rowsShown.filter((r) => r.tracksBatches && r.serverId).slice(0, 12)) void loadBatches(p.serverId as string);
  }, [rowsShown, layout.family, trade, online]);

  // What a scan found: `highlighted` is the search row chosen as Enter was pressed, `later` says
  // the box was already handed to the next scan.
  const scanned = (hit: ScaleHit | null, text: string, highlighted: Product | null, later: boolean) => {
    let item: Product | null = hit?.item ?? null;
    let qty: string | undefined;
    let price: number | undefined;
    if (hit && 'qty' in hit) qty = hit.qty;
    if (hit && 'pricePaise' in hit) price = hit.pricePaise;
    if (!item) item = layout.family === 'search' ? highlighted : matchName(lists.all, text);
    if (item) {
      pick(item, qty, price);
      if (later) return;
      setSearch('');
      if (box.current) box.current.value = '';
      setHighlight(0);
      return;
    }
    if (layout.family === 'weight') {
      setTagAsk({ code: text, time: Date.now() });
      setSearch('');
      if (box.current) box.current.value = '';
      return;
    }
    beepAfterPaint(false);
    setNotice(translate('No item with that code.'));
    // A text looked up later comes back to the box for a fix, unless the next scan is under way.
    if (later && box.current && box.current.value === '') { box.current.value = text; setSearch(text); }
  };
  const scannedRef = useRef(scanned);
  scannedRef.current = scanned;
  const scanText = useSaleScan(made.whole, lists, layout);
  const scan = useStableCallback((raw: string) => {
    const text = raw.trim();
    if (!text) return;
    const highlighted = rowsShown[highlight] ?? null;
    let later = false;
    // A scan still being looked up leaves the box to the next one.
    if (!scanText(text, (hit) => scannedRef.current(hit, text, highlighted, later)) && box.current) {
      later = true;
      box.current.value = '';
      setSearch('');
    }
  });

  // Held bills.
  const held = props.held;
  const [heldHere, setHeldHere] = useState(() => readHeldBills(shop));
  const [heldError, setHeldError] = useState<string | null>(null);
  useEffect(() => { setHeldHere(readHeldBills(shop)); }, [shop]);
  const heldChanged = () => { setHeldHere(readHeldBills(shop)); held?.changed(); };
  const hold = useStableCallback(async () => {
    const c = cartRef.current;
    if (!c.lines.length) return;
    const name = c.customerId ? chosenName(contacts?.find((x) => x.id === c.customerId) ?? null) ?? '' : '';
    const next = await holdCart(shop, c, name, randomUuid());
    if (!next) { setNotice(translate('This counter is already holding the most bills it can. Finish or recall one first.')); return; }
    setCart(() => ({ lines: [], customerId: null }));
    setNotice(null);
    heldChanged();
  });
  const openHeld = useStableCallback(() => { setHeldError(null); setDialog({ kind: 'held' }); held?.changed(); });
  useEffect(() => { if (held && held.openAsk > 0) openHeld(); }, [held?.openAsk]);
  const recall = async (e: HeldEntry) => {
    setHeldError(null);
    if (e.from === 'here') {
      // The cart on screen is never dropped without asking.
      if (cartRef.current.lines.length && !(await modalDialogs.ask(translate('Put the held bill in place of the bill on the screen? The lines on the screen will be removed.')))) return;
      const form = await takeHeld(shop, e.id);
      if (form) setCart(() => form);
      setDialog(null);
      heldChanged();
      return;
    }
    if (cartRef.current.lines.length) { setHeldError(translate('Finish or hold the bill on the screen first.')); return; }
    const m = cartFromPhoneBill(e.bill, lists.all, contacts ?? []);
    if (m.missing.length || !m.cart.lines.length) {
      setHeldError(translateWith('These items are not on this computer yet: {0}. Wait a moment, then try again.', m.missing.join(', ')));
      return;
    }
    try {
      await recallHeldBill(e.id, held?.counterStaffId ? { sessionId: e.bill.sessionId, counterStaffId: held.counterStaffId } : { sessionId: e.bill.sessionId });
    } catch (err) {
      setHeldError(err instanceof Error && err.message ? err.message : translate('Could not bring this bill back'));
      return;
    }
    setCart(() => m.cart);
    setDialog(null);
    held?.removePhone(e.id);
    heldChanged();
  };

  const dialogOpen = dialog !== null;
  const openPay = useStableCallback(() => {
    // A wrong trade field value keeps the bill from payment, as the cart's Pay button shows.
    if (cartRef.current.lines.length && priced && !cartTradeProblem(trade, cartRef.current)) setDialog({ kind: 'pay' });
  });
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (dialogOpen || e.defaultPrevented || !onScreenRef.current) return;
      if (document.querySelector('[aria-modal="true"]')) return;
      const k = counterKey(e);
      if (!k) return;
      if (k.kind === 'char') {
        // Taken here and typed into the box at once, so a fast scan is never split.
        e.preventDefault();
        const el = box.current;
        if (!el) return;
        const next = el.value + k.char;
        el.value = next;
        setSearch(next);
        // The box is always in view in the top bar: no scroll, so no layout forced for it. Once it
        // has the focus, focusing it again for each key of a scan would only bring the page's
        // style and layout up to date before the key's own render.
        if (document.activeElement !== el) el.focus({ preventScroll: true });
        return;
      }
      e.preventDefault();
      if (k.kind === 'f3') box.current?.focus();
      else if (k.kind === 'pay') openPay();
      else if (k.kind === 'hold' && held) void hold();
      else if (k.kind === 'recall' && held) openHeld();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [dialogOpen, openPay, held]);

  const searchBox = (
    <label className="pos-scan">
      <span className="pos-scan-ico" aria-hidden="true">⌕</span>
      <input ref={box} type="search" value={search} placeholder={translate('Scan or search')} autoComplete="off"
        aria-label={translate('Scan a barcode or type an item name')}
        onChange={(e) => { setSearch(e.target.value); setHighlight(0); }}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && !e.ctrlKey) { e.preventDefault(); scan(e.currentTarget.value); }
          else if (e.key === 'ArrowDown') { e.preventDefault(); setHighlight((h) => Math.min(h + 1, Math.max(0, rowsShown.length - 1))); }
          else if (e.key === 'ArrowUp') { e.preventDefault(); setHighlight((h) => Math.max(0, h - 1)); }
        }} />
      <span className="pos-key">F3</span>
    </label>
  );

  if (made.lists === null && head === null) return <>{props.renderHeader(null)}<div className="pos-next" role="status">{translate('Reading your items…')}</div></>;

  const catBar = layout.family === 'search' || layout.family === 'weight' ? null : (
    <div className={layout.family === 'tiles' && layout.categories === 'side' ? 'pos-cats rail' : 'pos-cats'} role="group" aria-label={translate('Categories')}>
      <button type="button" className="pos-cat" aria-pressed={category === null} onClick={() => setCategory(null)}>{translate('All')}</button>
      {topCategories(cats).map((c) => (
        <button key={c.id} type="button" className="pos-cat" aria-pressed={category === c.id} onClick={() => setCategory(c.id)}>{c.name}</button>
      ))}
    </div>
  );
  const tiles = <TileGrid items={shown} layout={layout} stock={stock} searching={Boolean(searchShown.trim())} thumbTick={thumbTick} onPick={stablePick} priceOf={tilePrice} trade={trade} />;
  const list = layout.family !== 'search' ? null : (
    <div className="pos-rows" role="listbox" aria-label={translate('Items')}>
      {rowsShown.map((p, i) => {
        const batches = trade === 'pharmacy' && p.serverId ? knownBatches(p.serverId) : undefined;
        const auto = batches ? autoBatch(batches, Date.now()) : null;
        const facts: string[] = [];
        if (trade === 'pharmacy') {
          if (p.saltComposition) facts.push(p.saltComposition);
          if (p.unit) facts.push(translateWith('Pack: {0}', p.unit));
          facts.push(batchFact(auto));
        } else if (trade === 'automobile' && p.autoPart) {
          facts.push(...autoPartFacts(p, true));
        } else if (trade === 'retail' && props.sections.includes('electronics')) {
          const model = p.tradeFields?.modelNo;
          if (typeof model === 'string' && model) facts.push(translateWith('Model {0}', model));
          if (p.tracksSerials) facts.push(translate('Serial / IMEI needed'));
        }
        const expired = Boolean(auto?.expired);
        return (
          <button key={p.id} type="button" role="option" aria-selected={i === highlight} className="pos-row-item" data-active={i === highlight}
            disabled={expired} title={expired ? translate(EXPIRED_TEXT) : undefined} onClick={() => pick(p)}>
            <span className="pos-name">{p.name}
              {trade === 'pharmacy' && p.drugSchedule && ['H', 'H1', 'X', 'NDPS'].includes(p.drugSchedule) && (
                <span className="pos-badge">{translateWith('Sch. {0}', p.drugSchedule)}</span>)}
            </span>
            <span className="pos-price">{tilePrice(p) !== null ? formatMoney(tilePrice(p)) : translate('No price')}</span>
            {facts.length > 0 && <span className="pos-facts">{facts.join(' · ')}</span>}
          </button>
        );
      })}
      {rowsShown.length === 0 && <div className="pos-empty">{search.trim() ? translate('Nothing matches. Check the spelling or scan the code.') : translate('Type to search the shop’s items.')}</div>}
    </div>
  );

  const seam: PaymentSeam | null = dialog?.kind === 'pay' && priced ? {
    cart, priced, close: () => setDialog(null),
    // Idle at once, not after the next render's effects: an update asked for the moment the
    // cart clears must not be held back by a bill already saved.
    saved: () => { setCounterBusy(false); setCart(() => ({ lines: [], customerId: null })); setDialog(null); props.onSaleSaved?.(); void refreshSoldStock(shop, cart.lines.map((l) => l.item.serverId ?? l.item.id)); },
  } : null;

  return (
    <>
      {props.renderHeader(searchBox)}
      {notice && <div className="pos-notice" role="status">{notice}</div>}
      <div className="pos-body" data-side={layout.cartSide} data-family={layout.family}>
        <div className="pos-main">
          {layout.family === 'weight' ? (
            <Suspense fallback={null}><WeightCounter shop={shop} items={lists.all} business={business} trade={trade} sections={props.sections} online={online} cartLines={cart.lines} search={searchShown} tagAsk={tagAsk}
              add={(item, line) => {
                setCart((c) => ({ ...c, lines: appendLine(c.lines, cartItemOf(item), { unitPricePaise: line.unitPricePaise, tradeFields: line.tradeFields, detail: line.detail }, line.quantity) }));
                beepAfterPaint(true);
              }} /></Suspense>
          ) : layout.family === 'search' ? list : (
            <div className={layout.family === 'tiles' && layout.categories === 'side' ? 'row' : undefined}>{catBar}{tiles}</div>
          )}
        </div>
        <CartPanel cart={cart} setCart={setCart} ctx={ctx} priced={priced} rules={rules} trade={trade} guard={guard}
          customerName={chosenName(customerRow)} billNote={mrpPct > 0 ? translateWith(MRP_DISCOUNT_TEXT, mrpPct) : null}
          onPickCustomer={() => setDialog({ kind: 'customer' })} onAddCustomer={props.onAddCustomer}
          onPay={openPay} items={lists.all}
          heldCount={held ? heldCount(heldHere, held.phone) : 0}
          onHold={held ? () => { void hold(); } : undefined} onRecall={held ? openHeld : undefined} onPickItem={(p) => pick(p)}
          thumbOf={(id) => { const p = listed(id); return p ? thumbOf(p) : null; }} />
      </div>
      {onScreen && dialog?.kind === 'loose' && (
        <LooseDialog item={dialog.item} onClose={() => setDialog(null)} onAdd={(q) => { addItem(dialog.item, q); setDialog(null); box.current?.focus(); }} />
      )}
      {onScreen && dialog?.kind === 'customer' && (
        <CustomerPicker parties={contacts} onClose={() => setDialog(null)}
          onPick={(id) => { setCart((c) => ({ ...c, customerId: id })); setDialog(null); }} />
      )}
      {onScreen && seam && (props.renderPayment ?? ((s: PaymentSeam) => (
        <TakePayment cart={s.cart} priced={s.priced} ctx={ctx} rules={rules} trade={trade} online={online} contacts={contacts} shop={shop} sections={props.sections}
          {...props.payTags?.()}
          setCustomer={(id) => setCart((c) => ({ ...c, customerId: id }))}
          setTradeFields={(fields) => setCart((c) => ({ ...c, tradeFields: fields }))} close={s.close}
          done={(r) => { setSaleDone(r); setSaleCustomer(customerRow); s.saved(); }} />
      )))(seam)}
      {onScreen && dialog?.kind === 'held' && held && (
        <HeldBillsDialog here={heldHere} phone={held.phone} error={heldError} items={lists.all} customers={(contacts ?? []) as never}
          ctxFor={(id) => ({ ...ctx, customer: id ? (() => { const r = contacts?.find((c) => c.id === id); return r ? customerOf(r) : null; })() : null })}
          onRecall={(e) => { void recall(e); }} onClose={() => setDialog(null)} />
      )}
      {onScreen && saleDone && <SaleSaved result={saleDone} rule={rules.printAfterPay} business={business} customer={saleCustomer}
        onNewSale={() => { setSaleDone(null); box.current?.focus(); }}
        onScan={(code) => { setSaleDone(null); box.current?.focus(); scan(code); }} />}
    </>
  );
}
