// Pictures a printed page or an upload carries (a logo, a signature, a proof-of-delivery photo):
// cropped, shrunk and encoded until they are at most 300 KB, so documents stay light.
import { translate } from '../../i18n/translate';

export const MAX_PICTURE_BYTES = 300 * 1024;
export const LONGEST_SIDES: readonly number[] = [1000, 800, 600];
export const JPEG_QUALITIES: readonly number[] = [0.9, 0.8, 0.7];
export const PICTURE_TYPES: readonly string[] = ['image/png', 'image/jpeg', 'image/webp', 'image/gif', 'image/bmp'];
export type CropMode = 'square' | 'wide' | 'none';

export interface Size { width: number; height: number }
export interface Rect extends Size { x: number; y: number }

/** Bytes of a data URL's content: its base64 after the first comma, less the padding. */
export function dataUrlBytes(url: string): number {
  const b64 = url.slice(url.indexOf(',') + 1);
  const pad = b64.endsWith('==') ? 2 : b64.endsWith('=') ? 1 : 0;
  return Math.max(0, Math.floor((b64.length * 3) / 4) - pad);
}

/** Shrinks to the longest side allowed; never enlarges. */
export function fitSize(width: number, height: number, longest: number): Size {
  if (!(width > 0) || !(height > 0)) return { width: 0, height: 0 };
  const f = Math.min(1, longest / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * f)), height: Math.max(1, Math.round(height * f)) };
}

export function cropRect(width: number, height: number, mode: CropMode): Rect {
  if (mode === 'none') return { x: 0, y: 0, width, height };
  const r = mode === 'wide' ? 3 : 1;
  const cw = Math.min(width, Math.round(height * r));
  const ch = Math.min(height, Math.round(cw / r));
  return { x: Math.round((width - cw) / 2), y: Math.round((height - ch) / 2), width: cw, height: ch };
}

/** The sizes tried in turn for a picture, leaving out one that comes to the same as the one before. */
export function sizesToTry(width: number, height: number): Size[] {
  const out: Size[] = [];
  for (const side of LONGEST_SIDES) {
    const s = fitSize(width, height, side);
    const last = out[out.length - 1];
    if (!last || last.width !== s.width || last.height !== s.height) out.push(s);
  }
  return out;
}

/** What the size rule needs of a canvas, so the rule can be tried without a browser. */
export interface Surface {
  width: number; height: number;
  getContext(kind: '2d'): CanvasRenderingContext2D | null;
  toDataURL(type?: string, quality?: number): string;
}
export type MakeSurface = () => Surface;
const newCanvas: MakeSurface = () => document.createElement('canvas');

const tooLarge = () => new Error(translate('That picture is too large even after shrinking it. Choose a smaller picture.'));
const cannotPrepare = () => new Error(translate('This computer could not prepare the picture.'));

function drawAt(source: CanvasImageSource, size: Size, make: MakeSurface, white: boolean): Surface {
  const out = make();
  out.width = size.width;
  out.height = size.height;
  const ctx = out.getContext('2d');
  if (!ctx) throw cannotPrepare();
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'high';
  if (white) { ctx.fillStyle = '#ffffff'; ctx.fillRect(0, 0, size.width, size.height); }
  ctx.drawImage(source, 0, 0, size.width, size.height);
  return out;
}

/** A PNG when one fits, else a JPEG on white at the first quality that fits, trying smaller sizes in turn. */
export function canvasToDataUrl(canvas: Surface, make: MakeSurface = newCanvas): string {
  const source = canvas as unknown as CanvasImageSource;
  for (const size of sizesToTry(canvas.width, canvas.height)) {
    const png = drawAt(source, size, make, false).toDataURL('image/png');
    if (dataUrlBytes(png) <= MAX_PICTURE_BYTES) return png;
    const flat = drawAt(source, size, make, true);
    for (const q of JPEG_QUALITIES) {
      const jpeg = flat.toDataURL('image/jpeg', q);
      if (dataUrlBytes(jpeg) <= MAX_PICTURE_BYTES) return jpeg;
    }
  }
  throw tooLarge();
}

export type Decoded = CanvasImageSource & { width: number; height: number; close?: () => void };
export type Decode = (file: Blob) => Promise<Decoded>;

const decodeInBrowser: Decode = async (file) => {
  if (typeof createImageBitmap === 'function') return createImageBitmap(file);
  const url = URL.createObjectURL(file);
  try {
    const img = new Image();
    img.src = url;
    await img.decode();
    return Object.assign(img, { width: img.naturalWidth, height: img.naturalHeight });
  } finally {
    URL.revokeObjectURL(url);
  }
};

export async function preparePicture(file: Blob, crop: CropMode, longest = 1000, deps: { decode?: Decode; make?: MakeSurface } = {}): Promise<string> {
  if (!PICTURE_TYPES.includes(file.type)) throw new Error(translate('Choose a picture — PNG or JPEG.'));
  let img: Decoded;
  try {
    img = await (deps.decode ?? decodeInBrowser)(file);
  } catch {
    throw new Error(translate('That picture could not be read. Try another one.'));
  }
  try {
    const part = cropRect(img.width, img.height, crop);
    const size = fitSize(part.width, part.height, longest);
    if (!size.width) throw new Error(translate('That picture could not be read. Try another one.'));
    const make = deps.make ?? newCanvas;
    const canvas = make();
    canvas.width = size.width;
    canvas.height = size.height;
    const ctx = canvas.getContext('2d');
    if (!ctx) throw cannotPrepare();
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(img, part.x, part.y, part.width, part.height, 0, 0, size.width, size.height);
    return canvasToDataUrl(canvas, make);
  } finally {
    img.close?.();
  }
}

const BLOCK = 32_768;

/** Base64 of a file's bytes, encoded in blocks so a large file never overflows the call stack. */
export async function fileToBase64(file: Blob): Promise<string> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  let text = '';
  for (let i = 0; i < bytes.length; i += BLOCK) text += String.fromCharCode(...bytes.subarray(i, i + BLOCK));
  return btoa(text);
}

export interface Point { x: number; y: number }

/** One move of the pen: a curve to the midpoint with the last point as control, and how far the pen went. */
export function strokeStep(last: Point, next: Point): { control: Point; mid: Point; length: number } {
  return { control: last, mid: { x: (last.x + next.x) / 2, y: (last.y + next.y) / 2 }, length: Math.hypot(next.x - last.x, next.y - last.y) };
}

export const SIGNATURE_MIN_TRAVEL = 40;
