// Finding an item by code: barcode, item code, auto-part number, the GTIN inside a GS1 code, and
// shop-scale stickers; plus the small readers of scanned text (IMEI, chassis numbers).
// All pure; the first matching row in the order given wins.
import { markText, translate } from '../i18n/translate';
import type { Product } from './product';
import { partNoEquals } from './partNo';
import { KEY_MAPS, keysOf, normaliseBarcode, partNoKey, upperCode as up, type KeyMap } from '../cloud/keys/codeKeys';

export interface Gs1Code {
  gtin: string;
  batch: string | null;
  expiry: string | null;
  mfg: string | null;
  serial: string | null;
}

export interface ScaleStickerLayout {
  prefix: number | null;
  itemLen: 4 | 5 | 6;
  kind: 'weight' | 'price';
}

export const SCALE_LAYOUT_KEY = 'vq.scaleSticker';
export const DEFAULT_SCALE_LAYOUT: Readonly<ScaleStickerLayout> = { prefix: null, itemLen: 5, kind: 'weight' };
export const SCAN_FORMATS: readonly string[] = [
  'ean_13', 'ean_8', 'upc_a', 'upc_e', 'code_128', 'code_39', 'code_93', 'itf', 'qr_code', 'data_matrix',
];
export const UPPER_SCAN_FIELDS: readonly string[] = [
  'chassisNo', 'engineNo', 'vChassisNo', 'vEngineNo', 'vKeyNo', 'vBatteryNo', 'oldImei', 'deviceSerial',
];
const GS = '\u001d';

/** Application identifiers: fixed length, or the longest a variable value may be. */
const GS1_FIXED: Readonly<Record<string, number>> = {
  '00': 18, '01': 14, '02': 14, '11': 6, '12': 6, '13': 6, '15': 6, '16': 6, '17': 6, '20': 2,
};
const GS1_VARIABLE: Readonly<Record<string, number>> = {
  '10': 20, '21': 20, '22': 20, '30': 8, '37': 8, '240': 30, '241': 30, '250': 30, '251': 30, '253': 30,
  '242': 6, '254': 20, '400': 30, '420': 20, '421': 15, '8004': 30,
};

// ---- cleaning ----

export function ean13CheckDigit(twelveDigits: string): number {
  let sum = 0;
  for (let i = 0; i < 12; i++) sum += Number(twelveDigits[i]) * (i % 2 === 0 ? 1 : 3);
  return (10 - (sum % 10)) % 10;
}

export function isEan13(text: string | null | undefined): boolean {
  const t = String(text ?? '');
  return /^\d{13}$/.test(t) && Number(t[12]) === ean13CheckDigit(t.slice(0, 12));
}

/** YYMMDD to a day; day 00 is the month's last day. */
export function gs1Date(d: string | null | undefined): string | null {
  if (typeof d !== 'string' || !/^\d{6}$/.test(d)) return null;
  const year = 2000 + Number(d.slice(0, 2));
  const month = Number(d.slice(2, 4));
  let day = Number(d.slice(4, 6));
  if (month < 1 || month > 12) return null;
  const last = new Date(Date.UTC(year, month, 0)).getUTCDate();
  if (day === 0) day = last;
  if (day > last) return null;
  return `${year}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}

// ---- GS1 element strings ----

function gs1Pairs(text: string): Map<string, string> | null {
  const pairs = new Map<string, string>();
  if (text.startsWith('(')) {
    const re = /\((\d{2,4})\)([^(]*)/y;
    let at = 0;
    while (at < text.length) {
      re.lastIndex = at;
      const m = re.exec(text);
      if (!m) return null;
      if (!pairs.has(m[1])) pairs.set(m[1], m[2].split(GS).join(''));
      at = re.lastIndex;
    }
    return pairs;
  }
  let i = 0;
  while (i < text.length) {
    if (text[i] === GS) {
      i++;
      continue;
    }
    let ai: string | null = null;
    for (const len of [2, 3, 4]) {
      const c = text.slice(i, i + len);
      if (c.length === len && /^\d+$/.test(c) && (Object.hasOwn(GS1_FIXED, c) || Object.hasOwn(GS1_VARIABLE, c))) {
        ai = c;
        break;
      }
    }
    if (ai === null) return null;
    i += ai.length;
    let value: string;
    if (Object.hasOwn(GS1_FIXED, ai)) {
      const n = GS1_FIXED[ai];
      value = text.slice(i, i + n);
      if (value.length < n) return null;
      i += n;
    } else {
      const end = text.indexOf(GS, i);
      value = text.slice(i, end === -1 ? text.length : end);
      if (value === '' || value.length > GS1_VARIABLE[ai]) return null;
      i += value.length;
    }
    if (!pairs.has(ai)) pairs.set(ai, value);
  }
  return pairs;
}

export function parseGs1Code(text: string | null | undefined): Gs1Code | null {
  let t = String(text ?? '');
  t = t.replace(/^\][A-Za-z]\d/, '').trim();
  if (t.length < 18) return null;
  const pairs = gs1Pairs(t);
  if (!pairs || pairs.size === 0) return null;
  const gtin = pairs.get('01') ?? pairs.get('02');
  if (!gtin || !/^\d{14}$/.test(gtin)) return null;
  const batch = (pairs.get('10') ?? '').trim().toUpperCase() || null;
  const serial = (pairs.get('21') ?? '').trim() || null;
  const expiry = gs1Date(pairs.get('17'));
  const mfg = gs1Date(pairs.get('11'));
  if (batch === null && expiry === null && serial === null) return null;
  return { gtin, batch, expiry, mfg, serial };
}

// ---- matching an item ----

/**
 * The stored keys a scan of this text may match (what matchScaleCode looks up), so the rows under
 * them are every row the scan can find.
 */
export function scanLookupKeys(code: string | null | undefined, layout: ScaleStickerLayout): string[] {
  const c = up(code);
  if (c === '') return [];
  const out = [`b${c}`, `s${c}`];
  const pk = partNoKey(c);
  if (pk.length >= 3) out.push(`p${pk}`);
  const gs1 = parseGs1Code(String(code));
  const n = normaliseBarcode(gs1 ? gs1.gtin : String(code).trim());
  if (n) out.push(`n${n}`);
  const s = parseScaleCode(code, layout);
  if (s) for (const k of new Set([s.itemCode, s.itemCode.replace(/^0+/, '')])) if (k !== '') out.push(`r${k}`, `s${k}`);
  return [...new Set(out)];
}

/** Whether a list's code index is made, so a scan over it is a few map reads. */
export function hasCodeIndex(rows: readonly Product[]): boolean {
  return indexes.has(rows);
}

/**
 * The first row of a list under each key, per map. A carried index answers from its own
 * changes first (null: no row has that key any more), then from the full index it was carried
 * from. `shared` holds keys more than one row was ever found under.
 */
interface CodeIndex {
  base: Record<KeyMap, Map<string, Product>>;
  over: Record<KeyMap, Map<string, Product | null>> | null;
  shared: Record<KeyMap, Set<string>>;
}

function emptyMaps<T>(make: () => T): Record<KeyMap, T> {
  return { barcode: make(), barcodeRaw: make(), sku: make(), partNo: make(), normBarcode: make() };
}

function lookup(ix: CodeIndex, map: KeyMap, key: string): Product | undefined {
  const o = ix.over?.[map];
  if (o && o.has(key)) return o.get(key) ?? undefined;
  return ix.base[map].get(key);
}

function emptyIndex(): CodeIndex {
  return { base: emptyMaps(() => new Map()), over: null, shared: emptyMaps(() => new Set()) };
}

/** Puts rows[from..to) into the index, in order (the first row under a key stays its answer). */
function indexRows(ix: CodeIndex, rows: readonly Product[], from: number, to: number): void {
  const { barcode, barcodeRaw, sku, partNo, normBarcode } = ix.base;
  const put = (m: KeyMap, map: Map<string, Product>, key: string | null | undefined, row: Product) => {
    if (!key) return;
    const had = map.get(key);
    if (had === undefined) map.set(key, row);
    else if (had !== row) ix.shared[m].add(key);
  };
  // Written out rather than through keysOf: this runs over every item of the shop.
  for (let i = from; i < to; i += 1) {
    const row = rows[i];
    const b = row.barcode;
    const raw = typeof b === 'string' ? b.trim() : null;
    put('barcode', barcode, raw === null ? '' : raw.toUpperCase(), row);
    put('barcodeRaw', barcodeRaw, raw, row);
    put('sku', sku, up(row.sku), row);
    const a = row.autoPart;
    if (a) {
      for (const n of [a.partNo, a.oemNo, ...(a.otherNos ?? [])]) {
        if (typeof n !== 'string' || n.trim() === '') continue;
        const k = partNoKey(n);
        if (k.length >= 3) put('partNo', partNo, k, row);
      }
    }
    if (raw !== null && raw.length >= 8 && raw.length <= 14) put('normBarcode', normBarcode, normaliseBarcode(raw), row);
  }
}

function buildIndex(rows: readonly Product[]): CodeIndex {
  const ix = emptyIndex();
  indexRows(ix, rows, 0, rows.length);
  return ix;
}

// A list of rows is treated as a snapshot: the index is built once per array and reused, so a
// scan over a large catalogue is a few map reads.
const indexes = new WeakMap<readonly Product[], CodeIndex>();

function indexOf(rows: readonly Product[]): CodeIndex {
  let ix = indexes.get(rows);
  if (!ix) {
    ix = buildIndex(rows);
    indexes.set(rows, ix);
  }
  return ix;
}

/**
 * Builds the code index of a list a slice of rows at a time, pausing whenever `due` says the slice
 * ran its time, so a large catalogue is indexed without holding the page; a look-up made before it
 * is done builds the index at once, as without this.
 */
export async function prepareCodeIndex(rows: readonly Product[], slicer: { due: () => boolean; pause: () => Promise<void> }): Promise<void> {
  if (indexes.has(rows)) return;
  const ix = emptyIndex();
  for (let from = 0; from < rows.length; from += 500) {
    indexRows(ix, rows, from, Math.min(rows.length, from + 500));
    if (slicer.due()) {
      await slicer.pause();
      if (indexes.has(rows)) return;
    }
  }
  if (!indexes.has(rows)) indexes.set(rows, ix);
}

/** Past this many carried keys the next list gets an index of its own. */
const CARRY_LIMIT = 20_000;

/**
 * Gives the list `next` the index of `before` carried over, when `next` is `before` with the
 * rows `removed` taken out and `added` put in (an item changed is both: its old row removed,
 * its new row added); only their keys are looked at again. Answers whether it was carried;
 * without an index of `before` nothing is done and `next` is indexed on its first look-up.
 */
export function carryCodeIndex(before: readonly Product[], next: readonly Product[], removed: readonly Product[], added: readonly Product[]): boolean {
  const prev = indexes.get(before);
  if (!prev || indexes.has(next)) return false;
  const touched = emptyMaps(() => new Set<string>());
  // The added rows under each of their keys, in the order given.
  const holdersOf = emptyMaps(() => new Map<string, Product[]>());
  for (const r of removed) { const keys = keysOf(r); for (const m of KEY_MAPS) for (const k of keys[m]) touched[m].add(k); }
  for (const r of added) {
    const keys = keysOf(r);
    for (const m of KEY_MAPS) {
      for (const k of keys[m]) {
        touched[m].add(k);
        const list = holdersOf[m].get(k);
        if (!list) holdersOf[m].set(k, [r]); else if (!list.includes(r)) list.push(r);
      }
    }
  }
  let size = 0;
  for (const m of KEY_MAPS) size += touched[m].size + (prev.over?.[m].size ?? 0);
  if (size > CARRY_LIMIT) return false;
  const gone = new Set(removed);
  const over = emptyMaps(() => new Map<string, Product | null>());
  const shared = emptyMaps(() => new Set<string>());
  const position = (p: Product) => next.indexOf(p);
  for (const m of KEY_MAPS) {
    if (prev.over) for (const [k, v] of prev.over[m]) over[m].set(k, v);
    for (const k of prev.shared[m]) shared[m].add(k);
    for (const k of touched[m]) {
      const was = lookup(prev, m, k);
      const holders = holdersOf[m].get(k) ?? [];
      let candidates: Product[];
      if (was && !gone.has(was)) candidates = [was, ...holders];
      else if (!was || !shared[m].has(k)) candidates = holders;
      else candidates = next.filter((r) => keysOf(r)[m].includes(k)); // other rows may hold it: look
      if (candidates.length > 1) shared[m].add(k);
      let first: Product | null = null;
      let at = Infinity;
      for (const c of candidates) {
        const i = candidates.length === 1 ? 0 : position(c);
        if (i >= 0 && i < at) { first = c; at = i; }
      }
      over[m].set(k, first);
    }
  }
  indexes.set(next, { base: prev.base, over, shared });
  return true;
}

/** Barcode, then SKU, then auto-part number, then the barcode number without leading zeros. */
export function matchProductCode(rows: readonly Product[], code: string | null | undefined): Product | null {
  const c = up(code);
  if (c === '') return null;
  const ix = indexOf(rows);
  const hit = lookup(ix, 'barcode', c) ?? lookup(ix, 'sku', c);
  if (hit) return hit;
  const pk = partNoKey(c);
  if (pk.length >= 3) {
    const p = lookup(ix, 'partNo', pk);
    if (p && p.autoPart && partNoEquals(c, p.autoPart)) return p;
  }
  const gs1 = parseGs1Code(String(code));
  const n = normaliseBarcode(gs1 ? gs1.gtin : String(code).trim());
  return n ? lookup(ix, 'normBarcode', n) ?? null : null;
}

export function matchCodeOrName(rows: readonly Product[], text: string | null | undefined): Product | null {
  return matchProductCode(rows, text) ?? matchName(rows, text);
}

/** The one row with this name, else the one row whose name holds the text. */
export function matchName(rows: readonly Product[], text: string | null | undefined): Product | null {
  const t = String(text ?? '').trim().toLowerCase();
  if (t === '') return null;
  const exact = rows.filter((r) => String(r.name ?? '').trim().toLowerCase() === t);
  if (exact.length === 1) return exact[0];
  const part = rows.filter((r) => String(r.name ?? '').toLowerCase().includes(t));
  return part.length === 1 ? part[0] : null;
}

// ---- scale stickers ----

export function cleanScaleLayout(raw: unknown): ScaleStickerLayout {
  const o = raw && typeof raw === 'object' ? (raw as Record<string, unknown>) : {};
  const prefix = typeof o.prefix === 'number' && Number.isInteger(o.prefix) && o.prefix >= 20 && o.prefix <= 29 ? o.prefix : null;
  const itemLen = o.itemLen === 4 || o.itemLen === 6 ? o.itemLen : 5;
  return { prefix, itemLen, kind: o.kind === 'price' ? 'price' : 'weight' };
}

/** The sticker layout the device settings stored; the default when none or unreadable. */
export function readScaleLayout(): ScaleStickerLayout {
  try {
    const raw = localStorage.getItem(SCALE_LAYOUT_KEY);
    return raw === null ? { ...DEFAULT_SCALE_LAYOUT } : cleanScaleLayout(JSON.parse(raw));
  } catch {
    return { ...DEFAULT_SCALE_LAYOUT };
  }
}

export type ScaleCode =
  | { itemCode: string; kind: 'price'; pricePaise: number }
  | { itemCode: string; kind: 'weight'; grams: number };

export function parseScaleCode(code: string | null | undefined, layout: ScaleStickerLayout = DEFAULT_SCALE_LAYOUT): ScaleCode | null {
  const t = String(code ?? '').trim();
  if (!isEan13(t)) return null;
  const p = Number(t.slice(0, 2));
  if (p < 20 || p > 29 || (layout.prefix !== null && p !== layout.prefix)) return null;
  const itemCode = t.slice(2, 2 + layout.itemLen);
  const value = Number(t.slice(2 + layout.itemLen, 12));
  if (value === 0) return null;
  return layout.kind === 'price' ? { itemCode, kind: 'price', pricePaise: value } : { itemCode, kind: 'weight', grams: value };
}

/** Grams as a quantity in the item's unit: kilograms or grams; other units cannot take a weight. */
export function gramsToQty(grams: number, unit: string | null | undefined): string | null {
  if (!Number.isInteger(grams) || grams <= 0) return null;
  const u = up(unit);
  if (u === 'KG' || u === 'KGS') {
    const frac = String(grams % 1000).padStart(3, '0').replace(/0+$/, '');
    return frac ? `${Math.floor(grams / 1000)}.${frac}` : String(grams / 1000);
  }
  if (u === 'GM' || u === 'GMS' || u === 'G') return String(grams);
  return null;
}

/** Of the rows found, the one that comes first in the list. */
function firstOf(rows: readonly Product[], found: (Product | undefined)[]): Product | undefined {
  const hits = found.filter((r): r is Product => r !== undefined);
  if (hits.length <= 1) return hits[0];
  return rows.find((r) => hits.includes(r));
}

export type ScaleHit = { item: Product } | { item: Product; pricePaise: number } | { item: Product; qty: string };

export function matchScaleCode(rows: readonly Product[], code: string | null | undefined, layout: ScaleStickerLayout): ScaleHit | null {
  const direct = matchProductCode(rows, code);
  if (direct) return { item: direct };
  const s = parseScaleCode(code, layout);
  if (!s) return null;
  const candidates = [...new Set([s.itemCode, s.itemCode.replace(/^0+/, '')])].filter((c) => c !== '');
  const ix = indexOf(rows);
  const item = firstOf(rows, candidates.map((c) => lookup(ix, 'barcodeRaw', c))) ?? firstOf(rows, candidates.map((c) => lookup(ix, 'sku', c)));
  if (!item) return null;
  if (s.kind === 'price') return { item, pricePaise: s.pricePaise };
  const qty = gramsToQty(s.grams, item.unit);
  return qty === null ? null : { item, qty };
}

// ---- typed and scanned text ----

export function splitCodes(text: string | null | undefined): string[] {
  const out: string[] = [];
  for (const piece of String(text ?? '').split(/[\s,;]+/)) {
    const c = piece.trim().toUpperCase();
    if (c !== '' && !out.includes(c)) out.push(c);
  }
  return out;
}

const QTY_RE = /^(\d+)(?:\.(\d{1,3}))?$/;

export function addOneToQty(q: string | null | undefined): string {
  const t = String(q ?? '').trim();
  const m = QTY_RE.exec(t === '' ? '0' : t);
  if (!m) return '1';
  const millis = BigInt(m[1]) * 1000n + BigInt((m[2] ?? '').padEnd(3, '0') || '0') + 1000n;
  const whole = millis / 1000n;
  const frac = String(millis % 1000n).padStart(3, '0').replace(/0+$/, '');
  return frac ? `${whole}.${frac}` : String(whole);
}

export function wholeQty(q: string | null | undefined): number | null {
  const m = /^(\d+)(?:\.0{1,3})?$/.exec(String(q ?? '').trim());
  return m ? Number(m[1]) : null;
}

export function cleanScannedText(t: string | null | undefined, opts: { upper?: boolean; max?: number } = {}): string {
  let s = String(t ?? '')
    .replace(/[\u0000-\u001f\u007f]+/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  if (opts.upper) s = s.toUpperCase();
  if (typeof opts.max === 'number' && s.length > opts.max) s = s.slice(0, opts.max);
  return s;
}

const VIN_RE = /^[A-HJ-NPR-Z0-9]{17}$/;

export function cleanChassisNo(t: string | null | undefined): string {
  let s = cleanScannedText(t, { upper: true });
  s = s.replace(/^(?:VIN|CHASSIS(?:\s?NO\.)?)(?![A-Z0-9])\s*[:=#-]?\s*/, '');
  s = s.replace(/[*\s-]/g, '');
  if (s.length === 18 && s.startsWith('I') && VIN_RE.test(s.slice(1))) s = s.slice(1);
  return s.slice(0, 25);
}

export function chassisProblem(t: string | null | undefined): 'LETTERS' | 'LENGTH' | null {
  const s = String(t ?? '').trim().toUpperCase();
  if (s === '') return null;
  if (s.length === 17) return /[IOQ]/.test(s) ? 'LETTERS' : null;
  return 'LENGTH';
}

export const IMEI_TAKEN = markText('This IMEI is already added');
export const NOT_AN_IMEI = markText('Not an IMEI — scan the IMEI barcode on the box');
/** What an item picker says for a code that finds nothing. */
export const NO_ITEM_WITH_CODE = markText('No item with code {0} — search by name or + New item');

function luhn(d: string): boolean {
  let sum = 0;
  for (let i = 0; i < d.length; i++) {
    let n = Number(d[d.length - 1 - i]);
    if (i % 2 === 1) {
      n *= 2;
      if (n > 9) n -= 9;
    }
    sum += n;
  }
  return sum % 10 === 0;
}

export function findImei(text: string | null | undefined, taken: readonly string[] | ReadonlySet<string>): { imei: string } | { miss: 'notImei' | 'taken' } {
  const has = (s: string) => (taken instanceof Set ? taken.has(s) : (taken as readonly string[]).includes(s));
  const found: string[] = [];
  for (const m of String(text ?? '').matchAll(/(?<!\d)\d{15}(?!\d)/g)) {
    if (luhn(m[0]) && !found.includes(m[0])) found.push(m[0]);
  }
  if (found.length === 0) return { miss: 'notImei' };
  const free = found.find((i) => !has(i));
  return free ? { imei: free } : { miss: 'taken' };
}

export function imeiMissText(miss: 'notImei' | 'taken'): string {
  return miss === 'taken' ? translate('This IMEI is already added') : translate('Not an IMEI — scan the IMEI barcode on the box');
}

/** A free in-store barcode: 2, eleven random digits and the EAN-13 check digit. */
export function freeBarcode(taken: ReadonlySet<string> | readonly string[], random: () => number = Math.random): string {
  const has = (s: string) => (taken instanceof Set ? taken.has(s) : (taken as readonly string[]).includes(s));
  for (let i = 0; i < 1000; i++) {
    let body = '2';
    for (let j = 0; j < 11; j++) body += String(Math.min(9, Math.floor(random() * 10)));
    const code = body + String(ean13CheckDigit(body));
    if (!has(code)) return code;
  }
  throw new Error(translate('Could not find a free barcode'));
}

/** The same code seen again within 1.5 s is one scan. */
export function repeatGuard(windowMs = 1500): { accept(text: string, nowMs: number): boolean } {
  let last: string | null = null;
  let at = -Infinity;
  return {
    accept(text: string, nowMs: number): boolean {
      const ok = !(text === last && nowMs - at < windowMs);
      last = text;
      at = nowMs;
      return ok;
    },
  };
}

/** Trade fields whose scanned or typed value is kept in capitals (chassis, engine, IMEI and the like). */
export function isUpperScanField(key: string, type?: string | null): boolean {
  return UPPER_SCAN_FIELDS.includes(key) && (type === undefined || type === null || type === 'upper' || type === 'text');
}
