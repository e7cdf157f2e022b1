// Lists that must work offline filter the kept rows in memory. Every function is pure: it takes the
// rows a screen read (undefined while they load) and answers the filtered, sorted list (undefined
// while loading, so a screen can tell loading from no match).
//
// Rows are read-only snapshots: the name and date orders and the lower-cased search fields of a
// row list are worked out once per list (kept against the list itself) so that a keystroke over
// 100,000 rows is one pass of plain text tests.
import { translate } from '../../i18n/translate';
import { partNoKey } from '../keys/codeKeys';
import { IST_OFFSET_MS, rupeesText } from '../../shell/format';
import { runSteps, sortSteps, stepsInSlices, type Slicer, type Steps } from '../../shell/slices';

const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });

type Text = string | null | undefined;

/** The search as the text match compares it; "" when there is no search. */
export function searchKey(search: Text): string {
  return String(search ?? '').trim().toLowerCase();
}

const lower = (v: unknown): string | null => (typeof v === 'string' ? v.toLowerCase() : typeof v === 'number' ? String(v) : null);

const SEP = '\u0001';

const scratch: string[] = [];

/** The lower-cased search fields of a row joined into one flat text, so a row is one text test. */
function hay(...fields: unknown[]): string {
  scratch.length = 0;
  for (const f of fields) {
    if (Array.isArray(f)) { for (const x of f) { const l = lower(x); if (l !== null) scratch.push(l); } } else {
      const l = lower(f);
      if (l !== null) scratch.push(l);
    }
  }
  return scratch.length ? SEP + scratch.join(SEP) : '';
}

/**
 * The rows found by the last search of a list, with what that search was. Typing on adds letters,
 * so the next search needs to look only at the rows found so far, when `narrows` allows it.
 */
interface LastSearch { same: unknown[]; hits: Int32Array; probe: string[] }

/** Row positions to test: the last search's hits when this search can only narrow them, else all. */
function candidates(last: LastSearch | undefined, same: unknown[], probe: string[],
  narrows: (before: string[], now: string[]) => boolean): Int32Array | null {
  if (!last || last.same.length !== same.length || last.same.some((v, i) => v !== same[i])) return null;
  return narrows(last.probe, probe) ? last.hits : null;
}

const startsAll = (before: string[], now: string[]) => before.every((b, i) => now[i].startsWith(b));

/** Positions (among `from`, else all) that pass the test. */
function each(count: number, from: Int32Array | null, test: (i: number) => boolean): Int32Array {
  const hits = new Int32Array(from ? from.length : count);
  let n = 0;
  if (from) { for (let k = 0; k < from.length; k += 1) if (test(from[k])) hits[n++] = from[k]; } else {
    for (let i = 0; i < count; i += 1) if (test(i)) hits[n++] = i;
  }
  return hits.slice(0, n);
}

function rowsAt<R>(rows: readonly R[], hits: Int32Array): R[] {
  const out = new Array<R>(hits.length);
  for (let k = 0; k < hits.length; k += 1) out[k] = rows[hits[k]];
  return out;
}

/** Remembers a worked-out form of each row list it is given, for as long as the list lives. */
function perList<R, T>(make: (rows: readonly R[]) => T): (rows: readonly R[]) => T {
  const kept = new WeakMap<readonly R[], { length: number; value: T }>();
  return (rows) => {
    const hit = kept.get(rows);
    if (hit && hit.length === rows.length) return hit.value;
    const value = make(rows);
    kept.set(rows, { length: rows.length, value });
    return value;
  };
}

interface Named { displayName?: Text; name?: Text }

const nameOf = (r: Named): string => String(r.displayName ?? r.name ?? '');

// Sorting 100,000 names through the collator takes seconds; most names are plain letters, digits and
// spaces, which these languages order exactly as this key does in code-unit order (spaces first, then
// numbers by value, then letters regardless of case), so only the other names go through the collator.
export const FAST_ORDER = ['en', 'hi', 'gu'].includes(collator.resolvedOptions().locale.split('-')[0]);

const PLAIN_NAME = /^[A-Za-z0-9 ]*$/;
const DIGIT = /\d/;

export function plainOrderKey(name: string): string | null {
  if (!FAST_ORDER || !PLAIN_NAME.test(name)) return null;
  const low = name.toLowerCase();
  if (!DIGIT.test(low)) return low;
  // Each run of digits becomes its length (one character below the letters) and its digits without leading zeros.
  let out = '';
  let i = 0;
  while (i < low.length) {
    const c = low.charCodeAt(i);
    if (c < 48 || c > 57) { out += low[i]; i += 1; continue; }
    let end = i;
    while (end < low.length && low.charCodeAt(end) >= 48 && low.charCodeAt(end) <= 57) end += 1;
    let start = i;
    while (start < end - 1 && low.charCodeAt(start) === 48) start += 1;
    if (end - start > 30) return null;
    out += String.fromCharCode(0x21 + end - start) + low.slice(start, end);
    i = end;
  }
  return out;
}

/** A name with its plain order key (none when the name needs the collator). */
export interface OrderedName { name: string; key: string | null }

export const orderedName = (r: Named): OrderedName => {
  const name = nameOf(r);
  return { name, key: plainOrderKey(name) };
};

/** Name order in the language's collation, through the plain keys where both names have one. */
export function compareNames(a: OrderedName, b: OrderedName): number {
  if (a.key !== null && b.key !== null) return a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
  return collator.compare(a.name, b.name);
}

function byName<R extends Named>(rows: readonly R[]): R[] {
  const named = rows.map((row, at) => ({ row, at, ...orderedName(row) }));
  named.sort((a, b) => compareNames(a, b) || a.at - b.at);
  return named.map((n) => n.row);
}

const newestFirst = (a: Text, b: Text): number => {
  const x = a ?? '';
  const y = b ?? '';
  return x < y ? 1 : x > y ? -1 : 0;
};

// ---- parties -----------------------------------------------------------------------------------

export type PartyType = 'CUSTOMER' | 'VENDOR' | 'BOTH' | string;

export interface PartyRow extends Named {
  id?: string;
  serverId?: string | null;
  type?: PartyType | null;
  phone?: Text;
  gstin?: Text;
  aliases?: Text | readonly string[];
  tags?: readonly string[] | null;
  isActive?: boolean | null;
}

/**
 * A row list worked out for searching, position by position: the rows in their order, each row's
 * one search text, and whether it is active (kept apart from the rows so a pass stays in order in memory).
 */
interface Prepared<R> { rows: R[]; hay: string[]; active: Uint8Array; last?: LastSearch }

function flags<R>(rows: readonly R[], on: (row: R) => boolean): Uint8Array {
  const out = new Uint8Array(rows.length);
  for (let i = 0; i < rows.length; i += 1) out[i] = on(rows[i]) ? 1 : 0;
  return out;
}

const activeOf = (rows: ReadonlyArray<{ isActive?: boolean | null }>): Uint8Array => flags(rows, (r) => r.isActive !== false);

/** Fields matched as typed (phone, HSN code): "" when there is none. */
interface PreparedParties<R> extends Prepared<R> { asTyped: string[]; type: Text[] }

// A field without cased letters matches as typed exactly when it matches lower-cased, so it joins
// the row's one text; only the rare one with letters is tested on its own.
const caseless = (v: string): boolean => v.toLowerCase() === v.toUpperCase();

const typedText = (v: Text): string => (typeof v === 'string' ? v : '');

/** The one search text of a row with a field matched as typed folded in when it has no cased letters. */
function hayWithTyped(typed: Text, ...fields: unknown[]): string {
  const t = typedText(typed);
  return caseless(t) ? hay(...fields, t || null) : hay(...fields);
}

const asTypedOf = <R>(rows: readonly R[], typed: (row: R) => Text): string[] =>
  rows.map((r) => { const t = typedText(typed(r)); return caseless(t) ? '' : t; });

/** A party's one search text (name, phone, GSTIN, aliases). */
export const partyHay = (r: PartyRow): string => hayWithTyped(r.phone, r.displayName, r.gstin, r.aliases);

/** A party's phone when it must be matched as typed (it holds cased letters); else "". */
export const partyAsTyped = (r: PartyRow): string => { const t = typedText(r.phone); return caseless(t) ? '' : t; };

/** Whether a party's search texts hold the search (`key` lower-cased, `plain` as typed; both trimmed). */
export const partyTextFits = (hayText: string, asTyped: string, key: string, plain: string): boolean =>
  !key || hayText.includes(key) || (asTyped !== '' && asTyped.includes(plain));

const preparedParties = perList(<R extends PartyRow>(rows: readonly R[]): PreparedParties<R> => {
  const sorted = byName(rows);
  return {
    rows: sorted,
    hay: sorted.map(partyHay),
    asTyped: sorted.map(partyAsTyped),
    active: activeOf(sorted),
    type: sorted.map((r) => r.type ?? null),
  };
});

export const typeFits = (rowType: Text, asked: Text): boolean => !asked || asked === 'BOTH' || rowType === asked || rowType === 'BOTH';

export function filterParties<R extends PartyRow>(rows: readonly R[] | undefined, search?: Text, type?: Text, tag?: Text): R[] | undefined {
  if (!rows) return undefined;
  const p = preparedParties(rows) as PreparedParties<R>;
  const key = searchKey(search);
  const plain = String(search ?? '').trim();
  const same = [type ?? null, tag ?? null];
  const probe = [key, plain];
  const from = candidates(p.last, same, probe, startsAll);
  const hits = each(p.rows.length, from, (i) => {
    if (!p.active[i] || !typeFits(p.type[i], type)) return false;
    if (tag && !(p.rows[i].tags ?? []).includes(tag)) return false;
    return partyTextFits(p.hay[i], p.asTyped[i], key, plain);
  });
  p.last = { same, hits, probe };
  return rowsAt(p.rows, hits);
}

/** Every tag of the parties of that type (or of type BOTH; all parties without a type), once each, in text order. */
export function partyTags(contacts: readonly PartyRow[] | undefined, type?: Text): string[] | undefined {
  if (!contacts) return undefined;
  const tags = new Set<string>();
  for (const c of contacts) if (typeFits(c.type, type)) for (const t of c.tags ?? []) tags.add(t);
  return [...tags].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

// ---- items -------------------------------------------------------------------------------------

export interface ItemRow extends Named {
  id?: string;
  hsnCode?: Text;
  sku?: Text;
  barcode?: Text;
  aliases?: Text;
  saltComposition?: Text;
  autoPart?: { partNo?: Text; oemNo?: Text; otherNos?: readonly Text[] | null } | null;
  notForSale?: boolean | null;
  categoryId?: string | null;
  isActive?: boolean | null;
}

export interface ItemFilter {
  forSale?: boolean;
  categoryIds?: ReadonlySet<string> | null;
}

interface PreparedItems<R> extends Prepared<R> {
  asTyped: string[]; parts: string[]; forSale: Uint8Array; category: string[];
  /** The rows that have part numbers, in order. */
  partRows: Int32Array;
  /** Which rows' search texts hold each character: a search of one character is a bit test per row. */
  chars: CharRows;
}

/** Part numbers count from this many letters and digits, so a short search does not match every part. */
export const PART_SEARCH_MIN = 3;

/** Per character (one UTF-16 unit) the rows whose text holds it, one bit a row. */
interface CharRows { ascii: Array<Uint32Array | null>; other: Map<number, Uint32Array> }

function* charRowSteps(texts: readonly string[]): Steps<CharRows> {
  const words = (texts.length + 31) >>> 5;
  const ascii = new Array<Uint32Array | null>(128).fill(null);
  const other = new Map<number, Uint32Array>();
  for (let i = 0; i < texts.length; i += 1) {
    const t = texts[i];
    const w = i >>> 5;
    const bit = 1 << (i & 31);
    for (let j = 0; j < t.length; j += 1) {
      const c = t.charCodeAt(j);
      let set = c < 128 ? ascii[c] : other.get(c);
      if (!set) {
        set = new Uint32Array(words);
        if (c < 128) ascii[c] = set; else other.set(c, set);
      }
      set[w] |= bit;
    }
    if ((i & 1023) === 1023) yield;
  }
  return { ascii, other };
}

/** The rows holding a one-unit text, as bits; an empty set when no row holds it. */
const rowsWithChar = (chars: CharRows, c: number): Uint32Array | undefined => (c < 128 ? chars.ascii[c] ?? undefined : chars.other.get(c));

const NO_ROWS = new Uint32Array(0);

const sameValue = (a: unknown, b: unknown): boolean =>
  a === b || (Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((x, i) => x === b[i]));

const samePart = (a: ItemRow['autoPart'], b: ItemRow['autoPart']): boolean =>
  a === b || (!!a && !!b && a.partNo === b.partNo && a.oemNo === b.oemNo && sameValue(a.otherNos, b.otherNos));

/** Whether two rows sort and search alike (every field the filter reads is the same). */
const searchesAlike = (a: ItemRow, b: ItemRow): boolean => (a.id === b.id && a.name === b.name
  && a.displayName === b.displayName && a.hsnCode === b.hsnCode && a.sku === b.sku && a.barcode === b.barcode
  && sameValue(a.aliases, b.aliases) && a.saltComposition === b.saltComposition && a.notForSale === b.notForSale
  && a.categoryId === b.categoryId && a.isActive === b.isActive && samePart(a.autoPart, b.autoPart));

type ItemWork = Omit<PreparedItems<ItemRow>, 'rows' | 'last'> & { order: Int32Array };

// Worked out in steps of about a thousand rows: at once when a search needs it now, or in slices
// before the first search (at 100,000 items it is most of a second of work).
function* itemWorkSteps(rows: readonly ItemRow[], sliced: boolean): Steps<ItemWork> {
  const named = new Array<{ at: number; name: string; key: string | null }>(rows.length);
  for (let i = 0; i < rows.length; i += 1) {
    named[i] = { at: i, ...orderedName(rows[i]) };
    if ((i & 1023) === 1023) yield;
  }
  const byOrder = (a: typeof named[number], b: typeof named[number]) => compareNames(a, b) || a.at - b.at;
  const ordered = sliced ? yield* sortSteps(named, byOrder) : named.sort(byOrder);
  const order = Int32Array.from(ordered, (n) => n.at);
  const sorted = new Array<ItemRow>(rows.length);
  const hayTexts = new Array<string>(rows.length);
  const parts = new Array<string>(rows.length);
  const partRows: number[] = [];
  for (let i = 0; i < order.length; i += 1) {
    const r = rows[order[i]];
    sorted[i] = r;
    hayTexts[i] = hayWithTyped(r.hsnCode, r.name, r.sku, r.barcode, r.aliases, r.saltComposition);
    const a = r.autoPart;
    parts[i] = a ? [a.partNo, a.oemNo, ...(a.otherNos ?? [])]
      .filter((n): n is string => typeof n === 'string' && n.trim() !== '').map((n) => SEP + partNoKey(n)).join('') : '';
    if (parts[i] !== '') partRows.push(i);
    if ((i & 1023) === 1023) yield;
  }
  return {
    order,
    hay: hayTexts,
    asTyped: asTypedOf(sorted, (r) => r.hsnCode),
    active: activeOf(sorted),
    forSale: flags(sorted, (r) => r.notForSale !== true),
    category: sorted.map((r) => r.categoryId ?? ''),
    parts,
    partRows: Int32Array.from(partRows),
    // Walking every text also leaves each one flat, so the first search does not pay for that either.
    chars: yield* charRowSteps(hayTexts),
  };
}

// A list read again from the store, or with a row's stock or price written, mostly holds rows that
// sort and search as before: the work done for the last list is kept for it (sorting and indexing
// 100,000 items takes a good part of a second), and only its rows are taken from the new list.
let lastItems: { rows: readonly ItemRow[]; work: ItemWork } | null = null;
// The work being done in slices, if any: a search that cannot wait for it finishes it at once.
let preparing: { rows: readonly ItemRow[]; steps: Steps<ItemWork>; run: Promise<void> } | null = null;

/** The work kept for the last list when these rows sort and search as its rows did. */
function keptWork(rows: readonly ItemRow[]): ItemWork | null {
  const kept = lastItems;
  if (kept === null) return null;
  if (kept.rows === rows) return kept.work;
  return kept.rows.length === rows.length && rows.every((r, i) => searchesAlike(r, kept.rows[i])) ? kept.work : null;
}

function workFor(rows: readonly ItemRow[]): ItemWork {
  const kept = keptWork(rows);
  if (kept) return kept;
  const slices = preparing !== null && preparing.rows === rows ? preparing.steps : null;
  if (slices) preparing = null;
  return runSteps(slices ?? itemWorkSteps(rows, false));
}

const preparedItems = perList(<R extends ItemRow>(rows: readonly R[]): PreparedItems<R> => {
  const work = workFor(rows);
  lastItems = { rows, work };
  const { order, ...rest } = work;
  return { ...rest, rows: Array.from(order, (i) => rows[i]) };
});

/**
 * Works out in slices what the item search needs for these rows, so that the first search of a big
 * shop finds it ready instead of holding the page for it.
 */
export function prepareItemsInSlices(rows: readonly ItemRow[], slicer: Slicer): Promise<void> {
  const kept = keptWork(rows);
  if (kept) { lastItems = { rows, work: kept }; return Promise.resolve(); }
  if (preparing !== null && preparing.rows === rows) return preparing.run;
  const mine = { rows, steps: itemWorkSteps(rows, true), run: Promise.resolve() };
  preparing = mine;
  mine.run = stepsInSlices(mine.steps, slicer, () => preparing !== mine).then((work) => {
    if (work && preparing === mine) { preparing = null; lastItems = { rows, work }; }
  });
  return mine.run;
}

/** Two ascending position lists as one, each position once. */
function union(a: Int32Array, b: Int32Array): Int32Array {
  if (b.length === 0) return a;
  const out = new Int32Array(a.length + b.length);
  let i = 0;
  let j = 0;
  let n = 0;
  while (i < a.length && j < b.length) {
    if (a[i] < b[j]) out[n++] = a[i++];
    else if (b[j] < a[i]) out[n++] = b[j++];
    else { out[n++] = a[i++]; j += 1; }
  }
  while (i < a.length) out[n++] = a[i++];
  while (j < b.length) out[n++] = b[j++];
  return out.subarray(0, n);
}

/**
 * Rows to test for an item search: typing on can only narrow the last search's hits, except that a
 * search long enough to start using part numbers can also find rows by them, so those rows join in.
 */
function itemCandidates(p: PreparedItems<unknown>, same: unknown[], probe: string[]): Int32Array | null {
  const from = candidates(p.last, same, probe, startsAll);
  if (!from) return null;
  const before = p.last!.probe[2].length >= PART_SEARCH_MIN;
  const now = probe[2].length >= PART_SEARCH_MIN;
  if (before === now) return from;
  return now ? union(from, p.partRows) : null;
}

function itemHits<R extends ItemRow>(rows: readonly R[], search: Text, filter: ItemFilter): { rows: R[]; hits: Int32Array } {
  const p = preparedItems(rows) as PreparedItems<R>;
  const key = searchKey(search);
  const plain = String(search ?? '').trim();
  const part = partNoKey(search);
  const useParts = part.length >= PART_SEARCH_MIN;
  const same = [Boolean(filter.forSale), filter.categoryIds ?? null];
  const probe = [key, plain, part];
  const from = itemCandidates(p as PreparedItems<unknown>, same, probe);
  // The pass is written out here rather than through `each`: at 100,000 items the call per row
  // costs more than the text test it makes.
  const { active, forSale, category, hay, asTyped, parts } = p;
  const sale = Boolean(filter.forSale);
  const cats = filter.categoryIds ?? null;
  // A first letter typed matches most of a big list: a bit per row answers it.
  const one = key.length === 1 ? rowsWithChar(p.chars, key.charCodeAt(0)) ?? NO_ROWS : null;
  const count = from ? from.length : p.rows.length;
  const found = new Int32Array(count);
  let n = 0;
  for (let k = 0; k < count; k += 1) {
    const i = from ? from[k] : k;
    if (!active[i] || (sale && !forSale[i]) || (cats && !cats.has(category[i]))) continue;
    if (!key || (one ? one.length !== 0 && (one[i >>> 5] & (1 << (i & 31))) !== 0 : hay[i].includes(key))
      || (asTyped[i] !== '' && asTyped[i].includes(plain)) || (useParts && parts[i].includes(part))) found[n++] = i;
  }
  const hits = found.slice(0, n);
  p.last = { same, hits, probe };
  return { rows: p.rows, hits };
}

export function filterItems<R extends ItemRow>(rows: readonly R[] | undefined, search?: Text, filter: ItemFilter = {}): R[] | undefined {
  if (!rows) return undefined;
  const found = itemHits(rows, search, filter);
  return rowsAt(found.rows, found.hits);
}

/**
 * One page of what filterItems answers (rows `start` to `end`) and how many it answers in all,
 * without making the whole list: a short search matches most of a big shop's items.
 */
export function filterItemsPage<R extends ItemRow>(rows: readonly R[] | undefined, search: Text, filter: ItemFilter, start: number, end: number): { rows: R[]; total: number } | undefined {
  if (!rows) return undefined;
  const found = itemHits(rows, search, filter);
  return { rows: rowsAt(found.rows, found.hits.subarray(Math.max(0, start), Math.max(0, end))), total: found.hits.length };
}

// ---- categories --------------------------------------------------------------------------------

export interface CategoryRow {
  id: string;
  name?: Text;
  parentId?: string | null;
}

/** The category and its direct children; null without a category. */
export function categoryWithChildren(categories: readonly CategoryRow[] | undefined, id: Text): Set<string> | null {
  if (!id) return null;
  const out = new Set([id]);
  for (const c of categories ?? []) if (c.parentId === id) out.add(c.id);
  return out;
}

export interface CategoryNode<C> { category: C; depth: 0 | 1 }

/** Top categories by name, each followed by its direct children by name; one whose parent is not listed is a top one. */
export function categoryTree<C extends CategoryRow>(categories: readonly C[] | undefined): Array<CategoryNode<C>> | undefined {
  if (!categories) return undefined;
  const sorted = [...categories].sort((a, b) => collator.compare(a.name ?? '', b.name ?? ''));
  const ids = new Set(sorted.map((c) => c.id));
  const children = new Map<string, C[]>();
  for (const c of sorted) {
    if (c.parentId && ids.has(c.parentId)) children.set(c.parentId, [...(children.get(c.parentId) ?? []), c]);
  }
  const out: Array<CategoryNode<C>> = [];
  for (const c of sorted) {
    if (c.parentId && ids.has(c.parentId)) continue;
    out.push({ category: c, depth: 0 });
    for (const child of children.get(c.id) ?? []) out.push({ category: child, depth: 1 });
  }
  return out;
}

// ---- bills -------------------------------------------------------------------------------------

export interface BillRow {
  id?: string;
  invoiceNumber?: Text;
  invoiceDate?: Text;
  status?: Text;
  totalPaise?: number | null;
  balanceDuePaise?: number | null;
  contactId?: string | null;
  dueDate?: Text;
}

interface PreparedBills<R> extends Prepared<R> {
  status: string[];
  amount: string[];
  numbered: Uint8Array;
  searched?: LastSearch;
  /** Lower-cased party names per name function, filled as rows are tested. */
  names: WeakMap<object, Array<string | undefined>>;
}

const preparedBills = perList(<R extends BillRow>(rows: readonly R[]): PreparedBills<R> => {
  const sorted = [...rows].sort((a, b) => newestFirst(a.invoiceDate, b.invoiceDate));
  return { rows: sorted, hay: sorted.map((r) => lower(r.invoiceNumber) ?? ''), active: activeOf([]),
    status: sorted.map((r) => r.status ?? ''), amount: sorted.map((r) => (typeof r.totalPaise === 'number' ? rupeesText(r.totalPaise) : '')),
    numbered: flags(sorted, (r) => r.invoiceNumber != null), names: new WeakMap() };
});

export function filterInvoices<R extends BillRow>(rows: readonly R[] | undefined, search?: Text, status?: Text): R[] | undefined {
  if (!rows) return undefined;
  const p = preparedBills(rows) as PreparedBills<R>;
  const key = searchKey(search);
  const same = [status ?? null];
  const from = candidates(p.last, same, [key], startsAll);
  const hits = each(p.rows.length, from, (i) => {
    if (p.status[i] === 'CANCELLED' || (status && p.status[i] !== status)) return false;
    return !key || (p.numbered[i] === 1 && p.hay[i].includes(key));
  });
  p.last = { same, hits, probe: [key] };
  return rowsAt(p.rows, hits);
}

/**
 * A typed amount in any of the ways people write one ("₹1,234.50", "Rs. 1,23,456", "1234", "1234.5")
 * as the plain rupee text it starts ("1234.50" starts with "1234.5"); null when it is not an amount.
 */
export function amountSearchText(search: Text): string | null {
  const bare = String(search ?? '').trim().replace(/^(₹|rs\.?|inr)/i, '').replace(/[₹,\s]/g, '');
  return /^\d+(\.\d{0,2})?$/.test(bare) ? bare : null;
}

// A search that becomes an amount can find bills the one before it could not.
const billNarrows = (before: string[], now: string[]) =>
  now[0].startsWith(before[0]) && (before[1] === '' ? now[1] === '' : now[1] === '' || now[1].startsWith(before[1]));

/**
 * Bills by number, by the party name the caller gives for each, or by the amount typed; newest first.
 * `partyNameOf` answers the same name for the same row: give it once (not a new function every
 * keystroke), and a new one when the names change, so typing on looks only at the bills found so far.
 */
export function searchBills<R extends BillRow>(rows: readonly R[] | undefined, search?: Text,
  partyNameOf?: (row: R) => Text): R[] | undefined {
  if (!rows) return undefined;
  const p = preparedBills(rows) as PreparedBills<R>;
  const key = searchKey(search);
  if (!key) return [...p.rows];
  const amount = amountSearchText(search);
  const same = [partyNameOf ?? null];
  const probe = [key, amount ?? ''];
  const from = candidates(p.searched, same, probe, billNarrows);
  let names = partyNameOf ? p.names.get(partyNameOf) : undefined;
  if (partyNameOf && !names) p.names.set(partyNameOf, names = new Array<string | undefined>(p.rows.length));
  const nameAt = (i: number): string => names![i] ?? (names![i] = lower(partyNameOf!(p.rows[i])) ?? '');
  const hits = each(p.rows.length, from, (i) => {
    return (p.numbered[i] === 1 && p.hay[i].includes(key))
      || (amount !== null && p.amount[i] !== '' && p.amount[i].startsWith(amount))
      || (names !== undefined && nameAt(i).includes(key));
  });
  p.searched = { same, hits, probe };
  return rowsAt(p.rows, hits);
}

// ---- dues --------------------------------------------------------------------------------------

export interface OverdueParty {
  id: string;
  displayName: string;
  phone: string | null;
  outstandingPaise: number;
  daysLate: number;
  invoiceCount: number;
}

const OPEN_STATUSES = new Set(['ISSUED', 'PARTIALLY_PAID', 'OVERDUE']);
const DAY_MS = 86_400_000;

/** A due date as a time: a bare day is that day's start in India time; a full time as written. */
export function dueTime(date: Text): number | null {
  if (!date) return null;
  const ms = /^\d{4}-\d{2}-\d{2}$/.test(date) ? Date.parse(`${date}T00:00:00Z`) - IST_OFFSET_MS : Date.parse(date);
  return Number.isFinite(ms) ? ms : null;
}

/** Parties with bills past their due date, largest outstanding first. */
export function overdueParties(invoices: readonly BillRow[] | undefined, contacts: readonly PartyRow[] | undefined,
  now: number | Date = Date.now()): OverdueParty[] | undefined {
  if (!invoices) return undefined;
  const at = typeof now === 'number' ? now : now.getTime();
  const people = new Map<string, PartyRow>();
  for (const c of contacts ?? []) {
    if (c.serverId) people.set(c.serverId, c);
    if (c.id) people.set(c.id, c);
  }
  const dues = new Map<string, { sum: number; count: number; oldest: number }>();
  for (const b of invoices) {
    const due = dueTime(b.dueDate);
    const balance = b.balanceDuePaise ?? 0;
    if (!OPEN_STATUSES.has(b.status ?? '') || !(balance > 0) || !b.contactId || due === null || due >= at) continue;
    const d = dues.get(b.contactId) ?? { sum: 0, count: 0, oldest: due };
    d.sum += balance;
    d.count += 1;
    d.oldest = Math.min(d.oldest, due);
    dues.set(b.contactId, d);
  }
  return [...dues].map(([id, d]) => {
    const c = people.get(id);
    return {
      id,
      displayName: c?.displayName || translate('Customer'),
      phone: c?.phone || null,
      outstandingPaise: d.sum,
      daysLate: Math.floor((at - d.oldest) / DAY_MS),
      invoiceCount: d.count,
    };
  }).sort((a, b) => b.outstandingPaise - a.outstandingPaise);
}

// ---- payments and sync -------------------------------------------------------------------------

export function recentPayments<R extends { receivedAt?: Text }>(payments: readonly R[] | undefined, n = 8): R[] | undefined {
  if (!payments) return undefined;
  return [...payments].sort((a, b) => newestFirst(a.receivedAt, b.receivedAt)).slice(0, Math.max(0, n));
}

interface SyncedRow { id?: string; serverId?: string | null; _sync?: string | null }

/** Rows the cloud already has. */
export function syncedOnly<R extends SyncedRow>(rows: readonly R[] | undefined): R[] | undefined {
  if (!rows) return undefined;
  return rows.filter((r) => r._sync === 'synced' || Boolean(r.serverId));
}

const rowKey = (r: SyncedRow): string => String(r.serverId || r.id || '');

/** Local rows, each replaced by the server's row of the same record, then the server's rows not kept here. */
export function mergeRows<R extends SyncedRow>(localRows: readonly R[] | undefined, serverRows: readonly R[] | undefined): R[] | undefined {
  if (!localRows) return undefined;
  if (!serverRows) return [...localRows];
  const server = new Map(serverRows.map((r) => [rowKey(r), r]));
  const localKeys = new Set(localRows.map(rowKey));
  return [...localRows.map((r) => server.get(rowKey(r)) ?? r), ...serverRows.filter((r) => !localKeys.has(rowKey(r)))];
}

/** How long a local-first list waits before asking the cloud again, so typing sends one request. */
export const LIST_FETCH_WAIT_MS = 300;

export type ListFetchTiming = 'now' | 'skip' | 'later';

/** When a local-first list asks the cloud: at once the first time; never while merged local rows show; else after the wait. */
export function listFetchTiming(first: boolean, mergeMode: boolean, localCount: number): ListFetchTiming {
  if (first) return 'now';
  if (mergeMode && localCount > 0) return 'skip';
  return 'later';
}
