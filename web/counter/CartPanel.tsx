// The cart column: customer, lines with their steppers and extras, and the foot with the sums,
// the discount and the pay, hold, recall and clear buttons.
import { memo, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { plural, translate, translateWith } from '../i18n/translate';
import { formatMoney } from '../shell/format';
import type { PricedBill } from '../billing/arithmetic';
import type { Product } from '../items/product';
import type { CounterRules } from './config';
import { cartProblem, itemProblem, overDiscountCap, stepQty, wholePieces, type CartDiscount, type CartLine, type CounterCart, type CounterPriceContext } from './cart';
import { BillDiscountDialog, discountButtonText, PriceDialog } from './dialogs';
import { NumberField } from './NumberField';
import { autoBatch, monthYearText } from './batches';
import { knownBatches, loadBatches, onBatches } from './batchMemory';
import { BatchChoice, EXPIRED_TEXT, SerialEntry } from './lineParts';
import { addOnsOf, notePieces, notePresetsOf, toggleNote } from './menu';
import { CartTradeChips, LineTradeExtra, cartTradeProblem, useCounterTradeFields, type CartTradeProblem, type CounterTradeFields } from './tradeExtras';
import { initialsOf, itemColour } from './saleItems';

export type SetCart = (fn: (c: CounterCart) => CounterCart) => void;
type Guard = (action: string, run: () => void, check?: boolean) => void;

export interface CartPanelProps {
  /** A note on the whole bill, shown above its sums. */
  billNote?: string | null;
  cart: CounterCart;
  setCart: SetCart;
  ctx: CounterPriceContext;
  priced: PricedBill | null;
  rules: CounterRules;
  trade: string | null;
  guard: Guard;
  customerName: string | null;
  onPickCustomer: () => void;
  onAddCustomer: () => void;
  onPay: () => void;
  onHold?: () => void;
  onRecall?: () => void;
  heldCount: number;
  items: readonly Product[];
  onPickItem: (p: Product) => void;
  thumbOf?: (itemId: string) => string | null;
}

function useBatchTick(): number {
  const ref = useRef(0);
  return useSyncExternalStore((cb) => onBatches(() => { ref.current += 1; cb(); }), () => ref.current, () => 0);
}

function problemText(p: ReturnType<typeof itemProblem>): string | null {
  if (p === 'PRICE') return translate('This item has no price. Set it in Items first.');
  if (p === 'GST') return translate('No GST rate — set it on the item');
  if (p === 'SLABS') return translate("Connect once to read this item's GST rate");
  return null;
}

const NO_PRESETS: readonly string[] = [];

function LineExtras({ line, setLine, trade, online, items, onPickItem }: {
  line: CartLine; setLine: (fn: (l: CartLine) => CartLine) => void; trade: string | null; online: boolean;
  items: readonly Product[]; onPickItem: (p: Product) => void;
}) {
  useBatchTick();
  const item = line.item;
  const cloudId = item.serverId ?? null;
  useEffect(() => { if (item.tracksBatches && online && cloudId) void loadBatches(cloudId); }, [item.tracksBatches, online, cloudId]);
  const batches = cloudId ? knownBatches(cloudId) : undefined;
  const auto = batches ? autoBatch(batches, Date.now()) : null;
  const mustBlock = Boolean(item.tracksBatches && auto?.expired && !line.batchId);
  useEffect(() => {
    if (!item.tracksBatches) return;
    const want = mustBlock ? EXPIRED_TEXT : undefined;
    if (line.blocked !== want) setLine((l) => { const n = { ...l }; if (want) n.blocked = want; else delete n.blocked; return n; });
  }, [mustBlock, item.tracksBatches, line.blocked]);
  const parts = [];
  if (item.tracksBatches) {
    if (trade === 'pharmacy' && online && batches) {
      parts.push(<BatchChoice key="b" batches={batches} picked={line.batchId ?? null} auto={auto}
        onPick={(id) => setLine((l) => { const n = { ...l }; if (id) n.batchId = id; else delete n.batchId; return n; })} />);
    } else {
      parts.push(<div key="b" className="pos-line-more" style={auto?.expired ? { color: 'var(--vq-danger, var(--pos-r))' } : undefined}>
        {auto ? translateWith('Sells from batch {0} · expires {1}', auto.batchNo, monthYearText(auto.exp)) : translate('Batch picked when the bill is saved')}
      </div>);
    }
  }
  if (item.tracksSerials) {
    parts.push(<SerialEntry key="s" productId={cloudId} need={wholePieces(line.quantity)} value={line.serials ?? []} mode="sell"
      onChange={(serials) => setLine((l) => ({ ...l, serials }))} />);
  }
  const dish = { id: item.id, serverId: item.serverId, tradeFields: item.tradeFields };
  // A dish offers its own kitchen notes only: the common ones (less spicy, no onion) would sit on a coffee too.
  const presets = trade === 'restaurant' ? notePresetsOf(dish, NO_PRESETS) : [];
  const addOns = trade === 'restaurant' ? addOnsOf(dish, items) : [];
  if (presets.length || addOns.length) {
    const pressed = notePieces(line.note);
    parts.push(
      <div key="r" className="row" style={{ flexWrap: 'wrap', gap: 6 }}>
        {presets.map((p) => (
          <button key={p} type="button" className="pos-opt" aria-pressed={pressed.includes(p)}
            onClick={() => setLine((l) => ({ ...l, note: toggleNote(l.note, p) }))}>{translate(p)}</button>
        ))}
        {addOns.map((a) => (
          <button key={a.id} type="button" className="pos-opt" onClick={() => onPickItem(a)}>{translateWith('+ {0}', a.name)}</button>
        ))}
      </div>,
    );
  }
  return parts.length ? <div className="pos-line-more">{parts}</div> : null;
}

interface LineActs {
  setLine: (key: string, fn: (l: CartLine) => CartLine) => void;
  remove: (key: string) => void;
  toggle: (key: string) => void;
  note: (key: string) => void;
  price: (key: string) => void;
  pickItem: (p: Product) => void;
}

/** One cart line; drawn again only when its own line, total or state changes. */
const CartLineRow = memo(function CartLineRow({ line: l, total, problem: prob, thumb, open, noteOpen, trade, online, items, acts, tradeFields, tradeProblem }: {
  line: CartLine; total: string; problem: string | null; thumb: string | null; open: boolean; noteOpen: boolean;
  trade: string | null; online: boolean; items: readonly Product[]; acts: LineActs;
  tradeFields: CounterTradeFields; tradeProblem: CartTradeProblem | null;
}) {
  const setLine = (fn: (x: CartLine) => CartLine) => acts.setLine(l.key, fn);
  return (
    <div className="pos-line" data-key={l.key}>
      <button type="button" className="pos-line-pic" aria-label={l.item.name} onClick={() => acts.toggle(l.key)}
        style={thumb ? undefined : { background: `var(--pos-${itemColour(l.item.id || l.item.name)})` }}>
        {thumb ? <img src={thumb} alt="" /> : initialsOf(l.item.name)}
      </button>
      <button type="button" className="pos-name btn link" onClick={() => acts.toggle(l.key)}>
        {l.item.name}
      </button>
      <span className="pos-price" data-testid="line-total">{total}</span>
      <div className="pos-line-acts">
        <span className="pos-qty">
          <button type="button" className="btn" aria-label={translate('One less')}
            onClick={() => setLine((x) => ({ ...x, quantity: stepQty(x.quantity, -1) }))}>−</button>
          <NumberField label={translate('Quantity')} value={l.quantity} onChange={(v) => setLine((x) => ({ ...x, quantity: v }))} />
          <button type="button" className="btn" aria-label={translate('One more')}
            onClick={() => setLine((x) => ({ ...x, quantity: stepQty(x.quantity, 1) }))}>+</button>
        </span>
        <span>{l.item.unit ?? ''}</span>
        <button type="button" className="pos-bin" aria-label={translate('Remove')} onClick={() => acts.remove(l.key)}><TrashIcon /></button>
      </div>
      {l.detail && <div className="pos-line-more pos-line-summary" data-testid="line-detail">{l.detail}</div>}
      {open && (
        <div className="pos-line-more">
          <button type="button" className="btn" onClick={() => acts.price(l.key)}>{translate('Price')}</button>
          {!l.note && !noteOpen && <button type="button" className="btn" onClick={() => acts.note(l.key)}>{translate('Add note')}</button>}
          {(l.note !== undefined || noteOpen) && (
            <input aria-label={translate('Note on this line')} placeholder={translate('Note on this line')} value={l.note ?? ''} maxLength={120}
              onChange={(e) => setLine((x) => ({ ...x, note: e.target.value }))} />
          )}
        </div>
      )}
      {prob && <div className="pos-line-more" role="note" style={{ color: 'var(--vq-danger, var(--pos-r))' }}>{prob}</div>}
      <LineExtras line={l} setLine={setLine} trade={trade} online={online} items={items} onPickItem={acts.pickItem} />
      <LineTradeExtra fields={tradeFields.lineFields} fieldOn={tradeFields.fieldOn} line={l} setLine={setLine} problem={tradeProblem} open={open} />
    </div>
  );
});

function TrashIcon() {
  return (
    <svg width="20" height="20" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <path d="M4 7h16M10 11v6M14 11v6M6 7l1 13h10l1-13M9 7V4h6v3" />
    </svg>
  );
}

export function CartPanel(p: CartPanelProps) {
  const { cart, setCart, ctx, priced, rules, guard } = p;
  const lines = cart.lines;
  const [openLine, setOpenLine] = useState<string | null>(null);
  const [noteOpen, setNoteOpen] = useState<string | null>(null);
  const [dialog, setDialog] = useState<{ kind: 'discount' } | { kind: 'price'; key: string } | null>(null);
  const setLine = (key: string) => (fn: (l: CartLine) => CartLine) => setCart((c) => ({ ...c, lines: c.lines.map((l) => (l.key === key ? fn(l) : l)) }));
  const problem = cartProblem(lines);
  const tradeProblem = useMemo(() => cartTradeProblem(p.trade, cart), [p.trade, cart]);
  const tradeFields = useCounterTradeFields();
  const live = useRef({ guard, onPickItem: p.onPickItem });
  live.current = { guard, onPickItem: p.onPickItem };
  const acts = useMemo<LineActs>(() => ({
    setLine: (key, fn) => setCart((c) => ({ ...c, lines: c.lines.map((l) => (l.key === key ? fn(l) : l)) })),
    remove: (key) => live.current.guard('deleteLine', () => setCart((c) => ({ ...c, lines: c.lines.filter((l) => l.key !== key) }))),
    toggle: (key) => setOpenLine((o) => (o === key ? null : key)),
    note: (key) => setNoteOpen(key),
    price: (key) => live.current.guard('priceChange', () => setDialog({ kind: 'price', key })),
    pickItem: (item) => live.current.onPickItem(item),
  }), [setCart]);
  const listRef = useRef<HTMLDivElement>(null);
  const before = useRef(new Map<string, string>());
  // The changed line is brought into view once the frame showing it is laid out, and only when it
  // is not wholly in view: scrolling it from the scan's own render forced the page's style and
  // layout there, before the frame that does that work anyway.
  const watch = useRef<{ io: IntersectionObserver; key: string | null } | null>(null);
  useEffect(() => {
    const root = listRef.current;
    if (!root || typeof IntersectionObserver === 'undefined') return;
    const w: { io: IntersectionObserver; key: string | null } = {
      key: null,
      io: new IntersectionObserver((seen) => {
        for (const e of seen) {
          const el = e.target as HTMLElement;
          w.io.unobserve(el);
          if (el.dataset.key === w.key && e.intersectionRatio < 1) el.scrollIntoView?.({ block: 'nearest' });
        }
      }, { root, threshold: 1 }),
    };
    watch.current = w;
    return () => { w.io.disconnect(); watch.current = null; };
  }, []);
  useEffect(() => {
    const prev = before.current;
    const changed = lines.find((l) => prev.get(l.key) !== l.quantity);
    before.current = new Map(lines.map((l) => [l.key, l.quantity]));
    if (changed) {
      const el = [...(listRef.current?.querySelectorAll<HTMLElement>('.pos-line') ?? [])].find((x) => x.dataset.key === changed.key);
      if (!el) return;
      const w = watch.current;
      if (!w) { el.scrollIntoView?.({ block: 'nearest' }); return; }
      w.key = changed.key;
      w.io.observe(el);
    }
  }, [lines]);
  const total = priced?.bill.totalPaise ?? null;
  const lineTotal = (i: number) => (priced ? formatMoney(priced.items[i].totalPaise) : '—');
  const applyDiscount = (d: CartDiscount | null) => {
    const set = () => { setCart((c) => { const n = { ...c }; if (d) n.discount = d; else delete n.discount; return n; }); setDialog(null); };
    guard('discountOverCap', set, overDiscountCap(lines, ctx, d, rules.discountCapBps));
  };
  const priceLineKey = dialog?.kind === 'price' ? dialog.key : null;
  const priceLine = priceLineKey ? lines.find((l) => l.key === priceLineKey) : undefined;
  const askCustomer = rules.askCustomer !== 'never';
  const blockedText = lines.find((l) => l.blocked)?.blocked;
  return (
    <aside className="pos-side pos-cart" aria-label={translate('Cart items')}>
      <div className="pos-cust">
        <div className="pos-cust-head">
          <span>{translate('Customer')}</span>
          {askCustomer && <button type="button" className="btn link" onClick={p.onAddCustomer}>{'+ '}{translate('Add new')}</button>}
        </div>
        <button type="button" className="pos-cust-box" disabled={!askCustomer} onClick={p.onPickCustomer}>
          <span className="pos-avatar" aria-hidden="true">{initialsOf(p.customerName ?? 'W')}</span>
          <span className="pos-cust-name">{p.customerName ?? translate('Walk-in customer')}</span>
          <span>{p.customerName ? translate('Tap to change') : translate('Tap to pick a customer')}</span>
        </button>
      </div>
      <CartTradeChips groups={tradeFields.groups} cart={cart} setCart={setCart} problem={tradeProblem} />
      <div className="pos-cart-title">
        <strong>{translate('Cart items')}</strong>
        <span>{plural('{0} item', '{0} items', lines.length)}</span>
      </div>
      <div className="pos-cart-lines" ref={listRef}>
        {lines.length === 0 && <div className="pos-empty">{translate('Scan or tap an item to start a sale.')}</div>}
        {lines.map((l, i) => (
          <CartLineRow key={l.key} line={l} total={lineTotal(i)} problem={problemText(itemProblem(l.item, ctx, l.unitPricePaise))}
            thumb={p.thumbOf?.(l.item.id) ?? null} open={openLine === l.key} noteOpen={noteOpen === l.key} trade={p.trade} online={ctx.online}
            items={p.items} acts={acts} tradeFields={tradeFields} tradeProblem={tradeProblem?.lineKey === l.key ? tradeProblem : null} />
        ))}
      </div>
      <div className="pos-foot">
        {problem && (
          <div className="pos-notice" role="alert">
            {problem === 'SERIALS' ? translate('Enter one serial / IMEI for every piece first.') : translate(blockedText ?? '')}
          </div>
        )}
        {!problem && tradeProblem && <div className="pos-notice" role="alert" data-testid="trade-problem">{tradeProblem.text}</div>}
        {p.billNote && <div className="muted" role="status" data-testid="bill-note">{p.billNote}</div>}
        <div className="pos-sums">
          <div className="pos-row"><span>{translate('Subtotal')}</span><span data-testid="subtotal">{priced ? formatMoney(priced.bill.subtotalPaise) : '—'}</span></div>
          <div className="pos-row"><span>{translate('GST')}</span><span data-testid="gst">{priced ? formatMoney(priced.bill.taxPaise + priced.bill.cessPaise) : '—'}</span></div>
          {priced && priced.billDiscountPaise > 0 && (
            <div className="pos-row"><span>{translate('Discount')}</span><span data-testid="discount">{formatMoney(priced.billDiscountPaise)}</span></div>
          )}
          <div className="pos-total pos-row"><span>{translate('Total')}</span><span data-testid="total">{total !== null ? formatMoney(total) : '—'}</span></div>
        </div>
        <button type="button" className="pos-coupon btn" disabled={!lines.length} onClick={() => setDialog({ kind: 'discount' })}>
          {discountButtonText(cart.discount, formatMoney)}
        </button>
        <button type="button" className="pos-pay btn primary" disabled={!lines.length || total === null || problem !== null || tradeProblem !== null} onClick={p.onPay}>
          {total !== null ? translateWith('Pay {0}', formatMoney(total)) : translate('Pay')} <span className="pos-key">Ctrl+Enter</span>
        </button>
        <div className="pos-row">
          {p.onHold && <button type="button" className="btn" disabled={!lines.length} onClick={p.onHold}>{translate('Hold')} <span className="pos-key">Alt+H</span></button>}
          {p.onRecall && (
            <button type="button" className="btn" disabled={!p.heldCount} onClick={p.onRecall}>
              {p.heldCount ? translateWith('Recall ({0})', p.heldCount) : translate('Recall')} <span className="pos-key">Alt+R</span>
            </button>
          )}
          <button type="button" className="btn" disabled={!lines.length}
            onClick={() => guard('void', () => setCart(() => ({ lines: [], customerId: null })))}>{translate('Clear')}</button>
        </div>
      </div>
      {dialog?.kind === 'discount' && <BillDiscountDialog current={cart.discount} onApply={applyDiscount} onClose={() => setDialog(null)} />}
      {priceLine && (
        <PriceDialog name={priceLine.item.name} pricePaise={priceLine.unitPricePaise ?? priceLine.item.sellingPricePaise ?? null}
          onClose={() => setDialog(null)}
          onApply={(paise) => { setLine(priceLine.key)((x) => ({ ...x, unitPricePaise: paise })); setDialog(null); }} />
      )}
    </aside>
  );
}
