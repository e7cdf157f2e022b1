// A page of the item list's search, with a scan of the rows for a big list whose search is still
// being prepared. Apart from the item filters, which the counter loads, since only the list needs it.
import { partNoKey } from '../keys/codeKeys';
import {
  carryScan, HAS_PART_NO, hasPartNo, INACTIVE, NOT_FOR_SALE, PART_SEARCH_MIN, type ItemFilter, type ItemRow, itemHits, keptWork, nextRowText,
  textsInProgress, union,
} from './items';
import { candidates, caseless, compareNames, FAST_ORDER, plainOrderKey, rowsAt, searchKey, startsAll, type Text, typedText } from './search';

// ---- a page before the search is prepared ---------------------------------------------------------

/** From this many rows a page is answered by a scan of the rows as they are while their search is not prepared yet. */
export const QUICK_PAGE_FROM = 2000;

const PLAIN = /^[A-Za-z0-9 ]*$/;
const isDigit = (c: number) => c >= 48 && c <= 57;

/** A row near the top of the page being gathered, in name order. */
interface Ranked { at: number; name: string; low: string; plain: boolean; key?: string | null }

const ranked = (at: number, name: string): Ranked => ({ at, name, low: name.toLowerCase(), plain: FAST_ORDER && PLAIN.test(name) });
const keyOf = (r: Ranked): string | null => (r.key === undefined ? (r.key = plainOrderKey(r.name)) : r.key);

/**
 * The name order of the prepared search (compareNames, then the row's place) for two rows. Plain
 * names that differ before any digit order as their lower-cased letters do, so most pairs are told
 * apart without working out their order keys.
 */
function rankOrder(a: Ranked, b: Ranked): number {
  if (a.plain && b.plain) {
    const n = Math.min(a.low.length, b.low.length);
    let i = 0;
    let digits = false;
    while (i < n) {
      const x = a.low.charCodeAt(i);
      const y = b.low.charCodeAt(i);
      if (isDigit(x) || isDigit(y)) { digits = true; break; }
      if (x !== y) return x - y;
      i += 1;
    }
    if (!digits) return a.low.length - b.low.length || a.at - b.at;
  }
  return compareNames({ name: a.name, key: keyOf(a) }, { name: b.name, key: keyOf(b) }) || a.at - b.at;
}

/** The text test of the search, made once per search: a field's lower-cased text holds the search. */
function textTest(key: string): (v: unknown) => boolean {
  const has = (v: unknown): boolean => {
    if (typeof v === 'string') return v.toLowerCase().includes(key);
    if (typeof v === 'number') return String(v).includes(key);
    return Array.isArray(v) && v.some(has);
  };
  return has;
}

const partsMatch = (r: ItemRow, part: string): boolean => {
  const a = r.autoPart;
  return !!a && [a.partNo, a.oemNo, ...(a.otherNos ?? [])].some((no) => typeof no === 'string' && no.trim() !== '' && partNoKey(no).includes(part));
};

/** Whether a row passes the item search as the prepared one tests it (its one text, the HSN as typed, part numbers). */
function rowMatches(r: ItemRow, has: (v: unknown) => boolean, plain: string, part: string | null): boolean {
  if (has(r.name) || has(r.sku) || has(r.barcode) || has(r.aliases) || has(r.saltComposition)) return true;
  const typed = typedText(r.hsnCode);
  if (typed !== '' && (caseless(typed) ? has(typed) : typed.includes(plain))) return true;
  return part !== null && partsMatch(r, part);
}

const fold = (c: number) => (c >= 65 && c <= 90 ? c + 32 : c);
const letterOrSpace = (c: number) => c === 32 || (c >= 97 && c <= 122);

/**
 * True when a name surely comes after the row at the bottom of the page in name order: the two
 * differ first at a letter or space after the same letters and spaces, which decides both the
 * plain order and the collator's. Tells most rows of a big list apart without any work per row.
 */
function surelyAfter(name: string, last: Ranked): boolean {
  const n = Math.min(name.length, last.name.length);
  for (let i = 0; i < n; i += 1) {
    const x = fold(name.charCodeAt(i));
    const y = fold(last.name.charCodeAt(i));
    if (!letterOrSpace(x) || !letterOrSpace(y)) return false;
    if (x !== y) return x > y;
  }
  return false;
}

/** How long a scan goes on working out the rows' texts as it meets them. */
const FILL_MS = 8;
const now = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());

// The rows the last scan found, so that typing on scans only those, and the rows with part numbers
// (found by the whole scan it narrows), so a search growing long enough to reach them stays narrowed.
let lastScan: { rows: readonly ItemRow[]; same: unknown[]; probe: string[]; hits: Int32Array; partRows: Int32Array } | null = null;


/**
 * What filterItemsPage answers, worked out by one pass over the rows as they are: the matches
 * counted and the first `end` of them in name order kept, without sorting the whole list. For a
 * big list whose search is still being prepared, so a key pressed then is not held up by that work.
 */
export function scanItemsPage<R extends ItemRow>(rows: readonly R[], search: Text, filter: ItemFilter, start: number, end: number): { rows: R[]; total: number } {
  const key = searchKey(search);
  const plain = String(search ?? '').trim();
  const partKey = partNoKey(search);
  const part = partKey.length >= PART_SEARCH_MIN ? partKey : null;
  const sale = Boolean(filter.forSale);
  const cats = filter.categoryIds ?? null;
  const same = [sale, cats];
  const probe = [key, plain, partKey];
  const last = lastScan !== null && lastScan.rows === rows ? lastScan : null;
  // Typing on narrows the last scan's hits; a search that now reaches part numbers also tests the
  // rows that have them (one that drops them is scanned afresh, as it may find more).
  const narrowed = last ? candidates(last, same, probe, startsAll) : null;
  const before = last !== null && last.probe[2].length >= PART_SEARCH_MIN;
  const from = !narrowed ? null : before === (part !== null) ? narrowed : part !== null ? union(narrowed, last!.partRows) : null;
  const want = Math.max(0, end);
  const has = key ? textTest(key) : null;
  const texts = textsInProgress(rows);
  let filling = !from && texts !== null;
  const fillUntil = now() + FILL_MS;
  const top: Ranked[] = [];
  const count = from ? from.length : rows.length;
  const hits = new Int32Array(count);
  let n = 0;
  const partRows: number[] = [];
  for (let k = 0; k < count; k += 1) {
    const i = from ? from[k] : k;
    // A whole scan works out the texts of the rows not worked out yet as it meets them, for the
    // next scan and for the work in slices, for a few milliseconds: making a text costs more than
    // testing the row, so the key would wait longer than the scan alone.
    if (filling && i === texts!.done) {
      nextRowText(texts!, rows);
      if ((i & 255) === 255 && now() > fillUntil) filling = false;
    }
    let name: string;
    if (texts !== null && i < texts.done) {
      // Read from the texts alone: visiting each of 100,000 rows costs more than the test itself.
      const f = texts.flags[i];
      if (!from && (f & HAS_PART_NO)) partRows.push(i);
      if ((f & INACTIVE) || (sale && (f & NOT_FOR_SALE)) || (cats && !cats.has(texts.category[i]))) continue;
      if (has && !(texts.hay[i].includes(key) || (texts.typed[i] !== '' && texts.typed[i].includes(plain))
        || (part !== null && (f & HAS_PART_NO) && partsMatch(rows[i], part)))) continue;
      hits[n++] = i;
      if (want === 0) continue;
      name = texts.name[i];
    } else {
      const r = rows[i];
      if (!from && r.autoPart && hasPartNo(r)) partRows.push(i);
      if (r.isActive === false || (sale && r.notForSale === true) || (cats && !cats.has(r.categoryId ?? ''))) continue;
      if (has && !rowMatches(r, has, plain, part)) continue;
      hits[n++] = i;
      if (want === 0) continue;
      name = String(r.displayName ?? r.name ?? '');
    }
    if (top.length === want && surelyAfter(name, top[want - 1])) continue;
    const c = ranked(i, name);
    if (top.length === want && rankOrder(c, top[want - 1]) >= 0) continue;
    let at = top.length;
    while (at > 0 && rankOrder(c, top[at - 1]) < 0) at -= 1;
    top.splice(at, 0, c);
    if (top.length > want) top.pop();
  }
  const found = hits.slice(0, n);
  lastScan = { rows, same, probe, hits: found, partRows: from ? last!.partRows : Int32Array.from(partRows) };
  return { rows: top.slice(Math.max(0, start)).map((t) => rows[t.at]), total: n };
}

/**
 * One page of what filterItems answers (rows `start` to `end`) and how many it answers in all,
 * without making the whole list: a short search matches most of a big shop's items.
 */
export function filterItemsPage<R extends ItemRow>(rows: readonly R[] | undefined, search: Text, filter: ItemFilter, start: number, end: number): { rows: R[]; total: number } | undefined {
  if (!rows) return undefined;
  // A big list's search still being prepared (in slices, as the list opened): finishing that work
  // now would hold the key for a second or more, so the page is found by a scan of the rows instead.
  if (rows.length >= QUICK_PAGE_FROM && !keptWork(rows)) return scanItemsPage(rows, search, filter, start, end);
  // The preparation just finished: the next key narrows what the last scan found.
  if (lastScan !== null && lastScan.rows === rows) {
    carryScan(rows, lastScan.same, lastScan.probe, lastScan.hits);
    lastScan = null;
  }
  const found = itemHits(rows, search, filter);
  return { rows: rowsAt(found.rows, found.hits.subarray(Math.max(0, start), Math.max(0, end))), total: found.hits.length };
}
