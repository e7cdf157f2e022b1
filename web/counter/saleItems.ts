// What the sale screen offers and how a tile looks: sellable items, search and category filters,
// item colours and initials, grid columns, stock text, and the only picture sources it draws.
import { stockBadge } from '../items/product';
import type { Product } from '../items/product';
import type { CounterLayout } from './config';

export interface SaleLists { all: Product[]; shown: Product[] }

const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });

function idOf(p: Product): string {
  return String(p.id ?? '');
}

export function sellableItems(items: readonly Product[], layout: Pick<CounterLayout, 'hidden' | 'favourites'>, groupVariants: boolean): SaleLists {
  const hidden = new Set(layout.hidden);
  const fav = new Map(layout.favourites.map((id, i) => [id, i]));
  const live = items.filter((p) => !p.deletedAt);
  const ok = (p: Product) => p.isActive !== false && p.notForSale !== true && !hidden.has(idOf(p)) && !(p.serverId && hidden.has(p.serverId));
  const order = (a: Product, b: Product) => {
    const fa = fav.get(idOf(a)) ?? (a.serverId ? fav.get(a.serverId) : undefined);
    const fb = fav.get(idOf(b)) ?? (b.serverId ? fav.get(b.serverId) : undefined);
    if (fa !== undefined || fb !== undefined) return (fa ?? Infinity) - (fb ?? Infinity);
    return collator.compare(a.name ?? '', b.name ?? '');
  };
  const all = live.filter(ok).sort(order);
  const parents = new Set(live.map((p) => p.parentProductId).filter((x): x is string => Boolean(x)));
  const isParent = (p: Product) => parents.has(idOf(p)) || Boolean(p.serverId && parents.has(p.serverId));
  const shown = all.filter((p) => (groupVariants ? !p.parentProductId : !isParent(p)));
  return { all, shown };
}

/** Items whose name, code or aliases hold every word typed. */
export function filterItems(items: readonly Product[], text: string): Product[] {
  const words = text.trim().toLowerCase().split(/\s+/).filter(Boolean);
  if (!words.length) return [...items];
  return items.filter((p) => {
    const hay = [p.name, p.sku, p.barcode, p.aliases, p.brand].filter(Boolean).join(' ').toLowerCase();
    return words.every((w) => hay.includes(w));
  });
}

export interface SaleCategory { id: string; name?: string; parentId?: string | null; serverId?: string | null }

export function categoryWithChildren(categories: readonly SaleCategory[], id: string): Set<string> {
  const out = new Set([id]);
  for (const c of categories) if (c.parentId === id) { out.add(c.id); if (c.serverId) out.add(c.serverId); }
  const self = categories.find((c) => c.id === id);
  if (self?.serverId) out.add(self.serverId);
  return out;
}

export function topCategories<C extends SaleCategory>(categories: readonly C[]): C[] {
  return categories.filter((c) => !c.parentId).sort((a, b) => collator.compare(a.name ?? '', b.name ?? ''));
}

export function itemColour(idOrName: string): string {
  let h = 0;
  for (let i = 0; i < idOrName.length; i += 1) h = (Math.imul(h, 31) + idOrName.charCodeAt(i)) >>> 0;
  return `c${(h % 8) + 1}`;
}

export function initialsOf(name: string): string {
  const parts = String(name ?? '').split(/[\s\-_/]+/).filter((p) => /\p{L}/u.test(p));
  if (!parts.length) return '?';
  if (parts.length === 1) return [...parts[0]].slice(0, 2).join('').toUpperCase();
  const first = (p: string) => /[\p{L}\p{M}]/u.exec(p)?.[0] ?? '';
  return (first(parts[0]) + first(parts[1])).toUpperCase();
}

export const CELL_PX = { s: 120, m: 156, l: 200 } as const;

export function gridColumns(width: number, size: 's' | 'm' | 'l'): number {
  if (!width || width <= 0) return 2;
  return Math.min(10, Math.max(2, Math.floor(width / CELL_PX[size])));
}

function qtyWithoutZeros(v: unknown): string {
  const t = String(v);
  return t.includes('.') ? t.replace(/0+$/, '').replace(/\.$/, '') : t;
}

export function stockText(entry: { onHand?: unknown; reorderLevel?: unknown } | null | undefined): { kind: 'ok' | 'low' | 'out'; text: string; qty: string } | null {
  const badge = stockBadge(entry);
  if (!badge || !entry) return null;
  const qty = qtyWithoutZeros(entry.onHand);
  if (badge.pill === 'issued') return { kind: 'ok', text: 'In stock: {0}', qty };
  if (badge.pill === 'partial') return { kind: 'low', text: 'Low stock: {0}', qty };
  return { kind: 'out', text: 'Out of stock', qty };
}

const PICTURE_RE = /^data:image\/(?:png|jpeg|webp);base64,[A-Za-z0-9+/]+={0,2}$/;

/** A picture from the cloud is drawn only as an inline PNG, JPEG or WebP; anything else is dropped. */
export function safeThumb(src: unknown): string | null {
  return typeof src === 'string' && src.length < 2_000_000 && PICTURE_RE.test(src) ? src : null;
}

/** Items sold loose ask for a quantity first. */
export function isLoose(unit: string | null | undefined): boolean {
  return ['KGS', 'GMS', 'LTR', 'MLT'].includes(String(unit ?? '').trim().toUpperCase());
}

export function isLooseQty(text: string): boolean {
  const m = /^(\d+)(?:\.(\d{1,3}))?$/.exec(text.trim());
  return Boolean(m) && /[1-9]/.test(text);
}
