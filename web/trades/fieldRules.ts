// Rules that work on trade field values: the eye prescription and its history, and tiles by area.
import { isPlainObject, type TradeFieldValues } from './fieldValues';

export const RX_KEYS = [
  'rxRightSph', 'rxRightCyl', 'rxRightAxis', 'rxRightAdd', 'rxLeftSph', 'rxLeftCyl', 'rxLeftAxis', 'rxLeftAdd', 'rxPd', 'rxBy', 'rxDate',
] as const;
export const RX_HISTORY_MAX = 10;
export const RX_HISTORY_CHARS = 4000;

/** The prescription keys that hold a finite number or a non-empty text (kept trimmed). */
export function rxValues(o: unknown): TradeFieldValues {
  const out: TradeFieldValues = {};
  if (!isPlainObject(o)) return out;
  for (const k of RX_KEYS) {
    const v = o[k];
    if (typeof v === 'number' && Number.isFinite(v)) out[k] = v;
    else if (typeof v === 'string' && v.trim()) out[k] = v.trim();
  }
  return out;
}

export function sameRx(a: unknown, b: unknown): boolean {
  const x = rxValues(a);
  const y = rxValues(b);
  const keys = Object.keys(x);
  return keys.length === Object.keys(y).length && keys.every((k) => k in y && String(x[k]) === String(y[k]));
}

export interface RxHistoryEntry { rx: TradeFieldValues; replacedOn: string | null }

export function rxHistoryOf(fields: unknown): RxHistoryEntry[] {
  const text = isPlainObject(fields) ? fields.rxHistory : undefined;
  if (typeof text !== 'string' || !text.trim()) return [];
  let list: unknown;
  try { list = JSON.parse(text); } catch { return []; }
  if (!Array.isArray(list)) return [];
  const out: RxHistoryEntry[] = [];
  for (const e of list) {
    const rx = rxValues(e);
    if (!Object.keys(rx).length) continue;
    const on = isPlainObject(e) && typeof e.replacedOn === 'string' ? e.replacedOn : null;
    out.push({ rx, replacedOn: on });
  }
  return out;
}

/**
 * The party's trade fields with the new prescription, the one it replaces put first in the
 * history (at most 10 entries and 4,000 characters, oldest dropped); null when nothing changes.
 */
export function updateRxHistory(fields: unknown, next: unknown, today: string): TradeFieldValues | null {
  const nextRx = rxValues(next);
  const current = rxValues(fields);
  if (!Object.keys(nextRx).length || sameRx(current, nextRx)) return null;
  const list: TradeFieldValues[] = [];
  if (Object.keys(current).length) list.push({ ...current, replacedOn: today });
  for (const e of rxHistoryOf(fields)) {
    if (sameRx(e.rx, nextRx)) continue;
    list.push(e.replacedOn ? { ...e.rx, replacedOn: e.replacedOn } : { ...e.rx });
  }
  list.splice(RX_HISTORY_MAX);
  let text = JSON.stringify(list);
  while (text.length > RX_HISTORY_CHARS && list.length) { list.pop(); text = JSON.stringify(list); }
  const out: TradeFieldValues = {};
  if (isPlainObject(fields)) {
    for (const [k, v] of Object.entries(fields)) if (!(RX_KEYS as readonly string[]).includes(k) && k !== 'rxHistory') out[k] = v;
  }
  Object.assign(out, nextRx);
  if (list.length) out.rxHistory = text;
  return out;
}

/** One eye's prescription as "Sph / Cyl x Axis add Add"; empty when the eye has none. */
export function rxText(fields: unknown, eye: 'Right' | 'Left'): string {
  const f = isPlainObject(fields) ? fields : {};
  const part = (k: string) => {
    const v = f[`rx${eye}${k}`];
    return v === undefined || v === null || v === '' ? null : String(v);
  };
  const [sph, cyl, axis, add] = [part('Sph'), part('Cyl'), part('Axis'), part('Add')];
  if (sph === null && cyl === null && axis === null && add === null) return '';
  return `${sph ?? '-'} / ${cyl ?? '-'} x ${axis ?? '-'}${add !== null ? ` add ${add}` : ''}`;
}

// ---- tiles by area ----

export const AREA_UNITS = ['SQF', 'SQM', 'MTR', 'ROLL', 'BAG', 'BDL', 'KGS', 'TON', 'LTR'] as const;

function num(v: unknown): number {
  return typeof v === 'number' ? v : typeof v === 'string' && v.trim() ? Number(v) : NaN;
}

function withWastage(area: number, wastagePct: unknown): number {
  const w = num(wastagePct);
  return Number.isFinite(w) && w > 0 && w <= 100 ? area * (1 + w / 100) : area;
}

function round2(n: number): string {
  return String(Math.round(n * 100) / 100);
}

/** Boxes that cover an area with its wastage; null unless area and box coverage are above 0. */
export function boxesForArea(area: unknown, perBox: unknown, wastagePct?: unknown): number | null {
  const a = num(area);
  const s = num(perBox);
  if (!(Number.isFinite(a) && a > 0 && Number.isFinite(s) && s > 0)) return null;
  return Math.max(1, Math.ceil(withWastage(a, wastagePct) / s - 0.001));
}

/** What the boxes cover against what is needed, when they fall short. */
export function coverageShortfall(area: unknown, perBox: unknown, boxes: unknown, wastagePct?: unknown): { covers: string; needs: string } | null {
  const a = num(area);
  const s = num(perBox);
  const b = num(boxes);
  if (![a, s, b].every((x) => Number.isFinite(x) && x > 0)) return null;
  const needs = withWastage(a, wastagePct);
  return b * s + 0.001 < needs ? { covers: round2(b * s), needs: round2(needs) } : null;
}

/** The printed line under a line sold by the box: "4 boxes x 15.5 sq ft = 62 sq ft @ ₹x / sq ft". */
export function areaLineText(quantity: unknown, unit: string | null | undefined, perBox: unknown, ratePaise: unknown,
  money: (paise: number) => string): string | null {
  const q = num(quantity);
  const s = num(perBox);
  if (!(Number.isFinite(q) && q > 0 && Number.isFinite(s) && s > 0)) return null;
  const u = (unit ?? '').trim().toUpperCase();
  if ((AREA_UNITS as readonly string[]).includes(u)) return null;
  const word = u === '' || u === 'BOX' || u === 'PCS' || u === 'NOS' ? (q === 1 ? 'box' : 'boxes') : u.toLowerCase();
  let text = `${round2(q)} ${word} x ${round2(s)} sq ft = ${round2(q * s)} sq ft`;
  if (typeof ratePaise === 'number' && Number.isInteger(ratePaise) && ratePaise > 0) {
    const milli = Math.round(s * 1000);
    text += ` @ ${money(Math.floor((ratePaise * 2000 + milli) / (2 * milli)))} / sq ft`;
  }
  return text;
}

const UNIT_WORDS: Readonly<Record<string, string>> = { MTR: 'metre', KGS: 'kg', GMS: 'gram', LTR: 'litre', SQF: 'sq ft', SQM: 'sq m' };

export function unitWord(unit: string | null | undefined): string | null {
  return UNIT_WORDS[(unit ?? '').toUpperCase()] ?? null;
}
