// Cutting the page out of the photo: the projective map from an upright rectangle onto the outline,
// applied to every output pixel with bilinear sampling, a band of rows at a time.
import type { Outline } from './outline';

export const PAGE_MAX_PX = 2000;
export const BAND_ROWS = 96;

export interface Raster { data: Uint8ClampedArray; width: number; height: number }

/** Output size: longer of the opposite edges in canvas pixels, scaled so the longer side is at most 2000. */
export function straightSize(o: Outline, width: number, height: number): { width: number; height: number } {
  const d = (a: number, b: number) => Math.hypot((o[a].x - o[b].x) * width, (o[a].y - o[b].y) * height);
  const w = Math.max(d(0, 1), d(3, 2)), h = Math.max(d(0, 3), d(1, 2));
  const scale = Math.min(1, PAGE_MAX_PX / Math.max(w, h, 1e-9));
  return { width: Math.max(1, Math.round(w * scale)), height: Math.max(1, Math.round(h * scale)) };
}

/** Gauss-Jordan with partial pivoting; null when a pivot is below 1e-12. */
export function solveLinear(a: number[][], b: number[]): number[] | null {
  const n = b.length;
  const m = a.map((row, i) => [...row, b[i]]);
  for (let col = 0; col < n; col++) {
    let piv = col;
    for (let r = col + 1; r < n; r++) if (Math.abs(m[r][col]) > Math.abs(m[piv][col])) piv = r;
    if (Math.abs(m[piv][col]) < 1e-12) return null;
    [m[col], m[piv]] = [m[piv], m[col]];
    const p = m[col][col];
    for (let c = col; c <= n; c++) m[col][c] /= p;
    for (let r = 0; r < n; r++) {
      if (r === col || m[r][col] === 0) continue;
      const f = m[r][col];
      for (let c = col; c <= n; c++) m[r][c] -= f * m[col][c];
    }
  }
  return m.map((row) => row[n]);
}

export type Homography = (x: number, y: number) => [number, number];

/** Maps the rectangle's corners (0,0) (w,0) (w,h) (0,h) to the given points. */
export function projectiveMap(w: number, h: number, to: ReadonlyArray<[number, number]>): Homography | null {
  const from: Array<[number, number]> = [[0, 0], [w, 0], [w, h], [0, h]];
  const a: number[][] = [], b: number[] = [];
  from.forEach(([x, y], i) => {
    const [u, v] = to[i];
    a.push([x, y, 1, 0, 0, 0, -u * x, -u * y]); b.push(u);
    a.push([0, 0, 0, x, y, 1, -v * x, -v * y]); b.push(v);
  });
  const s = solveLinear(a, b);
  if (!s) return null;
  return (x, y) => {
    const d = s[6] * x + s[7] * y + 1;
    return [(s[0] * x + s[1] * y + s[2]) / d, (s[3] * x + s[4] * y + s[5]) / d];
  };
}

/** Straightens band by band; onBand gets the share done and may yield to the browser. */
export async function straighten(src: Raster, o: Outline, onBand?: (done: number) => Promise<void> | void): Promise<Raster> {
  const size = straightSize(o, src.width, src.height);
  const map = projectiveMap(size.width, size.height, o.map((p) => [p.x * src.width, p.y * src.height] as [number, number]));
  if (!map) throw new Error('no map');
  const out = new Uint8ClampedArray(size.width * size.height * 4);
  const sw = src.width, sh = src.height, s = src.data;
  for (let y0 = 0; y0 < size.height; y0 += BAND_ROWS) {
    const y1 = Math.min(size.height, y0 + BAND_ROWS);
    for (let y = y0; y < y1; y++) for (let x = 0; x < size.width; x++) {
      let [u, v] = map(x + 0.5, y + 0.5);
      u = Math.min(sw - 1, Math.max(0, u - 0.5)); v = Math.min(sh - 1, Math.max(0, v - 0.5));
      const ix = Math.floor(u), iy = Math.floor(v), fx = u - ix, fy = v - iy;
      const jx = Math.min(sw - 1, ix + 1), jy = Math.min(sh - 1, iy + 1);
      const o4 = (y * size.width + x) * 4;
      for (let c = 0; c < 3; c++) {
        const top = s[(iy * sw + ix) * 4 + c] * (1 - fx) + s[(iy * sw + jx) * 4 + c] * fx;
        const bot = s[(jy * sw + ix) * 4 + c] * (1 - fx) + s[(jy * sw + jx) * 4 + c] * fx;
        out[o4 + c] = Math.floor(top * (1 - fy) + bot * fy + 0.5);
      }
      out[o4 + 3] = 255;
    }
    if (onBand) await onBand(y1 / size.height);
  }
  return { data: out, ...size };
}
