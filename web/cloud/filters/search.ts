// What every list's search and name order share: the text searched on each row, kept once per list
// and narrowed as the search grows, and a name order that needs no collator for plain names.

export const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });

export type Text = string | null | undefined;

/** The search as the text match compares it; "" when there is no search. */
export function searchKey(search: Text): string {
  return String(search ?? '').trim().toLowerCase();
}

export const lower = (v: unknown): string | null => (typeof v === 'string' ? v.toLowerCase() : typeof v === 'number' ? String(v) : null);

export const SEP = '\u0001';

const scratch: string[] = [];

/** The lower-cased search fields of a row joined into one flat text, so a row is one text test. */
export function hay(...fields: unknown[]): string {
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
export interface LastSearch { same: unknown[]; hits: Int32Array; probe: string[] }

/** Row positions to test: the last search's hits when this search can only narrow them, else all. */
export function candidates(last: LastSearch | undefined, same: unknown[], probe: string[],
  narrows: (before: string[], now: string[]) => boolean): Int32Array | null {
  if (!last || last.same.length !== same.length || last.same.some((v, i) => v !== same[i])) return null;
  return narrows(last.probe, probe) ? last.hits : null;
}

export const startsAll = (before: string[], now: string[]) => before.every((b, i) => now[i].startsWith(b));

/** Positions (among `from`, else all) that pass the test. */
export function each(count: number, from: Int32Array | null, test: (i: number) => boolean): Int32Array {
  const hits = new Int32Array(from ? from.length : count);
  let n = 0;
  if (from) { for (let k = 0; k < from.length; k += 1) if (test(from[k])) hits[n++] = from[k]; } else {
    for (let i = 0; i < count; i += 1) if (test(i)) hits[n++] = i;
  }
  return hits.slice(0, n);
}

export function rowsAt<R>(rows: readonly R[], hits: Int32Array): R[] {
  const out = new Array<R>(hits.length);
  for (let k = 0; k < hits.length; k += 1) out[k] = rows[hits[k]];
  return out;
}

/** Remembers a worked-out form of each row list it is given, for as long as the list lives. */
export function perList<R, T>(make: (rows: readonly R[]) => T): (rows: readonly R[]) => T {
  const kept = new WeakMap<readonly R[], { length: number; value: T }>();
  return (rows) => {
    const hit = kept.get(rows);
    if (hit && hit.length === rows.length) return hit.value;
    const value = make(rows);
    kept.set(rows, { length: rows.length, value });
    return value;
  };
}

export interface Named { displayName?: Text; name?: Text }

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

export function byName<R extends Named>(rows: readonly R[]): R[] {
  const named = rows.map((row, at) => ({ row, at, ...orderedName(row) }));
  named.sort((a, b) => compareNames(a, b) || a.at - b.at);
  return named.map((n) => n.row);
}

export const newestFirst = (a: Text, b: Text): number => {
  const x = a ?? '';
  const y = b ?? '';
  return x < y ? 1 : x > y ? -1 : 0;
};

/**
 * A row list worked out for searching, position by position: the rows in their order, each row's
 * one search text, and whether it is active (kept apart from the rows so a pass stays in order in memory).
 */
export interface Prepared<R> { rows: R[]; hay: string[]; active: Uint8Array; last?: LastSearch }

export function flags<R>(rows: readonly R[], on: (row: R) => boolean): Uint8Array {
  const out = new Uint8Array(rows.length);
  for (let i = 0; i < rows.length; i += 1) out[i] = on(rows[i]) ? 1 : 0;
  return out;
}

export const activeOf = (rows: ReadonlyArray<{ isActive?: boolean | null }>): Uint8Array => flags(rows, (r) => r.isActive !== false);

// A field without cased letters matches as typed exactly when it matches lower-cased, so it joins
// the row's one text; only the rare one with letters is tested on its own.
export const caseless = (v: string): boolean => v.toLowerCase() === v.toUpperCase();

export const typedText = (v: Text): string => (typeof v === 'string' ? v : '');

/** The one search text of a row with a field matched as typed folded in when it has no cased letters. */
export function hayWithTyped(typed: Text, ...fields: unknown[]): string {
  const t = typedText(typed);
  return caseless(t) ? hay(...fields, t || null) : hay(...fields);
}

export const asTypedOf = <R>(rows: readonly R[], typed: (row: R) => Text): string[] =>
  rows.map((r) => { const t = typedText(typed(r)); return caseless(t) ? '' : t; });
