// The item lists' search (names, codes and part numbers) and filters, prepared a slice at a time
// for a big catalogue.
import { runSteps, type Slicer, sortSteps, type Steps, stepsInSlices } from '../../shell/slices';
import { partNoKey } from '../keys/codeKeys';
import {
  activeOf, candidates, caseless, compareNames, flags, hayWithTyped, type Named, orderedName,
  perList, type Prepared, rowsAt, searchKey, SEP, startsAll, type Text, typedText,
} from './search';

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
  /** Each row's place in the list as given. */
  order: Int32Array;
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

/**
 * What the work makes first, for the rows in their own order: each row's one search text and its
 * HSN as typed, for rows 0 to `done`. A search while the rest is still being worked out reads
 * these and scans only the rows after them.
 */
export interface RowTexts {
  hay: string[]; typed: string[]; done: number;
  /** What a scan reads of each row besides its texts, kept side by side so a scan leaves the rows alone. */
  name: string[]; category: string[]; flags: Uint8Array;
}
/** Flags of a row in RowTexts. */
export const INACTIVE = 1;
export const NOT_FOR_SALE = 2;
export const HAS_PART_NO = 4;
const rowTexts = (n: number): RowTexts => ({ hay: new Array(n), typed: new Array(n), done: 0, name: new Array(n), category: new Array(n), flags: new Uint8Array(n) });

export const hasPartNo = (r: ItemRow): boolean => {
  const a = r.autoPart;
  return !!a && [a.partNo, a.oemNo, ...(a.otherNos ?? [])].some((no) => typeof no === 'string' && no.trim() !== '');
};

/** Works out the texts of the next row not worked out yet; a scan of the rows in order does this as it goes, so the work is not done twice. */
export function nextRowText(texts: RowTexts, rows: readonly ItemRow[]): void {
  const i = texts.done;
  const r = rows[i];
  texts.hay[i] = hayWithTyped(r.hsnCode, r.name, r.sku, r.barcode, r.aliases, r.saltComposition);
  const t = typedText(r.hsnCode);
  texts.typed[i] = caseless(t) ? '' : t;
  texts.name[i] = String(r.displayName ?? r.name ?? '');
  texts.category[i] = r.categoryId ?? '';
  texts.flags[i] = (r.isActive === false ? INACTIVE : 0) | (r.notForSale === true ? NOT_FOR_SALE : 0) | (hasPartNo(r) ? HAS_PART_NO : 0);
  texts.done = i + 1;
}

// Worked out in steps of about a thousand rows: at once when a search needs it now, or in slices
// before the first search (at 100,000 items it is most of a second of work).
function* itemWorkSteps(rows: readonly ItemRow[], sliced: boolean, texts: RowTexts = rowTexts(rows.length)): Steps<ItemWork> {
  const named = new Array<{ at: number; name: string; key: string | null }>(rows.length);
  // The texts first: a search while the rest is worked out scans the rows, and these spare it most of its work.
  for (let i = texts.done; i < rows.length; i = texts.done) {
    nextRowText(texts, rows);
    if ((i & 1023) === 1023) yield;
  }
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
    hayTexts[i] = texts.hay[order[i]];
    const a = r.autoPart;
    parts[i] = a ? [a.partNo, a.oemNo, ...(a.otherNos ?? [])]
      .filter((n): n is string => typeof n === 'string' && n.trim() !== '').map((n) => SEP + partNoKey(n)).join('') : '';
    if (parts[i] !== '') partRows.push(i);
    if ((i & 1023) === 1023) yield;
  }
  return {
    order,
    hay: hayTexts,
    asTyped: Array.from(order, (at) => texts.typed[at]),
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
let preparing: { rows: readonly ItemRow[]; steps: Steps<ItemWork>; run: Promise<void>; texts: RowTexts } | null = null;

/** The work kept for the last list when these rows sort and search as its rows did (a search of them then prepares nothing). */
export function keptWork(rows: readonly ItemRow[]): ItemWork | null {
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
  return { ...work, rows: Array.from(work.order, (i) => rows[i]) };
});

/**
 * Takes on a search answered by a scan of these rows (positions in the list as given) as the last
 * search of their prepared one, so the key after the preparation finishes still narrows.
 */
export function carryScan(rows: readonly ItemRow[], same: unknown[], probe: string[], hitsAsGiven: Int32Array): void {
  const p = preparedItems(rows);
  const place = new Int32Array(rows.length);
  for (let k = 0; k < p.order.length; k += 1) place[p.order[k]] = k;
  const hits = new Int32Array(hitsAsGiven.length);
  for (let k = 0; k < hits.length; k += 1) hits[k] = place[hitsAsGiven[k]];
  p.last = { same, probe, hits: hits.sort() };
}

/**
 * Works out in slices what the item search needs for these rows, so that the first search of a big
 * shop finds it ready instead of holding the page for it.
 */
export function prepareItemsInSlices(rows: readonly ItemRow[], slicer: Slicer): Promise<void> {
  const kept = keptWork(rows);
  if (kept) { lastItems = { rows, work: kept }; return Promise.resolve(); }
  if (preparing !== null && preparing.rows === rows) return preparing.run;
  const texts = rowTexts(rows.length);
  const mine = { rows, steps: itemWorkSteps(rows, true, texts), run: Promise.resolve(), texts };
  preparing = mine;
  mine.run = stepsInSlices(mine.steps, slicer, () => preparing !== mine).then((work) => {
    if (work && preparing === mine) { preparing = null; lastItems = { rows, work }; }
  });
  return mine.run;
}

/** Two ascending position lists as one, each position once. */
export function union(a: Int32Array, b: Int32Array): Int32Array {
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

export function itemHits<R extends ItemRow>(rows: readonly R[], search: Text, filter: ItemFilter): { rows: R[]; hits: Int32Array } {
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

/** The texts made so far by the work being done in slices for these rows, if it is. */
export const textsInProgress = (rows: readonly ItemRow[]): RowTexts | null => (preparing !== null && preparing.rows === rows ? preparing.texts : null);
