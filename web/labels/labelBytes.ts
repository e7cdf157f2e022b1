// Barcode label commands for the two printer languages, as plain 7-bit text: one block per label
// design, its copies printed by the printer itself.

export type LabelLanguage = 'TSPL' | 'ZPL';

export interface LabelSize {
  width: number;
  height: number;
}

export interface PrintLabel {
  name: string;
  code: string;
  price?: string;
  /** Never filled by the counter; kept for label designs that carry one more line. */
  extra?: string;
  copies: number;
}

export const LABEL_SIZES: readonly LabelSize[] = [
  { width: 50, height: 25 },
  { width: 50, height: 30 },
  { width: 38, height: 25 },
  { width: 100, height: 50 },
];
export const DEFAULT_LABEL_SIZE: LabelSize = LABEL_SIZES[1];
export const DOTS_PER_MM = 8;
export const MAX_COPIES = 500;

export const LABEL_LANG_KEY = 'vq.label.lang';
export const LABEL_SIZE_KEY = 'vq.label.size';

function stored(key: string): string | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function labelLanguage(value: string | null = stored(LABEL_LANG_KEY)): LabelLanguage {
  return value === 'ZPL' ? 'ZPL' : 'TSPL';
}

/** "50x30" and the like; anything that is not one of the sizes gives the default. */
export function labelSize(value: string | null = stored(LABEL_SIZE_KEY)): LabelSize {
  const m = /^(\d+)x(\d+)$/.exec(value ?? '');
  const found = m ? LABEL_SIZES.find((s) => s.width === Number(m[1]) && s.height === Number(m[2])) : undefined;
  return found ?? DEFAULT_LABEL_SIZE;
}

/** A text the printer can take: 7-bit, without the characters that end or escape a field. */
export function labelText(text: string, max: number): string {
  let out = '';
  for (const ch of text.replace(/₹/g, 'Rs ')) {
    const code = ch.codePointAt(0) ?? 0;
    out += code < 32 || code > 126 ? '?' : ch;
  }
  return out.replace(/["^~\\]/g, ' ').replace(/\s+/g, ' ').trim().slice(0, max);
}

export function labelCode(code: string): string {
  return labelText(code, 40).replace(/ /g, '');
}

/** 1 to 500; a non-number counts as 1 and fractions are cut. */
export function labelCopies(copies: unknown): number {
  const n = typeof copies === 'number' && Number.isFinite(copies) ? Math.trunc(copies) : 1;
  return Math.min(MAX_COPIES, Math.max(1, n));
}

/** The label's texts as printed: each cleaned and cut to the room its line has. */
function printedTexts(label: PrintLabel): { name: string; code: string; price: string; extra: string } {
  return { name: labelText(label.name, 24), code: labelCode(label.code), price: labelText(label.price ?? '', 16), extra: labelText(label.extra ?? '', 28) };
}

function tsplLines(label: PrintLabel, size: LabelSize): string[] {
  const h = size.height * DOTS_PER_MM;
  const { name, code, price, extra } = printedTexts(label);
  const lines = [`SIZE ${size.width} mm,${size.height} mm`, 'GAP 2 mm,0 mm', 'DIRECTION 1', 'CLS',
    `TEXT 8,8,"3",0,1,1,"${name}"`];
  if (code) lines.push(`BARCODE 8,44,"128",${Math.max(24, h - 110)},1,0,2,2,"${code}"`);
  if (price) lines.push(`TEXT 8,${h - 56},"3",0,1,1,"${price}"`);
  if (extra) lines.push(`TEXT 8,${h - 28},"2",0,1,1,"${extra}"`);
  lines.push(`PRINT ${labelCopies(label.copies)},1`);
  return lines;
}

function zplLines(label: PrintLabel, size: LabelSize): string[] {
  const h = size.height * DOTS_PER_MM;
  const { name, code, price, extra } = printedTexts(label);
  const lines = ['^XA', `^PW${size.width * DOTS_PER_MM}`, `^LL${h}`, `^FO8,8^A0N,26,26^FD${name}^FS`];
  if (code) lines.push(`^FO8,44^BCN,${Math.max(24, h - 120)},Y,N,N^FD${code}^FS`);
  if (price) lines.push(`^FO8,${h - 56}^A0N,30,30^FD${price}^FS`);
  if (extra) lines.push(`^FO8,${h - 26}^A0N,20,20^FD${extra}^FS`);
  lines.push(`^PQ${labelCopies(label.copies)}`, '^XZ');
  return lines;
}

export function labelBytes(language: LabelLanguage, size: LabelSize, labels: readonly PrintLabel[]): number[] {
  const end = language === 'ZPL' ? '\n' : '\r\n';
  const lines = language === 'ZPL' ? zplLines : tsplLines;
  const text = labels.map((l) => lines(l, size).map((line) => line + end).join('')).join('');
  const bytes: number[] = new Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i) & 127;
  return bytes;
}
