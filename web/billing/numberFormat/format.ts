// How the shop's invoice numbers look: the simple builder's parts, a format read back into them,
// and what the format editor says about a format and a next number before it is saved. GST
// allows at most 16 characters (the cloud may give another limit), only letters, digits, "-"
// and "/", and every number once in a financial year.
import { markText, translateWith } from '../../i18n/translate';
import { fiscalYearLabel, groupIndian } from '../../shell/format';
import { DOC_NUMBER_CHARS, numberPreview, renderNumber } from '../numbering';

export type YearToken = '{FY}' | '{FYSHORT}' | '{YYYY}' | '';
export interface NumberFormatParts { code: string; year: YearToken; sep: '/' | '-'; digits: number }

export interface NextYear { fiscalYear: string; nextNumber: number; numberFormat: string }
export interface NumberingSeries {
  documentType?: string;
  fiscalYear: string;
  series: string;
  numberFormat: string;
  nextNumber: number;
  highWaterMark?: number;
  locked?: boolean;
  nextYear?: NextYear | null;
  defaultFormat?: string | null;
  next?: string;
}

export interface NumberingUpdate { documentType: string; fiscalYear: string; series: string; numberFormat?: string; nextNumber?: number }

export const DEFAULT_PARTS: NumberFormatParts = { code: '', year: '{FYSHORT}', sep: '/', digits: 3 };
export const YEAR_TOKENS: readonly YearToken[] = ['{FY}', '{FYSHORT}', '{YYYY}', ''];
export const DIGIT_CHOICES: readonly number[] = [1, 2, 3, 4, 5];

export const BAD_CHARS_TEXT = markText('Only letters, numbers, - and / are allowed, and it needs a number part.');
export const TOO_LONG_TEXT = markText('That is {0} characters — GST allows at most {1}. Shorten your code or the year.');
export const USED_TEXT = markText('Numbers up to {0} are already used this year — start at {1} or higher.');
export const LASTS_TEXT = markText('{0} characters. This format lasts up to bill {1} this year.');
export const LASTS_YEAR_TEXT = markText('{0} characters. This format lasts up to bill {1} in a year.');

/** Upper-case letters and digits only, at most 8: "kr 1" → "KR1". */
export const cleanCode = (typed: string): string => typed.toUpperCase().replace(/[^A-Z0-9]/g, '').slice(0, 8);

export function composeFormat(p: NumberFormatParts): string {
  return [p.code.trim(), p.year, `{N:${p.digits}}`].filter((s) => s !== '').join(p.sep);
}

const BUILDER_SHAPE = /^(?:([A-Za-z0-9]+|\{SERIES\})([/-]))?(?:(\{FY\}|\{FYSHORT\}|\{YYYY\})([/-]))?\{N:([1-9])\}$/;

/** The builder's parts of a format, or null when the format is not one the builder can make. */
export function parseFormat(format: string, series: string): NumberFormatParts | null {
  const m = BUILDER_SHAPE.exec(format.trim());
  if (!m) return null;
  const [, code, sep1, year, sep2, digits] = m;
  if (sep1 && sep2 && sep1 !== sep2) return null;
  return { code: code === '{SERIES}' ? series : code ?? '', year: (year ?? '') as YearToken, sep: ((sep1 ?? sep2) || '/') as '/' | '-', digits: Number(digits) };
}

/** The largest of 9999999 … 9 whose number fits in maxLength characters; 0 when none does. */
export function largestNumberThatFits(format: string, fyLabel: string, maxLength: number, series: string): number {
  for (let k = 7; k >= 1; k -= 1) {
    const n = 10 ** k - 1;
    if (renderNumber(format, fyLabel, n, series).length <= maxLength) return n;
  }
  return 0;
}

/** "2026-27" → "2027-28". */
export function nextFiscalYear(label: string): string {
  const start = Number(label.slice(0, 4)) + 1;
  return `${start}-${String((start + 1) % 100).padStart(2, '0')}`;
}

/** The year the editor works on: this one, or the next once numbers of this one were issued. */
export function workingYear(s: NumberingSeries): { locked: boolean; fiscalYear: string; numberFormat: string; nextNumber: number } {
  const locked = typeof s.locked === 'boolean' ? s.locked : (s.highWaterMark ?? 0) > 0;
  if (!locked) return { locked, fiscalYear: s.fiscalYear, numberFormat: s.numberFormat, nextNumber: s.nextNumber };
  const n = s.nextYear ?? { fiscalYear: nextFiscalYear(s.fiscalYear), nextNumber: 1, numberFormat: s.numberFormat };
  return { locked, fiscalYear: n.fiscalYear, numberFormat: n.numberFormat, nextNumber: n.nextNumber };
}

export interface EditorInput {
  series: NumberingSeries;
  maxLength: number;
  highWaterMark: number;
  /** The builder's parts, or null in own-format mode. */
  parts: NumberFormatParts | null;
  ownFormat: string;
  nextText: string;
  /** For tests: the moment whose financial year the preview shows. */
  now?: number;
}

export interface EditorView {
  locked: boolean;
  fiscalYear: string;
  newFormat: string;
  nextNumber: number;
  preview: string;
  message: string;
  bad: boolean;
  used: boolean;
  changed: boolean;
  standard: boolean;
  canSave: boolean;
  update: NumberingUpdate;
}

const asFormat = (text: string, series: string): string => {
  const p = parseFormat(text, series);
  return p ? composeFormat(p) : text.trim();
};

/** What the editor shows and may save for the typed format and next number. */
export function editorView(i: EditorInput): EditorView {
  const w = workingYear(i.series);
  const name = i.series.series;
  const newFormat = i.parts ? composeFormat(i.parts) : i.ownFormat.trim();
  const currentFormat = asFormat(w.numberFormat, name);
  const typed = /^\d{1,7}$/.test(i.nextText.trim()) ? Number(i.nextText.trim()) : 0;
  const nextNumber = typed > 0 ? typed : w.nextNumber;
  const preview = newFormat ? numberPreview(newFormat, nextNumber, name, i.now) : '';
  const valid = DOC_NUMBER_CHARS.test(preview) && /\{N(?::[1-9])?\}/.test(newFormat);
  const room = valid ? largestNumberThatFits(newFormat, fiscalYearLabel(i.now), i.maxLength, name) : 0;
  const tooLong = preview.length > i.maxLength;
  const used = !w.locked && nextNumber <= i.highWaterMark;
  const formatChanged = newFormat !== currentFormat;
  const numberChanged = nextNumber !== w.nextNumber;
  const standard = Boolean(i.series.defaultFormat) && newFormat === asFormat(i.series.defaultFormat!, name);
  let message: string;
  if (!valid) message = translateWith(BAD_CHARS_TEXT);
  else if (tooLong || room === 0) message = translateWith(TOO_LONG_TEXT, preview.length, i.maxLength);
  else if (used) message = translateWith(USED_TEXT, i.highWaterMark, i.highWaterMark + 1);
  else message = translateWith(w.locked ? LASTS_YEAR_TEXT : LASTS_TEXT, preview.length, groupIndian(String(room)));
  const bad = !valid || tooLong || room === 0 || used;
  const update: NumberingUpdate = { documentType: i.series.documentType || 'invoice', fiscalYear: w.fiscalYear, series: name };
  if (formatChanged) update.numberFormat = newFormat;
  if (numberChanged) update.nextNumber = nextNumber;
  return { locked: w.locked, fiscalYear: w.fiscalYear, newFormat, nextNumber, preview, message, bad, used,
    changed: formatChanged || numberChanged, standard, canSave: !bad && (formatChanged || numberChanged), update };
}

/** The cloud's invoice series from its numbering reply, in the editor's shape; null without one. */
export function invoiceSeriesOf(reply: unknown): { series: NumberingSeries; maxLength: number; highWaterMark: number } | null {
  const r = (reply ?? {}) as Record<string, unknown>;
  const s = r.invoiceNext as Record<string, unknown> | null | undefined;
  if (!s || typeof s !== 'object' || typeof s.numberFormat !== 'string' || typeof s.nextNumber !== 'number') return null;
  const series: NumberingSeries = {
    documentType: typeof s.documentType === 'string' ? s.documentType : 'invoice', fiscalYear: String(s.fiscalYear ?? fiscalYearLabel()),
    series: String(s.series ?? 'INV'), numberFormat: s.numberFormat, nextNumber: s.nextNumber,
    locked: typeof s.locked === 'boolean' ? s.locked : undefined,
    nextYear: s.nextYear && typeof s.nextYear === 'object' ? (s.nextYear as NextYear) : null,
    defaultFormat: typeof s.defaultFormat === 'string' ? s.defaultFormat : null,
    next: typeof s.next === 'string' ? s.next : renderNumber(s.numberFormat, String(s.fiscalYear ?? fiscalYearLabel()), s.nextNumber, String(s.series ?? 'INV')),
  };
  const list = Array.isArray(r.series) ? (r.series as Record<string, unknown>[]) : [];
  const twin = list.find((x) => (x.documentType ?? 'invoice') === series.documentType && x.series === series.series && x.fiscalYear === series.fiscalYear);
  const hwm = typeof twin?.highWaterMark === 'number' ? twin.highWaterMark : 0;
  series.highWaterMark = hwm;
  const max = typeof r.maxFormatLength === 'number' && r.maxFormatLength > 0 ? r.maxFormatLength : 16;
  return { series, maxLength: max, highWaterMark: hwm };
}
