// What the sale screen offers and how a tile looks: sellable items, search and category filters,
// item colours and initials, grid columns, stock text, and the only picture sources it draws.
import { markText } from '../i18n/translate';
import { stockBadge } from '../items/product';
import { hsnOrSac } from '../items/editor/formPlan';
import type { Product } from '../items/product';
import type { CounterLayout } from './config';
import { nameCollator, nameKey, ODD_NAME, saleOk } from '../cloud/keys/saleKeys';
import { runSteps, sortInSlices, stepsInSlices, type Slicer, type Steps } from '../shell/slices';

export { nameKey, saleOk };

export interface SaleLists { all: Product[]; shown: Product[] }

const collator = nameCollator;

function idOf(p: Product): string {
  return String(p.id ?? '');
}

interface Keyed { p: Product; name: string; key: string | null; id: string }

// A row read from the store carries the plain-order key its name index was made from (or the
// odd-name mark): taken as it is, so a big shop's sort neither works out nor holds 100,000 keys anew.
function keyed(p: Product): Keyed {
  const name = String(p.name ?? '');
  const kept = (p as { _saleKey?: unknown })._saleKey;
  const key = typeof kept === 'string' ? (kept.startsWith(ODD_NAME) ? null : kept) : nameKey(name);
  return { p, name, key, id: idOf(p) };
}

/** By name as the collator orders names; equal names by key, as a stable sort of the store's rows leaves them. */
function byName(a: Keyed, b: Keyed): number {
  const c = a.key !== null && b.key !== null ? (a.key < b.key ? -1 : a.key > b.key ? 1 : 0) : collator.compare(a.name, b.name);
  return c !== 0 ? c : a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}


/** Items that may be sold, in name order. */
export function nameOrdered(items: readonly Product[]): Product[] {
  const list = items.filter(saleOk).map(keyed);
  list.sort(byName);
  return list.map((k) => k.p);
}

/**
 * The name-ordered list after some rows changed: the old versions of the rows with these ids
 * leave, their new versions (when still sellable) go in at their place. Answers what
 * nameOrdered(new rows) answers, without sorting everything again. In steps; `removed` gathers
 * the old versions that left. With `oldOf` (the row each id held before) the old versions are
 * found by a search too, and the rows between the places are copied without a look at each.
 */
export function* nameOrderedAfterSteps(before: readonly Product[], changedIds: ReadonlySet<string>, fresh: readonly Product[],
  removed: Product[] = [], oldOf?: (id: string) => Product | undefined): Steps<Product[]> {
  const coming = fresh.filter(saleOk).map(keyed).sort(byName);
  const placeOf = (k: Keyed, from: number) => {
    let lo = from;
    let hi = before.length;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (byName(keyed(before[mid]), k) < 0) lo = mid + 1; else hi = mid;
    }
    return lo;
  };
  const at: number[] = new Array(coming.length);
  for (let c = 0, from = 0; c < coming.length; c += 1) {
    if ((c & 255) === 255) yield;
    at[c] = from = placeOf(coming[c], from);
  }
  // Where each old version sits; unknown when one is not found where its name puts it.
  let drops: number[] | null = null;
  if (oldOf) {
    drops = [];
    for (const id of changedIds) {
      const old = oldOf(id);
      if (!old || !saleOk(old)) continue;
      const i = placeOf(keyed(old), 0);
      if (before[i] !== old) { drops = null; break; }
      drops.push(i);
    }
    drops?.sort((a, b) => a - b);
  }
  const out: Product[] = [];
  let i = 0;
  let c = 0;
  let d = 0;
  let copied = 0;
  for (;;) {
    const stop = Math.min(c < coming.length ? at[c] : before.length, drops && d < drops.length ? drops[d] : before.length);
    for (; i < stop; i += 1) {
      const p = before[i];
      if (!drops && changedIds.size && changedIds.has(idOf(p))) removed.push(p); else out.push(p);
      if ((++copied & 4095) === 0) yield;
    }
    if (c < coming.length && at[c] === i) { out.push(coming[c++].p); continue; }
    if (drops && d < drops.length && drops[d] === i) { removed.push(before[i]); i += 1; d += 1; continue; }
    if (i >= before.length) break;
  }
  return out;
}

export function nameOrderedAfter(before: readonly Product[], changedIds: ReadonlySet<string>, fresh: readonly Product[]): Product[] {
  return runSteps(nameOrderedAfterSteps(before, changedIds, fresh));
}

/** What nameOrdered answers, worked out in slices (keys, sorted runs, merges) with pauses between. */
export async function nameOrderedInSlices(items: readonly Product[], slicer: Slicer): Promise<Product[]> {
  let list: Keyed[] = [];
  for (let i = 0; i < items.length; i += 1) {
    const p = items[i];
    if (saleOk(p)) list.push(keyed(p));
    if ((i & 255) === 0 && slicer.due()) await slicer.pause();
  }
  list = await sortInSlices(list, byName, slicer);
  const out: Product[] = new Array(list.length);
  for (let k = 0; k < list.length; k += 1) out[k] = list[k].p;
  return out;
}

/** The sale lists from the name-ordered sellable items: hidden ones out, favourites first, variants or parents by grouping. */
/** Whether the layout shows an item at all (the shop can hide items from the sale screen). */
export function notHidden(layout: Pick<CounterLayout, 'hidden'>): (p: Product) => boolean {
  const hidden = new Set(layout.hidden);
  return (p) => !hidden.has(idOf(p)) && !(p.serverId && hidden.has(p.serverId));
}

// The lists worked out in steps, pausing every thousand rows: run through at once, or in slices.
function* listSteps(ordered: readonly Product[], live: readonly Product[], layout: Pick<CounterLayout, 'hidden' | 'favourites'>, groupVariants: boolean): Steps<SaleLists> {
  const fav = new Map(layout.favourites.map((id, i) => [id, i]));
  const favOf = (p: Product) => fav.get(idOf(p)) ?? (p.serverId ? fav.get(p.serverId) : undefined);
  const shownOk = notHidden(layout);
  const favourites: Product[] = [];
  const rest: Product[] = [];
  for (let i = 0; i < ordered.length; i += 1) {
    const p = ordered[i];
    if ((i & 1023) === 1023) yield;
    if (!shownOk(p)) continue;
    if (fav.size && favOf(p) !== undefined) favourites.push(p); else rest.push(p);
  }
  favourites.sort((a, b) => favOf(a)! - favOf(b)!);
  const all = favourites.length ? [...favourites, ...rest] : rest;
  const parents = new Set<string>();
  for (let i = 0; i < live.length; i += 1) {
    const p = live[i];
    if ((i & 1023) === 1023) yield;
    if (!p.deletedAt && p.parentProductId) parents.add(p.parentProductId);
  }
  const isParent = (p: Product) => parents.has(idOf(p)) || Boolean(p.serverId && parents.has(p.serverId));
  if (!groupVariants && !parents.size) return { all, shown: all };
  const shown: Product[] = [];
  for (let i = 0; i < all.length; i += 1) {
    const p = all[i];
    if ((i & 1023) === 1023) yield;
    if (groupVariants ? !p.parentProductId : !isParent(p)) shown.push(p);
  }
  return { all, shown };
}

export function saleListsOf(ordered: readonly Product[], live: readonly Product[], layout: Pick<CounterLayout, 'hidden' | 'favourites'>, groupVariants: boolean): SaleLists {
  return runSteps(listSteps(ordered, live, layout, groupVariants));
}

/** What saleListsOf answers, worked out in slices with pauses between. */
export async function saleListsInSlices(ordered: readonly Product[], live: readonly Product[], layout: Pick<CounterLayout, 'hidden' | 'favourites'>, groupVariants: boolean, slicer: Slicer): Promise<SaleLists> {
  return (await stepsInSlices(listSteps(ordered, live, layout, groupVariants), slicer))!;
}

export function sellableItems(items: readonly Product[], layout: Pick<CounterLayout, 'hidden' | 'favourites'>, groupVariants: boolean): SaleLists {
  return saleListsOf(nameOrdered(items), items, layout, groupVariants);
}

// The searched text of each item row, made once per row object (a changed item is a new object).
// Kept on the row under a symbol, hidden from copies and the store: a WeakMap of every row of a
// big shop made each major collection of the page walk 100,000 and more entries.
const SEARCH_TEXT = Symbol('searchText');
type WithText = Product & { [SEARCH_TEXT]?: string };
function searchText(p: Product): string {
  let hay = (p as WithText)[SEARCH_TEXT];
  if (hay === undefined) {
    hay = [p.name, p.sku, p.barcode, p.aliases, p.brand].filter(Boolean).join(' ').toLowerCase();
    if (Object.isExtensible(p)) Object.defineProperty(p, SEARCH_TEXT, { value: hay });
  }
  return hay;
}

/** Makes the searched text of these items in slices, so the first search of a large shop is quick. */
export async function prepareSearchText(items: readonly Product[], slicer: Slicer): Promise<void> {
  for (let i = 0; i < items.length; i += 1) {
    searchText(items[i]);
    if ((i & 255) === 255 && slicer.due()) await slicer.pause();
  }
}

/** Items whose name, code or aliases hold every word typed. */
export function filterItems(items: readonly Product[], text: string): Product[] {
  const words = text.trim().toLowerCase().split(/\s+/).filter(Boolean);
  if (!words.length) return [...items];
  return items.filter((p) => {
    const hay = searchText(p);
    return words.every((w) => hay.includes(w));
  });
}

/** What filterItems answers, worked out in slices; null once `stale` says the answer is no longer wanted. */
export async function filterItemsInSlices(items: readonly Product[], text: string, slicer: Slicer, stale: () => boolean): Promise<Product[] | null> {
  const words = text.trim().toLowerCase().split(/\s+/).filter(Boolean);
  if (!words.length) return [...items];
  const out: Product[] = [];
  for (let i = 0; i < items.length; i += 1) {
    const hay = searchText(items[i]);
    if (words.every((w) => hay.includes(w))) out.push(items[i]);
    if ((i & 255) === 255 && slicer.due()) {
      await slicer.pause();
      if (stale()) return null;
    }
  }
  return out;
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

/**
 * Whether the shop keeps stock of an item, so that stock words belong on it: a restaurant keeps
 * stock only of the dishes marked so (packed water, cold drinks); other shops of their goods, not
 * of services (a SAC code) unless marked so.
 */
export function keepsStock(p: Pick<Product, 'hsnCode' | 'tradeFields'>, trade: string | null | undefined): boolean {
  if (p.tradeFields?.tracksStock === true) return true;
  if (trade === 'restaurant') return false;
  return !(typeof p.hsnCode === 'string' && p.hsnCode.trim() !== '' && hsnOrSac(p.hsnCode) === 'SAC');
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

const LOOSE_UNIT_WORDS: Readonly<Record<string, string>> = {
  KGS: markText('kg'), GMS: markText('gram'), LTR: markText('litre'), MLT: markText('ml'),
};

/** The word a person reads for a loose unit ("kg" for KGS); another unit stays as it is written. */
export function looseUnitWord(unit: string | null | undefined): string {
  const code = String(unit ?? '').trim();
  return LOOSE_UNIT_WORDS[code.toUpperCase()] ?? code;
}

export function isLooseQty(text: string): boolean {
  const m = /^(\d+)(?:\.(\d{1,3}))?$/.exec(text.trim());
  return Boolean(m) && /[1-9]/.test(text);
}
