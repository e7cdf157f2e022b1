// Trade field values: cleaning, the checks with their exact messages, and the dates they use.
// Messages are built in English from the field's English label (they are also what the cloud and
// the logs see); `problemText` gives the same sentence in the current language for the screen.
import { markText, translateWith, getLang } from '../i18n/translate';
import { byLang } from './langTriple';
import { luhnOk } from './fieldPatterns';
import { fieldOnDoc, tradeField } from './fieldSchema';
import type { FieldLevel, TradeFieldDef } from './fieldTypes';
import type { TradeProfile } from './profileTypes';
import { fullTradeProfile } from './tradeProfile';

export type TradeFieldValues = Record<string, unknown>;

/** The date that stands for no end (a batch kept by lot or shade only). */
export const OPEN_END_DATE = '2099-12-31';

export function isPlainObject(v: unknown): v is Record<string, unknown> {
  if (v === null || typeof v !== 'object' || Array.isArray(v)) return false;
  const proto = Object.getPrototypeOf(v);
  return proto === Object.prototype || proto === null;
}

/**
 * Keeps trimmed non-empty texts (upper case for upper fields), non-empty lists of trimmed texts,
 * numbers and booleans; drops everything else. Null when nothing is left.
 */
export function cleanTradeFields(level: FieldLevel, value: unknown): TradeFieldValues | null {
  if (!isPlainObject(value)) return null;
  const out: TradeFieldValues = {};
  for (const [k, v] of Object.entries(value)) {
    if (typeof v === 'string') {
      const t = v.trim();
      if (t) out[k] = tradeField(level, k)?.type === 'upper' ? t.toUpperCase() : t;
    } else if (Array.isArray(v)) {
      const list = v.filter((x): x is string => typeof x === 'string').map((x) => x.trim()).filter(Boolean);
      if (list.length) out[k] = list;
    } else if (typeof v === 'number' || typeof v === 'boolean') {
      out[k] = v;
    }
  }
  return Object.keys(out).length ? out : null;
}

/** A problem: the English sentence, and what it is made of so the screen can say it in its language. */
export interface FieldProblem {
  readonly key: string | null;
  readonly message: string;
  readonly template: string;
  /** Label triples are shown in the current language; anything else as it is. */
  readonly args: readonly (string | number | readonly string[])[];
}

const T = {
  notObject: markText('Trade fields must be an object'),
  unknown: markText('Unknown field {0}'),
  notUsed: markText('{0} is not used by your trade'),
  notOnDoc: markText('{0} is not used on this document'),
  text: markText('{0}: must be text'),
  tooLong: markText('{0}: too long (max {1})'),
  form: markText('{0}: not in the right form'),
  formHint: markText('{0}: not in the right form ({1})'),
  luhn: markText('{0}: not a valid number - check the last digit'),
  whole: markText('{0}: must be a whole number'),
  atLeast: markText('{0}: must be at least {1}'),
  atMost: markText('{0}: must be at most {1}'),
  date: markText('{0}: not a valid date'),
  bool: markText('{0}: must be yes or no'),
  option: markText('{0}: not one of the options'),
  list: markText('{0}: must be a list'),
  tooMany: markText('{0}: too many (max {1})'),
  entryLong: markText('{0}: an entry is too long (max 30)'),
} as const;

function english(template: string, args: FieldProblem['args']): string {
  return template.replace(/\{(\d+)\}/g, (_, n: string) => {
    const a = args[Number(n)];
    return Array.isArray(a) ? a[0] : String(a);
  });
}

function problem(key: string | null, template: string, ...args: FieldProblem['args']): FieldProblem {
  return { key, template, args, message: english(template, args) };
}

/** The problem in the current language. */
export function problemText(p: FieldProblem): string {
  const lang = getLang();
  return translateWith(p.template, ...p.args.map((a) => (Array.isArray(a) ? byLang(a, lang) : a)));
}

/** A real calendar day written YYYY-MM-DD. */
export function isRealDate(text: unknown): boolean {
  if (typeof text !== 'string') return false;
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return false;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (mo < 1 || mo > 12 || d < 1) return false;
  return d <= daysInMonth(y, mo);
}

function daysInMonth(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

function fieldCheck(def: TradeFieldDef, value: unknown): FieldProblem | null {
  const L = def.label;
  const k = def.key;
  switch (def.type) {
    case 'text': case 'upper': case 'contact': {
      if (typeof value !== 'string') return problem(k, T.text, L);
      if (def.max !== undefined && value.length > def.max) return problem(k, T.tooLong, L, def.max);
      if (def.strict && def.pattern && !def.pattern.test(value)) return def.hint ? problem(k, T.formHint, L, def.hint) : problem(k, T.form, L);
      if (def.luhn && !luhnOk(value)) return problem(k, T.luhn, L);
      return null;
    }
    case 'int':
      if (typeof value !== 'number' || !Number.isInteger(value)) return problem(k, T.whole, L);
      if (def.min !== undefined && value < def.min) return problem(k, T.atLeast, L, def.min);
      if (def.max !== undefined && value > def.max) return problem(k, T.atMost, L, def.max);
      return null;
    case 'date':
      return isRealDate(value) ? null : problem(k, T.date, L);
    case 'bool':
      return value === true || value === false ? null : problem(k, T.bool, L);
    case 'select':
      return typeof value === 'string' && (def.options ?? []).some(([v]) => v === value) ? null : problem(k, T.option, L);
    case 'items': case 'list':
      if (!Array.isArray(value)) return problem(k, T.list, L);
      if (def.max !== undefined && value.length > def.max) return problem(k, T.tooMany, L, def.max);
      if (def.type === 'list' && value.some((x) => String(x).length > 30)) return problem(k, T.entryLong, L);
      return null;
  }
}

/** The message for one value of a field, or null. */
export function fieldProblem(def: TradeFieldDef, value: unknown): string | null {
  return fieldCheck(def, value)?.message ?? null;
}

/** The first problem of an object of values at a level, with the key it names. */
export function tradeFieldsProblem(profile: TradeProfile, level: FieldLevel, docKind: string | null | undefined, value: unknown): FieldProblem | null {
  if (value === null || value === undefined) return null;
  if (!isPlainObject(value)) return problem(null, T.notObject);
  const clean = cleanTradeFields(level, value) ?? {};
  const listed = profile[level] as readonly string[];
  for (const [key, v] of Object.entries(clean)) {
    const def = tradeField(level, key);
    if (!def || def.store) return problem(key, T.unknown, key);
    if (!listed.includes(key)) return problem(key, T.notUsed, def.label);
    if (docKind && (level === 'header' || level === 'line') && !fieldOnDoc(def, docKind)) return problem(key, T.notOnDoc, def.label);
    const p = fieldCheck(def, v);
    if (p) return p;
  }
  return null;
}

/** The first problem as its English message, or null. */
export function validateTradeFields(profile: TradeProfile, level: FieldLevel, docKind: string | null | undefined, value: unknown): string | null {
  return tradeFieldsProblem(profile, level, docKind, value)?.message ?? null;
}

/** A document's values are checked against the whole trade: any section's fields may stand on it. */
export function docTradeFieldsProblem(trade: string | null | undefined, level: 'header' | 'line', docKind: string, value: unknown): FieldProblem | null {
  return tradeFieldsProblem(fullTradeProfile(trade ?? 'other'), level, docKind, value);
}

export function checkDocTradeFields(trade: string | null | undefined, _sections: readonly string[] | null | undefined,
  level: 'header' | 'line', docKind: string, value: unknown): string | null {
  return docTradeFieldsProblem(trade, level, docKind, value)?.message ?? null;
}

/** A row as the line check reads it: one with an item that is not a service. */
export interface TradeFieldRow { readonly productId?: string | null; readonly service?: boolean; readonly tradeFields?: unknown }

/** The first problem of the lines' values, in row order, with the row it was found on. */
export function lineFieldsProblemAt<R extends TradeFieldRow>(trade: string | null | undefined, docKind: string, rows: readonly R[]):
  { row: R; index: number; problem: FieldProblem } | null {
  for (let i = 0; i < rows.length; i++) {
    const r = rows[i];
    if (!r.productId || r.service || r.tradeFields === undefined || r.tradeFields === null) continue;
    const p = docTradeFieldsProblem(trade, 'line', docKind, r.tradeFields);
    if (p) return { row: r, index: i, problem: p };
  }
  return null;
}

export function lineTradeFieldsProblem(trade: string | null | undefined, _sections: readonly string[] | null | undefined,
  docKind: string, rows: readonly TradeFieldRow[]): string | null {
  return lineFieldsProblemAt(trade, docKind, rows)?.problem.message ?? null;
}

/** True when the date is set and is not the open end. */
export function hasEndDate(date: string | null | undefined): boolean {
  return typeof date === 'string' && date !== '' && date.slice(0, 10) !== OPEN_END_DATE;
}

/** The date some months later; a day past the end of the target month becomes its last day. */
export function addMonths(date: string | null | undefined, months: number | null | undefined): string | null {
  if (typeof months !== 'number' || !Number.isFinite(months) || months <= 0) return null;
  const m = /^(\d{4})-(\d{1,2})-(\d{1,2})/.exec(date ?? '');
  if (!m) return null;
  const total = Number(m[1]) * 12 + (Number(m[2]) - 1) + Math.trunc(months);
  const y = Math.floor(total / 12);
  const mo = (total % 12) + 1;
  const d = Math.min(Number(m[3]), daysInMonth(y, mo));
  return `${String(y).padStart(4, '0')}-${String(mo).padStart(2, '0')}-${String(d).padStart(2, '0')}`;
}

/** The warranty months of an item: its own trade field, else its auto part's; null when neither is above 0. */
export function warrantyMonthsOf(item: { tradeFields?: unknown; autoPart?: unknown } | null | undefined): number | null {
  const own = isPlainObject(item?.tradeFields) ? item.tradeFields.warrantyMonths : undefined;
  if (typeof own === 'number' && own > 0) return own;
  const part = isPlainObject(item?.autoPart) ? item.autoPart.warrantyMonths : undefined;
  return typeof part === 'number' && part > 0 ? part : null;
}
