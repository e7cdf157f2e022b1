// The sale screen's items: the shop's products in name order, read once while the counter is open
// and kept in step with the rows each write names, so saving a sale or taking in a pulled chunk
// never reads, sorts or indexes the whole catalogue again. Whole sorts and code indexes are worked
// out in slices of a few milliseconds, so a catalogue of 100,000 items never holds the page.
import { useCallback, useEffect, useRef, useState } from 'react';
import { countByIndexUpTo, idsOf, keysHeld, PARENT_INDEX, rowsByIndex, rowsUnderKeys, SALE_CODE_INDEX, SALE_NAME_INDEX, subscribe, type LocalRow } from '../cloud/localdb';
import { followLocalRows, type RowsChange } from '../shell/state/hooks';
import { carryCodeIndex, hasCodeIndex, matchScaleCode, prepareCodeIndex, readScaleLayout, scanLookupKeys, type ScaleHit, type ScaleStickerLayout } from '../items/codes';
import type { Product } from '../items/product';
import { ODD_NAME } from '../cloud/keys/saleKeys';
import type { CounterLayout } from './config';
import { filterItems, filterItemsInSlices, nameOrdered, nameOrderedAfterSteps, nameOrderedInSlices, notHidden, saleListsInSlices, saleListsOf, saleOk, type SaleLists } from './saleItems';
import { afterPaint, holdSlices, pageSlicer, runSteps, stepsInSlices, type Slicer, type Steps } from '../shell/slices';

export interface SaleItems {
  /** The store's shown rows, in key order. */
  rows: Product[];
  /** The sellable ones, in name order. */
  ordered: Product[];
  /** How `ordered` came from the list before it, when only some rows changed. */
  step: { from: Product[]; removed: Product[]; added: Product[] } | null;
}

let current: SaleItems | null = null;
const listeners = new Set<(items: SaleItems) => void>();
let stopFollowing: (() => void) | null = null;
// Changes are worked out one after another; a new following starts a new generation.
let work: Promise<void> = Promise.resolve();
let generation = 0;
// How long a change waits for the next chunks of a pull before the items take it in.
const JOIN_MS = 50;

/** The row stored under this key in rows kept in key order (the sale items' rows), if any. */
export function rowWithKey(rows: readonly Product[], id: string): Product | undefined {
  let lo = 0;
  let hi = rows.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (String(rows[mid].id) < id) lo = mid + 1; else hi = mid;
  }
  return lo < rows.length && String(rows[lo].id) === id ? rows[lo] : undefined;
}

// The items after a change that names its rows, in steps: only the named rows move.
function* namedSteps(before: SaleItems, products: Product[], ids: ReadonlySet<string>): Steps<SaleItems> {
  const fresh: Product[] = [];
  let n = 0;
  for (const id of ids) {
    const p = rowWithKey(products, id);
    if (p) fresh.push(p);
    if ((++n & 255) === 0) yield;
  }
  const removed: Product[] = [];
  const ordered = yield* nameOrderedAfterSteps(before.ordered, ids, fresh, removed, (id) => rowWithKey(before.rows, id));
  return { rows: products, ordered, step: { from: before.ordered, removed, added: fresh.filter(saleOk) } };
}

/** The items after the store's rows changed: only the named rows move when the change names them. */
export function nextSaleItems(before: SaleItems | null, rows: readonly LocalRow[], change: RowsChange): SaleItems {
  const products = rows as unknown as Product[];
  if (before && change && (before.rows as unknown) === change.before) return runSteps(namedSteps(before, products, new Set(change.ids)));
  return { rows: products, ordered: nameOrdered(products), step: null };
}

/** What nextSaleItems answers, worked out in slices (a whole sort for a first read or a large change). */
export async function nextSaleItemsInSlices(before: SaleItems | null, rows: readonly LocalRow[], change: RowsChange, slicer: Slicer = pageSlicer): Promise<SaleItems> {
  const products = rows as unknown as Product[];
  const named = before && change && (before.rows as unknown) === change.before;
  const ids = named ? new Set(change!.ids) : null;
  if (ids && ids.size <= NAMED_LIMIT) return (await stepsInSlices(namedSteps(before!, products, ids), slicer))!;
  return { rows: products, ordered: await nameOrderedInSlices(products, slicer), step: null };
}

// Up to this many changed rows are put in place; past it one sort of every row is quicker.
const NAMED_LIMIT = 5000;

// Changes that come while the last one is still being taken in (a pull brings chunk after chunk)
// are taken in together: the rows of the newest, the keys all of them named. Each taking-in passes
// over every item, so one per chunk of a big pull held the page for most of the pull.
let waiting: { rows: LocalRow[]; change: RowsChange; generation: number } | null = null;

/** Two changes in a row as one: from the first's rows before, naming the keys of both. */
export function joinChanges(first: RowsChange, then: RowsChange, thenBefore: LocalRow[] | null): RowsChange {
  if (!first || !then || then.before !== thenBefore) return null;
  return { before: first.before, ids: [...first.ids, ...then.ids] };
}

function take(rows: LocalRow[], change: RowsChange): void {
  const mine = generation;
  const before = lastTaken;
  lastTaken = rows as unknown as Product[];
  // No lists yet (a reload): scans are answered from the rows' own codes until they are made; a
  // change that names its rows (a sale's sync) moves only those in the map.
  if (kept === null && rows.length > SMALL_SHOP) {
    const held = rowCodes !== null && rowCodes.rows === before ? rowCodes : null;
    if (held && before && change && change.before === (before as unknown) && change.ids.length <= NAMED_LIMIT) {
      // A map still being made (a sale's sync while a slow machine makes it) takes the move once
      // made: made again from the start instead, each sale threw away the passes so far.
      if (held.map) { moveRowCodes(held.map, before, lastTaken, change.ids); rowCodes = { rows: lastTaken, map: held.map, later: [] }; }
      else { held.later.push({ before, after: lastTaken, ids: change.ids }); held.rows = lastTaken; }
    } else {
      // Not while a pull brings chunk after chunk: mapped again for each, every row would be mapped hundreds of times.
      if (rowCodesTimer !== null) clearTimeout(rowCodesTimer);
      const mine = lastTaken;
      rowCodesTimer = setTimeout(() => { rowCodesTimer = null; if (lastTaken === mine) void prepareRowCodes(mine); }, QUIET_MS);
    }
  }
  if (waiting && waiting.generation === mine) {
    waiting.change = joinChanges(waiting.change, change, waiting.rows);
    waiting.rows = rows;
    return;
  }
  const slot = { rows, change, generation: mine };
  waiting = slot;
  work = work.then(async () => {
    // A moment for the chunks close behind this one to join it.
    await new Promise((r) => setTimeout(r, JOIN_MS));
    if (waiting === slot) waiting = null;
    if (mine !== generation) return;
    const items = await nextSaleItemsInSlices(current, slot.rows, slot.change);
    if (mine !== generation) return;
    current = items;
    for (const l of [...listeners]) l(items);
  }).catch(() => undefined);
}

/** Follows the sale items while any caller does; the counter follows them from the lock screen on. */
export function followSaleItems(listener: (items: SaleItems) => void): () => void {
  listeners.add(listener);
  if (!stopFollowing) stopFollowing = followLocalRows('products', take);
  else if (current) listener(current);
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0 && stopFollowing) {
      stopFollowing();
      stopFollowing = null;
      current = null;
      waiting = null;
      lastTaken = null;
      rowCodes = null;
      generation += 1;
    }
  };
}

export function useSaleItems(): SaleItems | null {
  const [items, setItems] = useState<SaleItems | null>(() => current);
  useEffect(() => followSaleItems(setItems), []);
  return items;
}

type Layout = Pick<CounterLayout, 'hidden' | 'favourites'>;
let kept: { items: SaleItems; key: string; lists: SaleLists } | null = null;
let making: { items: SaleItems; key: string } | null = null;
const madeListeners = new Set<() => void>();

function layoutKey(layout: Layout, groupVariants: boolean): string {
  return `${layout.hidden.join('\u0000')}\u0001${layout.favourites.join('\u0000')}\u0001${groupVariants}`;
}

// When the items moved by a few rows since the last lists of the same layout, the code index of
// those lists is carried over to the new ones instead of being built again.
function keep(items: SaleItems, key: string, lists: SaleLists, layout: Layout): SaleLists {
  if (kept !== null && kept.key === key && items.step && kept.items.ordered === items.step.from) {
    const shown = notHidden(layout);
    carryCodeIndex(kept.lists.all, lists.all, items.step.removed.filter(shown), items.step.added.filter(shown));
  }
  kept = { items, key, lists };
  return lists;
}

/** The sale lists of these items in this layout, kept while neither changes. */
export function saleLists(items: SaleItems, layout: Layout, groupVariants: boolean): SaleLists {
  const key = layoutKey(layout, groupVariants);
  if (kept !== null && kept.key === key && kept.items === items) return kept.lists;
  return keep(items, key, saleListsOf(items.ordered, items.rows, layout, groupVariants), layout);
}

// Items that change again within this long (a pull brings chunk after chunk) are made into lists once.
const QUIET_MS = 300;
let quietTimer: ReturnType<typeof setTimeout> | null = null;

/** Stops a slice loop once its lists are no longer the kept ones. */
class Superseded extends Error {}

/**
 * For a large shop: makes the sale lists of these items in slices once they stop changing for a
 * moment (unless they are kept or being made), then their code index; those following the lists
 * hear when they are ready. Work for lists that newer ones replace is dropped.
 */
export function prepareSaleLists(items: SaleItems, layout: Layout): void {
  if (items.rows.length <= SMALL_SHOP) return;
  const key = layoutKey(layout, false);
  if ((kept !== null && kept.key === key && kept.items === items) || (making !== null && making.items === items && making.key === key)) return;
  const mine = { items, key };
  making = mine;
  if (quietTimer !== null) clearTimeout(quietTimer);
  quietTimer = setTimeout(() => {
    quietTimer = null;
    if (making !== mine) return;
    void saleListsInSlices(items.ordered, items.rows, layout, false, pageSlicer).then((lists) => {
      if (making !== mine) return;
      making = null;
      const made = kept !== null && kept.key === key && kept.items === items ? kept.lists : keep(items, key, lists, layout);
      for (const l of [...madeListeners]) l();
      const whileKept: Slicer = {
        due: pageSlicer.due,
        pause: async () => { await pageSlicer.pause(); if (kept?.lists !== made) throw new Superseded(); },
      };
      // Once the lists are indexed, scans no longer need the map of the rows' codes.
      return prepareSaleCodes(made, whileKept).then(() => { if (hasCodeIndex(made.all)) rowCodes = null; });
    }).catch(() => undefined);
  }, QUIET_MS);
}

/**
 * The sale lists the screen shows: at once for a small shop; for a large one the lists made in
 * slices, the last ones made (`whole` false) while those of newer items are on their way, and
 * null before any.
 */
export function useSaleLists(items: SaleItems | null, layout: Layout): { lists: SaleLists | null; whole: boolean } {
  const [, setTick] = useState(0);
  useEffect(() => {
    const heard = () => setTick((n) => n + 1);
    madeListeners.add(heard);
    return () => { madeListeners.delete(heard); };
  }, []);
  const large = items !== null && items.rows.length > SMALL_SHOP;
  useEffect(() => { if (items && large) prepareSaleLists(items, layout); }, [items, layout, large]);
  if (!items) return { lists: null, whole: false };
  if (!large) return { lists: saleLists(items, layout, false), whole: true };
  const key = layoutKey(layout, false);
  return kept !== null && kept.key === key ? { lists: kept.lists, whole: kept.items === items } : { lists: null, whole: false };
}

const preparing = new WeakMap<SaleLists, Promise<void>>();

/**
 * Builds the code index of the sale lists in slices while the counter is idle, not on the first
 * scan (once per lists). The searched text of each item is made by the first search instead: made
 * here it held a string per item of a big shop that most days no search needs.
 */
export function prepareSaleCodes(lists: SaleLists, slicer: Slicer = pageSlicer): Promise<void> {
  let run = preparing.get(lists);
  if (!run) {
    run = (async () => {
      await prepareCodeIndex(lists.all, slicer);
    })().catch(() => undefined);
    preparing.set(lists, run);
  }
  return run;
}

// ---- before every item is in memory ------------------------------------------------------------

/** Tiles in the first screenful and a scroll more. */
export const HEAD_SIZE = 240;
/** Up to this many items the whole lists are read and indexed at once, as quickly as a head. */
export const SMALL_SHOP = 5000;
// Names the store's order cannot place (other scripts, rare marks) are read whole and put in place
// here; past this many the head waits for the whole list instead.
const ODD_LIMIT = 2000;

/**
 * The start of the sale lists, read through the store's name order: favourites, then the first
 * sellable items by name, each shown one exactly where the whole lists put it (`all` and `shown`
 * are their starts). Null for a small shop, whose whole lists come as quickly, and when the store
 * cannot say (too many names out of the plain order).
 */
export async function saleHead(layout: Layout, size = HEAD_SIZE, small = SMALL_SHOP): Promise<SaleLists | null> {
  if (await countByIndexUpTo('products', SALE_NAME_INDEX, small + 1) <= small) return null;
  const want = size + layout.hidden.length + layout.favourites.length;
  const [plain, odd, favs] = await Promise.all([
    rowsByIndex('products', SALE_NAME_INDEX, IDBKeyRange.upperBound(ODD_NAME, true), want * 2),
    rowsByIndex('products', SALE_NAME_INDEX, IDBKeyRange.lowerBound(ODD_NAME), ODD_LIMIT + 1),
    Promise.all(layout.favourites.map(async (id) => (await idsOf('products', id)).row)),
  ]);
  if (odd.length > ODD_LIMIT) return null;
  const byId = new Map<string, Product>();
  for (const r of [...plain, ...odd, ...favs]) if (r) byId.set(r.id, r as unknown as Product);
  let ordered = nameOrdered([...byId.values()]);
  // Past the last plain row read, unread rows may come first: the head stops there.
  if (plain.length === want * 2) {
    const last = plain[plain.length - 1].id;
    const at = ordered.findIndex((p) => String(p.id) === last);
    const favIds = new Set(layout.favourites);
    ordered = ordered.filter((p, i) => i <= at || favIds.has(String(p.id)) || Boolean(p.serverId && favIds.has(p.serverId)));
  }
  // Items with live variants are left out of the tiles, as in the whole lists.
  const ids = ordered.flatMap((p) => (p.serverId ? [String(p.id), p.serverId] : [String(p.id)]));
  const parents = await keysHeld('products', PARENT_INDEX, ids);
  const children = [...parents].map((id) => ({ parentProductId: id }) as unknown as Product);
  return saleListsOf(ordered, children, layout, false);
}

// The head read while the counter is locked, so the sale screen opens on it; any write to the
// items drops it (it is read again on the next ask).
let headKept: { key: string; lists: Promise<SaleLists | null>; value?: SaleLists | null } | null = null;
let headWatch: (() => void) | null = null;

function headFor(layout: Layout, small = SMALL_SHOP): { key: string; lists: Promise<SaleLists | null>; value?: SaleLists | null } {
  const key = layoutKey(layout, false);
  if (headKept && headKept.key === key) return headKept;
  headWatch ??= subscribe((change) => { if (change.store === 'products') headKept = null; });
  const kept: { key: string; lists: Promise<SaleLists | null>; value?: SaleLists | null } = { key, lists: Promise.resolve(null) };
  kept.lists = saleHead(layout, HEAD_SIZE, small).then((h) => { kept.value = h; return h; }, () => { if (headKept === kept) headKept = null; return null; });
  headKept = kept;
  return kept;
}

/** Reads the head ahead of the sale screen (the counter calls it while locked). */
export function prepareSaleHead(layout: Layout, small = SMALL_SHOP): Promise<SaleLists | null> {
  return headFor(layout, small).lists;
}

/** The head of the sale lists, read while `waiting` (no lists made yet); at once when read ahead. */
export function useSaleHead(waiting: boolean, layout: Layout): SaleLists | null {
  const [head, setHead] = useState<SaleLists | null>(() => (waiting ? headFor(layout).value ?? null : null));
  useEffect(() => {
    if (!waiting) return;
    let alive = true;
    const kept = headFor(layout);
    if (kept.value !== undefined) setHead(kept.value);
    else kept.lists.then((h) => { if (alive) setHead(h); }, () => undefined);
    return () => { alive = false; };
  }, [waiting, layout]);
  return waiting ? head : null;
}

/**
 * What a scan of this text finds among the sale lists, asked of the store's code index: every
 * sellable, shown row under a key the scan looks up, in the lists' order, matched as the lists
 * match it. For scans while the lists or their code index are still being made.
 */
export async function scanInStore(text: string, layout: Layout, scale: ScaleStickerLayout): Promise<ScaleHit | null> {
  const rows = (await rowsUnderKeys('products', SALE_CODE_INDEX, scanLookupKeys(text, scale))) as unknown as Product[];
  if (rows.length === 0) return null;
  return matchScaleCode(saleListsOf(nameOrdered(rows), [], layout, false).all, text, scale);
}

// ---- scans from the stored rows' own codes, before the lists are made ------------------------

/** Every code key the store indexes each row under (its `_codes`), to the rows holding it in key order. */
type RowCodes = Map<string, Product | Product[]>;
type RowMove = { before: readonly Product[]; after: readonly Product[]; ids: readonly string[] };
let rowCodes: { rows: readonly Product[]; map: RowCodes | null; later: RowMove[] } | null = null;
// The store's rows last handed to the sale items (before they are put in name order).
let lastTaken: readonly Product[] | null = null;
let rowCodesTimer: ReturnType<typeof setTimeout> | null = null;

function* rowCodeSteps(rows: readonly Product[]): Steps<RowCodes> {
  const map: RowCodes = new Map();
  for (let i = 0; i < rows.length; i += 1) {
    const r = rows[i];
    const codes = (r as { _codes?: unknown })._codes;
    if (Array.isArray(codes)) {
      for (const k of codes) {
        if (typeof k !== 'string') continue;
        const was = map.get(k);
        if (was === undefined) map.set(k, r);
        else if (Array.isArray(was)) { if (was[was.length - 1] !== r) was.push(r); } else if (was !== r) map.set(k, [was, r]);
      }
    }
    if ((i & 511) === 511) yield;
  }
  return map;
}

const codesOf = (r: Product | undefined): string[] => {
  const codes = (r as { _codes?: unknown } | undefined)?._codes;
  return Array.isArray(codes) ? codes.filter((k): k is string => typeof k === 'string') : [];
};

/** The map of the rows' codes after the rows under these keys changed (each key's rows kept in key order). */
function moveRowCodes(map: RowCodes, before: readonly Product[], after: readonly Product[], ids: readonly string[]): void {
  for (const id of new Set(ids)) {
    const old = rowWithKey(before, id);
    const now = rowWithKey(after, id);
    for (const k of codesOf(old)) {
      const held = map.get(k);
      if (held === old) map.delete(k);
      else if (Array.isArray(held)) {
        const rest = held.filter((r) => r !== old);
        if (rest.length === 1) map.set(k, rest[0]); else map.set(k, rest);
      }
    }
    if (!now) continue;
    for (const k of new Set(codesOf(now))) {
      const held = map.get(k);
      const list = held === undefined ? [] : Array.isArray(held) ? held : [held];
      let at = list.length;
      while (at > 0 && String(list[at - 1].id) > id) at -= 1;
      const next = [...list.slice(0, at), now, ...list.slice(at)];
      map.set(k, next.length === 1 ? now : next);
    }
  }
}

/**
 * After a reload the sale lists of a big shop take a while to sort and index (most of a minute
 * with a slow CPU), and each scan meanwhile waited on a read of the store's code index. The rows
 * are in memory first: their own code keys are put in a map in slices, for scans until the lists
 * and their index are made (then it is dropped).
 */
export function prepareRowCodes(rows: readonly Product[], slicer: Slicer = pageSlicer): Promise<void> {
  if (rowCodes?.rows === rows) return Promise.resolve();
  const mine: NonNullable<typeof rowCodes> = { rows, map: null, later: [] };
  rowCodes = mine;
  return stepsInSlices(rowCodeSteps(rows), slicer, () => rowCodes !== mine).then((map) => {
    if (!map || rowCodes !== mine) return;
    for (const m of mine.later.splice(0)) moveRowCodes(map, m.before, m.after, m.ids);
    mine.map = map;
  });
}

/**
 * What scanInStore answers, from the map of these rows' codes: undefined while there is none for
 * them. The rows under each key looked up are taken in the order the store's index gives them.
 */
export function scanInRows(rows: readonly Product[], text: string, layout: Layout, scale: ScaleStickerLayout): ScaleHit | null | undefined {
  const codes = rowCodes !== null && rowCodes.rows === rows ? rowCodes.map : null;
  if (!codes) return undefined;
  const found = new Set<Product>();
  for (const k of scanLookupKeys(text, scale)) {
    const held = codes.get(k);
    if (held === undefined) continue;
    if (Array.isArray(held)) for (const r of held) found.add(r); else found.add(held);
  }
  if (found.size === 0) return null;
  return matchScaleCode(saleListsOf(nameOrdered([...found]), [], layout, false).all, text, scale);
}

/** The scan answered from the rows' codes while the lists are not ready, if the current rows have them mapped. */
function scanFromRows(text: string, layout: Layout): ScaleHit | null | undefined {
  if (!lastTaken || !rowCodes) return undefined;
  return scanInRows(lastTaken, text, layout, readScaleLayout());
}

/**
 * A scanner for the sale screen: a scan is matched in the lists once they are whole and current
 * (`whole`) and their code index is made, and asked of the store before that, so it neither waits for the index nor holds the page to make it.
 * Scans finish in the order they came, each by its `done`. A text no code matches is handed on (hit
 * null) once the whole lists are read, so a name is matched among every item. Answers whether the
 * scan finished at once.
 */
export function useSaleScan(whole: boolean, lists: SaleLists, layout: Layout): (text: string, done: (hit: ScaleHit | null) => void) => boolean {
  const latest = useRef({ whole, lists, layout });
  latest.current = { whole, lists, layout };
  const queue = useRef<{ tail: Promise<void>; open: number }>({ tail: Promise.resolve(), open: 0 });
  const full = useRef<Array<() => void>>([]);
  useEffect(() => {
    if (whole) for (const wake of full.current.splice(0)) wake();
  }, [whole, lists]);
  return useCallback((text: string, done: (hit: ScaleHit | null) => void) => {
    const ready = () => {
      const { whole: made, lists: shown } = latest.current;
      return made && (shown.all.length <= SMALL_SHOP || hasCodeIndex(shown.all));
    };
    const inLists = () => done(matchScaleCode(latest.current.lists.all, text, readScaleLayout()));
    const q = queue.current;
    if (q.open === 0 && ready()) { inLists(); return true; }
    if (q.open === 0) {
      const hit = scanFromRows(text, latest.current.layout);
      if (hit) { done(hit); return true; }
    }
    q.open += 1;
    // The lists being made in slices wait while a scan is asked of the store: each of its reads
    // would otherwise queue behind a slice, and the clerk waits on this one.
    const release = holdSlices(1000);
    q.tail = q.tail.then(async () => {
      if (ready()) { inLists(); return; }
      const hit = scanFromRows(text, latest.current.layout) || await scanInStore(text, latest.current.layout, readScaleLayout()).catch(() => null);
      if (hit) { done(hit); return; }
      if (!latest.current.whole) { release(); await new Promise<void>((wake) => { full.current.push(wake); }); }
      inLists();
    }).catch(() => undefined).finally(() => { q.open -= 1; afterPaint(release); });
    return false;
  }, []);
}

/**
 * The listed items holding every typed word: at once for a small shop; for a big one worked out
 * in slices, so typing never waits on a pass over every item (the last answer shows meanwhile).
 */
export function useFilteredItems(items: readonly Product[], text: string, slicer: Slicer = pageSlicer): readonly Product[] {
  const large = items.length > SMALL_SHOP;
  const wanted = text.trim();
  const [made, setMade] = useState<{ items: readonly Product[]; text: string; found: readonly Product[] } | null>(null);
  useEffect(() => {
    if (!large || !wanted) return;
    let alive = true;
    void filterItemsInSlices(items, wanted, slicer, () => !alive).then((found) => {
      if (alive && found) setMade({ items, text: wanted, found });
    });
    return () => { alive = false; };
  }, [items, wanted, large, slicer]);
  if (!wanted) return items;
  if (!large) return filterItems(items, wanted);
  if (made && made.items === items && made.text === wanted) return made.found;
  return made?.found ?? items;
}
