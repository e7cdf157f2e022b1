// The till's tiles of items: a few screenfuls drawn at first and more as the grid scrolls, each tile
// with its picture or initials, price, code and stock.
import { memo, useEffect, useRef, useState } from 'react';
import { translate, translateWith } from '../i18n/translate';
import type { Product } from '../items/product';
import { formatMoney } from '../shell/format';
import type { CounterConfig } from './config';
import { type StockSnapshot, thumbOf } from './saleData';
import { gridColumns, initialsOf, itemColour, keepsStock, stockText } from './saleItems';

function StockChip({ entry }: { entry: { onHand: number; reorderLevel: number | null } | undefined }) {
  const s = stockText(entry);
  if (!s) return null;
  const text = s.kind === 'ok' ? translateWith('In stock: {0}', s.qty) : s.kind === 'low' ? translateWith('Low stock: {0}', s.qty) : translate('Out of stock');
  return <span className="pos-stock" data-kind={s.kind}>{text}</span>;
}

// A few screenfuls are drawn at first (a 1440 x 900 counter shows about 16 tiles), more as it
// scrolls: drawing hundreds of tiles up front held the first paint of a big shop's screen.
const FIRST_REVEAL = 64;
const REVEAL = 120;

let keptGridWidth = 0;

/** The tile grid, drawn a few hundred tiles at a time as it scrolls, and left alone while the cart changes. */
export const TileGrid = memo(function TileGrid({ items, layout, stock, searching, thumbTick, onPick, priceOf, trade }: {
  items: Product[]; layout: CounterConfig['layout']; stock: StockSnapshot; searching: boolean; thumbTick: number; onPick: (p: Product) => void; trade: string | null;
  priceOf: (p: Product) => number | null;
}) {
  const grid = useRef<HTMLDivElement>(null);
  const end = useRef<HTMLDivElement>(null);
  // Starts from the width last seen, and learns it from the resize watcher, which reports after
  // layout: reading the width when the grid is first drawn forced a whole layout of the screen.
  const [cols, setCols] = useState(() => gridColumns(keptGridWidth, layout.tileSize));
  const [limit, setLimit] = useState(FIRST_REVEAL);
  useEffect(() => { setLimit(FIRST_REVEAL); }, [items]);
  useEffect(() => {
    const el = grid.current;
    if (!el) return;
    const measure = () => { keptGridWidth = el.clientWidth; setCols(gridColumns(keptGridWidth, layout.tileSize)); };
    if (typeof ResizeObserver === 'undefined') { measure(); return; }
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    return () => ro.disconnect();
  }, [layout.tileSize]);
  useEffect(() => {
    const el = end.current;
    if (!el || typeof IntersectionObserver === 'undefined' || limit >= items.length) return;
    const io = new IntersectionObserver((seen) => { if (seen.some((x) => x.isIntersecting)) setLimit((n) => n + REVEAL); }, { rootMargin: '600px' });
    io.observe(el);
    return () => io.disconnect();
  }, [limit, items.length]);
  void thumbTick;
  return (
    <div className="pos-tiles-wrap">
      <div className="pos-grid" ref={grid} style={{ gridTemplateColumns: `repeat(${cols}, minmax(0, 1fr))` }}>
        {items.slice(0, limit).map((p) => {
          const pic = layout.tileLook === 'namePrice' ? null : thumbOf(p);
          const colour = layout.categoryColours[p.categoryId ?? ''] ?? itemColour(String(p.id || p.name));
          return (
            <button key={p.id} type="button" className="pos-tile" data-size={layout.tileSize} onClick={() => onPick(p)}>
              <span className="pos-face" style={pic ? undefined : { background: `var(--pos-${colour})` }}>
                {pic ? <img src={pic} alt="" /> : initialsOf(p.name)}
              </span>
              <span className="pos-name">{p.name}</span>
              {layout.tileLook !== 'photoName' && (
                <span className="pos-price">{priceOf(p) !== null ? formatMoney(priceOf(p)) : translate('No price')}</span>
              )}
              {(p.sku || p.barcode) && <span className="pos-sku">{translateWith('Code: {0}', String(p.sku || p.barcode))}</span>}
              <span className="pos-tile-foot">{keepsStock(p, trade) && <StockChip entry={stock[p.serverId ?? ''] ?? stock[String(p.id)]} />}<span className="pos-plus" aria-hidden="true">+</span></span>
            </button>
          );
        })}
      </div>
      {limit < items.length && <div ref={end} style={{ height: 1 }} />}
      {items.length === 0 && <div className="pos-empty">{searching ? translate('Nothing matches. Check the spelling or scan the code.') : translate('No items here.')}</div>}
    </div>
  );
});
