// The size and colour sheet of a garment article: sizes across, colours down, a quantity box
// where the variant exists, and filling from a size run (pieces of each size in one set × sets).
import { sortSizes } from '../../items/sizes';
import { escapeHtml } from '../../print/escposPage';

export interface SheetVariant { id: string; name: string; variantSize?: string | null; variantColour?: string | null }

const NONE = '—';
const sizeOf = (v: SheetVariant) => (v.variantSize ?? '').trim() || NONE;
const colourOf = (v: SheetVariant) => (v.variantColour ?? '').trim() || NONE;
export const cellKey = (colour: string, size: string) => `${colour}|${size}`;

export interface SheetAxes<V extends SheetVariant> {
  sizes: string[];
  colours: string[];
  /** The variant at a colour and size, keyed by `cellKey`. */
  at: Map<string, V>;
  /** The variants in colour, then size order. */
  ordered: V[];
}

/** Sizes in the catalogue's size order, colours in the order they first come in that order. */
export function sheetAxes<V extends SheetVariant>(variants: readonly V[]): SheetAxes<V> {
  const sorted = sortSizes(variants);
  const sizes: string[] = []; const colours: string[] = [];
  const at = new Map<string, V>();
  for (const v of sorted) {
    if (!sizes.includes(sizeOf(v))) sizes.push(sizeOf(v));
    if (!colours.includes(colourOf(v))) colours.push(colourOf(v));
    if (!at.has(cellKey(colourOf(v), sizeOf(v)))) at.set(cellKey(colourOf(v), sizeOf(v)), v);
  }
  const ordered = colours.flatMap((c) => sizes.map((s) => at.get(cellKey(c, s))).filter((v): v is V => Boolean(v)));
  return { sizes, colours, at, ordered };
}

/** A quantity box's text: digits with up to 3 decimals, above 0. */
export function isSheetQty(text: string): boolean {
  const t = text.trim();
  return /^\d{1,6}(\.\d{1,3})?$/.test(t) && Number(t) > 0;
}

export type RunProblem = 'sets' | 'ratio' | 'empty' | null;

export function sizeRunProblem(run: Readonly<Record<string, string>>, sets: string): RunProblem {
  const s = sets.trim();
  if (!/^\d{1,3}$/.test(s) || Number(s) < 1) return 'sets';
  const texts = Object.values(run).map((t) => t.trim());
  if (texts.some((t) => t !== '' && !/^\d{1,2}$/.test(t))) return 'ratio';
  if (!texts.some((t) => Number(t) > 0)) return 'empty';
  return null;
}

export function sizeRunTotal(run: Readonly<Record<string, string>>): number {
  return Object.values(run).reduce((n, t) => n + (/^\d{1,2}$/.test(t.trim()) ? Number(t.trim()) : 0), 0);
}

/** The boxes after filling from the run: the sizes in the run are overwritten, the others left. */
export function fillFromRun<V extends SheetVariant>(cells: Readonly<Record<string, string>>, variants: readonly V[],
  run: Readonly<Record<string, string>>, sets: string, colour: string | null): Record<string, string> {
  const out = { ...cells };
  for (const v of variants) {
    if (colour !== null && colourOf(v) !== colour) continue;
    const n = Number((run[sizeOf(v)] ?? '').trim());
    if (Number.isInteger(n) && n > 0) out[v.id] = String(n * Number(sets.trim()));
  }
  return out;
}

/** The filled variants in colour, then size order, with their quantity text. */
export function sheetResult<V extends SheetVariant>(axes: SheetAxes<V>, cells: Readonly<Record<string, string>>): { product: V; qty: string }[] | null {
  const filled = axes.ordered.filter((v) => (cells[v.id] ?? '').trim() !== '');
  if (!filled.length || filled.some((v) => !isSheetQty(cells[v.id]!))) return null;
  return filled.map((v) => ({ product: v, qty: cells[v.id]!.trim() }));
}

export interface OrderFormWords { buyer: string; date: string; agent: string; colour: string; total: string; note: string; signature: string }

/** The printable blank order form for a buyer, with what was typed so far. */
export function orderFormHtml(f: { title: string; rateText?: string; sizes: readonly string[]; colours: readonly string[];
  qty: Readonly<Record<string, string>>; exists: (colour: string, size: string) => boolean; words: OrderFormWords }): string {
  const e = escapeHtml;
  const w = f.words;
  const head = `<tr><th>${e(w.colour)}</th>${f.sizes.map((s) => `<th>${e(s)}</th>`).join('')}<th>${e(w.total)}</th></tr>`;
  const rows = f.colours.map((c) => `<tr><th>${e(c)}</th>${f.sizes.map((s) => (f.exists(c, s)
    ? `<td>${e(f.qty[cellKey(c, s)] ?? '')}</td>` : '<td class="no">—</td>')).join('')}<td></td></tr>`).join('');
  return `<!doctype html><html><head><meta charset="utf-8"><title>${e(f.title)}</title><style>`
    + '@page{margin:14mm}body{font-family:sans-serif}table{border-collapse:collapse;width:100%}'
    + 'th,td{border:1px solid #000;height:34px;min-width:44px;text-align:center}td.no{color:#999}.blanks span{display:inline-block;min-width:30%}'
    + `</style></head><body><h2>${e(f.title)}</h2>${f.rateText ? `<p>${e(f.rateText)}</p>` : ''}`
    + `<p class="blanks"><span>${e(w.buyer)}: ____________</span><span>${e(w.date)}: ________</span><span>${e(w.agent)}: ________</span></p>`
    + `<table>${head}${rows}</table><p>${e(w.note)}</p><p style="margin-top:40px">${e(w.signature)}: ____________________</p></body></html>`;
}
