// Sizes and colours of an item: their names, their order on screen, the lists typed for the grid
// maker and what stops a press; and the rules of an item's photo.
import { markText, translate, translateWith } from '../i18n/translate';
import { isLiveItem, type Product } from './product';

export const SIZE_PRESETS: readonly (readonly string[])[] = [
  ['S', 'M', 'L', 'XL', 'XXL'],
  ['28', '30', '32', '34', '36', '38', '40'],
  ['XS', 'S', 'M', 'L', 'XL', 'XXL', '3XL'],
  ['6', '7', '8', '9', '10'],
];
export const RESTAURANT_PRESETS: readonly (readonly string[])[] = [[markText('Half'), markText('Full')]];
export const MAX_SIZES_PER_LIST = 20;
export const MAX_ITEMS_PER_PRESS = 100;

export function variantName(parent: string, size: string | null | undefined, colour: string | null | undefined): string {
  const parts = [size, colour].map((p) => (p ?? '').trim()).filter(Boolean);
  return parts.length ? `${parent} · ${parts.join(' · ')}` : parent;
}

const LETTER_SIZES = ['XXS', 'XS', 'S', 'M', 'L', 'XL', 'XXL', 'XXXL', 'XXXXL'];
const AGE = /^(\d{1,2})(?:-(\d{1,2}))?\s*(M|MO|MON|MONTH|MONTHS|Y|YR|YRS|YEAR|YEARS)$/;

/** The group and rank of a size: letters, then numbers, then ages, then anything else, then none. */
export function sizeRank(size: string | null | undefined): { group: number; rank: number; text: string } {
  const t = (size ?? '').trim().toUpperCase().replace(/\s+/g, ' ');
  if (!t) return { group: 4, rank: 0, text: t };
  const letter = LETTER_SIZES.indexOf(t);
  if (letter >= 0) return { group: 0, rank: letter, text: t };
  const nxl = /^(\d{1,2})XL$/.exec(t);
  if (nxl) return { group: 0, rank: 4 + Number(nxl[1]), text: t };
  if (/^\d+(\.\d+)?$/.test(t)) return { group: 1, rank: Number(t), text: t };
  const age = AGE.exec(t);
  if (age) return { group: 2, rank: Number(age[1]) * (age[3]!.startsWith('Y') ? 12 : 1), text: t };
  return { group: 3, rank: 0, text: t };
}

export interface SizedRow { variantSize?: string | null; variantColour?: string | null }

/** Sizes in their natural order, then colours in the order they first appear, then as read. */
export function sortSizes<T extends SizedRow>(rows: readonly T[]): T[] {
  const colourOrder = new Map<string, number>();
  rows.forEach((r) => { const c = (r.variantColour ?? '').trim().toLowerCase(); if (!colourOrder.has(c)) colourOrder.set(c, colourOrder.size); });
  return rows.map((row, i) => ({ row, i, k: sizeRank(row.variantSize) })).sort((a, b) =>
    a.k.group - b.k.group || a.k.rank - b.k.rank || (a.k.text < b.k.text ? -1 : a.k.text > b.k.text ? 1 : 0)
    || colourOrder.get((a.row.variantColour ?? '').trim().toLowerCase())! - colourOrder.get((b.row.variantColour ?? '').trim().toLowerCase())!
    || a.i - b.i).map((x) => x.row);
}

/** A typed list: split on commas, semicolons or lines, trimmed, cut to 32, repeats (any case) dropped. */
export function splitSizeList(text: string): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const raw of text.split(/[,،;\n]/)) {
    const t = raw.trim().slice(0, 32);
    if (!t || seen.has(t.toLowerCase())) continue;
    seen.add(t.toLowerCase());
    out.push(t);
  }
  return out;
}

export function gridCount(sizes: readonly string[], colours: readonly string[]): number {
  return sizes.length && colours.length ? sizes.length * colours.length : sizes.length || colours.length;
}

/** What stops a press of the grid maker, first that applies; '' when the press may go (or nothing is typed). */
export function gridProblem(online: boolean, sizes: readonly string[], colours: readonly string[]): string {
  if (!online) return translate(markText('Making sizes and colours needs a connection.'));
  const n = gridCount(sizes, colours);
  if (n === 0) return '';
  if (sizes.length > MAX_SIZES_PER_LIST || colours.length > MAX_SIZES_PER_LIST) return translateWith(markText('At most {0} in one list.'), MAX_SIZES_PER_LIST);
  if (n > MAX_ITEMS_PER_PRESS) return translateWith(markText('At most {0} items in one press — make fewer at a time.'), MAX_ITEMS_PER_PRESS);
  return '';
}

// ---- photos ----

export const PHOTO_MAX_SIDE = 640;
export const PHOTO_MAX_BYTES = 120 * 1024;
export const PHOTO_QUALITIES = [0.72, 0.55, 0.4] as const;

/** The size a picture is drawn at: the longer side at most 640 px, never enlarged, each side at least 1. */
export function scaledSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, PHOTO_MAX_SIDE / Math.max(width, height, 1));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** The bytes a base64 data URL holds. */
export function decodedSize(dataUrl: string): number {
  const b64 = dataUrl.slice(dataUrl.indexOf(',') + 1);
  const pad = b64.endsWith('==') ? 2 : b64.endsWith('=') ? 1 : 0;
  return Math.floor((b64.length * 3) / 4) - pad;
}

const SAFE_DATA = /^data:image\/(png|jpeg|webp);base64,[A-Za-z0-9+/]+={0,2}$/;

/**
 * A picture source the page may show: a PNG, JPEG or WebP data URL, or a file this program served
 * (a path of the page's own origin). Anything else from the cloud is dropped.
 */
export function safeImageSrc(src: unknown, origin: string = typeof location !== 'undefined' ? location.origin : ''): string | null {
  if (typeof src !== 'string' || !src) return null;
  if (src.startsWith('data:')) return SAFE_DATA.test(src) ? src : null;
  if (src.startsWith('/') && !src.startsWith('//') && !src.includes('\\')) return src;
  try {
    const u = new URL(src);
    return origin && origin !== 'null' && u.origin === origin ? u.href : null;
  } catch {
    return null;
  }
}

/** The item's sizes and colours: live items whose parent is it (by local or cloud id). */
export function variantsOf(item: Product, items: readonly Product[]): Product[] {
  const ids = new Set([String(item.id), item.serverId].filter((x): x is string => Boolean(x)));
  return items.filter((p) => p.parentProductId && ids.has(p.parentProductId) && isLiveItem(p) && p.id !== item.id);
}
