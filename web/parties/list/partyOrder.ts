// The kept customers in name order with their search texts, worked out once and then kept up to
// date row by row as the store changes, so neither opening the list nor a keystroke waits on
// sorting every kept party. A whole new order is built in slices while the last one stays shown.
import { useEffect, useMemo, useRef, useState } from 'react';
import { compareNames, FAST_ORDER, orderedName, partyAsTyped, partyHay, partyTextFits, searchKey, typeFits, type OrderedName } from '../../cloud/filters/listFilters';
import { partyNameCount, partyNameHead, subscribe, type LocalRow } from '../../cloud/localdb';
import { currentBusinessId } from '../../cloud/session';
import { followLocalRows } from '../../shell/state/hooks';
import { pageSlicer, sortInSlices, type Slicer } from '../../shell/slices';
import { SMALL_SHOP } from '../../counter/saleCatalogue';
import type { ListedParty } from './partyList';
import { ODD_PARTY, partyKeyOf } from '../../cloud/keys/partyKey';

const SIDE = 'CUSTOMER';

interface Entry extends OrderedName { row: ListedParty; id: string; hay: string; asTyped: string; active: boolean }

/**
 * The customers (and both-side parties) of a store's rows in name order, and the rows they came
 * from. Orders with the same `places` hold the same parties at the same positions, each matching
 * every search as it did, so the matches found in one hold for the other.
 */
export interface PartyOrder { source: readonly LocalRow[]; entries: Entry[]; tags: string[]; places: object }

const onSide = (r: ListedParty): boolean => typeFits(r.type, SIDE);

function entryOf(row: ListedParty): Entry {
  return { ...orderedName(row), row, id: row.id, hay: partyHay(row), asTyped: partyAsTyped(row), active: row.isActive !== false };
}

// Equal names keep the store's key order, as the filters' stable sort of the kept rows does.
const byEntry = (a: Entry, b: Entry): number => compareNames(a, b) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

function tagsOf(entries: readonly Entry[]): string[] {
  const tags = new Set<string>();
  for (const e of entries) for (const t of e.row.tags ?? []) tags.add(t);
  return [...tags].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

export function partyOrderOf(rows: readonly LocalRow[]): PartyOrder {
  const entries = (rows as unknown as ListedParty[]).filter(onSide).map(entryOf).sort(byEntry);
  return { source: rows, entries, tags: tagsOf(entries), places: {} };
}

/** What partyOrderOf answers, worked out in slices; null once `stale` says it is no longer wanted. */
export async function partyOrderInSlices(rows: readonly LocalRow[], slicer: Slicer, stale: () => boolean): Promise<PartyOrder | null> {
  const list = rows as unknown as ListedParty[];
  const entries: Entry[] = [];
  for (let i = 0; i < list.length; i += 1) {
    if (onSide(list[i])) entries.push(entryOf(list[i]));
    if ((i & 255) === 255 && slicer.due()) {
      await slicer.pause();
      if (stale()) return null;
    }
  }
  const sorted = await sortInSlices(entries, byEntry, slicer);
  if (stale()) return null;
  return { source: rows, entries: sorted, tags: tagsOf(sorted), places: {} };
}

/** The row under this key in rows kept in key order, if any. */
function rowAt(rows: readonly LocalRow[], id: string): LocalRow | undefined {
  let lo = 0;
  let hi = rows.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (rows[mid].id < id) lo = mid + 1; else hi = mid;
  }
  return lo < rows.length && rows[lo].id === id ? rows[lo] : undefined;
}

const sameList = (a: unknown, b: unknown): boolean => a === b
  || (Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((v, i) => v === b[i]));

/** Whether two versions of a party stand in the order and match searches alike (the name, search texts, side, tags). */
function samePlace(a: ListedParty & { aliases?: unknown }, b: ListedParty & { aliases?: unknown }): boolean {
  return a.displayName === b.displayName && a.name === b.name && a.phone === b.phone && a.gstin === b.gstin
    && a.isActive === b.isActive && a.type === b.type && sameList(a.tags, b.tags) && sameList(a.aliases, b.aliases);
}

// Where each party stands in the orders sharing these places.
const placesOf = new WeakMap<object, Map<string, number>>();

/**
 * The order after a change in which every changed party stands and matches as before (what a pull
 * mostly brings): the same places with those entries' rows replaced, found by key rather than by
 * walking every party; null for any other change.
 */
function inPlace(before: PartyOrder, rows: readonly LocalRow[], ids: readonly string[]): PartyOrder | null {
  let at = placesOf.get(before.places);
  if (!at) {
    at = new Map();
    before.entries.forEach((e, i) => at!.set(e.id, i));
    placesOf.set(before.places, at);
  }
  const entries = before.entries.slice();
  for (const id of ids) {
    const i = at.get(id);
    const row = rowAt(rows, id) as unknown as ListedParty | undefined;
    if (i === undefined) {
      if (row && onSide(row)) return null;
      continue;
    }
    if (!row || !samePlace(entries[i].row, row)) return null;
    entries[i] = { ...entries[i], row };
  }
  return { source: rows, entries, tags: before.tags, places: before.places };
}

/**
 * The order after the rows under these keys changed (`rows` is the store's rows after it): a row
 * that stands and matches as before keeps its place with its new fields (a pull mostly brings
 * those); the others' old entries leave and their new ones go in at their place, without sorting
 * the rest again.
 */
export function partyOrderAfter(before: PartyOrder, rows: readonly LocalRow[], ids: readonly string[]): PartyOrder {
  if (ids.length === 0) return { ...before, source: rows };
  const kept = inPlace(before, rows, ids);
  if (kept) return kept;
  const changed = new Set(ids);
  const keep: Entry[] = [];
  let tagsMoved = false;
  let moved = false;
  for (const e of before.entries) {
    if (!changed.has(e.id)) { keep.push(e); continue; }
    const row = rowAt(rows, e.id) as unknown as ListedParty | undefined;
    changed.delete(e.id);
    if (row && samePlace(e.row, row)) { keep.push({ ...e, row }); continue; }
    moved = true;
    if (e.row.tags?.length) tagsMoved = true;
    if (row && onSide(row)) changed.add(e.id);
  }
  const coming: Entry[] = [];
  for (const id of changed) {
    const row = rowAt(rows, id) as unknown as ListedParty | undefined;
    if (!row || !onSide(row)) continue;
    coming.push(entryOf(row));
    if (row.tags?.length) tagsMoved = true;
  }
  if (!moved && coming.length === 0) return { source: rows, entries: keep, tags: before.tags, places: before.places };
  coming.sort(byEntry);
  const entries: Entry[] = new Array(keep.length + coming.length);
  let a = 0;
  let b = 0;
  for (let k = 0; k < entries.length; k += 1) {
    entries[k] = b >= coming.length || (a < keep.length && byEntry(keep[a], coming[b]) <= 0) ? keep[a++] : coming[b++];
  }
  return { source: rows, entries, tags: tagsMoved ? tagsOf(entries) : before.tags, places: {} };
}

type Search = { key: string; plain: string; tag: string | null };
const searchOf = (search: string, tag: string | null): Search => ({ key: searchKey(search), plain: search.trim(), tag });

const fits = (e: Entry, s: Search): boolean =>
  e.active && (!s.tag || (e.row.tags ?? []).includes(s.tag)) && partyTextFits(e.hay, e.asTyped, s.key, s.plain);

/** Where in an order every match of a search and tag stands. */
export interface PartyHits { order: PartyOrder; search: Search; at: Int32Array }

/** The positions a search needs to look at: the last search's hits when it can only narrow them (same places and tag, typed on). */
function narrowed(last: PartyHits | null, order: PartyOrder, s: Search): Int32Array | null {
  if (!last || last.order.places !== order.places || last.search.tag !== s.tag) return null;
  return s.key.startsWith(last.search.key) && s.plain.startsWith(last.search.plain) ? last.at : null;
}

// Up to this many parties to look at, a keystroke's walk goes on past the page to count every
// match, so the count changes with the rows and is not walked again in slices: typing on looks
// only at the last matches, mostly far fewer. A longer walk would hold the rows back; past it
// the count follows in slices.
const COUNT_AT_ONCE = 20_000;

/**
 * The first `limit` customers matching the search and tag, in name order, found by walking the
 * order only as far as they take, or to its end when there are at most `countUpTo` parties to look
 * at; `count` is how many match in all when the walk reached the end, and `hits` where they stand.
 */
export function firstMatches(order: PartyOrder, search: string, tag: string | null, limit: number, last: PartyHits | null = null,
  countUpTo = COUNT_AT_ONCE): { rows: ListedParty[]; count: number | null; hits?: PartyHits } {
  const s = searchOf(search, tag);
  const from = narrowed(last, order, s);
  const rows: ListedParty[] = [];
  const list = order.entries;
  const n = from ? from.length : list.length;
  const at = n <= countUpTo ? new Int32Array(n) : null;
  let count = 0;
  for (let k = 0; k < n; k += 1) {
    const i = from ? from[k] : k;
    const e = list[i];
    if (!fits(e, s)) continue;
    if (rows.length < limit) rows.push(e.row);
    else if (!at) return { rows, count: null };
    if (at) at[count] = i;
    count += 1;
  }
  return at ? { rows, count, hits: { order, search: s, at: at.slice(0, count) } } : { rows, count };
}

/** Every match of the search and tag, found in slices; null once `stale` says it is no longer wanted. */
export async function matchesInSlices(order: PartyOrder, search: string, tag: string | null, slicer: Slicer, stale: () => boolean, last: PartyHits | null = null): Promise<PartyHits | null> {
  const s = searchOf(search, tag);
  const from = narrowed(last, order, s);
  const list = order.entries;
  const n = from ? from.length : list.length;
  const at = new Int32Array(n);
  let found = 0;
  for (let k = 0; k < n; k += 1) {
    const i = from ? from[k] : k;
    if (fits(list[i], s)) at[found++] = i;
    if ((k & 1023) === 1023 && slicer.due()) {
      await slicer.pause();
      if (stale()) return null;
    }
  }
  return { order, search: s, at: at.slice(0, found) };
}

/** The first `limit` active customers in name order, picked in one pass from rows not yet ordered. */
export function firstCustomers(rows: readonly LocalRow[], limit: number): ListedParty[] {
  const top: Array<OrderedName & { row: ListedParty; id: string }> = [];
  const ahead = (a: OrderedName & { id: string }, b: OrderedName & { id: string }) => byEntry(a as Entry, b as Entry) < 0;
  for (const r of rows as unknown as ListedParty[]) {
    if (r.isActive === false || !onSide(r)) continue;
    const e = { ...orderedName(r), row: r, id: r.id };
    if (top.length === limit && !ahead(e, top[limit - 1])) continue;
    let at = top.length;
    while (at > 0 && ahead(e, top[at - 1])) at -= 1;
    top.splice(at, 0, e);
    if (top.length > limit) top.pop();
  }
  return top.map((e) => e.row);
}

// Customers whose names the store's order cannot place are read whole and put in place; past
// this many the first page waits for the whole order instead.
const ODD_LIMIT = 2000;

/** A page of customers and how many there are in all (null while not yet counted). */
export interface PartyHead { rows: ListedParty[]; count: number | null }

/**
 * The first `limit` listed customers with no search or tag, read through the store's name order:
 * what the whole order answers, without reading every row. Null when the store cannot say (rows
 * kept before the order still without their key, a big store kept before it that has no index for
 * it, too many names out of the plain order, or a language the plain order does not hold for). The count is left to customerCount.
 */
export async function customerHead(limit: number): Promise<PartyHead | null> {
  if (!FAST_ORDER) return null;
  // A store kept before the order at a big shop's scale has no index for it at all.
  const read = await partyNameHead(limit, ODD_PARTY, ODD_LIMIT).catch(() => null);
  if (!read || read.odd.length > ODD_LIMIT) return null;
  // Any plain row not read sorts after the `limit` that were, so it cannot be among the first.
  return { rows: firstCustomers([...read.plain, ...read.odd], limit), count: null };
}

/** How many customers the store's name order holds; null while rows kept before it lack their key. */
export function customerCount(): Promise<number | null> {
  return partyNameCount().catch(() => null);
}

type Keyed = { row: LocalRow; key: string };
// Keys worked out for rows read before they had one, kept while the row is: each change to the
// store brings a new list of mostly the same rows.
const workedOut = new WeakMap<LocalRow, string | null>();
function keyOfRow(row: LocalRow): string | undefined {
  if (typeof row._partyKey === 'string') return row._partyKey;
  let key = workedOut.get(row);
  if (key === undefined) workedOut.set(row, key = partyKeyOf(row) ?? null);
  return key ?? undefined;
}
const keyAhead = (a: Keyed, b: Keyed): boolean => a.key < b.key || (a.key === b.key && a.row.id < b.row.id);

/**
 * What customerHead answers, with the count, from rows already read: through the name-order key
 * each row keeps (worked out here for a row read before it had one), so it costs a comparison of
 * keys per row rather than working out every name's place. Null where the store's order would be.
 */
export function headOfRows(rows: readonly LocalRow[], limit: number): PartyHead | null {
  if (!FAST_ORDER) return null;
  const plain: Keyed[] = [];
  const odd: LocalRow[] = [];
  let count = 0;
  for (const row of rows) {
    const key = keyOfRow(row);
    if (key === undefined) continue;
    count += 1;
    if (key >= ODD_PARTY) {
      if (odd.push(row) > ODD_LIMIT) return null;
      continue;
    }
    const k = { row, key };
    if (plain.length === limit && !keyAhead(k, plain[limit - 1])) continue;
    let at = plain.length;
    while (at > 0 && keyAhead(k, plain[at - 1])) at -= 1;
    plain.splice(at, 0, k);
    if (plain.length > limit) plain.pop();
  }
  return { rows: firstCustomers([...plain.map((k) => k.row), ...odd], limit), count };
}

/**
 * The head read while `wanted`, read again after each change to the contacts; null until read.
 * The count follows the first rows, one count at a time (a change heard meanwhile counts again
 * once it is through), so the rows never wait on it.
 */
function useCustomerHead(wanted: boolean, limit: number): PartyHead | null {
  const [head, setHead] = useState<PartyHead | null>(null);
  const [count, setCount] = useState<number | null>(null);
  // Asked while the screen first renders, so the read goes ahead of the whole read of the store
  // that the screen's effects start.
  const early = useRef<Promise<PartyHead | null> | null>(null);
  if (wanted && early.current === null) early.current = customerHead(limit).catch(() => null);
  useEffect(() => {
    if (!wanted) return undefined;
    let alive = true;
    let asked = 0;
    let counting = false;
    let again = false;
    const recount = () => {
      if (counting) { again = true; return; }
      counting = true;
      void customerCount().then((n) => { if (alive) setCount(n); }, () => undefined).finally(() => {
        counting = false;
        if (alive && again) { again = false; recount(); }
      });
    };
    const read = (first?: Promise<PartyHead | null>) => {
      const mine = ++asked;
      return (first ?? customerHead(limit)).then((h) => { if (alive && mine === asked) setHead(h); }, () => undefined);
    };
    void read(early.current ?? undefined).then(() => { if (alive) recount(); });
    const off = subscribe((c) => {
      if (c.store !== 'contacts') return;
      void read();
      recount();
    });
    return () => { alive = false; off(); };
  }, [wanted, limit]);
  return wanted && head ? { rows: head.rows, count } : null;
}

// The last order made and its shop, shared by every showing of the list, so opening it again shows it at once.
let lastOrder: { shop: string | null; order: PartyOrder } | null = null;

/** Forgets the shared order (tests start each from an empty store). */
export function forgetPartyOrderForTests(): void {
  lastOrder = null;
  builder.pending = null;
}

/**
 * The keys of the rows that differ between two reads of the store (both in key order): rows that
 * came, went, or changed as far as any write to a row changes them.
 */
export function changedKeys(a: readonly LocalRow[], b: readonly LocalRow[]): string[] {
  const out: string[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length || j < b.length) {
    const x = a[i];
    const y = b[j];
    if (y === undefined || (x !== undefined && x.id < y.id)) { out.push(x.id); i += 1; continue; }
    if (x === undefined || y.id < x.id) { out.push(y.id); j += 1; continue; }
    if (x !== y && (x.updatedAt !== y.updatedAt || x._sync !== y._sync || x._error !== y._error || x.serverId !== y.serverId || x.deletedAt !== y.deletedAt)) out.push(x.id);
    i += 1;
    j += 1;
  }
  return out;
}

/** What the order in hand still has to take in: the rows now, and the keys changed since `before` (none known: `whole`). */
interface Pending { rows: readonly LocalRow[]; before: readonly LocalRow[] | null; ids: Set<string>; whole: boolean }

// One builder for every showing of the list: what it still has to take in, whether it is at
// work, and who hears of each new order.
const builder: { pending: Pending | null; running: boolean; heard: Set<(order: PartyOrder) => void> } = { pending: null, running: false, heard: new Set() };

async function build(slicer: Slicer): Promise<void> {
  builder.running = true;
  try {
    while (builder.pending) {
      const job: Pending = builder.pending;
      builder.pending = null;
      const shop = currentBusinessId();
      const base = lastOrder && lastOrder.shop === shop ? lastOrder.order : null;
      let next: PartyOrder | null;
      if (base && base.source === job.rows) next = base;
      else if (base && !job.whole && job.before === base.source) next = partyOrderAfter(base, job.rows, [...job.ids]);
      else {
        // A new read of the store mostly brings the rows the order already holds: only the others move.
        const changed = base ? changedKeys(base.source, job.rows) : null;
        next = base && changed && changed.length <= job.rows.length / 4 ? partyOrderAfter(base, job.rows, changed)
          : await partyOrderInSlices(job.rows, slicer, () => builder.pending?.whole === true);
      }
      if (!next) continue;
      lastOrder = { shop, order: next };
      for (const h of [...builder.heard]) h(next);
    }
  } finally {
    builder.running = false;
  }
}

/**
 * Follows the kept contacts and answers their order: changes naming their rows move only those
 * (changes heard while busy go in together), any other change builds a new order in slices while
 * the last one stays; null until one is made. A build runs to its end even when the list closes,
 * so the next opening finds it.
 */
export function useCustomerOrder(slicer: Slicer = pageSlicer): PartyOrder | null {
  // The last order shows at once for the same shop; the rows read now replace it when they differ.
  const [order, setOrder] = useState<PartyOrder | null>(() => (lastOrder && lastOrder.shop === currentBusinessId() ? lastOrder.order : null));
  useEffect(() => {
    builder.heard.add(setOrder);
    const off = followLocalRows('contacts', (rows, change) => {
      const p: Pending | null = builder.pending;
      if (!change) builder.pending = { rows, before: null, ids: new Set(), whole: true };
      else if (p) builder.pending = { ...p, rows, ids: new Set([...p.ids, ...change.ids]) };
      else builder.pending = { rows, before: change.before, ids: new Set(change.ids), whole: false };
      if (!builder.running) void build(slicer).catch(() => undefined);
    });
    return () => { builder.heard.delete(setOrder); off(); };
  }, [slicer]);
  return order;
}

/**
 * The customers shown for the search and tag: the first `limit` matches at once, the count of
 * all matches when the walk reached it, else counted in slices (the last count shows meanwhile).
 * Typing on looks only at the last search's matches. Before any order is made, the first rows
 * without a search come from the store's name order, or are picked straight from the rows.
 */
export function useCustomerMatches(order: PartyOrder | null, rows: readonly LocalRow[] | undefined, search: string, tag: string | null, limit: number, slicer: Slicer = pageSlicer): { rows: ListedParty[] | undefined; count: number | null } {
  const [hits, setHits] = useState<PartyHits | null>(null);
  // A small shop's rows are ordered and counted at once; a big shop's wait for the order built in slices.
  const small = useMemo(() => (!order && rows && rows.length <= SMALL_SHOP ? partyOrderOf(rows) : null), [order, rows]);
  // Until a big shop's order is made, its first page without a search comes from the name-order
  // keys of the rows in hand, or from the store's name order while no rows are.
  const kept = useMemo(() => (!order && !small && rows ? headOfRows(rows, limit) : null), [order, small, rows, limit]);
  const head = useCustomerHead(!order && !small && !rows, limit);
  const first = useMemo(() => {
    const o = order ?? small;
    if (o && o.entries.length <= SMALL_SHOP) {
      const all = firstMatches(o, search, tag, Number.POSITIVE_INFINITY, hits);
      return { rows: all.rows.slice(0, limit), count: all.count, hits: all.hits };
    }
    if (o) return firstMatches(o, search, tag, limit, hits);
    if (search.trim() || tag) return { rows: undefined, count: null };
    if (kept) return kept;
    if (head) return head;
    return { rows: rows ? firstCustomers(rows, limit) : undefined, count: null };
  }, [order, small, kept, head, rows, search, tag, limit]); // eslint-disable-line react-hooks/exhaustive-deps -- the last hits only speed the walk up
  const latest = useRef(hits);
  latest.current = hits;
  const walked = useRef(first);
  walked.current = first;
  useEffect(() => {
    if (!order) return undefined;
    // The keystroke's own walk found every match: nothing is left to count.
    const found = (walked.current as { hits?: PartyHits }).hits;
    if (found && found.order === order) {
      setHits(found);
      return undefined;
    }
    let alive = true;
    // Counted after the page has painted the first rows, never inside the keystroke's own task.
    void slicer.pause().then(() => (alive ? matchesInSlices(order, search, tag, slicer, () => !alive, latest.current) : null)).then((found) => {
      if (alive && found) setHits(found);
    });
    return () => { alive = false; };
  }, [order, search, tag, slicer]);
  return { rows: first.rows, count: first.count ?? hits?.at.length ?? null };
}
