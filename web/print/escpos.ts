// The ESC/POS writer shared by bill slips and kitchen tickets: command bytes, column widths and
// the text rules of a roll printer (plain ASCII, Indian money grouping, wrapping and justified
// pairs). Pure: bytes out, nothing stored or sent.

export const ESC = 27;
export const GS = 29;
export const LF = 10;

export const INITIALISE: readonly number[] = [ESC, 64];
/** ESC p: pulse on drawer pin 2, 25 × 2 ms on, 250 × 2 ms off. */
export const DRAWER_KICK: readonly number[] = [27, 112, 0, 25, 250];
/** GS V: feed and partial cut. */
export const CUT: readonly number[] = [GS, 86, 66, 0];

export type PaperMm = 80 | 58 | number;

/** 48 characters on 80 mm paper, 32 on every other roll. */
export function columnsFor(paperMm: PaperMm): number {
  return paperMm === 80 ? 48 : 32;
}

/** The rupee sign as the printer can print it, then anything outside printable ASCII as "?". */
export function slipAscii(text: string | null | undefined): string {
  const withRs = String(text ?? '').replace(/₹/g, 'Rs.');
  let out = '';
  for (const ch of withRs) {
    const code = ch.codePointAt(0) ?? 0;
    out += code >= 32 && code <= 126 ? ch : '?';
  }
  return out;
}

function groupIndian(digits: string): string {
  if (digits.length <= 3) return digits;
  const head = digits.slice(0, -3);
  const tail = digits.slice(-3);
  const pairs: string[] = [];
  for (let end = head.length; end > 0; end -= 2) pairs.unshift(head.slice(Math.max(0, end - 2), end));
  return `${pairs.join(',')},${tail}`;
}

/** Paise as "1,23,456.78" (minus sign when negative, no currency sign). */
export function slipMoney(paise: number | bigint): string {
  const big = typeof paise === 'bigint' ? paise : BigInt(Math.round(Number.isFinite(paise) ? paise : 0));
  const negative = big < 0n;
  const abs = negative ? -big : big;
  const rupees = (abs / 100n).toString();
  const rest = (abs % 100n).toString().padStart(2, '0');
  return `${negative ? '-' : ''}${groupIndian(rupees)}.${rest}`;
}

/** Left text, spaces, right text across the width; longer than the width when both do not fit. */
export function slipPair(left: string, right: string, width: number): string {
  const r = slipAscii(right);
  const l = slipAscii(left).slice(0, Math.max(1, width - r.length - 1));
  const gap = width - l.length - r.length;
  return l + (gap > 0 ? ' '.repeat(gap) : '') + r;
}

/** Word wrap to the width; a word longer than the width is cut and the rest of it dropped. */
export function slipWrap(text: string | null | undefined, width: number): string[] {
  const words = slipAscii(text).split(/\s+/).filter((w) => w !== '');
  const lines: string[] = [];
  let line = '';
  for (const raw of words) {
    const word = raw.length > width ? raw.slice(0, width) : raw;
    if (line === '') line = word;
    else if (line.length + 1 + word.length <= width) line += ` ${word}`;
    else {
      lines.push(line);
      line = word;
    }
  }
  if (line !== '') lines.push(line);
  return lines;
}

function asciiBytes(text: string): number[] {
  const out: number[] = [];
  for (let i = 0; i < text.length; i += 1) out.push(text.charCodeAt(i) & 0xff);
  return out;
}

/** GS ( k: model 2, module size, error level M, store the folded text, print it. */
export function escPosQr(text: string, size = 6): number[] {
  const data = asciiBytes(slipAscii(text));
  const len = data.length + 3;
  return [
    GS, 40, 107, 4, 0, 49, 65, 50, 0,
    GS, 40, 107, 3, 0, 49, 67, size & 0xff,
    GS, 40, 107, 3, 0, 49, 69, 49,
    GS, 40, 107, len % 256, Math.floor(len / 256) & 0xff, 49, 80, 48, ...data,
    GS, 40, 107, 3, 0, 49, 81, 48,
  ];
}

/** Builds one byte stream; every text is folded to printable ASCII on the way in. */
export class EscPosWriter {
  readonly columns: number;
  private readonly out: number[] = [];

  constructor(paperMm: PaperMm) {
    this.columns = columnsFor(paperMm);
  }

  raw(bytes: readonly number[]): this {
    for (const b of bytes) this.out.push(b & 0xff);
    return this;
  }

  initialise(): this { return this.raw(INITIALISE); }
  drawer(): this { return this.raw(DRAWER_KICK); }
  /** 0 left, 1 centre. */
  align(n: 0 | 1): this { return this.raw([ESC, 97, n]); }
  bold(on: boolean): this { return this.raw([ESC, 69, on ? 1 : 0]); }
  double(on: boolean): this { return this.raw([GS, 33, on ? 17 : 0]); }
  /** Double height only, so a line keeps its full width of columns. */
  tall(on: boolean): this { return this.raw([GS, 33, on ? 1 : 0]); }
  feed(): this { return this.raw([LF]); }
  cut(): this { return this.raw(CUT); }
  qr(text: string, size = 6): this { return this.raw(escPosQr(text, size)); }

  /** The folded text followed by LF. */
  line(text: string): this {
    return this.raw(asciiBytes(slipAscii(text))).feed();
  }

  /** A line cut to the columns. */
  cutLine(text: string): this {
    return this.line(slipAscii(text).slice(0, this.columns));
  }

  pair(left: string, right: string, width = this.columns): this {
    return this.line(slipPair(left, right, width));
  }

  wrapped(text: string | null | undefined): this {
    for (const l of slipWrap(text, this.columns)) this.line(l);
    return this;
  }

  /** Wrapped within the columns less the indent, each line after the indent. */
  indented(text: string | null | undefined, indent = '  '): this {
    for (const l of slipWrap(text, Math.max(1, this.columns - indent.length))) this.line(indent + l);
    return this;
  }

  rule(): this { return this.line('-'.repeat(this.columns)); }

  bytes(): number[] { return [...this.out]; }
}
