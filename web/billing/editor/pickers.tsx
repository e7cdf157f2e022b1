// The kit's pickers: the party search and the item picker. Both read the local rows first and the
// cloud's answer when it comes, and both are driven from the keyboard: arrows move, Enter picks,
// Escape closes.
import { useId, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { getJson, itemsOf, query } from '../../cloud/endpoints/request';
import { listContacts } from '../../cloud/endpoints/contacts';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, percentText } from '../../shell/format';
import { useLocalRows, useOnline } from '../../shell/state/hooks';
import { filterItems, filterParties, syncedOnly } from '../../cloud/filters/listFilters';
import type { Product } from '../../items/product';
import { useLocalFirstList } from './localFirst';
import { partFits, type BillVehicle } from '../../trades/vehicles';

export const BLUR_CLOSE_MS = 150;

/** "12 in stock", "Out of stock" or "Stock below zero", trailing decimal zeros dropped. */
export function stockWords(qty: string | number): string {
  const n = Number(qty);
  if (!Number.isFinite(n)) return '';
  if (n < 0) return translate('Stock below zero');
  if (n === 0) return translate('Out of stock');
  const t = String(qty).includes('.') ? String(qty).replace(/0+$/, '').replace(/\.$/, '') : String(qty);
  return translateWith('{0} in stock', t);
}

/** The line under an item in a picker: price, stock when known, then the caller's extra. */
export function itemRowMeta(item: { id?: unknown; serverId?: unknown; sellingPricePaise?: number | null }, stock: ReadonlyMap<string, string | number> | null, extra?: string): string {
  const parts: string[] = [];
  if (typeof item.sellingPricePaise === 'number') parts.push(formatMoney(item.sellingPricePaise));
  const q = stock?.get(String(item.serverId ?? item.id ?? ''));
  if (q !== undefined) parts.push(stockWords(q));
  if (extra) parts.push(extra);
  return parts.join(' · ');
}

export interface PickRow { key: string; main: ReactNode; meta?: ReactNode; pick: () => void }

/** A text box with a pop-up list of rows; the caller supplies rows and notes. */
export function PickBox({ id, label, placeholder, text, onText, rows, notes, ask, autoFocus, onEnter, inputRef }: {
  id: string; label: string; placeholder: string; text: string; onText: (t: string) => void; rows: PickRow[];
  notes?: ReactNode; ask?: boolean; autoFocus?: boolean; onEnter?: () => boolean; inputRef?: React.Ref<HTMLInputElement>;
}) {
  const [open, setOpen] = useState(false);
  const [at, setAt] = useState(0);
  const listId = useId();
  const blur = useRef<ReturnType<typeof setTimeout> | null>(null);
  const shown = open && (rows.length > 0 || Boolean(notes));
  const key = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'ArrowDown') { e.preventDefault(); setOpen(true); setAt((a) => Math.min(a + 1, Math.max(rows.length - 1, 0))); }
    else if (e.key === 'ArrowUp') { e.preventDefault(); setAt((a) => Math.max(a - 1, 0)); }
    else if (e.key === 'Escape') { if (shown) { e.preventDefault(); e.stopPropagation(); setOpen(false); } }
    else if (e.key === 'Enter') {
      if (shown && rows[at]) { e.preventDefault(); rows[at].pick(); setAt(0); }
      else if (onEnter?.()) e.preventDefault();
    }
  };
  return (
    <div className="pick">
      <input id={id} ref={inputRef} aria-label={label} placeholder={placeholder} value={text} autoFocus={autoFocus} autoComplete="off"
        role="combobox" aria-expanded={shown} aria-controls={listId} aria-activedescendant={shown && rows[at] ? `${listId}-${at}` : undefined}
        style={ask ? { borderColor: 'var(--vq-warning)', background: 'var(--vq-warning-bg)' } : undefined}
        onFocus={() => { if (blur.current) clearTimeout(blur.current); setOpen(true); }}
        onBlur={() => { blur.current = setTimeout(() => setOpen(false), BLUR_CLOSE_MS); }}
        onChange={(e) => { onText(e.target.value); setOpen(true); setAt(0); }} onKeyDown={key} />
      {shown && (
        <div className="pick-list" role="listbox" id={listId}>
          {rows.map((r, i) => (
            <button key={r.key} id={`${listId}-${i}`} type="button" role="option" aria-selected={i === at} className="pick-row" tabIndex={-1}
              onMouseDown={(e) => e.preventDefault()} onClick={() => { r.pick(); setOpen(false); }}>
              <b>{r.main}</b>{r.meta && <span className="pick-meta">{r.meta}</span>}
            </button>
          ))}
          {notes}
        </div>
      )}
    </div>
  );
}

// ---- parties ----

export interface PartyPick { id: string; name: string; row: Record<string, unknown> }
type PartyRowLike = Record<string, unknown> & { id?: string; serverId?: string | null; _sync?: string | null; displayName?: string; type?: string };

const partyName = (p: Record<string, unknown>): string => String(p.displayName || p.name || p.legalName || '');

export function partyPickOf(p: Record<string, unknown>): PartyPick {
  return { id: String(p.serverId ?? p.id ?? ''), name: partyName(p), row: p };
}

export function PartySearch({ id, side = 'CUSTOMER', placeholder, ask, onPick, extraRows = () => [], onAddNew, autoFocus, initial = '', onType }: {
  id: string; side?: 'CUSTOMER' | 'VENDOR'; placeholder?: string; ask?: boolean; onPick: (p: PartyPick) => void;
  extraRows?: (text: string, loaded: boolean, rows: readonly Record<string, unknown>[]) => PickRow[];
  onAddNew?: (text: string) => void; autoFocus?: boolean;
  /** The text the search starts from, and each change of it (a supplier's typed name is the bill's). */
  initial?: string; onType?: (text: string) => void;
}) {
  const [text, setTextOnly] = useState(initial);
  const setText = (t: string) => { setTextOnly(t); onType?.(t); };
  const online = useOnline();
  const local = useLocalRows('contacts');
  // Online, only rows the cloud already holds come from here; the cloud's answer brings the rest.
  const list = useLocalFirstList<PartyRowLike>(local as PartyRowLike[] | undefined, text, online,
    async (t) => itemsOf<PartyRowLike>(await listContacts({ page: 1, search: t || undefined, side })),
    (rows, t) => filterParties(online ? syncedOnly(rows) : rows, t, side) ?? []);
  const found = (list.items ?? []).slice(0, 50);
  const rows: PickRow[] = [
    ...(extraRows(text, !list.busy, list.items ?? [])),
    ...found.map((p) => {
      const owes = typeof p.balancePaise === 'number' && p.balancePaise > 0 ? ` · ${translateWith('Owes {0}', formatMoney(p.balancePaise))}` : '';
      return { key: String(p.serverId ?? p.id), main: partyName(p),
        meta: `${String(p.gstin || p.phone || translate('no GSTIN'))}${owes}`, pick: () => { onPick(partyPickOf(p)); setTextOnly(''); } };
    }),
  ];
  const addText = side === 'CUSTOMER'
    ? (text.trim() ? translateWith('+ Add “{0}” as a new customer', text.trim()) : translate('+ Add a new customer'))
    : (text.trim() ? translateWith('+ Add “{0}” as a new supplier', text.trim()) : translate('+ Add a new supplier'));
  const notes = list.busy ? <div className="pick-note">{translate('Searching…')}</div>
    : !found.length && onAddNew ? <button type="button" className="pick-row" onMouseDown={(e) => e.preventDefault()} onClick={() => onAddNew(text.trim())}>{addText}</button> : null;
  return (
    <PickBox id={id} label={translate(side === 'CUSTOMER' ? 'Search customers' : 'Search suppliers')} autoFocus={autoFocus}
      placeholder={placeholder ?? translate(side === 'CUSTOMER' ? 'Search customer by name, phone or GSTIN…' : 'Search supplier by name, phone or GSTIN…')}
      text={text} onText={setText} rows={rows} notes={notes} ask={ask} />
  );
}

// ---- items ----

export interface ItemPick { id: string; name: string; price: number | null; priceIncludesTax: boolean | null; product: Product }

export function itemPickOf(p: Product & { serverId?: string | null }): ItemPick {
  const id = String(p.serverId ?? p.id);
  return { id, name: p.name, price: p.sellingPricePaise ?? null, priceIncludesTax: p.priceIncludesTax ?? null, product: { ...p, id } };
}

async function cloudItems(text: string): Promise<Product[]> {
  const reply = await getJson(`/products${query({ page: 1, limit: 20, isActive: true, search: text || undefined })}`);
  return itemsOf<Product>(reply);
}

const itemsMatching = (rows: readonly Product[], text: string, forSale: boolean): Product[] => filterItems(rows, text, { forSale }) ?? [];

/** A service the shop charges for, as the item search offers it. */
export interface ServicePick { id: string; name: string; sacCode?: string | null; [more: string]: unknown }

export function ItemPicker({ id, onPick, placeholder, accept, stock = null, onAddNew, inputRef, autoFocus, onEnterCode, vehicle = null, services, onPickService, forSale = true, label }: {
  id: string; onPick: (p: ItemPick) => void; placeholder?: string; accept?: (p: Product) => boolean;
  /** Only items on sale (a purchase also finds items kept for use, not for sale). */
  forSale?: boolean; label?: string;
  /** The shop's services, offered after the items whose names match. */
  services?: readonly ServicePick[]; onPickService?: (s: ServicePick) => void;
  stock?: ReadonlyMap<string, string | number> | null; onAddNew?: (name: string) => void; inputRef?: React.Ref<HTMLInputElement>;
  autoFocus?: boolean; onEnterCode?: (text: string) => boolean;
  /** The bill's vehicle: parts that fit it are marked and listed first. */
  vehicle?: BillVehicle | null;
}) {
  const [text, setText] = useState('');
  const online = useOnline();
  const local = useLocalRows('products') as Product[] | undefined;
  const list = useLocalFirstList<Product>(local, text, online && text.trim() !== '', cloudItems,
    (rows, t) => itemsMatching(online ? syncedOnly(rows) ?? [] : rows, t, forSale));
  const matched = text.trim() ? (list.items ?? []).filter((p) => !accept || accept(p)).slice(0, 50) : [];
  const fits = new Set(vehicle ? matched.filter((p) => partFits(p.autoPart, vehicle)) : []);
  const found = fits.size ? [...matched.filter((p) => fits.has(p)), ...matched.filter((p) => !fits.has(p))] : matched;
  const rows: PickRow[] = found.map((p) => {
    const extra = `${p.hsnCode || translate('no HSN')} · ${typeof p.defaultGstRateBps === 'number' ? `${percentText(p.defaultGstRateBps)} GST` : translate('no GST rate')}`;
    const main = fits.has(p) ? <>{p.name} <span className="pill success" data-testid="fits-badge">{translate('Fits')}</span></> : p.name;
    return { key: String(p.serverId ?? p.id), main, meta: itemRowMeta(p, stock, extra), pick: () => { onPick(itemPickOf(p)); setText(''); } };
  });
  const needle = text.trim().toLowerCase();
  if (needle && onPickService) {
    for (const s of services ?? []) {
      if (!s.name.toLowerCase().includes(needle)) continue;
      rows.push({ key: `service:${s.id}`, main: s.name, meta: `${translate('Service')} · ${s.sacCode ? `SAC ${s.sacCode}` : translate('no SAC')}`,
        pick: () => { onPickService(s); setText(''); } });
    }
  }
  const notes = !text.trim() ? null : list.busy ? <div className="pick-note">{translate('Searching…')}</div> : (
    <>
      {!rows.length && <div className="pick-note">{translate('No item matches.')}</div>}
      {onAddNew && <button type="button" className="pick-row" onMouseDown={(e) => e.preventDefault()} onClick={() => onAddNew(text.trim())}>
        {translateWith('+ Add “{0}” as a new item', text.trim())}</button>}
    </>
  );
  return (
    <PickBox id={id} label={label ?? translate('Search items')} placeholder={placeholder ?? translate('Item name, code or barcode')} inputRef={inputRef}
      text={text} onText={setText} rows={rows} notes={notes} autoFocus={autoFocus}
      onEnter={onEnterCode ? () => { const hit = onEnterCode(text); if (hit) setText(''); return hit; } : undefined} />
  );
}
