// The menu of a running order: search, quantity and kitchen note, food and category chips, and a
// card per dish with its add-ons. A tap adds the dish; the order screen sends it a moment later.
import { useMemo, useState } from 'react';
import { markText, translate } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { addOnsOf, foodMarkOf, menuCategories, menuDishes, notePieces, notePresetsOf, toggleNote, DEFAULT_NOTE_PRESETS, type FoodMark } from '../../counter/menu';
import type { Category, MenuProduct } from './useRunningData';

type FoodChip = 'all' | 'veg' | 'nonveg';

const MARK_WORDS: Record<FoodMark, string> = {
  veg: markText('Veg'), jain: markText('Jain'), egg: markText('Egg'), nonveg: markText('Non-veg'),
};

export function FoodMarkIcon({ mark }: { mark: FoodMark }) {
  return (
    <span className={`ro-mark ro-mark-${mark}`} role="img" aria-label={translate(MARK_WORDS[mark])} title={translate(MARK_WORDS[mark])}>
      {mark === 'jain' ? 'J' : <i />}
    </span>
  );
}

export interface AddRequest {
  item: MenuProduct;
  quantity: string;
  note: string | null;
  addOn: boolean;
}

export function MenuPicker({ products, categories, finished, busy, onAdd, go }: {
  products: readonly MenuProduct[];
  categories: readonly Category[];
  finished: ReadonlySet<string>;
  busy: boolean;
  /** Answers whether the dish went on, so a plain add clears the note. */
  onAdd: (r: AddRequest) => Promise<boolean>;
  go: (r: { name: string }) => void;
}) {
  const [search, setSearch] = useState('');
  const [qty, setQty] = useState('1');
  const [note, setNote] = useState('');
  const [food, setFood] = useState<FoodChip>('all');
  const [cat, setCat] = useState<string | null>(null);

  const cats = useMemo(() => menuCategories(products, categories), [products, categories]);
  const hasMarks = useMemo(() => products.some((p) => foodMarkOf(p) !== null), [products]);
  const dishes = useMemo(() => {
    const found = menuDishes(products, categories, search, cat);
    if (food === 'all') return found;
    return found.filter((d) => {
      const m = foodMarkOf(d);
      return food === 'veg' ? m === 'veg' || m === 'jain' : m === 'nonveg' || m === 'egg';
    });
  }, [products, categories, search, cat, food]);

  // One dish matching the search brings its own note chips.
  const presets = useMemo(() => {
    const t = search.trim().toLowerCase();
    if (!t) return [...DEFAULT_NOTE_PRESETS];
    const hits = products.filter((p) => String(p.name ?? '').toLowerCase().includes(t));
    return hits.length === 1 ? notePresetsOf(hits[0]) : [...DEFAULT_NOTE_PRESETS];
  }, [products, search]);
  const noteOn = new Set(notePieces(note));

  async function add(item: MenuProduct, addOn: boolean) {
    const ok = await onAdd({ item, quantity: qty, note: addOn ? null : note.trim() || null, addOn });
    if (ok && !addOn) { setNote(''); setQty('1'); }
  }

  const isFinished = (p: MenuProduct) => finished.has(p.serverId || p.id) || finished.has(p.id);

  return (
    <section className="ro-menu" aria-label={translate('Menu')}>
      <div className="ro-menu-fields">
        <input className="input" type="search" value={search} onChange={(e) => setSearch(e.target.value)}
          placeholder={translate('Search the menu…')} aria-label={translate('Search the menu…')} />
        <label className="ro-qty">
          <span className="muted">{translate('Quantity')}</span>
          <input className="input" inputMode="decimal" value={qty} onChange={(e) => setQty(e.target.value)} aria-label={translate('Quantity')} />
        </label>
      </div>
      <input className="input" value={note} maxLength={200} onChange={(e) => setNote(e.target.value)}
        placeholder={translate('Note for the kitchen (less spicy, no onion…)')} aria-label={translate('Note for the kitchen (less spicy, no onion…)')} />
      <div className="ro-chips">
        {presets.map((p) => (
          <button key={p} type="button" className={`ro-chip${noteOn.has(translate(p)) ? ' on' : ''}`} aria-pressed={noteOn.has(translate(p))}
            onClick={() => setNote((n) => toggleNote(n, translate(p)))}>{translate(p)}</button>
        ))}
      </div>
      {hasMarks && (
        <div className="ro-chips">
          {([['all', markText('All dishes')], ['veg', markText('Veg')], ['nonveg', markText('Non-veg')]] as const).map(([k, label]) => (
            <button key={k} type="button" className={`ro-chip${food === k ? ' on' : ''}`} aria-pressed={food === k} onClick={() => setFood(k)}>{translate(label)}</button>
          ))}
        </div>
      )}
      {cats.length > 1 && (
        <div className="ro-chips">
          <button type="button" className={`ro-chip${cat === null ? ' on' : ''}`} aria-pressed={cat === null} onClick={() => setCat(null)}>{translate('All')}</button>
          {cats.map((c) => (
            <button key={c.id} type="button" className={`ro-chip${cat === c.id ? ' on' : ''}`} aria-pressed={cat === c.id} onClick={() => setCat(c.id)}>{c.name}</button>
          ))}
        </div>
      )}
      {dishes.length === 0 ? (
        search.trim() ? <p className="muted">{translate('No dish by that name.')}</p> : (
          <div className="empty">
            <p>{translate('No items yet — add your menu under Inventory.')}</p>
            <button type="button" className="btn" onClick={() => go({ name: 'newItem' })}>{`+ ${translate('Add Item')}`}</button>
          </div>
        )
      ) : (
        <div className="ro-cards">
          {dishes.map((d) => {
            const done = isFinished(d);
            const mark = foodMarkOf(d);
            const addOns = addOnsOf(d, products);
            return (
              <div key={d.id} className={`ro-card${done ? ' finished' : ''}`}>
                <button type="button" className="ro-card-main" disabled={busy || done} onClick={() => void add(d, false)}>
                  <span className="ro-card-name">{mark && <FoodMarkIcon mark={mark} />}{d.name}</span>
                  <span className="ro-card-price">{formatMoney(d.sellingPricePaise ?? 0)}</span>
                  {done && <span className="ro-finished">{translate('Finished today')}</span>}
                </button>
                {addOns.length > 0 && (
                  <div className="ro-addons">
                    {addOns.map((a) => (
                      <button key={a.id} type="button" className="ro-chip" disabled={busy || isFinished(a)} onClick={() => void add(a, true)}>
                        {`+ ${a.name} ${formatMoney(a.sellingPricePaise ?? 0)}`}
                      </button>
                    ))}
                  </div>
                )}
              </div>
            );
          })}
        </div>
      )}
    </section>
  );
}
